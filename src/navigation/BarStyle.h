#pragma once
// The standard bar and window look of the settings screens and the viewer's
// geographic map, which show on a light background whatever the map's
// colours. Main thread only.

namespace vorla {

class UIViewController;

// In viewWillAppear: the screen's navigation bar follows the screen's tint,
// has the default style and the standard (not transparent) background, and
// is shown. Nothing without a navigation controller.
void applyBarStyle(UIViewController& screen);

// In viewDidAppear: the application's window turns white (nothing without
// the application delegate or its window).
void whiteWindow();

}  // namespace vorla
