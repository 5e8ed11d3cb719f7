#include "platform/ui/UIKeyCommand.h"

namespace vorla {

QKeySequence UIKeyCommand::keySequence() const {
    int key = 0;
    if (input == UIKeyInput::upArrow) {
        key = Qt::Key_Up;
    } else if (input == UIKeyInput::downArrow) {
        key = Qt::Key_Down;
    } else if (input == UIKeyInput::leftArrow) {
        key = Qt::Key_Left;
    } else if (input == UIKeyInput::rightArrow) {
        key = Qt::Key_Right;
    } else if (input == UIKeyInput::escape) {
        key = Qt::Key_Escape;
    } else if (input == QLatin1String("\r")) {
        // The platform's Return is a carriage return, which QKeySequence
        // does not read as the key.
        key = Qt::Key_Return;
    } else if (input.size() == 1) {
        QKeySequence single(input.toUpper());
        if (single.isEmpty())
            return {};
        key = single[0].key();
    } else {
        return {};
    }
    int modifiers = 0;
    if (modifierFlags & UIKeyModifierFlags::shift)
        modifiers |= Qt::SHIFT;
    if (modifierFlags & UIKeyModifierFlags::control)
        modifiers |= Qt::META;
    if (modifierFlags & UIKeyModifierFlags::alternate)
        modifiers |= Qt::ALT;
    // The platform's command key is the desktop's Control key.
    if (modifierFlags & UIKeyModifierFlags::command)
        modifiers |= Qt::CTRL;
    return QKeySequence(key | modifiers);
}

}  // namespace vorla
