#include "platform/ui/UITextField.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIWidgetView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace vorla {

namespace {

constexpr double sideInset = 7;

}  // namespace

// What the line edit reports that the field must answer: focus in and out,
// Escape.
class TextFieldEvents : public QObject {
  public:
    explicit TextFieldEvents(UITextField& field) : QObject(nullptr), field_(field) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusIn:
                // A click into the line edit: editing starts as the field's
                // own call would start it, or the focus goes again before
                // the line edit hears of it (it would show its caret).
                if (!field_.editing_ && !field_.becomeFirstResponder()) {
                    field_.edit_->clearFocus();
                    return true;
                }
                field_.editorHasFocus_ = true;
                break;
            case QEvent::FocusOut: {
                field_.editorHasFocus_ = false;
                // The line edit's own context menu takes the focus for a
                // moment; that is no end of editing.
                auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (field_.editing_ && !field_.ending_ && reason != Qt::PopupFocusReason)
                    field_.resignFirstResponder();
                break;
            }
            case QEvent::ShortcutOverride: {
                // The line edit takes the keys it edits with, not Escape or
                // a letter: the window's one-key shortcuts would have them.
                auto* key = static_cast<QKeyEvent*>(event);
                constexpr auto commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
                if (field_.editing_ && !(key->modifiers() & commands)) {
                    event->accept();
                    return true;
                }
                break;
            }
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && field_.editing_) {
                    field_.endEditing(UITextFieldDidEndEditingReason::cancelled);
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    UITextField& field_;
};

UITextField::UITextField(const QRectF& frame) : UIControl(frame), font_(UIFont::systemFont(17)) {
    edit_ = new QLineEdit;
    edit_->setFrame(false);
    edit_->setFont(font_);
    auto* events = new TextFieldEvents(*this);
    events_ = events;
    edit_->installEventFilter(events);
    QObject::connect(edit_, &QLineEdit::textEdited, edit_,
                     [this](const QString& now) { userEdited(now); });
    QObject::connect(edit_, &QLineEdit::cursorPositionChanged, edit_, [this](int, int now) {
        if (edit_->text() == accepted_)
            acceptedCursor_ = now;
    });
    QObject::connect(edit_, &QLineEdit::returnPressed, edit_, [this] {
        if (delegate_ != nullptr)
            delegate_->textFieldShouldReturn(*this);
        sendActions(UIControlEvents::primaryActionTriggered);
    });
    host_ = new UIWidgetView(edit_);
    addSubview(host_);
    applyLook();
    placeEditor();
}

UITextField::~UITextField() {
    // The delegate may be going too: the end of this field tells nobody.
    delegate_ = nullptr;
    if (edit_ != nullptr)
        edit_->removeEventFilter(events_);
    delete events_;
}

QString UITextField::text() const {
    return edit_->text();
}

void UITextField::setText(const QString& text) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    edit_->setText(text);
    accepted_ = text;
    acceptedCursor_ = edit_->cursorPosition();
}

void UITextField::setPlaceholder(const QString& placeholder) {
    placeholder_ = placeholder;
    edit_->setPlaceholderText(placeholder);
}

void UITextField::setFont(const QFont& font) {
    font_ = font;
    edit_->setFont(font);
    setNeedsLayout();
}

void UITextField::setTextColor(const QColor& colour) {
    textColor_ = colour;
    lookStyle_ = -1;
    applyLook();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    placeEditor();
    setNeedsDisplay();
}

void UITextField::applyLook() {
    UIUserInterfaceStyle style = traitCollection().userInterfaceStyle;
    if (lookStyle_ == int(style))
        return;
    lookStyle_ = int(style);
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, textColor_.isValid() ? textColor_ : UIColor::label(style));
    palette.setColor(QPalette::PlaceholderText, UIColor::placeholderText(style));
    palette.setColor(QPalette::Highlight, UIColor::systemBlue(style));
    edit_->setPalette(palette);
}

void UITextField::setFrame(const QRectF& frame) {
    UIControl::setFrame(frame);
    placeEditor();
}

void UITextField::setBounds(const QRectF& bounds) {
    UIControl::setBounds(bounds);
    placeEditor();
}

void UITextField::layoutSubviews() {
    placeEditor();
    applyLook();
}

void UITextField::placeEditor() {
    if (host_ == nullptr)
        return;
    // Geometry only: the line edit keeps its text, selection and cursor.
    double inset = borderStyle_ == UITextBorderStyle::none ? 0 : sideInset;
    QRectF b = bounds();
    host_->setFrame(
        QRectF(b.left() + inset, b.top(), std::max(0.0, b.width() - 2 * inset), b.height()));
}

QSizeF UITextField::intrinsicContentSize() const {
    return {-1, std::max<double>(edit_->sizeHint().height(), 34)};
}

bool UITextField::becomeFirstResponder() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (editing_)
        return true;
    if (delegate_ != nullptr && !delegate_->textFieldShouldBeginEditing(*this))
        return false;
    if (!UIControl::becomeFirstResponder())
        return false;
    editing_ = true;
    accepted_ = edit_->text();
    acceptedCursor_ = edit_->cursorPosition();
    if (UIViewport* port = viewport()) {
        port->setFocus(Qt::OtherFocusReason);
        host_->proxy()->setFocus(Qt::OtherFocusReason);
    }
    edit_->setFocus(Qt::OtherFocusReason);
    setNeedsDisplay();
    if (delegate_ != nullptr)
        delegate_->textFieldDidBeginEditing(*this);
    sendActions(UIControlEvents::editingDidBegin);
    return true;
}

bool UITextField::resignFirstResponder() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (editing_)
        endEditing(UITextFieldDidEndEditingReason::committed);
    else
        UIControl::resignFirstResponder();
    return true;
}

void UITextField::endEditing(UITextFieldDidEndEditingReason reason) {
    if (!editing_ || ending_)
        return;
    ending_ = true;
    editing_ = false;
    UIControl::resignFirstResponder();
    releaseEditorFocus();
    ending_ = false;
    setNeedsDisplay();
    if (delegate_ != nullptr)
        delegate_->textFieldDidEndEditing(*this, reason);
    sendActions(UIControlEvents::editingDidEnd);
}

void UITextField::releaseEditorFocus() {
    if (edit_->hasFocus())
        edit_->clearFocus();
    if (host_->proxy() != nullptr && host_->proxy()->hasFocus())
        host_->proxy()->clearFocus();
    // Qt tells a widget of its lost focus only while it counts as focused,
    // which a hosted widget does only while its proxy holds the scene's
    // focus: a line edit that heard the focus come and not go would keep its
    // caret blinking, without taking a key.
    if (editorHasFocus_) {
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(edit_, &out);
    }
}

void UITextField::userEdited(const QString& now) {
    const QString& before = accepted_;
    // The change as one range of the old text and its replacement: what the
    // texts share at the start and at the end stays out of it.
    qsizetype prefix = 0;
    qsizetype limit = std::min(before.size(), now.size());
    while (prefix < limit && before.at(prefix) == now.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < limit - prefix &&
           before.at(before.size() - 1 - suffix) == now.at(now.size() - 1 - suffix))
        ++suffix;
    NSRange range{prefix, before.size() - prefix - suffix};
    QString replacement = now.mid(prefix, now.size() - prefix - suffix);
    if (delegate_ != nullptr && !delegate_->shouldChangeCharactersIn(*this, range, replacement)) {
        int cursor = acceptedCursor_;
        edit_->setText(before);
        edit_->setCursorPosition(cursor);
        return;
    }
    accepted_ = now;
    acceptedCursor_ = edit_->cursorPosition();
    sendActions(UIControlEvents::editingChanged);
}

void UITextField::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // A click on the field's border, beside the line edit, starts editing
    // as a click into the text does.
    bool inside = isHighlighted();
    UIControl::touchesEnded(touches, event);
    if (inside && !editing_)
        becomeFirstResponder();
}

void UITextField::didMoveToSuperview() {
    // A field taken out of its tree while editing ends as committed: its
    // viewport can no longer give it the keyboard.
    if (editing_ && viewport() == nullptr)
        endEditing(UITextFieldDidEndEditingReason::committed);
    lookStyle_ = -1;
    applyLook();
}

void UITextField::stateDidChange() {
    UIControl::stateDidChange();
    // The line edit keeps its text when disabled: a disabled look would grey
    // it, while only the focus (and with it the caret) has to go.
    edit_->setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    if (isEnabled())
        return;
    if (editing_)
        endEditing(UITextFieldDidEndEditingReason::committed);
    else
        releaseEditorFocus();
}

void UITextField::draw(QPainter& painter, const QRectF&) {
    applyLook();
    if (borderStyle_ == UITextBorderStyle::none)
        return;
    UIUserInterfaceStyle style = traitCollection().userInterfaceStyle;
    QRectF b = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(UIColor::separator(style), 1));
    painter.setBrush(style == UIUserInterfaceStyle::dark ? QColor(28, 28, 30) : QColor(Qt::white));
    double radius = borderStyle_ == UITextBorderStyle::roundedRect ? 5 : 0;
    painter.drawRoundedRect(b, radius, radius);
    if (editing_) {
        QColor focus = UIColor::systemBlue(style);
        focus.setAlphaF(0.6f);
        painter.setPen(QPen(focus, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    painter.restore();
}

}  // namespace vorla
