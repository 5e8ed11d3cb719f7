#pragma once
// The map screen's pointer and touch input: the recognisers on the screen's
// view (one-finger drag, two-finger tilt, pinch, tap, long press, hover),
// each read into MapInput's plain values (MapInput.h; the gestures own it),
// the zoom and tilt keys and the wheel, and the gate they all pass.
//
// The gate: while a normalisation holds the input (setBlocked), the drag,
// the tilt and the pinch recognisers are off, and the keys and the wheel do
// nothing; the tap, the long press and the hover stay. While the screen
// shows a message box the keys and the wheel do nothing either (the box
// turns the view's recognisers off itself).
//
// A touch that stops a glide asks for a normalisation and is no tap: the
// image under it does not open. A tap selects the map point under it
// (MapView::selectedPosition) and asks the screen to open the image there,
// when there is one; a long press resets zoom and tilt; the pointer's hover
// moves the zoom centre along.
//
// Threading: main thread, but for the two flags, which any thread may read
// (the wheel's notification may come on the thread that posts it).

#include "platform/ui/AppEvent.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vorla {

class MapInput;
class MapView;
class UIGestureRecognizer;
class UIHoverGestureRecognizer;
class UILongPressGestureRecognizer;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UITapGestureRecognizer;
class UIView;

class MapGestures {
  public:
    // What the gestures ask of their screen.
    struct Screen {
        // A normalisation of the window (the screen's normalizeMapView).
        std::function<void()> normalize;
        // No message box over the map.
        std::function<bool()> isMessageBoxHidden;
        // Opens the image at the map view's selected position.
        std::function<void()> openSelectedImage;
    };

    // A press held this long without moving resets the view.
    static constexpr double longPressDuration = 0.5;

    // Adds the recognisers to `view`, which holds `map`; both outlive the
    // gestures.
    MapGestures(UIView& view, MapView& map, Screen screen);
    ~MapGestures();

    // The keys and the wheel, through the gate.
    void zoomIn();
    void zoomOut();
    void increaseTiltAngle();
    void decreaseTiltAngle();
    void resetZoom();
    void wheel(const AppEvent& event);
    // A touch on the screen's view began.
    void touchesBegan();

    void setBlocked(bool blocked);
    bool keyBoardCommandsEnabled() const { return keyBoardCommandsEnabled_.load(); }
    bool mouseEnabled() const { return mouseEnabled_.load(); }
    bool isGliding() const;

    UIPanGestureRecognizer* panGestureRecognizer() const { return panGestureRecognizer_; }
    UIPinchGestureRecognizer* pinchGestureRecognizer() const { return pinchGestureRecognizer_; }
    UITapGestureRecognizer* tapGestureRecognizer() const { return tapGestureRecognizer_; }

  private:
    bool keysAllowed() const;
    void pan(UIGestureRecognizer* recognizer);
    void doubleTouchPan(UIGestureRecognizer* recognizer);
    void pinch(UIGestureRecognizer* recognizer);
    void singleTap(UIGestureRecognizer* recognizer);
    void longPress(UIGestureRecognizer* recognizer);
    void mouseDidMove(UIGestureRecognizer* recognizer);

    UIView& view_;
    MapView& map_;
    Screen screen_;
    std::unique_ptr<MapInput> input_;
    // Owned by the view they are added to.
    UIPanGestureRecognizer* panGestureRecognizer_ = nullptr;
    UIPanGestureRecognizer* doublePanGestureRecognizer_ = nullptr;
    UIPinchGestureRecognizer* pinchGestureRecognizer_ = nullptr;
    UITapGestureRecognizer* tapGestureRecognizer_ = nullptr;
    UILongPressGestureRecognizer* longPressGestureRecognizer_ = nullptr;
    UIHoverGestureRecognizer* hoverGestureRecognizer_ = nullptr;
    std::atomic<bool> keyBoardCommandsEnabled_{true};
    std::atomic<bool> mouseEnabled_{true};
};

}  // namespace vorla
