#pragma once
// The desktop window of the program: a main window whose background colour is
// the window's palette colour. Main thread only.

#include "platform/ui/UIWindow.h"

#include <QMainWindow>

namespace vorla {

class ApplicationWindow : public QMainWindow, public UIWindow {
  public:
    explicit ApplicationWindow(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color) override;
    QColor backgroundColor() const override;
};

}  // namespace vorla
