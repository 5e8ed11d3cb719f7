#pragma once
// Work that can wait until a window is on screen: runAfterFirstFrame queues
// it on the main queue once the window has painted its first frame, so that
// what does not change that frame (the window's icon, say) does not hold it
// up. Main thread only.

#include <functional>

class QWidget;

namespace vorla {

// Runs `work` once, on the main thread, after the first paint of `window`
// (a top-level widget, shown or about to be), when that paint has been
// flushed to the screen. Never runs when the window is destroyed first.
void runAfterFirstFrame(QWidget* window, std::function<void()> work);

}  // namespace vorla
