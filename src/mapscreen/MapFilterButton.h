#pragma once
// The map screen's filter button in its two forms: a blurred round plate
// holding a button with the "SelectionBlack" (mode 0 of "filterButtonMode")
// or "SelectionWhite" (mode 1) image, and a transparent button (mode 2). Both
// sit in the screen's top-right corner, centred in the ring by which the
// tutorial points at the button, and open the filter when clicked. The button
// stays hidden until the albums' key photos are there; when it appears it
// fades in, at once while the map is on top and otherwise when the map
// appears again (the screen sets the alpha then).
//
// Main thread only.

#include <functional>

namespace vorla {

class UIButton;
class UIView;
class UIVisualEffectView;

class MapFilterButton {
  public:
    // Builds both forms in `root`; `open` runs on a click of either.
    MapFilterButton(UIView& root, std::function<void()> open);

    // updateFilterButton: the form of the current mode shown or hidden, the
    // other hidden; a form that appears starts at alpha 0 and fades in over
    // 0.3 s when `onTop` (the map screen is the top screen).
    void update(bool hidden, bool onTop);
    // The form of the current mode.
    UIView* currentControl() const;
    // Neither form shows.
    bool isHidden() const;
    void setAlpha(double alpha);
    void setZPosition(double z);

    UIVisualEffectView* effectView() const { return effectView_; }
    UIButton* transparentButton() const { return transparent_; }

  private:
    UIButton* button_ = nullptr;  // inside effectView_
    UIVisualEffectView* effectView_ = nullptr;
    UIButton* transparent_ = nullptr;
};

}  // namespace vorla
