// The event adapter: the posting handler, and the real plug-in loaded from the
// program's plug-in folder, driven by wheel and key events sent to a window.
#include "model/AppController.h"

#include "NotificationRecorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using test::NotificationRecorder;

// Follows an event from a window to a notification and, for the wheel, from the payload back to an
// AppEvent. The post tests build events with makeEvent and call AppController::post directly,
// without a window. The fixture tests start a controller and send Qt events to a shown window, so
// the adapter's translation of modifiers and deltas runs as well. Recorders are created before the
// events they are meant to catch, one for each notification name.
AppEvent makeEvent(int32_t type, int32_t flags, int32_t dx, int32_t dy) {
    AppEvent event;
    event.type = type;
    event.flags = flags;
    event.scrollingDeltaX = dx;
    event.scrollingDeltaY = dy;
    return event;
}

TEST(AppControllerPost, ScrollWheelPostsExactlyItsThreeIntegers) {
    NotificationRecorder wheel(AppController::scrollWheelNotification);
    NotificationRecorder flags(AppController::flagsChangedNotification);
    // Type 1 is the wheel. A flags value of 0 must still be in the map, and -2 must keep its sign.
    AppController::post(makeEvent(1, 0, 3, -2));
    ASSERT_EQ(wheel.userInfos.size(), 1u);
    EXPECT_TRUE(flags.userInfos.empty());
    const QVariantMap& info = wheel.userInfos.front();
    EXPECT_EQ(info.size(), 3);
    EXPECT_EQ(info.value("flags"), QVariant(0));
    EXPECT_EQ(info.value("scrollingDeltaX"), QVariant(3));
    EXPECT_EQ(info.value("scrollingDeltaY"), QVariant(-2));
}

// The wheel's payload is read back only as the three integers it was made of.
TEST(AppControllerPost, TheWheelPayloadReadsBackAsItsEventOrNothing) {
    const AppEvent event = makeEvent(1, 4, -7, 12);
    // The posted map holds flags and two deltas but no type, so the reader has to fill in the type
    // itself.
    const std::optional<AppEvent> back =
        AppController::scrollWheelEvent(AppController::scrollWheelUserInfo(event));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type, AppEvent::typeScrollWheel);
    EXPECT_EQ(back->flags, 4);
    EXPECT_EQ(back->scrollingDeltaX, -7);
    EXPECT_EQ(back->scrollingDeltaY, 12);
    const QVariantMap whole = AppController::scrollWheelUserInfo(event);
    struct Case {
        const char* name;
        QVariantMap info;
    };
    // Each map below is a copy of the good one with a single entry spoiled, so a failure points at
    // one rule. The text "1" and the number 2.5 would both pass a plain QVariant conversion to
    // int. The value 1 << 40 has only zeros in its low 32 bits, so cutting it down would yield a
    // believable delta of 0.
    QVariantMap missing = whole;
    missing.remove(QStringLiteral("scrollingDeltaY"));
    QVariantMap text = whole;
    text.insert(QStringLiteral("flags"), QStringLiteral("1"));
    QVariantMap fraction = whole;
    fraction.insert(QStringLiteral("scrollingDeltaX"), 2.5);
    QVariantMap wide = whole;
    wide.insert(QStringLiteral("scrollingDeltaY"), qint64(1) << 40);
    const Case cases[] = {{"empty", {}},
                          {"a delta missing", missing},
                          {"flags as text", text},
                          {"a fraction", fraction},
                          {"beyond 32 bits", wide}};
    for (const Case& c : cases)
        EXPECT_FALSE(AppController::scrollWheelEvent(c.info)) << c.name;
}

TEST(AppControllerPost, FlagsChangedPostsOnlyTheFlags) {
    NotificationRecorder wheel(AppController::scrollWheelNotification);
    NotificationRecorder flags(AppController::flagsChangedNotification);
    // The deltas 7 and 9 are not zero, so they would show up in the map if they leaked into a
    // flags notification.
    AppController::post(makeEvent(0, 5, 7, 9));
    EXPECT_TRUE(wheel.userInfos.empty());
    ASSERT_EQ(flags.userInfos.size(), 1u);
    EXPECT_EQ(flags.userInfos.front(), (QVariantMap{{"flags", 5}}));
}

TEST(AppControllerPost, OtherTypesPostNothing) {
    NotificationRecorder wheel(AppController::scrollWheelNotification);
    NotificationRecorder flags(AppController::flagsChangedNotification);
    // Types 0 and 1 are the ones that post; 2 and -1 lie just outside them on either side.
    for (int32_t type : {2, -1, 100})
        AppController::post(makeEvent(type, 1, 1, 1));
    EXPECT_TRUE(wheel.userInfos.empty());
    EXPECT_TRUE(flags.userInfos.empty());
}

// A window with a child widget, as the program's screens are; wheel events
// that the child ignores travel on to its parent, and must be reported once.
class AppAdapterPlugin : public ::testing::Test {
  protected:
    // The window has to be shown first, because the events go to windowHandle(), which exists only
    // once the native window has been created. The child covers the whole window, so a wheel event
    // at (100, 100) meets the child before its parent.
    void SetUp() override {
        window.resize(200, 200);
        child.setGeometry(0, 0, 200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        controller.start();
    }

    void sendWheel(QPoint angle, QPoint pixel, Qt::KeyboardModifiers modifiers) {
        QPointF at(100, 100);
        // QWheelEvent takes the pixel delta before the angle delta, the reverse of this helper's
        // own parameters.
        QWheelEvent event(at, window.mapToGlobal(at), pixel, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.windowHandle(), &event);
    }

    QWidget window;
    // Declared after window so that it is destroyed first and leaves its parent; a parent
    // destroyed first would try to delete this member.
    QWidget child{&window};
    AppController controller;
};

TEST_F(AppAdapterPlugin, ReportsEachWheelEventOnceWithFlagsAndDeltas) {
    struct Case {
        const char* what;
        QPoint angle;
        QPoint pixel;
        Qt::KeyboardModifiers modifiers;
        int flags, dx, dy;
    };
    // The expected delta is the angle divided by 12: 120 gives 10, 60 gives 5 and 240 gives 20.
    // Pixel deltas pass through unscaled and replace the angle. The flags add up as control 1,
    // shift 2, alt 4 and meta 8, so shift with meta gives 10.
    const Case cases[] = {
        {"one notch up pans", {0, 120}, {}, Qt::NoModifier, 0, 0, 10},
        {"one notch down", {0, -120}, {}, Qt::NoModifier, 0, 0, -10},
        {"half a notch rounds", {0, 60}, {}, Qt::NoModifier, 0, 0, 5},
        {"control zooms", {0, 240}, {}, Qt::ControlModifier, 1, 0, 20},
        {"alt tilts, swapped axis restored", {120, 0}, {}, Qt::AltModifier, 4, 0, 10},
        {"shift and meta combine", {0, 120}, {}, Qt::ShiftModifier | Qt::MetaModifier, 10, 0, 10},
        {"touchpad pixels win", {0, 120}, {3, -7}, Qt::NoModifier, 0, 3, -7},
    };
    for (const Case& c : cases) {
        // A new recorder for each case starts the count at zero; a report from both child and
        // parent would make it 2.
        NotificationRecorder wheel(AppController::scrollWheelNotification);
        sendWheel(c.angle, c.pixel, c.modifiers);
        ASSERT_EQ(wheel.userInfos.size(), 1u) << c.what;
        const QVariantMap& info = wheel.userInfos.front();
        EXPECT_EQ(info.value("flags").toInt(), c.flags) << c.what;
        EXPECT_EQ(info.value("scrollingDeltaX").toInt(), c.dx) << c.what;
        EXPECT_EQ(info.value("scrollingDeltaY").toInt(), c.dy) << c.what;
    }
}

TEST_F(AppAdapterPlugin, ReportsModifierChangesOnceEach) {
    // Window systems differ in whether a modifier key's own event carries its
    // modifier; the events below mix both ways, as they arrive from X11.
    struct Key {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier},
        {QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier},  // auto-repeat
        {QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier},
        {QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier},  // a plain key changes no flag
        {QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier},
        {QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier},
        {QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier},
    };
    NotificationRecorder flags(AppController::flagsChangedNotification);
    for (const Key& k : keys) {
        QKeyEvent event(k.type, k.key, k.modifiers);
        QApplication::sendEvent(window.windowHandle(), &event);
    }
    std::vector<int> seen;
    for (const QVariantMap& info : flags.userInfos) {
        EXPECT_EQ(info.size(), 1);
        seen.push_back(info.value("flags").toInt());
    }
    // The expected list follows from the keys: control gives 1 and its repeat nothing, shift gives
    // 3, its release 1 although the event still carries shift, A nothing, control's release 0,
    // then alt 4 and 0. Flags are therefore worked out from the key as well as the event's
    // modifiers, and posted only on a change.
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 1, 0, 4, 0}));
}

}  // namespace
}  // namespace vorla
