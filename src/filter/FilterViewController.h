#pragma once
// The collection filter, for now a placeholder behind the map's filter
// button: it changes no selection, so its change detection answers only
// forceSelectionChanged, and its refresh calls do nothing. It opens a grid
// ("ShowCollection2"), returns to the map ("unwindToMap") and has the help of
// the screens above the map. Main thread only.

#include "library/LibraryChangeScreens.h"
#include "model/DelegateScreens.h"
#include "platform/ui/UIViewController.h"

namespace vorla {

class FilterViewController : public UIViewController,
                             public FilterSelectionScreen,
                             public LibraryFilterScreen {
  public:
    static inline const QString showCollectionSegue = QStringLiteral("ShowCollection2");
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");

    FilterViewController();

    bool selectionHasChanged() override;
    void updateSortedInfos() override {}
    void saveOriginalSelection() override {}
    void updateFilterHeader() override {}
    void reloadTableData() override {}

    void loadView() override;
};

}  // namespace vorla
