#pragma once
// The map screen's one way to its message box and its tutorial overlay.
// TODO until the message box lands: the calls only log and the box counts as
// hidden; they will forward to MapInfoView and UsageOverlayView.
//
// Threading: as LibraryMessageBox (show and dismiss from any thread, queued
// to the main queue; setMessage waits for the main queue); the rest on the
// main thread.

#include "library/LibraryScreen.h"
#include "mapscreen/MapViewController.h"
#include "mapscreen/UsageOverlayView.h"
#include "platform/system/DebugLog.h"

#include <atomic>

namespace vorla {

class UIView;

class MapViewController::MessageBoxSeam : public LibraryMessageBox {
  public:
    // The tutorial's steps are the overlay's own.
    using GestureInfo = UsageOverlayView::GestureInfo;

    explicit MessageBoxSeam(MapViewController& screen) : screen_(screen) {}

    void show(const QString& message, ButtonMode buttonMode, BackgroundMode, const QString& title,
              bool, bool) override {
        buttonMode_.store(buttonMode);
        debugLog(QStringLiteral("Message box: %1: %2").arg(title, message));
    }
    void setMessage(const QString& text, bool) override {
        debugLog(QStringLiteral("Message box: %1").arg(text));
    }
    void dismiss(bool force, bool) override {
        if (buttonMode_.load() != ButtonMode::ok || force)
            buttonMode_.store(ButtonMode::none);
    }
    ButtonMode buttonMode() const override { return buttonMode_.load(); }
    void setButtonMode(ButtonMode mode) override { buttonMode_.store(mode); }
    bool isShowingWaitingInfo() const override { return false; }
    bool isHidden() const override { return true; }

    // Main thread.
    void addViews(UIView&) {}
    void setCenterShift(double) {}
    void setTutorialAlpha(double) {}
    void showTutorial(GestureInfo step, std::optional<bool> includesIntro) {
        debugLog(
            QStringLiteral("Tutorial: step %1%2")
                .arg(static_cast<int>(step))
                .arg(includesIntro.value_or(false) ? QStringLiteral(" with intro") : QString()));
        currentStep_ = step;
    }
    GestureInfo currentTutorialStep() const { return currentStep_; }

  private:
    MapViewController& screen_;
    std::atomic<ButtonMode> buttonMode_{ButtonMode::none};
    GestureInfo currentStep_ = GestureInfo::pan;
};

}  // namespace vorla
