#pragma once
// What the application delegate asks of the screens on the root navigation
// stack. The screens implement these next to their own classes; the delegate
// finds them by type among the stack's view controllers (the settings screen
// also among the children of a container, see model/ScreenTree.h). Called on
// the main thread.

#include <QObject>

#include <vector>

namespace vorla {

// A screen that shows other screens inside itself (the settings container).
class ScreenContainer {
  public:
    virtual ~ScreenContainer() = default;
    // The controllers it holds, in their order.
    virtual std::vector<QObject*> childScreens() const = 0;
};

// The collection filter.
class FilterSelectionScreen {
  public:
    virtual ~FilterSelectionScreen() = default;
    // True when the selection differs from the screen's snapshot (it then
    // drops the stored sorted map), or while forceSelectionChanged is set.
    virtual bool selectionHasChanged() = 0;
};

// The map screen.
class LibraryMapScreen {
  public:
    virtual ~LibraryMapScreen() = default;
    // Records the image under the map centre in the delegate.
    virtual void storeImageShownInMapCenter() = 0;
    // Queues a full library pass, which computes the missing feature
    // vectors, on a background queue under the library-processing semaphore,
    // unless such a pass is still queued or running; returns at once.
    virtual void resumeLibraryPass() = 0;
};

// The settings screen.
class ExpertSettingsScreen {
  public:
    virtual ~ExpertSettingsScreen() = default;
    virtual bool showExpertSettings() const = 0;
    virtual void setShowExpertSettings(bool show) = 0;
    virtual void reloadTableData() = 0;
};

}  // namespace vorla
