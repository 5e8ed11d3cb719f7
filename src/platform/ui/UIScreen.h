#pragma once
// The screen as the system's code sees it. A desktop program's screen is its
// window: `bounds` is the main window's size in points (device-independent
// pixels) at (0, 0), and `scale` is the device pixel ratio of the screen the
// window is on. Without a main window: the primary screen's size and ratio.
//
// The main window is the one given to `setWindow` (the program's window when
// it gets its root controller), else the first top-level UIWindow widget.
// Tests may fix size and scale with `setOverride`.
//
// Main thread only (asserted in test builds).

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

namespace vorla {

class UIScreen {
  public:
    static UIScreen& main();

    double scale() const;
    QRectF bounds() const;

    void setWindow(QWidget* window);
    QWidget* window() const;

    // Fixed values instead of the window's; std::nullopt returns to them.
    void setOverride(std::optional<QSizeF> size, std::optional<double> scale);

  private:
    UIScreen() = default;

    QPointer<QWidget> window_;
    std::optional<QSizeF> overrideSize_;
    std::optional<double> overrideScale_;
};

enum class UIUserInterfaceIdiom {
    unspecified = -1,
    phone = 0,
    pad = 1,
    tv = 2,
    carPlay = 3,
    mac = 5
};

// The device: a tablet-style program on every desktop.
class UIDevice {
  public:
    static UIDevice& current();
    UIUserInterfaceIdiom userInterfaceIdiom() const { return UIUserInterfaceIdiom::pad; }

  private:
    UIDevice() = default;
};

}  // namespace vorla
