#pragma once
// What the library processing needs of the map screen that owns it: the map
// rebuild, the filter button, the message box, the navigation stack and the
// system idle timer. The map screen implements these; tests use fakes.

#include <QObject>
#include <QString>

#include <vector>

namespace vorla {

// The message box over the map.
//
// Threads: show and dismiss may be called from any thread and never block
// (they queue their view work on the main queue when called elsewhere);
// setMessage from another thread waits for the main queue, so it must not be
// called from a block the main queue waits for. setButtonMode runs on the
// main queue only. buttonMode, isShowingWaitingInfo and isHidden may be read
// on any thread (they are atomics of the box).
class LibraryMessageBox {
  public:
    enum class ButtonMode { none = 0, ok = 1, waitingInfo = 2 };
    enum class BackgroundMode { clear = 0, darken = 1, blur = 2, automatic = 3 };

    virtual ~LibraryMessageBox() = default;

    virtual void show(const QString& message, ButtonMode buttonMode, BackgroundMode backgroundMode,
                      const QString& title, bool resize, bool animated) = 0;
    // displayOnly false also keeps the text as the box's message.
    virtual void setMessage(const QString& text, bool displayOnly) = 0;
    // force also closes a box with the OK button; immediately hides it
    // without the fade.
    virtual void dismiss(bool force, bool immediately) = 0;
    virtual ButtonMode buttonMode() const = 0;
    virtual void setButtonMode(ButtonMode mode) = 0;
    // The explanation page ("Why should I wait?") is on screen.
    virtual bool isShowingWaitingInfo() const = 0;
    virtual bool isHidden() const = 0;
};

class LibraryScreen {
  public:
    virtual ~LibraryScreen() = default;

    // Rebuilds the global map from the records and shows it; runs on the
    // caller's background thread, which holds the library-processing
    // semaphore, and returns when the map has been handed to the map view.
    // It may wait for the main queue. It starts the key-photo fetch while
    // the delegate's collectionInfosHasKeyAssets is false.
    virtual void updateGlobalMap(bool animated) = 0;
    // Main thread: hides the filter button, or shows it in its current form.
    virtual void updateFilterButton(bool hidden) = 0;
    // The map screen's message box; lives as long as the screen.
    virtual LibraryMessageBox& messageBox() = 0;
    // Main thread: the screens of the navigation stack from the map screen
    // upwards; empty without a navigation controller. The screens are found
    // by the interfaces of LibraryChangeScreens.h.
    virtual std::vector<QObject*> navigationStack() = 0;
    // Main thread: keeps the system from going idle (screen saver, sleep)
    // while disabled.
    virtual void setIdleTimerDisabled(bool disabled) = 0;
    // Main thread: the library went away while the program runs (its folder
    // moved away, unmounted): no screen may offer its photos, and the map
    // shows the access-denied box instead. Nothing to do for a screen that
    // shows no photos.
    virtual void showLibraryMissing() {}
};

}  // namespace vorla
