#pragma once
// A stand-in for the map screen below the filter, for the filter's tests and
// benchmark: everything selected computed as the map screen does, its change
// mark written down, key-photo fetches counted.

#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/CollectionSelection.h"
#include "model/YearInfo.h"
#include "navigation/MapScreenServices.h"
#include "platform/ui/UIViewController.h"

namespace vorla::test {

// The map screen as the filter sees it: everything selected as the real one
// computes it, the change mark written down.
class FakeMapScreen : public UIViewController, public MapScreenServices {
  public:
    static inline const QString unwindAction =
        QStringLiteral("unwindToMapViewControllerWithSegue:");

    explicit FakeMapScreen(AppDelegate& delegate) : delegate_(delegate) {
        // The unwind lands here; the navigation controller pops.
        registerUnwindAction(unwindAction, [](UIStoryboardSegue&) {});
    }
    bool selectedAll() const override {
        switch (CollectionSelection::selectedCollectionType()) {
            case CollectionType::years:
                for (const auto& year : delegate_.yearInfos.get())
                    if (!year->isEnabled())
                        return false;
                return true;
            case CollectionType::albums:
                for (const auto& album : delegate_.collectionInfos.get())
                    if (!album->isFaceAlbum() && !album->isEnabled())
                        return false;
                return true;
            case CollectionType::faces:
                return false;
        }
        return false;
    }
    bool selectedCollectionsChanged() const override { return changed; }
    void setSelectedCollectionsChanged(bool value) override {
        changed = value;
        ++changeReports;
    }
    void setForceResortingOfMap(bool) override {}
    QSet<QString> globalMapLocalIdentifiers() const override { return {}; }
    MapView* mapView() const override { return nullptr; }
    void fetchKeyAsset(const std::shared_ptr<CollectionInfo>&) override { ++keyFetches; }
    void showTutorialAtPan() override {}
    void showImageInMap(const PHAsset&) override {}
    void normalizeMapView(bool, bool) override {}
    void updateFilterButton(bool) override {}
    bool filterButtonsHidden() const override { return false; }

    bool changed = false;
    int changeReports = 0;
    int keyFetches = 0;

  private:
    AppDelegate& delegate_;
};

}  // namespace vorla::test
