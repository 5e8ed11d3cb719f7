#pragma once
// Whether a text field's line edit draws a caret, judged from its pixels: a
// line edit shows its caret from the focus-in it hears until the focus-out,
// whatever Qt's focus bookkeeping says since (hasFocus), so a caret left
// behind is seen only in the picture. With the cursor's blinking switched off
// (CaretWithoutBlinking, for the test's scope) a caret is drawn all the time;
// the picture is compared with the one after a focus-out, which takes the
// caret away and nothing else. The check ends the line edit's caret.

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyleHints>

namespace vorla::test {

class CaretWithoutBlinking {
  public:
    CaretWithoutBlinking() : flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    ~CaretWithoutBlinking() { QGuiApplication::styleHints()->setCursorFlashTime(flashTime_); }
    CaretWithoutBlinking(const CaretWithoutBlinking&) = delete;
    CaretWithoutBlinking& operator=(const CaretWithoutBlinking&) = delete;

  private:
    int flashTime_;
};

inline bool drawsCaret(QLineEdit& edit) {
    const QImage shown = edit.grab().toImage();
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&edit, &out);
    return edit.grab().toImage() != shown;
}

}  // namespace vorla::test
