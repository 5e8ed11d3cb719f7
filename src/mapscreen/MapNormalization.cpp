/*
 * Brings the drawn window back in line with the view by running normalisations one at a time on a
 * serial queue. A request on the main thread may stop a running drawing, replaces the waiting
 * items and blocks input if the pan is far ahead. The item then moves the centre, cuts and draws
 * under one window edit, undoes the move if the drawing was stopped, and publishes. Its last act
 * is to post a step to the main queue that updates the list of items and may free the input. The
 * abort flag is the signal between the two threads: request raises it and the item lowers it as it
 * starts.
 */
#include "mapscreen/MapNormalization.h"

#include "mapview/MapView.h"
#include "model/MapViewSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>

namespace vorla {

MapNormalization::MapNormalization(MapView& view, MapWindow& window, Screen screen)
    : view_(view),
      window_(window),
      screen_(std::move(screen)),
      queue_(DispatchQueue::makeSerial("org.vorla.mapscreen.normalizingQueue")) {}

// The queued items hold a plain pointer to this object, so it must not go before the queue has run
// dry. Cancelling first keeps the wait down to what is already running.
MapNormalization::~MapNormalization() {
    cancelWaiting();
    waitUntilRun();
}

void MapNormalization::request(bool redraw, bool reapplyTransform) {
    const GridSize size = screen_.windowSizeForScreen();
    const MapResolutionSizes sizes = MapViewSettings::sizes();
    const double zoom = view_.zoom();
    if (size != window_.snapshot().viewMapMaxSize || zoom >= sizes.highZoom ||
        zoom < sizes.lowZoom) {
        debugLog("normalizeMapView: the whole window will be redrawn");
        // The coming item redraws everything: a drawing still running is wasted.
        view_.abortImageFetching.store(true);
    }
    // Queued after the abort flag is raised: the item lowers the flag when it starts, so raising
    // it later could stop the very drawing asked for here.
    enqueue(std::make_shared<DispatchWorkItem>(
        [this, redraw, reapplyTransform] { perform(redraw, reapplyTransform); }));
}

void MapNormalization::cancelWaiting() {
    for (const auto& waiting : items_)
        waiting->cancel();
    items_.clear();
}

void MapNormalization::enqueue(std::shared_ptr<DispatchWorkItem> item) {
    const QPointF offset = view_.offset();
    const QSizeF screen = screen_.screenSize();
    const double factor = MapViewSettings::sizes().normalizeBlockingFactor;
    // Either axis is enough. With a screen 400 points wide and a factor of 1.5, input is blocked
    // once the offset passes 600 points to either side.
    const bool block = std::abs(offset.x()) > screen.width() * factor ||
                       std::abs(offset.y()) > screen.height() * factor;
    if (block)
        screen_.setInputBlocked(true);
    for (const auto& waiting : items_)
        waiting->cancel();
    items_.assign(1, item);
    queue_->async(item);
    if (block)
        screen_.startActivity();
}

void MapNormalization::perform(bool redraw, bool reapplyTransform) {
    {
        MapWindow::Edit window = window_.edit();
        // Lowered before any drawing, or a flag meant for the previous item would make this one
        // undo its own work at the end.
        view_.abortImageFetching.store(false);
        // Read when the item runs, not when it was requested, so one item covers the pan of the
        // cancelled requests before it. The same value moves the centre, shifts the image and
        // undoes the move.
        const GridPosition shift = view_.cellShift();
        const GridSize size = screen_.windowSizeForScreen();
        // A pan to the right shows cells further left.
        window.moveCentre({-shift.x, -shift.y});
        const MapResolutionSizes sizes = MapViewSettings::sizes();
        const double zoom = view_.zoom();
        if (size == window.maxSize() && sizes.lowZoom <= zoom && zoom < sizes.highZoom) {
            if (shift.x != 0 || shift.y != 0 || redraw) {
                screen_.fillWindow(window);
                view_.translateMapBy(shift.x, shift.y);
            } else if (reapplyTransform) {
                // The step captures the view instead of this object, so it may run after this
                // object is gone, as long as the view is still there.
                MapView* view = &view_;
                DispatchQueue::main().async([view] { view->applyTransform(); });
            }
        } else {
            debugLog("performNormalization: new window size or zoom band");
            const ZoomBand band = zoomBand(zoom, sizes.lowZoom, sizes.highZoom);
            if (band.factor != 1) {
                MapView* view = &view_;
                // Synchronous, so that the window is cut and drawn only after the scale has
                // changed. This cannot deadlock with waitUntilRun, which keeps the main loop
                // turning.
                DispatchQueue::main().sync(
                    [view, band] { view->adjustScale(band.factor, band.zoom); });
            }
            window.setMaxSize(size);
            screen_.fillWindow(window);
            debugLog(QStringLiteral("performNormalization: cells %1, window %2 x %3")
                         .arg(view_.imageSize().width())
                         .arg(size.width)
                         .arg(size.height));
            view_.dropBackingImage();
            view_.translateMapBy(shift.x, shift.y);
        }
        if (view_.abortImageFetching.load()) {
            // The drawing was stopped and the offset kept its shift: the
            // centre goes back, and the window is cut around it again, so
            // that window, image and offset agree as before.
            window.moveCentre(shift);
            screen_.fillWindow(window);
        }
        window.publish();
    }
    // Outside the block above, so the edit has already ended when the step is posted.
    freeInputAfterwards();
}

void MapNormalization::freeInputAfterwards() {
    DispatchQueue::main().async([this, alive = std::weak_ptr<int>(lifetime_)] {
        // The destructor may have finished before this step gets its turn; the members must not be
        // touched then.
        if (alive.expired())
            return;
        if (!items_.empty())
            items_.erase(items_.begin());
        if (screen_.mayFreeInput())
            screen_.setInputBlocked(false);
    });
}

// Puts a marker behind everything queued so far and waits for it. On the main thread,
// processEvents also delivers user input and timers, so a caller must be ready for other
// main-thread code to run before this returns.
void MapNormalization::waitUntilRun() {
    if (!DispatchQueue::isMainThread()) {
        queue_->sync([] {});
        return;
    }
    // A normalisation may wait for the main queue (the scale adjustment), so
    // the main thread keeps turning its loop while it waits.
    auto done = std::make_shared<std::atomic<bool>>(false);
    queue_->async([done] { done->store(true); });
    while (!done->load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace vorla
