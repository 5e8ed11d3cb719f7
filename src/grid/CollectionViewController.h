#pragma once
// The thumbnail grid, for now a placeholder behind the filter's segue
// "ShowCollection2": it shows no collection and refreshes nothing, returns
// to the map ("unwindToMap") and has the help of the screens above the map.
// Main thread only.

#include "library/LibraryChangeScreens.h"
#include "platform/ui/UIViewController.h"

namespace vorla {

class CollectionViewController : public UIViewController, public LibraryGridScreen {
  public:
    static inline const QString storyboardIdentifier = QStringLiteral("CollectionViewController");
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");

    CollectionViewController();

    std::shared_ptr<CollectionInfo> collectionInfo() const override { return nullptr; }
    std::shared_ptr<YearInfo> yearInfo() const override { return nullptr; }
    std::shared_ptr<SmartCollectionInfo> smartCollectionInfo() const override { return nullptr; }
    bool showSimilarImages() const override { return false; }
    void reloadCollection() override {}
    void reloadSimilarImages() override {}

    void loadView() override;
};

}  // namespace vorla
