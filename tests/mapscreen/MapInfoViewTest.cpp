// The message box: re-use of a visible box, the OK box that only its button
// closes, the explanation page with a dismissal or progress texts arriving
// meanwhile, a show during the fade-out, the automatic background before and
// after the launch view, the height that follows the message up to its cap,
// the map's gestures while the box shows, and calls from other threads.
#include "mapscreen/MapInfoView.h"

#include "TestSupport.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIVisualEffectView.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vorla {
namespace {

using Button = MapInfoView::ButtonMode;
using Background = MapInfoView::BackgroundMode;

// Supplies the two things the box asks of its host here: the view whose gestures it switches off
// while it shows, and whether the launch view is gone, which decides the automatic background.
struct FakeMapScreen : MapInfoViewHost {
    UIView view{QRectF(0, 0, 1024, 768)};
    bool launchViewHidden = true;
    // The interface is const but hands out a view that can be changed. The cast is valid because
    // the fixture's screen is not a const object.
    UIView* mapInfoViewGestureView() const override { return const_cast<UIView*>(&view); }
    bool isLaunchViewHidden() const override { return launchViewHidden; }
};

class MessageBox : public ::testing::Test {
  protected:
    void SetUp() override {
        // The screen is fixed at the size of the box's frame before the box is built, so that
        // expected sizes such as 768 and 1024 do not depend on the display the test runs on.
        UIScreen::main().setOverride(QSizeF(1024, 768), 2);
        box = std::make_unique<MapInfoView>(QRectF(0, 0, 1024, 768));
        // Stands for the map's gestures: its enabled flag shows whether the box has switched them
        // off or given them back.
        tap = new UITapGestureRecognizer;
        screen.view.addGestureRecognizer(tap);
        box->mapViewController = &screen;
    }
    void TearDown() override {
        // The box goes first, then the events still queued are run while the screen and its
        // override are in place. The override is lifted last so that it does not reach other
        // tests.
        box.reset();
        QCoreApplication::processEvents();
        UIScreen::main().setOverride(std::nullopt, std::nullopt);
    }

    // Apart from the text and the animation, the arguments are the same at each call, so a second
    // call on a visible box is the re-use case.
    void showProgress(const QString& text, bool animated = true) {
        box->show(text, Button::none, Background::automatic, QStringLiteral("Map Update"), true,
                  animated);
    }
    // The view's own alpha takes its final value when a fade starts, while the presentation alpha
    // is what is drawn at the moment. Both must be 1 for the fade-in to be over.
    bool fullyShown() const {
        return !box->isHidden() && box->alpha() == 1 && box->presentationAlpha() == 1;
    }
    bool hidden() const { return box->isHidden() && box->isBoxHidden(); }
    // Lets the queued main-queue work run.
    static void turn() {
        // Work that runs may queue more work, so one round might not reach the end of a short
        // chain.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Declared before the box, which keeps a pointer to it, so the screen is destroyed after the
    // box.
    FakeMapScreen screen;
    UITapGestureRecognizer* tap = nullptr;
    std::unique_ptr<MapInfoView> box;
};

TEST_F(MessageBox, StartsHiddenWithoutButton) {
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(box->isBoxHidden());
    EXPECT_EQ(box->buttonMode(), Button::none);
    EXPECT_EQ(box->backgroundMode(), Background::blur);
    EXPECT_TRUE(box->button->isHidden());
    EXPECT_EQ(box->buttonHeight, 44);
    // The button has a height of 44, but its constraint is 0 while no button shows, so it takes up
    // no room.
    EXPECT_EQ(box->buttonHeightConstraint->constant(), 0);
    EXPECT_EQ(box->maxMessageHeight, 768);
    // The darkening view is a square on the longer screen side, 1024 both ways, not the 1024 by
    // 768 of the screen.
    EXPECT_EQ(box->darkenViewWidthConstraint->constant(), 1024);
    EXPECT_EQ(box->darkenViewHeightConstraint->constant(), 1024);
    ASSERT_TRUE(box->darkenView->layer()->mask().has_value());
    EXPECT_EQ(box->darkenView->layer()->mask()->fillRule, Qt::OddEvenFill);
}

TEST_F(MessageBox, SameModesOnAVisibleBoxOnlyChangeTheText) {
    showProgress(QStringLiteral("Processing images..."));
    EXPECT_FALSE(box->isHidden());
    EXPECT_FALSE(tap->isEnabled());
    // The fade-in must be over first; otherwise the drawn alpha below could be under 1 without a
    // new fade having begun.
    ASSERT_TRUE(test::waitUntil([&] { return fullyShown(); }));

    // Asks for animation too, so a show that started afresh would be seen in the drawn alpha.
    showProgress(QStringLiteral("Processing images...\n1 minute left"));
    // No new fade-in: what is drawn stays at full alpha.
    EXPECT_EQ(box->presentationAlpha(), 1);
    EXPECT_EQ(box->messageView->text(), QStringLiteral("Processing images...\n1 minute left"));
    EXPECT_EQ(box->message, QStringLiteral("Processing images...\n1 minute left"));

    // Another title is a new show.
    box->show(QStringLiteral("None"), Button::none, Background::automatic,
              QStringLiteral("No Images"), true, false);
    EXPECT_EQ(box->titleLabel->text(), QStringLiteral("No Images"));
}

TEST_F(MessageBox, OkBoxStaysUntilOkIsPressed) {
    box->show(QStringLiteral("unread"), Button::ok, Background::automatic,
              QStringLiteral("Some images could not be read"), true, false);
    EXPECT_EQ(box->button->currentTitle(), QStringLiteral("OK"));
    EXPECT_FALSE(box->button->isHidden());
    EXPECT_EQ(box->buttonHeightConstraint->constant(), 44);

    box->dismiss(false, false);
    // The dismissal is queued, so the main queue must get its turn. Without it the box would still
    // be visible merely because nothing had run yet.
    turn();
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(box->isShowingInfo);

    // Goes through the button's registered action, so the connection from the button to the box is
    // tested as well.
    box->button->sendActions(UIControlEvents::touchUpInside);
    ASSERT_TRUE(test::waitUntil([&] { return hidden(); }));
    EXPECT_EQ(box->buttonMode(), Button::none);
    EXPECT_TRUE(box->button->isHidden());
    EXPECT_TRUE(tap->isEnabled());
}

TEST_F(MessageBox, ExplanationPageKeepsADismissalForItsButton) {
    box->show(QStringLiteral("Processing images..."), Button::waitingInfo, Background::automatic,
              QStringLiteral("Map Update"), true, false);
    EXPECT_EQ(box->button->currentTitle(), MapInfoView::waitingInfoTitle());
    // The first press swaps title, text and button title for the explanation; a second press
    // leaves it.
    box->buttonPressed(nullptr);
    EXPECT_TRUE(box->isShowingWaitingInfo);
    EXPECT_EQ(box->titleLabel->text(), QStringLiteral("Why should I wait?"));
    EXPECT_EQ(box->messageView->text(), MapInfoView::waitingInfoText());
    EXPECT_EQ(box->button->currentTitle(), QStringLiteral("Got It"));

    box->dismiss(false, false);
    turn();
    // The dismissal is remembered instead of carried out, so the page does not vanish while it is
    // being read.
    EXPECT_TRUE(box->isDismissPending);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->messageView->text(), MapInfoView::waitingInfoText());

    // "Got It" closes the box instead of going back to the progress text.
    box->buttonPressed(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return hidden(); }));
    EXPECT_FALSE(box->isShowingWaitingInfo);
    // The remembered dismissal is used up, so it cannot close a later box.
    EXPECT_FALSE(box->isDismissPending);
    EXPECT_TRUE(tap->isEnabled());
}

TEST_F(MessageBox, ProgressDuringTheExplanationPageShowsOnReturn) {
    box->show(QStringLiteral("Processing images..."), Button::waitingInfo, Background::automatic,
              QStringLiteral("Map Update"), true, false);
    box->buttonPressed(nullptr);
    // On the explanation page a new text goes into message, while messageView keeps the
    // explanation. The two differ until the page is left.
    box->setMessage(QStringLiteral("Processing images...\n2 minutes left"), false);
    // Also through a re-using show.
    box->show(QStringLiteral("Processing images...\n1 minute left"), Button::waitingInfo,
              Background::automatic, QStringLiteral("Map Update"), true, false);
    EXPECT_EQ(box->messageView->text(), MapInfoView::waitingInfoText());
    EXPECT_EQ(box->message, QStringLiteral("Processing images...\n1 minute left"));

    // The return brings back the title and the button title, and the latest text: the 1 minute of
    // the re-using show, not the 2 minutes set before it.
    box->buttonPressed(nullptr);
    EXPECT_FALSE(box->isShowingWaitingInfo);
    EXPECT_EQ(box->titleLabel->text(), QStringLiteral("Map Update"));
    EXPECT_EQ(box->messageView->text(), QStringLiteral("Processing images...\n1 minute left"));
    EXPECT_EQ(box->button->currentTitle(), QStringLiteral("Why should I wait?"));
}

TEST_F(MessageBox, ShowDuringTheFadeOutKeepsTheBox) {
    // Shown without animation, so the box is not still fading in when the dismissal comes.
    showProgress(QStringLiteral("Arranging 10 images..."), false);
    box->dismiss(false, false);
    turn();
    // Fading out: the model alpha is 0 already.
    ASSERT_FALSE(box->isHidden());
    ASSERT_EQ(box->alpha(), 0);
    EXPECT_FALSE(box->isShowingInfo);

    // Same text and modes as the box that is fading. Treated as a mere change of text, the show
    // would let the fade-out end and hide the box.
    showProgress(QStringLiteral("Arranging 10 images..."), true);
    ASSERT_TRUE(test::waitUntil([&] { return box->alpha() == 1; }));
    turn();
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(box->isShowingInfo);
    EXPECT_FALSE(tap->isEnabled());
    // And it stays.
    QDeadlineTimer settle(500);
    // Leaves time for the end of the earlier fade-out to arrive, which must not hide the box any
    // more. The timer's 500 ends the wait before the limit of 1000 does.
    test::waitUntil([&] { return settle.hasExpired(); }, 1000);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->alpha(), 1);
}

TEST_F(MessageBox, DismissImmediatelyHidesWithoutFade) {
    showProgress(QStringLiteral("Arranging 10 images..."), false);
    box->dismiss(false, true);
    ASSERT_TRUE(test::waitUntil([&] { return hidden(); }, 200));
    EXPECT_TRUE(tap->isEnabled());
}

TEST_F(MessageBox, AutomaticBackgroundBlursOnlyAfterTheLaunchView) {
    screen.launchViewHidden = false;
    // A shift that the test can recognise: the show before the launch view is gone leaves it at
    // 19, the one after it sets it back to 0.
    box->effectViewCenterYConstraint->setConstant(19);
    showProgress(QStringLiteral("Processing images..."), false);
    EXPECT_TRUE(box->blurView->isHidden());
    EXPECT_TRUE(box->darkenView->isHidden());
    EXPECT_EQ(box->effectViewCenterYConstraint->constant(), 19);

    screen.launchViewHidden = true;
    box->show(QStringLiteral("No photos"), Button::none, Background::automatic,
              QStringLiteral("No Images"), true, false);
    EXPECT_FALSE(box->blurView->isHidden());
    EXPECT_EQ(box->effectViewCenterYConstraint->constant(), 0);

    // Without a map screen there is no blur either.
    box->mapViewController = nullptr;
    box->show(QStringLiteral("Denied"), Button::none, Background::automatic,
              QStringLiteral("Access to Images Denied"), true, false);
    EXPECT_TRUE(box->blurView->isHidden());

    // Each pair holds whether the darkening view is hidden, then whether the blur is. The box
    // still has no map screen here, so a background that is named outright does not depend on one,
    // unlike the automatic one.
    const std::pair<Background, std::pair<bool, bool>> modes[] = {
        {Background::clear, {true, true}},
        {Background::darken, {false, true}},
        {Background::blur, {true, false}},
    };
    for (const auto& [mode, hiddenViews] : modes) {
        box->show(QStringLiteral("x"), Button::none, mode, QStringLiteral("t"), true, false);
        EXPECT_EQ(box->darkenView->isHidden(), hiddenViews.first);
        EXPECT_EQ(box->blurView->isHidden(), hiddenViews.second);
    }
}

TEST_F(MessageBox, HeightFollowsTheMessageUpToTheSmallerScreenSide) {
    showProgress(QStringLiteral("One line"), false);
    double oneLine = box->effectViewHeightConstraint->constant();
    // The fixed part of the height already includes the button, so its 44 are taken off when no
    // button shows. With the OK button the height is the fixed part plus the text.
    EXPECT_DOUBLE_EQ(oneLine, MapInfoView::messageHeightWithoutContent +
                                  box->messageView->contentSize().height() - box->buttonHeight);

    // The button adds its height.
    box->show(QStringLiteral("One line"), Button::ok, Background::automatic,
              QStringLiteral("Map Update"), true, false);
    EXPECT_DOUBLE_EQ(box->effectViewHeightConstraint->constant(), oneLine + box->buttonHeight);

    QString longText;
    // Even at 4 points a line, 200 lines would need 800, more than the cap of 768.
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("A long message line number %1\n").arg(i);
    box->show(longText, Button::ok, Background::automatic, QStringLiteral("Long"), true, false);
    EXPECT_EQ(box->effectViewHeightConstraint->constant(), box->maxMessageHeight);

    // Without resize the height stays.
    box->show(QStringLiteral("Short"), Button::ok, Background::automatic, QStringLiteral("Long"),
              false, false);
    EXPECT_EQ(box->effectViewHeightConstraint->constant(), box->maxMessageHeight);

    // Layout puts the panel in the middle, moved down by the shift.
    box->effectViewCenterYConstraint->setConstant(10);
    box->layoutIfNeeded();
    // Half of 768 is 384, and the shift of 10 puts the centre at 394.
    EXPECT_DOUBLE_EQ(box->effectView->frame().center().y(), 768 / 2 + 10);
    EXPECT_DOUBLE_EQ(box->effectView->frame().width(), MapInfoView::effectViewWidth);
    EXPECT_DOUBLE_EQ(box->effectView->frame().height(), box->maxMessageHeight);
}

TEST_F(MessageBox, CallsFromAnotherThreadRunOnTheMainQueue) {
    // Written on the worker's thread and read on the main one, hence atomic.
    std::atomic<bool> done{false};
    DispatchQueue::global(DispatchQoS::userInitiated).async([&] {
        showProgress(QStringLiteral("Processing images..."));
        // Waits for the main queue, which runs the show queued before it.
        box->setMessage(QStringLiteral("Processing images...\n3 minutes left"), false);
        done = true;
    });
    // The wait must keep the main queue running: setMessage on the other thread waits for it, and
    // a main thread that simply blocked here would hold up both. Since done is set after
    // setMessage returns, the text can be checked at once.
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
    EXPECT_FALSE(box->isHidden());
    EXPECT_FALSE(box->isBoxHidden());
    EXPECT_EQ(box->messageView->text(), QStringLiteral("Processing images...\n3 minutes left"));

    DispatchQueue::global(DispatchQoS::userInitiated).async([&] { box->dismiss(false, false); });
    ASSERT_TRUE(test::waitUntil([&] { return hidden(); }));
    EXPECT_TRUE(tap->isEnabled());
}

}  // namespace
}  // namespace vorla
