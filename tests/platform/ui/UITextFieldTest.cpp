// Text fields in a shown, active viewport: editing begun by a click, typed
// keys through the viewport to the hosted line edit, Return, Escape and a
// click elsewhere, each leaving no caret behind, the delegate's veto of a change with the ranges it
// is offered, the first responder passed between fields, and a layout pass while editing.
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewport.h"

#include "TextCaret.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla {
namespace {

using Strings = std::vector<std::string>;

// Keeps every delegate call as text in the order it came, so a test can compare a whole sequence
// or look at just the first and last entry. The two flags and the slash rule let a test steer what
// the field is told.
class Recorder : public UITextFieldDelegate {
  public:
    bool textFieldShouldBeginEditing(UITextField&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField&) override { calls.push_back("didBegin"); }
    bool shouldChangeCharactersIn(UITextField&, NSRange range, const QString& text) override {
        // Written before the verdict, so a refused change is in the log too. A c typed after "ab"
        // gives change 2,0 "c"; a deletion has a length and an empty text.
        calls.push_back("change " + std::to_string(range.location) + "," +
                        std::to_string(range.length) + " \"" + text.toStdString() + "\"");
        // The offered text is refused as a whole: one slash in a longer insertion turns all of it
        // down.
        return !text.contains(QLatin1Char('/'));
    }
    bool textFieldShouldReturn(UITextField& field) override {
        calls.push_back("shouldReturn");
        // Resigning from inside the callback ends the editing while Return is still being handled,
        // so the end is logged after shouldReturn.
        if (resignOnReturn)
            field.resignFirstResponder();
        return true;
    }
    void textFieldDidEndEditing(UITextField&, UITextFieldDidEndEditingReason reason) override {
        calls.push_back(reason == UITextFieldDidEndEditingReason::committed ? "didEnd committed"
                                                                            : "didEnd cancelled");
    }

    Strings calls;
    bool allowBegin = true;
    bool resignOnReturn = false;
};

class TextFields : public ::testing::Test {
  public:
    void SetUp() override {
        viewport.resize(600, 400);
        viewport.show();
        viewport.activateWindow();
        // Qt gives keyboard focus to widgets of the active window, so the focus and caret checks
        // mean nothing before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewport));
        // Covers x 50 to 350 and y 50 to 84. A click at (340, 67) therefore lands inside near the
        // right edge at mid-height, and (500, 300) lands outside.
        field = new UITextField(QRectF(50, 50, 300, 34));
        field->setBorderStyle(UITextBorderStyle::roundedRect);
        field->setText(QStringLiteral("Summer"));
        field->setDelegate(&delegate);
        viewport.rootView()->addSubview(field);
    }
    // Members are destroyed in reverse order, the delegate before the viewport, so the field must
    // let go of the delegate first.
    void TearDown() override { field->setDelegate(nullptr); }
    // Clicks go to the inner widget and use its coordinates. Keys go to the outer viewport, not to
    // the line edit, so the tests also cover the way from one to the other.
    void click(QPoint p) { QTest::mouseClick(viewport.viewport(), Qt::LeftButton, {}, p); }
    void type(const char* keys) { QTest::keyClicks(&viewport, QString::fromUtf8(keys)); }
    void key(Qt::Key k) { QTest::keyClick(&viewport, k); }

    UIViewport viewport{UIViewport::Kind::raster};
    Recorder delegate;
    UITextField* field = nullptr;
};

TEST_F(TextFields, ClickBeginsTypingGoesInAndEachEndIsReported) {
    struct Case {
        const char* name;
        std::function<void(TextFields&)> end;
        const char* lastCall;
    };
    // Held for the whole test: a blinking caret caught in its dark phase would pass for no caret
    // at all.
    const test::CaretWithoutBlinking steadyCaret;
    // Escape alone is reported as cancelled. The name describes how the editing ended, not what
    // happens to the text, which stays "Summer 24" in every row.
    const std::vector<Case> cases = {
        {"Escape", [](TextFields& t) { t.key(Qt::Key_Escape); }, "didEnd cancelled"},
        {"click elsewhere",
         [](TextFields& t) {
             t.click({500, 300});
         },
         "didEnd committed"},
        {"Return, delegate resigns",
         [](TextFields& t) {
             t.delegate.resignOnReturn = true;
             t.key(Qt::Key_Return);
         },
         "didEnd committed"},
        {"resign in code", [](TextFields& t) { t.field->resignFirstResponder(); },
         "didEnd committed"},
        {"disabled", [](TextFields& t) { t.field->setEnabled(false); }, "didEnd committed"},
    };
    for (const Case& c : cases) {
        // All rows share one field and one delegate, so each round first undoes what an earlier
        // one left: the disabled state, the typed text, the log and the resign flag.
        field->setEnabled(true);
        field->setText(QStringLiteral("Summer"));
        delegate.calls.clear();
        delegate.resignOnReturn = false;
        click({340, 67});
        ASSERT_TRUE(field->isEditing()) << c.name;
        EXPECT_TRUE(field->isFirstResponder()) << c.name;
        EXPECT_EQ(viewport.firstResponder(), field) << c.name;
        // Puts the cursor behind the last letter wherever the click set it, so that the typed keys
        // are appended.
        field->lineEdit()->end(false);
        type(" 24");
        EXPECT_EQ(field->text(), QStringLiteral("Summer 24")) << c.name;
        c.end(*this);
        EXPECT_FALSE(field->isEditing()) << c.name;
        EXPECT_EQ(viewport.firstResponder(), nullptr) << c.name;
        EXPECT_EQ(field->text(), QStringLiteral("Summer 24")) << c.name << ": text kept";
        // Fatal, because front() and back() on an empty vector are undefined.
        ASSERT_FALSE(delegate.calls.empty());
        EXPECT_EQ(delegate.calls.front(), "shouldBegin") << c.name;
        EXPECT_EQ(delegate.calls.back(), c.lastCall) << c.name;
        // The last entry looks the same whether the end was reported once or twice, so the reports
        // are counted as well.
        EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), c.lastCall), 1)
            << c.name;
        // The caret goes with the editing, however the focus left.
        EXPECT_FALSE(test::drawsCaret(*field->lineEdit())) << c.name;
    }
}

// A field disabled while editing (a list leaving its edit mode) shows no
// caret afterwards: its line edit has no focus, takes none from a click or
// from the viewport, and typing reaches it no more.
TEST_F(TextFields, ADisabledFieldTakesNoFocusAndNoKeys) {
    click({340, 67});
    ASSERT_TRUE(field->isEditing());
    // Shows that the focus was really there, so its absence after disabling is a change.
    ASSERT_TRUE(field->lineEdit()->hasFocus());
    field->setEnabled(false);
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    type("x");
    click({340, 67});
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    // Asks the line edit directly, past the field's own click handling, so the refusal has to hold
    // for the widget itself.
    field->lineEdit()->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    type("y");
    EXPECT_EQ(field->text(), QStringLiteral("Summer"));

    field->setEnabled(true);
    click({340, 67});
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(field->lineEdit()->hasFocus());
}

TEST_F(TextFields, ReturnAloneKeepsEditing) {
    ASSERT_TRUE(field->becomeFirstResponder());
    key(Qt::Key_Return);
    EXPECT_TRUE(field->isEditing());
    // The delegate answers true to shouldReturn, yet no end follows: with resignOnReturn left
    // false, nothing resigns the field.
    EXPECT_EQ(delegate.calls, (Strings{"shouldBegin", "didBegin", "shouldReturn"}));
}

TEST_F(TextFields, ChangesAreOfferedAsRangesAndAVetoKeepsTheText) {
    field->setText(QStringLiteral("ab"));
    ASSERT_TRUE(field->becomeFirstResponder());
    // Drops the calls from beginning, so the comparison below holds changes alone.
    delegate.calls.clear();
    field->lineEdit()->end(false);
    type("c");
    type("/");
    key(Qt::Key_Backspace);
    field->lineEdit()->home(false);
    key(Qt::Key_Delete);
    // Traced from "ab": c goes in at 2, the slash is offered at 3 and refused, Backspace takes the
    // character at 2, and Delete at the start takes the one at 0, which leaves "b".
    EXPECT_EQ(delegate.calls, (Strings{"change 2,0 \"c\"", "change 3,0 \"/\"", "change 2,1 \"\"",
                                       "change 0,1 \"\""}));
    EXPECT_EQ(field->text(), QStringLiteral("b"));
    // A refused paste over a selection: text and cursor stay.
    field->setText(QStringLiteral("Trip"));
    // Selects "ri"; had the insertion been accepted, the text would be "Ta/bp".
    field->lineEdit()->setSelection(1, 2);
    field->lineEdit()->insert(QStringLiteral("a/b"));
    EXPECT_EQ(field->text(), QStringLiteral("Trip"));
}

TEST_F(TextFields, OneFirstResponderAtATime) {
    auto* second = new UITextField(QRectF(50, 150, 300, 34));
    viewport.rootView()->addSubview(second);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The middle of the second field, which spans y 150 to 184. It has no delegate, so the log
    // still ends with the first field's report.
    click({200, 167});
    EXPECT_TRUE(second->isEditing());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(viewport.firstResponder(), second);
    EXPECT_EQ(delegate.calls.back(), "didEnd committed");
    // A field that says no to beginning stays out, without a caret.
    const test::CaretWithoutBlinking steadyCaret;
    // Empties the first responder beforehand, so the null found after the click shows that the
    // refusing field did not take the role.
    second->resignFirstResponder();
    delegate.allowBegin = false;
    click({200, 67});
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(viewport.firstResponder(), nullptr);
    EXPECT_FALSE(test::drawsCaret(*field->lineEdit()));
    // A field outside every viewport cannot take the keyboard.
    UITextField loose;
    EXPECT_FALSE(loose.becomeFirstResponder());
}

TEST_F(TextFields, LayoutWhileEditingKeepsTheTypedText) {
    ASSERT_TRUE(field->becomeFirstResponder());
    field->lineEdit()->end(false);
    type(" night");
    // Frame, viewport size and forced layouts all change under the open editor; none may write the
    // old "Summer" back over what was typed.
    field->setFrame(QRectF(20, 20, 180, 40));
    viewport.resize(500, 300);
    field->setNeedsLayout();
    field->layoutIfNeeded();
    viewport.rootView()->layoutIfNeeded();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("Summer night"));
    EXPECT_TRUE(field->isEditing());
    // One more key shows that the cursor is still at the end and the keys still arrive.
    type("s");
    EXPECT_EQ(field->text(), QStringLiteral("Summer nights"));
}

TEST_F(TextFields, KeysGoToTheFieldBeforeTheWindowsOneKeyShortcuts) {
    int escapes = 0;
    int lefts = 0;
    int quits = 0;
    auto shortcut = [&](const QKeySequence& keys, int& count) {
        // The viewport owns the action. The action keeps a reference to the counter, so the
        // counters must live until the last key is sent.
        auto* action = new QAction(&viewport);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, [&count] { ++count; });
        viewport.addAction(action);
    };
    shortcut(QKeySequence(Qt::Key_Escape), escapes);
    shortcut(QKeySequence(Qt::Key_Left), lefts);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), quits);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->lineEdit()->end(false);
    key(Qt::Key_Left);
    // "Summer" has six letters, so one step left from the end is 5; the key moved the cursor and
    // did not fire the shortcut.
    EXPECT_EQ(field->lineEdit()->cursorPosition(), 5);
    QTest::keyClick(&viewport, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1) << "a shortcut with a modifier still works";
    key(Qt::Key_Escape);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate.calls.back(), "didEnd cancelled");
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(lefts, 0);
    // Not editing: the window's shortcuts again.
    key(Qt::Key_Escape);
    key(Qt::Key_Left);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(lefts, 1);
}

TEST_F(TextFields, EndsCommittedWhenTakenOutOfItsTree) {
    ASSERT_TRUE(field->becomeFirstResponder());
    field->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate.calls.back(), "didEnd committed");
    // Puts the field back where SetUp had it, since TearDown still uses the pointer.
    viewport.rootView()->addSubview(field);
}

}  // namespace
}  // namespace vorla
