// The picker dialog over a plain screen in a shown window: its handler, its
// rows, its height from the message, the darkening's cut-out, and its keys.
#include "viewer/DialogButton.h"
#include "viewer/PickerViewController.h"

#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIVisualEffectView.h"

#include "SteppingAnimationDriver.h"
#include "TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

using test::turn;

class PickerDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        root = new UIViewController;
        window = new ApplicationWindow;
        window->resize(800, 600);
        UIApplication::shared().setRootViewController(window, new UINavigationController(root));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        delete window;
        QCoreApplication::processEvents();
    }

    // A dialog with three rows, a short message and a handler that records
    // what it was called with and whether the dialog was still presented.
    PickerViewController* makeDialog(QStringList titles = {"Album 1", "Album 2", "Album 3"},
                                     QString message = "Choose one.") {
        auto* dialog = new PickerViewController;
        dialog->setAlertTitle("Info");
        dialog->setAlertMessage(message);
        dialog->setPickerTitles(titles);
        dialog->setApplyHandler([this](int row) {
            rows.push_back(row);
            presentedAtCall.push_back(root->presentedViewController() != nullptr);
        });
        return dialog;
    }
    void present(PickerViewController* dialog) {
        bool shown = false;
        root->present(dialog, true, [&] { shown = true; });
        ASSERT_TRUE(test::waitUntil([&] { return shown; }));
        turn();
    }
    bool waitDismissed() {
        return test::waitUntil([&] { return root->presentedViewController() == nullptr; });
    }
    void press(Qt::Key key) {
        QTest::keyClick(window, key);
        turn();
    }

    UIViewController* root = nullptr;
    ApplicationWindow* window = nullptr;
    std::vector<int> rows;
    std::vector<bool> presentedAtCall;
};

TEST_F(PickerDialog, ShowsOverItsPresenterWithAClearRootAndOnePixelHairlines) {
    UIScreen::main().setOverride(std::nullopt, 2.0);
    auto* dialog = makeDialog();
    present(dialog);
    UIScreen::main().setOverride(std::nullopt, std::nullopt);
    EXPECT_EQ(dialog->modalPresentationStyle(), UIModalPresentationStyle::overCurrentContext);
    EXPECT_FALSE(dialog->view()->backgroundColor().isValid());
    EXPECT_TRUE(root->pageWidget()->isVisible());
    EXPECT_EQ(dialog->effectView()->effect()->style, UIBlurEffectStyle::extraLight);
    EXPECT_DOUBLE_EQ(dialog->horizontalLineHeightConstraint()->constant(), 0.5);
    EXPECT_DOUBLE_EQ(dialog->verticalLineWidthConstraint()->constant(), 0.5);
    EXPECT_DOUBLE_EQ(dialog->buttonsDistanceConstraint()->constant(), 0.5);
    EXPECT_DOUBLE_EQ(dialog->pickerViewLeadingConstraint()->constant(), 0);
    EXPECT_DOUBLE_EQ(dialog->albumPickerView()->rowHeight(), 36);
    EXPECT_EQ(dialog->cancelButton()->currentTitle(), "Cancel");
    EXPECT_EQ(dialog->applyButton()->currentTitle(), "Apply");
    // The darkening covers the window in either orientation.
    EXPECT_GE(dialog->darkenViewWidthConstraint()->constant(), 800);
    EXPECT_EQ(dialog->darkenViewWidthConstraint()->constant(),
              dialog->darkenViewHeightConstraint()->constant());
    dialog->cancel();
    EXPECT_TRUE(waitDismissed());
}

TEST_F(PickerDialog, PopsInFromALargerScaleOverAQuarterSecond) {
    test::SteppingAnimationDriver driver;
    auto* dialog = makeDialog();
    root->present(dialog, false);
    turn();
    EXPECT_EQ(dialog->view()->layer()->transform(), CATransform3DIdentity);  // the model value
    EXPECT_NEAR(dialog->view()->presentationTransform().m11, 1.2, 0.01);
    driver.advanceBy(125);
    const double half = dialog->view()->presentationTransform().m11;
    // Ease-out: more than half of the way after half of the time.
    EXPECT_LT(half, 1.1);
    EXPECT_GT(half, 1.0);
    driver.advanceBy(200);
    turn();
    EXPECT_DOUBLE_EQ(dialog->view()->presentationTransform().m11, 1.0);
    root->dismiss(false);
}

// Apply hands the selected row over once the dialog is gone, once; Cancel
// never; without a handler Apply leaves the dialog open.
TEST_F(PickerDialog, ApplyAndCancel) {
    auto* applied = makeDialog();
    applied->setInitialSelectedRow(2);
    present(applied);
    EXPECT_EQ(applied->albumPickerView()->selectedRow(0), 2);
    applied->applyButton()->sendActions(UIControlEvents::touchUpInside);
    // A second press, and Return, while the dialog goes are ignored.
    applied->apply();
    press(Qt::Key_Return);
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(waitDismissed());
    turn();
    EXPECT_EQ(rows, std::vector<int>{2});
    EXPECT_EQ(presentedAtCall, std::vector<bool>{false});

    rows.clear();
    auto* cancelled = makeDialog();
    present(cancelled);
    cancelled->cancelButton()->sendActions(UIControlEvents::touchUpInside);
    cancelled->apply();
    ASSERT_TRUE(waitDismissed());
    turn();
    EXPECT_TRUE(rows.empty());

    auto* unhandled = makeDialog();
    unhandled->setApplyHandler({});
    present(unhandled);
    unhandled->apply();
    turn();
    EXPECT_EQ(root->presentedViewController(), unhandled);
    unhandled->cancel();
    EXPECT_TRUE(waitDismissed());
}

TEST_F(PickerDialog, InitialRowsOutsideTheTitlesKeepTheFirstRow) {
    struct Case {
        QStringList titles;
        int initial;
        int handed;
    };
    const std::vector<Case> cases = {
        {{"A", "B", "C"}, -1, 0},
        {{"A", "B", "C"}, 3, 0},
        {{"A", "B", "C"}, 1, 1},
        // No titles: the picker's answer for no selection.
        {{}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        rows.clear();
        auto* dialog = makeDialog(c.titles);
        dialog->setInitialSelectedRow(c.initial);
        present(dialog);
        dialog->apply();
        ASSERT_TRUE(waitDismissed());
        turn();
        EXPECT_EQ(rows, std::vector<int>{c.handed});
    }
}

// The panel's height follows the message: none takes no room, a long one
// stops at the window's shorter side.
TEST_F(PickerDialog, PanelHeightFollowsTheMessage) {
    auto* shortMessage = makeDialog({"A"}, "One line.");
    present(shortMessage);
    const double shortPanel = shortMessage->effectViewHeightConstraint()->constant();
    const double shortText = shortMessage->messageHeightConstraint()->constant();
    EXPECT_GT(shortText, 0);
    EXPECT_DOUBLE_EQ(shortMessage->messageView()->frame().height(), shortText);
    shortMessage->cancel();
    ASSERT_TRUE(waitDismissed());

    auto* empty = makeDialog({"A"}, "");
    present(empty);
    EXPECT_DOUBLE_EQ(empty->messageHeightConstraint()->constant(), 0);
    EXPECT_DOUBLE_EQ(empty->effectViewHeightConstraint()->constant(), shortPanel - shortText);
    EXPECT_DOUBLE_EQ(empty->effectView()->frame().height(), shortPanel - shortText);
    empty->cancel();
    ASSERT_TRUE(waitDismissed());

    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("A line of the message that wraps.\n");
    auto* tall = makeDialog({"A"}, longText);
    present(tall);
    EXPECT_DOUBLE_EQ(tall->effectViewHeightConstraint()->constant(), 600);
    // The buttons stay inside the clamped panel, the message above the picker.
    const QRectF panel = tall->effectView()->bounds();
    EXPECT_LE(tall->applyButton()->frame().bottom(), panel.bottom());
    EXPECT_LE(tall->messageView()->frame().bottom(), tall->albumPickerView()->frame().top());
    tall->cancel();
    EXPECT_TRUE(waitDismissed());
}

// The mask's hole lies exactly on the panel, in the window's coordinates,
// before and after the window changes its size.
TEST_F(PickerDialog, DarkeningCutOutStaysOnThePanelAcrossAResize) {
    auto* dialog = makeDialog();
    present(dialog);
    const auto holeInRoot = [&] {
        const std::optional<CAShapeLayer>& mask = dialog->darkenView()->layer()->mask();
        // Without a mask of two subpaths there is no hole to measure: the
        // failure says so instead of reading past what is there.
        const QList<QPolygonF> subpaths =
            mask ? mask->path.toSubpathPolygons() : QList<QPolygonF>();
        if (subpaths.size() < 2) {
            ADD_FAILURE() << "the darkening has no mask with a hole";
            return QRectF();
        }
        EXPECT_EQ(mask->fillRule, Qt::OddEvenFill);
        // The outer rectangle first, then the rounded panel.
        const QRectF outer = subpaths.front().boundingRect();
        const QRectF hole = subpaths.back().boundingRect();
        EXPECT_EQ(outer.size(), dialog->darkenView()->bounds().size());
        return hole.translated(dialog->darkenView()->frame().topLeft());
    };
    EXPECT_EQ(holeInRoot(), dialog->effectView()->frame());
    window->resize(1000, 700);
    ASSERT_TRUE(test::waitUntil([&] { return dialog->view()->bounds().width() > 900; }));
    turn();
    EXPECT_EQ(dialog->darkenView()->bounds().size(), dialog->view()->bounds().size());
    EXPECT_EQ(holeInRoot(), dialog->effectView()->frame());
    EXPECT_EQ(dialog->effectView()->frame().center(), dialog->view()->bounds().center());
    dialog->cancel();
    EXPECT_TRUE(waitDismissed());
}

TEST_F(PickerDialog, ReturnAppliesAndEscapeCancels) {
    auto* applied = makeDialog();
    applied->setInitialSelectedRow(1);
    present(applied);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitDismissed());
    turn();
    EXPECT_EQ(rows, std::vector<int>{1});

    rows.clear();
    auto* cancelled = makeDialog();
    present(cancelled);
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitDismissed());
    turn();
    EXPECT_TRUE(rows.empty());
}

// The window closes with the dialog still open: its tree and the dialog go
// in whatever order, and the handler is not called.
TEST_F(PickerDialog, ClosingTheWindowWhileOpen) {
    present(makeDialog());
    delete window;
    window = nullptr;
    QCoreApplication::processEvents();
    EXPECT_TRUE(rows.empty());
}

TEST_F(PickerDialog, DialogButtonShowsItsFillWhileHighlighted) {
    DialogButton button(QRectF(0, 0, 120, 44));
    ASSERT_NE(button.effectsView(), nullptr);
    EXPECT_TRUE(button.effectsView()->isHidden());
    EXPECT_TRUE(button.effectsView()->vibrancyEffect().has_value());
    EXPECT_FALSE(button.effectsView()->isUserInteractionEnabled());
    EXPECT_EQ(button.effectsView()->frame(), button.bounds());
    button.setHighlighted(true);
    EXPECT_FALSE(button.effectsView()->isHidden());
    button.setHighlighted(false);
    EXPECT_TRUE(button.effectsView()->isHidden());
}

}  // namespace
}  // namespace vorla
