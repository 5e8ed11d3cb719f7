#pragma once
// Keyboard commands and menu commands, both bound to an action selector that
// is sent along the responder chain.
//
// UIKeyCommand: a key with modifiers; the key commands of the controller on
// top of the window's navigation stack are live (as window shortcuts) while
// it is on top. Pressing one sends its action from that controller along the
// chain.
//
// UICommand: a menu-bar item as the responder that would perform it sees it
// when its menu opens: `validateCommand` may set `attributes` (disabled 1,
// destructive 2, hidden 4) or the state.
//
// Plain values; main thread only where they reach responders.

#include <QKeySequence>
#include <QString>

namespace vorla {

namespace UIKeyModifierFlags {
inline constexpr unsigned shift = 1u << 17;
inline constexpr unsigned control = 1u << 18;
inline constexpr unsigned alternate = 1u << 19;
inline constexpr unsigned command = 1u << 20;
}  // namespace UIKeyModifierFlags

// The inputs of the keys without a character.
namespace UIKeyInput {
inline const QString upArrow = QStringLiteral("UIKeyInputUpArrow");
inline const QString downArrow = QStringLiteral("UIKeyInputDownArrow");
inline const QString leftArrow = QStringLiteral("UIKeyInputLeftArrow");
inline const QString rightArrow = QStringLiteral("UIKeyInputRightArrow");
inline const QString escape = QStringLiteral("UIKeyInputEscape");
// The desktop's Home, End and Delete keys.
inline const QString home = QStringLiteral("UIKeyInputHome");
inline const QString end = QStringLiteral("UIKeyInputEnd");
inline const QString deleteForward = QStringLiteral("UIKeyInputDelete");
}  // namespace UIKeyInput

struct UIKeyCommand {
    QString input;
    unsigned modifierFlags = 0;
    QString action;
    QString title;

    // The Qt shortcut for input and modifiers; empty for an unknown input.
    QKeySequence keySequence() const;
};

namespace UIMenuElementAttributes {
inline constexpr unsigned disabled = 1;
inline constexpr unsigned destructive = 2;
inline constexpr unsigned hidden = 4;
}  // namespace UIMenuElementAttributes

enum class UIMenuElementState { off = 0, on = 1, mixed = 2 };

class UICommand {
  public:
    UICommand(QString title, QString action)
        : title_(std::move(title)), action_(std::move(action)) {}

    const QString& title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    const QString& action() const { return action_; }
    unsigned attributes() const { return attributes_; }
    void setAttributes(unsigned attributes) { attributes_ = attributes; }
    UIMenuElementState state() const { return state_; }
    void setState(UIMenuElementState state) { state_ = state; }

  private:
    QString title_;
    QString action_;
    unsigned attributes_ = 0;
    UIMenuElementState state_ = UIMenuElementState::off;
};

}  // namespace vorla
