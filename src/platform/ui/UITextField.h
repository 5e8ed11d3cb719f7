#pragma once
// A one-line text field of the view tree. Its text is drawn and edited by a
// QLineEdit that it hosts (UIWidgetView), over the field's own background and
// rounded border; label and placeholder colours follow the interface style.
//
// Editing: a click into the field, or `becomeFirstResponder`, starts editing
// when the delegate agrees (textFieldShouldBeginEditing): the field becomes
// its viewport's first responder and takes the keyboard focus. Editing ends
//   - committed (reason 0): `resignFirstResponder` (what the delegate's
//     textFieldShouldReturn usually calls), a click elsewhere in the window's
//     view tree, the window losing the focus, or the field leaving its tree;
//   - cancelled (reason 1): Escape.
// Either way the typed text stays in the field; textFieldDidEndEditing tells
// the delegate (and editingDidEnd the actions) once. A field disabled while
// editing ends it as committed, and a disabled field's line edit takes no
// keyboard focus (no caret, no typing). However editing ends, or a focus is
// refused, the line edit is left without a caret.
//
// - Every change the user makes (typing, deleting, pasting, cutting) is first
//   offered to the delegate as the range of the old text it replaces and the
//   replacement (shouldChangeCharactersIn); a refused change leaves text and
//   cursor as they were. Changes in code (`setText`) ask nothing.
// - Return asks textFieldShouldReturn and sends primaryActionTriggered; it
//   does not end editing by itself.
// - editingChanged is sent for every accepted change by the user.
// - A layout pass (a new frame or bounds) never changes the text.
// - While editing, keys without Ctrl, Alt or Meta are the field's, never a
//   window shortcut's.
//
// The delegate is not owned; clear it (setDelegate(nullptr)) before it goes.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIControl.h"

#include <QFont>
#include <QString>

class QLineEdit;

namespace vorla {

class UITextField;
class UIWidgetView;

// A range of UTF-16 code units of a text.
struct NSRange {
    qsizetype location = 0;
    qsizetype length = 0;
    bool operator==(const NSRange&) const = default;
};

enum class UITextFieldDidEndEditingReason { committed = 0, cancelled = 1 };
enum class UITextBorderStyle { none = 0, line = 1, bezel = 2, roundedRect = 3 };

class UITextFieldDelegate {
  public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual bool shouldChangeCharactersIn(UITextField&, NSRange, const QString&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&, UITextFieldDidEndEditingReason) {}
};

class UITextField : public UIControl {
  public:
    explicit UITextField(const QRectF& frame = QRectF());
    ~UITextField() override;

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& placeholder);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    // Invalid: the label colour of the interface style.
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& colour);
    void setBorderStyle(UITextBorderStyle style);

    UITextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(UITextFieldDelegate* delegate) { delegate_ = delegate; }

    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The hosted line edit (tests and the gallery).
    QLineEdit* lineEdit() const { return edit_; }

    void setFrame(const QRectF& frame) override;
    void setBounds(const QRectF& bounds) override;
    QSizeF intrinsicContentSize() const override;
    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;
    void didMoveToSuperview() override;
    void stateDidChange() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

  private:
    friend class TextFieldEvents;
    void placeEditor();
    void applyLook();
    void endEditing(UITextFieldDidEndEditingReason reason);
    // Takes the keyboard focus, and with it the caret, from the line edit.
    void releaseEditorFocus();
    void userEdited(const QString& now);

    UIWidgetView* host_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QObject* events_ = nullptr;
    QString placeholder_;
    QFont font_;
    QColor textColor_;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::none;
    UITextFieldDelegate* delegate_ = nullptr;
    bool editing_ = false;
    bool ending_ = false;
    // The line edit heard the focus come and not yet go (it shows a caret).
    bool editorHasFocus_ = false;
    // The text and cursor before the user's latest change, to offer it to
    // the delegate as a range and to undo a refused one.
    QString accepted_;
    int acceptedCursor_ = 0;
    int lookStyle_ = -1;
};

}  // namespace vorla
