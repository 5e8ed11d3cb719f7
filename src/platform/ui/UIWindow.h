#pragma once
// The program's window as the system's code sees it: the delegate colours its
// background when launching has finished. Implemented by the desktop window
// that shows the screens (ApplicationWindow); tests give their own.
//
// Main thread only.

#include <QColor>

namespace vorla {

class UIWindow {
  public:
    virtual ~UIWindow() = default;

    virtual void setBackgroundColor(const QColor& color) = 0;
    virtual QColor backgroundColor() const = 0;
};

}  // namespace vorla
