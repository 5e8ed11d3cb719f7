/*
 * Counts how often each settings effect is requested and, when it wraps another object, still lets
 * the effect take place there. Effects without arguments share one helper, which raises the
 * counter under the effect's name and then calls the same member on the wrapped object; the one
 * effect with an argument does both steps itself. The two queries are answered by the wrapped
 * object, or by fixed values without one, and are not counted. The counters sit in a shared map,
 * so a test can copy the pointer before it gives the object away.
 */
#pragma once
// A SettingsEffects that counts every call and passes it on to another one
// (the program's, over a real map screen) or to nothing.

#include "settings/SettingsEffects.h"

#include <map>
#include <memory>
#include <string>

namespace vorla::test {

class CountingSettingsEffects : public SettingsEffects {
  public:
    // `next` may be none: then there is a map screen when `withMap`, and the
    // calls go nowhere.
    explicit CountingSettingsEffects(bool withMap = true) : withMap_(withMap) {}
    // Passes every call on to `next`; the counts outlive this object.
    explicit CountingSettingsEffects(std::unique_ptr<SettingsEffects> next)
        : owned_(std::move(next)), next_(owned_.get()) {}

    // Uses find rather than operator[], so asking for an effect that has not run gives 0 and adds
    // no entry to the map.
    int count(const std::string& call) const {
        auto found = calls->find(call);
        return found == calls->end() ? 0 : found->second;
    }
    int total() const {
        int sum = 0;
        for (const auto& [name, n] : *calls)
            sum += n;
        return sum;
    }

    bool hasMapScreen() const override { return next_ ? next_->hasMapScreen() : withMap_; }
    void clearImageCache() override { pass("clearImageCache", &SettingsEffects::clearImageCache); }
    void limitAngle() override { pass("limitAngle", &SettingsEffects::limitAngle); }
    void dropBackingImage() override {
        pass("dropBackingImage", &SettingsEffects::dropBackingImage);
    }
    void drawMap() override { pass("drawMap", &SettingsEffects::drawMap); }
    void drawBackground() override { pass("drawBackground", &SettingsEffects::drawBackground); }
    void updateBackgroundTransform() override {
        pass("updateBackgroundTransform", &SettingsEffects::updateBackgroundTransform);
    }
    void resetView() override { pass("resetView", &SettingsEffects::resetView); }
    void normalizeMapView() override {
        pass("normalizeMapView", &SettingsEffects::normalizeMapView);
    }
    bool filterButtonsHidden() const override {
        return next_ ? next_->filterButtonsHidden() : false;
    }
    void updateFilterButton(bool hidden) override {
        // Counted here because pass() accepts only members without parameters.
        ++(*calls)["updateFilterButton"];
        if (next_)
            next_->updateFilterButton(hidden);
    }
    void setForceResortingOfMap() override {
        pass("setForceResortingOfMap", &SettingsEffects::setForceResortingOfMap);
    }
    void showTutorialAtPan() override {
        pass("showTutorialAtPan", &SettingsEffects::showTutorialAtPan);
    }
    void refreshFilterScreens() override {
        pass("refreshFilterScreens", &SettingsEffects::refreshFilterScreens);
    }
    void reloadGridCollectionViews() override {
        pass("reloadGridCollectionViews", &SettingsEffects::reloadGridCollectionViews);
    }
    void dropSortedMap() override { pass("dropSortedMap", &SettingsEffects::dropSortedMap); }
    void clearHistory() override { pass("clearHistory", &SettingsEffects::clearHistory); }

    // The keys are the method names as text. A misspelled name in count() therefore reads as 0
    // instead of failing to compile.
    std::shared_ptr<std::map<std::string, int>> calls =
        std::make_shared<std::map<std::string, int>>();

  private:
    // The call through the member pointer is virtual, so the wrapped object's own override runs.
    // The name and the pointer must agree, since nothing ties them together.
    void pass(const char* name, void (SettingsEffects::*call)()) {
        ++(*calls)[name];
        if (next_)
            (next_->*call)();
    }

    // Must stay declared before next_: members are initialised in declaration order, and next_
    // takes its pointer from owned_.
    std::unique_ptr<SettingsEffects> owned_;
    SettingsEffects* next_ = nullptr;
    bool withMap_ = true;
};

}  // namespace vorla::test
