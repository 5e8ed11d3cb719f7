#pragma once
// The normalisation of the map window. Pan, zoom and tilt only change the
// map view's transform; a normalisation brings the drawn window back in line
// with what the user sees: it moves the window by the whole cells the pan
// offset covers and shifts the drawn image by as many, drawing only the
// uncovered strips, or, when the window's size changed or the zoom left its
// band, rescales the map view by a power of two and redraws the whole
// window. A drawing stopped on the way (abortImageFetching: a newer request
// that redraws everything, a memory warning) leaves the window, its centre,
// the offset and the picture as they were.
//
// Each request is a work item on a serial queue of its own; a new request
// cancels the ones still waiting. While the pan has run more than
// normalizeBlockingFactor screens ahead of the drawn window, the screen's
// input is blocked (and its activity indicator runs) until a normalisation
// ends with the message box hidden.
//
// Threading: request, cancelWaiting and pending on the main thread; the work
// on the normalising queue, holding a MapWindow::Edit while it cuts and
// draws, and waiting for the main queue for the scale adjustment only (the
// main queue never waits for it). The screen's callbacks run where noted.
// waitUntilRun from any thread.

#include "mapscreen/MapWindow.h"
#include "platform/dispatch/DispatchWorkItem.h"

#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

namespace vorla {

class DispatchQueue;
class MapView;

class MapNormalization {
  public:
    // What the normalisation asks of its screen.
    struct Screen {
        // The window's size for the screen and the zoom now (any thread).
        std::function<GridSize()> windowSizeForScreen;
        // The screen's size in points (any thread).
        std::function<QSizeF()> screenSize;
        // Cuts the window for the map view (normalising queue, with the Edit).
        std::function<void(MapWindow::Edit&)> fillWindow;
        // Blocks or frees the screen's input (main thread).
        std::function<void(bool blocked)> setInputBlocked;
        // Whether input may be freed after a normalisation: no message box
        // (main thread).
        std::function<bool()> mayFreeInput;
        // Starts the activity indicator for blocked input (main thread).
        std::function<void()> startActivity;
    };

    MapNormalization(MapView& view, MapWindow& window, Screen screen);
    // Waits for what runs; what waits is cancelled.
    ~MapNormalization();

    // Queues a normalisation. `redraw` refills and redraws the window even
    // without a whole-cell shift; `reapplyTransform`, when nothing else is
    // to be done, applies the map view's transform again.
    void request(bool redraw, bool reapplyTransform);
    // Cancels the requests that have not started.
    void cancelWaiting();
    // The requests queued and not known to be finished.
    std::size_t pending() const { return items_.size(); }
    // Returns when the queue has run what was queued before; on the main
    // thread it turns the event loop meanwhile (a normalisation may wait for
    // the main queue).
    void waitUntilRun();

  private:
    void enqueue(std::shared_ptr<DispatchWorkItem> item);
    void perform(bool redraw, bool reapplyTransform);
    void freeInputAfterwards();

    MapView& view_;
    MapWindow& window_;
    Screen screen_;
    std::shared_ptr<DispatchQueue> queue_;
    std::vector<std::shared_ptr<DispatchWorkItem>> items_;  // main thread
    // Expires with this object: a main-queue step queued by a normalisation
    // that ended as it was destroyed does nothing.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace vorla
