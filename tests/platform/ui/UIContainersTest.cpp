// Widgets and views across each other's borders, and controllers inside
// controllers: a toolbar hosted in a masked view-tree overlay that fades and
// still takes clicks, where a bar item lies in a view's coordinates, the
// bars' styles, images, system items and large titles, view trees as bar
// items, containment with its appearance calls and responder chain, clear
// and dissolving presented pages, and pages under hidden bars.
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIWidgetView.h"
#include "platform/ui/ViewTreeWidget.h"

#include "SteppingAnimationDriver.h"
#include "TestSupport.h"

#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace vorla {
namespace {

using Log = std::vector<std::string>;
using test::turn;

// A viewport with an overlay (masked to a rounded bubble) that hosts a
// toolbar of two buttons.
class HostedBars : public ::testing::Test {
  protected:
    void SetUp() override {
        viewport.resize(600, 400);
        viewport.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport));
        overlay = new UIView(QRectF(50, 100, 420, 120));
        // The mask's path is in the overlay's own coordinates and spans its whole size, so only
        // the corners are cut off.
        CAShapeLayer bubble;
        bubble.path.addRoundedRect(QRectF(0, 0, 420, 120), 16, 16);
        overlay->layer()->setMask(bubble);
        viewport.rootView()->addSubview(overlay);
        toolbar = new UIToolbar;
        edit = new UIBarButtonItem(QStringLiteral("Edit"));
        share = new UIBarButtonItem(QStringLiteral("Share"));
        edit->setTarget([this](QObject*) { ++edits; });
        // The flexible space takes up the width left over and pushes the second button to the
        // bar's far end.
        toolbar->setItems({edit, new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace), share});
        // Inside the overlay at (50, 100), this puts the toolbar at (60, 140) in the root view;
        // the frame test below reckons with it.
        host = new UIWidgetView(toolbar, QRectF(10, 40, 400, 44));
        overlay->addSubview(host);
        // Lets the posted layout events run, so the buttons have their places before a test asks
        // for their frames.
        QCoreApplication::processEvents();
    }
    // Takes a point in the root view's coordinates, as frameInView gives it for that view.
    void click(QPointF p) {
        QTest::mouseClick(viewport.viewport(), Qt::LeftButton, {}, p.toPoint());
    }

    // The first member, so it is there before the viewport starts any animation and goes after it.
    test::SteppingAnimationDriver driver;
    UIViewport viewport{UIViewport::Kind::raster};
    UIView* overlay = nullptr;
    UIToolbar* toolbar = nullptr;
    UIBarButtonItem* edit = nullptr;
    UIBarButtonItem* share = nullptr;
    UIWidgetView* host = nullptr;
    int edits = 0;
};

// A bar that loses an item while hidden (a closed overlay's row) shrinks to
// its new width in the same turn: the proxy must not keep the old minimum
// and leave the last button outside the frame.
TEST_F(HostedBars, AToolbarThatLostAnItemTakesItsSmallerFrameAtOnce) {
    auto* third = new UIBarButtonItem(QStringLiteral("Third"));
    toolbar->setItems({edit, share, third});
    QCoreApplication::processEvents();
    const int three = toolbar->sizeHint().width();
    host->setFrame(QRectF(10, 40, three, 44));
    QCoreApplication::processEvents();
    // Makes sure the bar really had the width for three items; otherwise the narrower one below
    // would prove nothing.
    ASSERT_EQ(toolbar->width(), three);
    overlay->setHidden(true);
    toolbar->setItems({edit, share});
    const int two = toolbar->sizeHint().width();
    ASSERT_LT(two, three);
    // No events are processed from the hiding to the checks, so the new width has to come from
    // this call and not from a later layout pass.
    host->setFrame(QRectF(10, 40, two, 44));
    overlay->setHidden(false);
    EXPECT_EQ(toolbar->width(), two);
    const std::optional<QRectF> last = share->frameInView(overlay);
    ASSERT_TRUE(last);
    // The small allowance is for rounding in the mapping between the widget and the view tree.
    EXPECT_LE(last->right(), host->frame().right() + 1e-6);
}

TEST_F(HostedBars, ToolbarFadesWithItsOverlayAndItsButtonStillWorks) {
    // Linear over 0.3 seconds, so that after 150 ms the opacity is half; another curve would give
    // another value.
    UIView::animate(0.3, 0, UIViewAnimationOptions::curveLinear, [&] { overlay->setAlpha(0); });
    // The animation has to be started by a turn of the event loop before the driver's time can
    // count for it.
    turn();
    driver.advanceBy(150);
    // The effective opacity takes in that of the items above, so the overlay's alpha shows at the
    // proxy although nobody set it there.
    EXPECT_NEAR(host->proxy()->effectiveOpacity(), 0.5, 0.02);
    // 350 ms in all, past the end of the 300 ms fade.
    driver.advanceBy(200);
    turn();
    EXPECT_NEAR(host->proxy()->effectiveOpacity(), 0, 1e-6);
    // The frame can be asked for while the overlay is invisible, and stays good for the click
    // after it has come back, as only the alpha changes.
    std::optional<QRectF> frame = edit->frameInView(viewport.rootView());
    ASSERT_TRUE(frame);
    click(frame->center());
    EXPECT_EQ(edits, 0) << "an invisible overlay takes no clicks";
    UIView::animate(0.3, [&] { overlay->setAlpha(1); });
    turn();
    driver.advanceBy(400);
    turn();
    click(frame->center());
    EXPECT_EQ(edits, 1);
    // A click beside the toolbar is a touch of the tree, not the widget's.
    click({300, 300});
    EXPECT_EQ(edits, 1);
}

TEST_F(HostedBars, AViewInFrontOfTheToolbarTakesItsClicks) {
    std::optional<QRectF> frame = edit->frameInView(viewport.rootView());
    ASSERT_TRUE(frame);
    // As large as the overlay and only faintly coloured: the order of the views decides who gets
    // the click, not whether the button can be seen through the cover.
    auto* cover = new UIView(QRectF(0, 0, 420, 120));
    cover->setBackgroundColor(QColor(0, 0, 0, 40));
    overlay->addSubview(cover);
    click(frame->center());
    EXPECT_EQ(edits, 0);
    // Only the order among the overlay's subviews changes; the same click at the same point then
    // reaches the button.
    overlay->sendSubviewToBack(cover);
    click(frame->center());
    EXPECT_EQ(edits, 1);
}

TEST_F(HostedBars, AFingerOnTheToolbarPressesItsButton) {
    // Static, so that the device outlives the viewport and a repeated run does not register
    // another one.
    static QPointingDevice* screen =
        QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    std::optional<QRectF> frame = edit->frameInView(viewport.rootView());
    ASSERT_TRUE(frame);
    QPoint at = frame->center().toPoint();
    // The sequence sends its events when the temporary object is destroyed at the end of the
    // statement, so press and release arrive as two separate events.
    QTest::touchEvent(viewport.viewport(), screen).press(0, at);
    QTest::touchEvent(viewport.viewport(), screen).release(0, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(edits, 1);
}

TEST_F(HostedBars, FrameInViewFollowsTheTreeAndTheWindow) {
    std::optional<QRectF> inRoot = edit->frameInView(viewport.rootView());
    std::optional<QRectF> inOverlay = edit->frameInView(overlay);
    ASSERT_TRUE(inRoot && inOverlay);
    QWidget* button = edit->view();
    ASSERT_NE(button, nullptr);
    // The overlay's origin plus the host's, (50 + 10, 100 + 40), and then the button's own place
    // within the toolbar.
    QRectF expected(QPointF(60, 140) + QPointF(button->mapTo(toolbar, QPoint(0, 0))),
                    QSizeF(button->size()));
    EXPECT_EQ(*inRoot, expected);
    // The same corner seen from the overlay, so less by the overlay's origin in the root.
    EXPECT_EQ(inOverlay->topLeft(), expected.topLeft() - QPointF(50, 100));
    EXPECT_GT(share->frameInView(overlay)->left(), inOverlay->right()) << "after the space";
    // Not shown, or in another tree: none.
    UIBarButtonItem loose(QStringLiteral("Loose"));
    EXPECT_FALSE(loose.frameInView(overlay));
    UIView outside;
    EXPECT_FALSE(edit->frameInView(&outside));
    // Moving the host moves the frame.
    host->setFrame(QRectF(20, 50, 400, 44));
    QCoreApplication::processEvents();
    // The host went 10 right and 10 down, and the button's frame has to follow by the same amount.
    EXPECT_EQ(edit->frameInView(overlay)->topLeft(), inOverlay->topLeft() + QPointF(10, 10));
}

TEST_F(HostedBars, BarsTakeTheStyleOfTheirTreeUnlessTheyOverrideIt) {
    EXPECT_FALSE(toolbar->isDark());
    // Set on the root and not on the bar: the hosted widget has to find it through the view tree
    // it sits in.
    viewport.rootView()->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    EXPECT_TRUE(toolbar->isDark());
    EXPECT_EQ(toolbar->textColor(), QColor(Qt::white));
    // The bar's own override wins over the dark tree.
    toolbar->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
    EXPECT_FALSE(toolbar->isDark());
    // A black bar is dark even with its own override to light still in force.
    toolbar->setBarStyle(UIBarStyle::black);
    EXPECT_TRUE(toolbar->isDark());
}

TEST(BarLooks, BackgroundAndShadowImages) {
    // No value and an empty image are different things: without a value the bar draws its standard
    // background or hairline, while an image that is null takes the place of the standard one and
    // draws nothing.
    struct Case {
        const char* name;
        std::optional<QImage> background;
        std::optional<QImage> shadow;
        QRgb middle;  // a pixel inside, away from the hairline
        QRgb edge;    // the hairline's row (the top one of a toolbar)
    };
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QRgb clear = qRgba(0, 0, 0, 0);
    const std::vector<Case> cases = {
        {"standard", std::nullopt, std::nullopt, qRgb(248, 248, 248), qRgb(200, 200, 200)},
        {"empty background keeps the shadow", QImage(), std::nullopt, clear, qRgb(200, 200, 200)},
        {"empty both", QImage(), QImage(), clear, clear},
        {"image background, no shadow", red, QImage(), qRgb(255, 0, 0), qRgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        UIToolbar bar;
        bar.resize(200, 44);
        bar.setBackgroundImage(c.background);
        bar.setShadowImage(c.shadow);
        QImage shot(bar.size(), QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        // Drawing only the children and not the widget's window background leaves the pixels the
        // bar does not paint transparent, which the cases with a clear background need.
        bar.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(shot.pixel(100, 20), c.middle) << c.name;
        // Row 0 is the hairline's. With the shadow emptied it shows whatever the background has
        // there, red in the last case.
        EXPECT_EQ(shot.pixel(100, 0), c.edge) << c.name;
    }
    UIToolbar bar;
    bar.setTransparentBackground(true);
    EXPECT_TRUE(bar.hasTransparentBackground());
    // The shorthand sets an empty shadow image instead of leaving it without a value, which would
    // bring back the standard hairline.
    EXPECT_TRUE(bar.shadowImage() && bar.shadowImage()->isNull());
}

TEST(BarLooks, SystemItemsAndTitleFontsPerState) {
    // Before the items: it would take over items without an owner.
    UIToolbar bar;
    UIBarButtonItem done(UIBarButtonSystemItem::done);
    UIBarButtonItem edit(UIBarButtonSystemItem::edit);
    UIBarButtonItem search(UIBarButtonSystemItem::search);
    EXPECT_EQ(done.text(), QStringLiteral("Done"));
    EXPECT_EQ(done.style(), UIBarButtonItemStyle::done);
    EXPECT_EQ(edit.text(), QStringLiteral("Edit"));
    EXPECT_FALSE(search.image().isNull());
    EXPECT_FALSE(done.isSpace() || edit.isSpace() || search.isSpace());
    EXPECT_EQ(search.systemItem(), UIBarButtonSystemItem::search);

    QFont normal = QFont();
    normal.setPixelSize(21);
    QFont disabled = normal;
    disabled.setItalic(true);
    // The font for the disabled state differs only by its slant, so the italic flag alone tells
    // which of the two the button uses after each change of its state.
    edit.setTitleFont(normal, UIControlState::normal);
    edit.setTitleFont(disabled, UIControlState::disabled);
    bar.setItems({&done, &edit});
    auto* doneButton = qobject_cast<QToolButton*>(done.view());
    auto* editButton = qobject_cast<QToolButton*>(edit.view());
    ASSERT_TRUE(doneButton && editButton);
    EXPECT_TRUE(doneButton->font().bold()) << "the done style";
    EXPECT_EQ(editButton->font().pixelSize(), 21);
    EXPECT_FALSE(editButton->font().italic());
    edit.setEnabled(false);
    EXPECT_TRUE(editButton->font().italic());
    edit.setEnabled(true);
    EXPECT_FALSE(editButton->font().italic());
    // The items are locals declared after the bar and so destroyed before it; they are taken out
    // first, so the bar keeps no pointers to them.
    bar.setItems({});
}

TEST(BarLooks, LargeTitleRowUnderTheBar) {
    UINavigationItem item;
    item.setTitle(QStringLiteral("Albums"));
    UINavigationBar bar;
    bar.setItems({&item});
    EXPECT_FALSE(bar.showsLargeTitle());
    int small = bar.sizeHint().height();
    bar.setPrefersLargeTitles(true);
    EXPECT_TRUE(bar.showsLargeTitle());
    // The large title adds a row of fixed height to the bar's usual one instead of replacing it.
    EXPECT_EQ(bar.sizeHint().height(), small + UINavigationBar::largeTitleHeight);
    // The row needs both the bar's preference and the item's consent: with the preference still
    // on, the item alone turns it off and the height goes back.
    item.setLargeTitleDisplayMode(UINavigationItemLargeTitleDisplayMode::never);
    EXPECT_FALSE(bar.showsLargeTitle());
    EXPECT_EQ(bar.sizeHint().height(), small);
}

TEST(BarLooks, ItemChangesUpdateTheirOwnWidgetInPlaceAndIconsKeepTheirPointSize) {
    // A 28-point icon drawn at scale 2, as the program's button images are.
    const auto icon = [](QColor colour) {
        QImage image(56, 56, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        image.setDevicePixelRatio(2);
        return image;
    };
    UIToolbar bar;
    auto* pictured = new UIBarButtonItem(icon(Qt::black));
    auto* space = new UIBarButtonItem(UIBarButtonSystemItem::fixedSpace);
    space->setWidth(10);
    auto* titled = new UIBarButtonItem(QStringLiteral("Titled"));
    bar.setItems({pictured, space, titled});
    bar.setTintColor(Qt::blue);
    auto* picturedButton = qobject_cast<QToolButton*>(pictured->view());
    auto* titledButton = qobject_cast<QToolButton*>(titled->view());
    QWidget* spaceWidget = space->view();
    ASSERT_TRUE(picturedButton && titledButton && spaceWidget);
    EXPECT_EQ(picturedButton->iconSize(), QSize(28, 28)) << "not the style's small size";
    EXPECT_EQ(titledButton->palette().color(QPalette::Active, QPalette::ButtonText),
              QColor(Qt::blue));
    // The tint colours enabled buttons only; a disabled one keeps its grey, so it can still be
    // told apart.
    EXPECT_EQ(titledButton->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QColor(0x99, 0x99, 0x99));

    // The same image again (a shared copy) is no change at all.
    int changes = 0;
    // Counts the signals of this one item over the whole test: the steps below must add exactly
    // one, for its new image, and none for the other items' changes or the bar's tint.
    QObject::connect(pictured, &UIBarButtonItem::appearanceChanged, [&] { ++changes; });
    pictured->setImage(QImage(pictured->image()));
    EXPECT_EQ(changes, 0);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"a new image", [&] { pictured->setImage(icon(Qt::red)); }},
        {"a new width", [&] { space->setWidth(30); }},
        {"a new title font",
         [&] {
             QFont font;
             font.setPixelSize(19);
             titled->setTitleFont(font, UIControlState::normal);
         }},
        {"a new tint", [&] { bar.setTintColor(Qt::red); }},
    };
    // The same three pointers are compared after each step: a bar that rebuilt its widgets would
    // give new ones even if the looks were right.
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(pictured->view(), picturedButton) << step.name;
        EXPECT_EQ(space->view(), spaceWidget) << step.name;
        EXPECT_EQ(titled->view(), titledButton) << step.name;
    }
    EXPECT_EQ(changes, 1);
    // Asked for 28 points at ratio 2, the icon gives the full 56 pixels, so (20, 20) lies inside
    // the picture.
    EXPECT_EQ(picturedButton->icon().pixmap(QSize(28, 28), 2.0).toImage().pixelColor(20, 20),
              QColor(Qt::red));
    EXPECT_EQ(spaceWidget->width(), 30);
    EXPECT_EQ(titledButton->font().pixelSize(), 19);
    EXPECT_EQ(titledButton->palette().color(QPalette::Active, QPalette::ButtonText),
              QColor(Qt::red));

    // A widget that no longer fits its item is made anew.
    auto* custom = new QWidget;
    titled->setCustomView(custom);
    EXPECT_EQ(titled->view(), custom);
    EXPECT_EQ(pictured->image().pixelColor(0, 0), QColor(Qt::red));
}

TEST(BarLooks, AButtonUnderThePointerOrPressedShowsNoPanel) {
    // White on a black bar, as the viewer's bars have it: a hover or press
    // panel in the light button colour would hide the icon or title.
    QImage white(56, 56, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is changed and handed on.
        QPainter painter(&white);
        // A small square in the middle of a clear picture: its bright area is far smaller than the
        // button, so a panel behind it would stand out in the measurements below.
        painter.fillRect(QRect(20, 20, 16, 16), Qt::white);
    }
    white.setDevicePixelRatio(2);
    UIToolbar toolbar;
    toolbar.setBarStyle(UIBarStyle::black);
    auto* item = new UIBarButtonItem(white);
    toolbar.setItems({item});
    toolbar.setTintColor(Qt::white);

    UINavigationItem below, top;
    below.setTitle(QStringLiteral("Albums"));
    UINavigationBar navigationBar;
    navigationBar.setBarStyle(UIBarStyle::black);
    navigationBar.setTintColor(Qt::white);
    // With two items the bar shows the last one, and its back button bears the title of the one
    // below, by which the button is found.
    navigationBar.setItems({&below, &top});
    QToolButton* back = nullptr;
    for (QToolButton* button : navigationBar.findChildren<QToolButton*>())
        if (button->text().contains(QStringLiteral("Albums")))
            back = button;

    // The bright pixels of a button's picture, and where they lie.
    const auto bright = [](QToolButton* button) {
        // Draws the button alone over black, like the bar behind it, and gives the number of
        // pixels with a grey above 40, the rectangle around them and the brightest grey. A light
        // panel would raise the count and widen the rectangle.
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QRect where;
        int count = 0, brightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                brightest = std::max(brightest, grey);
                if (grey > 40) {
                    where |= QRect(x, y, 1, 1);
                    ++count;
                }
            }
        return std::tuple(count, where, brightest);
    };
    const std::vector<std::pair<const char*, QToolButton*>> buttons = {
        {"a toolbar item's icon", qobject_cast<QToolButton*>(item->view())},
        {"the back button's title", back},
    };
    for (const auto& [name, button] : buttons) {
        ASSERT_NE(button, nullptr) << name;
        const auto [count, where, brightest] = bright(button);
        EXPECT_GT(count, 0) << name;
        // The bright rectangle fills less than half of the button even at rest; otherwise the
        // later comparisons could not tell a panel from the picture.
        EXPECT_LT(where.width() * where.height(), button->width() * button->height() / 2) << name;
        EXPECT_GT(brightest, 200) << name;

        // Styles take the hover state from this attribute, so setting it shows the button as
        // hovered without moving a pointer.
        button->setAttribute(Qt::WA_UnderMouse, true);
        // Count, place and brightness must all be unchanged: hovering may not alter these at all.
        EXPECT_EQ(bright(button), std::tuple(count, where, brightest))
            << name << " under the pointer";
        button->setAttribute(Qt::WA_UnderMouse, false);

        // Shows the pressed look without a click, so the item's action does not run.
        button->setDown(true);
        const auto [pressedCount, pressedWhere, pressedBrightest] = bright(button);
        button->setDown(false);
        // Dimming may shrink the bright area but not widen it. The two limits below keep the
        // pressed picture between visible (above 40) and clearly darker than at rest (below 200).
        EXPECT_TRUE(where.contains(pressedWhere)) << name << " pressed: no panel around it";
        EXPECT_GT(pressedBrightest, 40) << name << " stays visible while pressed";
        EXPECT_LT(pressedBrightest, 200) << name << " is dimmed while pressed";
    }
}

TEST(BarLooks, ViewTreesAsItemAndTitle) {
    auto* badge = new UIView(QRectF(30, 30, 80, 30));
    badge->setBackgroundColor(Qt::blue);
    UIBarButtonItem item;
    item.setCustomView(badge);
    EXPECT_EQ(item.customTreeView(), badge);
    auto* tree = dynamic_cast<ViewTreeWidget*>(item.customView());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->sizeHint(), QSize(80, 30));
    EXPECT_TRUE(tree->isSeeThrough());
    // As an item's view the badge keeps its size and loses its place: the 30, 30 it was made with
    // would push it out of a widget of just 80 x 30.
    EXPECT_EQ(badge->frame().topLeft(), QPointF(0, 0));

    UINavigationItem navigation;
    auto* title = new UIView(QRectF(0, 0, 120, 36));
    navigation.setTitleView(title);
    EXPECT_EQ(navigation.titleTreeView(), title);
    ASSERT_NE(navigation.titleView(), nullptr);
    EXPECT_EQ(navigation.titleView()->sizeHint(), QSize(120, 36));
    // The cast picks the overload for widgets; a bare null pointer would fit the one for views
    // just as well and not compile.
    navigation.setTitleView(static_cast<QWidget*>(nullptr));
    EXPECT_EQ(navigation.titleTreeView(), nullptr);
}

// Controllers that write their calls into one journal.
Log& journal() {
    static Log log;
    return log;
}

// Each override writes the controller's name and the call into the journal, so a test can compare
// the order of calls across several controllers as one list.
class Screen : public UIViewController {
  public:
    explicit Screen(std::string name) : name_(std::move(name)) {}
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    // A null parent means that the controller is leaving its container, so the two directions are
    // kept apart in the journal.
    void willMove(UIViewController* parent) override {
        note(parent != nullptr ? "willMove" : "willMove(none)");
    }
    void didMove(UIViewController* parent) override {
        note(parent != nullptr ? "didMove" : "didMove(none)");
    }
    // Registers an action that notes itself under this controller's name, which shows who in the
    // responder chain answered.
    void expose(const QString& action) {
        registerAction(action, [this, action](QObject*) { note(action.toStdString()); });
    }
    void note(const std::string& what) { journal().push_back(name_ + "." + what); }

  private:
    std::string name_;
};

class Controllers : public ::testing::Test {
  protected:
    void SetUp() override {
        // The journal is shared by all the tests, so what an earlier one left goes first.
        journal().clear();
        root = new Screen("root");
        navigation = new UINavigationController(root);
        window = new ApplicationWindow;
        window->resize(800, 600);
        UIApplication::shared().setRootViewController(window, navigation);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Cleared again, as the root's own loading and appearing are in it by now and would stand
        // before the calls the tests expect.
        journal().clear();
    }
    void TearDown() override {
        delete window;
        QCoreApplication::processEvents();
    }
    QImage shot() {
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }

    Screen* root = nullptr;
    UINavigationController* navigation = nullptr;
    ApplicationWindow* window = nullptr;
};

TEST_F(Controllers, ChildAppearsWithItsViewInTheShownParent) {
    auto* child = new Screen("child");
    root->addChild(child);
    root->view()->addSubview(child->view());
    // Adding a child sends willMove by itself, but didMove is left to the caller, once the child's
    // view is in place.
    child->didMove(root);
    // The parent is on the screen already, so the child appears as soon as its view is added, and
    // loading comes just before, when that view is first asked for.
    EXPECT_EQ(journal(), (Log{"child.willMove", "child.load", "child.willAppear", "child.didAppear",
                              "child.didMove"}));
    EXPECT_EQ(root->childViewControllers(), std::vector<UIViewController*>{child});
    EXPECT_EQ(child->parentViewController(), root);
    EXPECT_EQ(child->navigationController(), navigation);
    // Actions the child does not know go on to its parent.
    root->expose(QStringLiteral("showHelp:"));
    journal().clear();
    EXPECT_TRUE(child->sendAction(QStringLiteral("showHelp:"), nullptr));
    EXPECT_EQ(journal(), (Log{"root.showHelp:"}));

    // The parent covered: the child disappears after it, and comes back.
    journal().clear();
    auto* cover = new Screen("cover");
    root->present(cover, false);
    turn();
    // All the will calls come before the first did call, and in each phase the child follows right
    // after its parent.
    EXPECT_EQ(journal(),
              (Log{"cover.load", "root.willDisappear", "child.willDisappear", "cover.willAppear",
                   "root.didDisappear", "child.didDisappear", "cover.didAppear"}));
    journal().clear();
    root->dismiss(false);
    turn();
    EXPECT_EQ(journal(), (Log{"cover.willDisappear", "root.willAppear", "child.willAppear",
                              "cover.didDisappear", "root.didAppear", "child.didAppear"}));

    journal().clear();
    // Leaving mirrors the joining: the caller announces it with willMove, taking the view out
    // brings the disappearance, and removeFromParent sends the closing didMove.
    child->willMove(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParent();
    EXPECT_EQ(journal(), (Log{"child.willMove(none)", "child.willDisappear", "child.didDisappear",
                              "child.didMove(none)"}));
    EXPECT_TRUE(root->childViewControllers().empty());
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(child->navigationController(), nullptr);
    // No longer contained by anyone, the child is the test's to delete.
    delete child;
}

TEST_F(Controllers, ChildOfAHiddenParentWaitsForIt) {
    auto* parent = new Screen("parent");
    auto* child = new Screen("child");
    parent->addChild(child);
    parent->view()->addSubview(child->view());
    child->didMove(parent);
    // Both views load, the parent's first, as the object of a call is evaluated before its
    // arguments; but there is no appearance yet, since the parent is not on the screen.
    EXPECT_EQ(journal(), (Log{"child.willMove", "parent.load", "child.load", "child.didMove"}));
    journal().clear();
    navigation->pushViewController(parent, false);
    turn();
    // The appearance held back so far comes with the push, the child's calls behind the parent's
    // in both phases.
    EXPECT_EQ(journal(), (Log{"root.willDisappear", "parent.willAppear", "child.willAppear",
                              "root.didDisappear", "parent.didAppear", "child.didAppear"}));
    // A controller cannot contain its own parent.
    child->addChild(parent);
    // The attempt is refused without effect: the parent still belongs to the navigation
    // controller.
    EXPECT_EQ(parent->parentViewController(), navigation);
}

TEST_F(Controllers, ClearPresentedPageShowsThePresenter) {
    root->view()->setBackgroundColor(Qt::red);
    struct Case {
        const char* name;
        QColor background;
        UIModalPresentationStyle style;
        QRgb beside;  // a pixel the presented page's subview leaves
    };
    // Both the invalid colour and the transparent one count as no background, so the red presenter
    // shows through; a white page covers it under the same style.
    const std::vector<Case> cases = {
        {"clear over full screen", QColor(), UIModalPresentationStyle::overFullScreen,
         qRgb(255, 0, 0)},
        {"clear over the context", QColor(Qt::transparent),
         UIModalPresentationStyle::overCurrentContext, qRgb(255, 0, 0)},
        {"white over full screen", QColor(Qt::white), UIModalPresentationStyle::overFullScreen,
         qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        auto* dialog = new Screen("dialog");
        dialog->setModalPresentationStyle(c.style);
        dialog->view()->setBackgroundColor(c.background);
        auto* panel = new UIView(QRectF(300, 200, 200, 150));
        panel->setBackgroundColor(Qt::blue);
        dialog->view()->addSubview(panel);
        root->present(dialog, false);
        turn();
        QImage image = shot();
        // The grab is of the whole window, so points in the pages are mapped to it. The first lies
        // left of the panel, which starts at x = 300; the second is near its middle.
        QPoint inRoot = root->view()->viewport()->mapTo(window, QPoint(100, 300));
        QPoint inPanel = dialog->view()->viewport()->mapTo(window, QPoint(400, 275));
        // The mask drops the alpha byte, which may differ between the grabbed format and qRgb
        // without any visible difference.
        EXPECT_EQ(image.pixel(inRoot) & 0xffffff, c.beside & 0xffffff) << c.name;
        EXPECT_EQ(image.pixel(inPanel) & 0xffffff, qRgb(0, 0, 255) & 0xffffff) << c.name;
        // Ends this presentation, so the next case again has the bare red page below it.
        root->dismiss(false);
        turn();
    }
}

TEST_F(Controllers, CrossDissolveFadesInPlace) {
    // Made before the page is presented, so that the fade runs on the steps given here and not on
    // real time.
    test::SteppingAnimationDriver driver;
    auto* dialog = new Screen("dialog");
    dialog->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    dialog->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
    root->present(dialog, true);
    turn();
    driver.advanceBy(150);
    // The fade is an opacity effect on the whole page widget; the page itself stays at the origin,
    // where a sliding transition would have moved it.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(dialog->pageWidget()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_NEAR(fade->opacity(), 0.5, 0.1);
    EXPECT_EQ(dialog->pageWidget()->pos(), QPoint(0, 0)) << "no slide";
    driver.advanceBy(300);
    turn();
    EXPECT_TRUE(dialog->isShown());
    // After the fade the effect is still there but switched off, so it no longer takes part in
    // drawing the page.
    EXPECT_FALSE(fade->isEnabled());
}

TEST_F(Controllers, HiddenBarOverAnExtendedPageKeepsItsFrame) {
    struct Case {
        const char* name;
        unsigned edges;
        int topWithBar;
    };
    const std::vector<Case> cases = {
        {"extended under the bar", UIRectEdge::top, 0},
        {"beside the bar", UIRectEdge::none, navigation->navigationBar()->sizeHint().height()},
    };
    for (const Case& c : cases) {
        root->setEdgesForExtendedLayout(c.edges);
        navigation->setNavigationBarHidden(false);
        QRect before = root->pageWidget()->geometry();
        // An extended page starts at 0 and lies under the bar; the other one starts where the bar
        // ends.
        EXPECT_EQ(before.top(), c.topWithBar) << c.name;
        // The window is 600 high, and QRect counts the bottom as the last row inside, hence 599.
        EXPECT_EQ(before.bottom(), 599) << c.name;
        navigation->setNavigationBarHidden(true);
        QRect after = root->pageWidget()->geometry();
        EXPECT_EQ(after.top(), 0) << c.name;
        // Hiding the bar must not move or resize a page that already lay under it. A page beside
        // the bar does change, growing upwards to 0.
        if (c.edges & UIRectEdge::top)
            EXPECT_EQ(after, before) << c.name;
    }
    navigation->setNavigationBarHidden(false);
}

TEST_F(Controllers, ToolbarShowsTheTopControllersItems) {
    EXPECT_TRUE(navigation->isToolbarHidden());
    auto* trash = new UIBarButtonItem(QStringLiteral("Trash"));
    root->setToolbarItems({trash});
    // The bar takes over the items even while it is hidden, so they are in place when it is shown.
    EXPECT_EQ(navigation->toolbar()->items(), std::vector<UIBarButtonItem*>{trash});
    EXPECT_EQ(trash->parent(), root);
    int height = root->pageWidget()->height();
    navigation->setToolbarHidden(false);
    EXPECT_TRUE(navigation->toolbar()->isVisible());
    // The toolbar takes its height from the page instead of covering it.
    EXPECT_EQ(root->pageWidget()->height(), height - navigation->toolbar()->sizeHint().height());
    // The bar lies beside the page's tree in the same window: the item's frame
    // in the page's view starts where the page ends.
    QCoreApplication::processEvents();
    std::optional<QRectF> frame = trash->frameInView(root->view());
    ASSERT_TRUE(frame);
    // The button lies outside the page's tree, so its top comes out greater than the page's
    // height: that height plus the button's offset within the bar.
    EXPECT_EQ(frame->top(), root->view()->bounds().height() + trash->view()->y());
    EXPECT_EQ(frame->left(), trash->view()->x());
    auto* next = new Screen("next");
    navigation->pushViewController(next, false);
    turn();
    // The new top controller has no items of its own, and those of the page below must not stay in
    // the bar.
    EXPECT_TRUE(navigation->toolbar()->items().empty());
    navigation->popViewController(false);
    turn();
    EXPECT_EQ(navigation->toolbar()->items(), std::vector<UIBarButtonItem*>{trash});
    navigation->setToolbarHidden(true);
    // Back to the height measured before the bar was shown: hiding it gives the whole room back to
    // the page.
    EXPECT_EQ(root->pageWidget()->height(), height);
}

}  // namespace
}  // namespace vorla
