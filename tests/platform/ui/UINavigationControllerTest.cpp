// Controllers in a shown window: the life-cycle order of push, pop, pop to the
// root, segues, unwinds and modal presentation (animated: stepped by a test
// animation driver), requests made during a transition, the back button's
// question, the edge swipe by mouse and by touch, key commands and
// responder-chain actions with menu validation, memory warnings and size
// transitions.
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/MediaTime.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIMainMenu.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIViewport.h"

#include "SteppingAnimationDriver.h"
#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorla {
namespace {

using Log = std::vector<std::string>;

// Tests navigation and presentation by comparing a shared journal of calls with the expected
// order. Screens append their life-cycle calls, actions and segues to it, and the fixture shows a
// navigation controller with one root screen in a window. Tests make requests or send real input,
// let the transition end, and then compare the journal, the stack and the page positions. Animated
// steps run on a driver that the test advances, and swipes on a clock that it moves. The journal
// is one static object, so it has to be cleared before the part a test wants to check.
Log& journal() {
    static Log log;
    return log;
}

// A controller that writes what it is told into the journal as its name, a dot and the event, so
// "next.load" means that the screen called next had its view loaded. Actions, key commands and
// their permission are set from outside by the test.
class Screen : public UIViewController {
  public:
    explicit Screen(std::string name) : name_(std::move(name)) {
        setTitle(QString::fromStdString(name_));
    }
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void didReceiveMemoryWarning() override { note("memory"); }
    void viewWillTransitionToSize(const QSizeF& size,
                                  UIViewControllerTransitionCoordinator& coordinator) override {
        note("willTransition");
        // The view's size is noted here and again in the alongside block, so that the resize test
        // can tell which of the two moments comes before the layout.
        sizeInWillTransition = view()->bounds().size();
        coordinator.animateAlongsideTransition(
            [this, size] {
                note("alongside");
                sizeInAlongside = view()->bounds().size();
                (void)size;
            },
            [this] { note("transitionDone"); });
    }
    void prepare(UIStoryboardSegue& segue, QObject*) override {
        note("prepare:" + segue.identifier().toStdString());
    }
    void note(const std::string& what) { journal().push_back(name_ + "." + what); }
    // Makes the screen a target for the action; performing it only leaves a note. Without this
    // call the responder chain finds nothing for the action here.
    void expose(const QString& action) {
        registerAction(action, [this, action](QObject*) { note(action.toStdString()); });
    }
    // The note names both ends, as in "root.unwind:name<-next". The cast requires the segue's
    // source to be a Screen.
    void exposeUnwind(const QString& action) {
        registerUnwindAction(action, [this, action](UIStoryboardSegue& segue) {
            note("unwind:" + action.toStdString() + "<-" +
                 static_cast<Screen*>(segue.source())->name_);
        });
    }
    std::vector<UIKeyCommand> keyCommands() const override { return commands; }
    // The gate can only narrow what the base class allows. An action that was not registered stays
    // refused even with a gate that says yes, and an empty gate refuses nothing.
    bool canPerformAction(const QString& action, QObject* sender) const override {
        return UIViewController::canPerformAction(action, sender) && (!gate || gate(action));
    }

    std::string name_;
    // What the screen's state allows now (none: all it implements).
    std::function<bool(const QString&)> gate;
    std::vector<UIKeyCommand> commands;
    QSizeF sizeInAlongside;
    QSizeF sizeInWillTransition;
};

using test::turn;
using SteppingDriver = test::SteppingAnimationDriver;

// Starts each test with the root screen shown alone and an empty journal.
class Navigation : public ::testing::Test {
  protected:
    void SetUp() override {
        // The journal outlives the tests, so entries of the previous one are dropped here. The
        // second clearing below drops what the root was told while its window was shown.
        journal().clear();
        root = new Screen("root");
        navigation = new UINavigationController(root);
        window = new ApplicationWindow;
        window->resize(800, 600);
        UIApplication::shared().setRootViewController(window, navigation);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        journal().clear();
    }
    void TearDown() override {
        delete window;
        QCoreApplication::processEvents();
        // The storyboard is looked up by name and shared, so segues registered by one test would
        // otherwise be there in the next.
        UIStoryboard::storyboard("Main").clear();
    }
    // Waits for the running transition, then gives events queued at its end a turn. The assertion
    // leaves only this helper: after a timeout the calling test is marked as failed but goes on.
    void settle() {
        ASSERT_TRUE(test::waitUntil([&] { return !navigation->isTransitioning(); }));
        QCoreApplication::processEvents();
    }

    Screen* root = nullptr;
    UINavigationController* navigation = nullptr;
    ApplicationWindow* window = nullptr;
};

TEST_F(Navigation, RootAppearsWithItsWindow) {
    ApplicationWindow other;
    auto* first = new Screen("first");
    journal().clear();
    UIApplication::shared().setRootViewController(&other, new UINavigationController(first));
    // Setting the root does not load its view yet; showing the window does.
    EXPECT_TRUE(journal().empty());
    other.show();
    EXPECT_EQ(journal(), (Log{"first.load", "first.willAppear", "first.didAppear"}));
    // The test window is the main one again.
    UIApplication::shared().setRootViewController(window, navigation);
}

TEST_F(Navigation, PushTellsInThePlatformsOrder) {
    auto* next = new Screen("next");
    navigation->pushViewController(next, true);
    EXPECT_TRUE(navigation->isTransitioning());
    settle();
    // Both "will" calls come before both "did" calls, and in each pair the leaving screen is told
    // first. The new view is loaded before anyone is told.
    EXPECT_EQ(journal(), (Log{"next.load", "root.willDisappear", "next.willAppear",
                              "root.didDisappear", "next.didAppear"}));
    EXPECT_EQ(navigation->topViewController(), next);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(next->view()->window() != nullptr);
    // The covered page's view has left the window; the root controller itself stays in the stack.
    EXPECT_EQ(root->view()->window(), nullptr);
}

// A screen that finishes its set-up in a block it queues on the main queue,
// as the viewer does, is drawn complete: the window draws nothing from the
// push until that block has run (Qt would otherwise draw it as soon as the
// new page's scene takes its first changes), and draws again afterwards.
TEST_F(Navigation, NothingIsDrawnOfAPushUntilTheBlocksItsScreenQueuedHaveRun) {
    // Notes from inside its queued block whether the window may draw at that moment.
    class Queueing : public Screen {
      public:
        explicit Queueing(QWidget* window) : Screen("next"), window_(window) {}
        void viewDidLoad() override {
            Screen::viewDidLoad();
            // The block captures the screen itself, so the screen has to live until the queue has
            // run. The test settles before it pops for that reason.
            DispatchQueue::main().async(
                [this] { note(window_->updatesEnabled() ? "queued, drawable" : "queued, held"); });
        }

      private:
        QWidget* window_;
    };
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        journal().clear();
        navigation->pushViewController(new Queueing(window), animated);
        // Read right after the push, before any event is handled: the hold begins inside the call,
        // with or without animation.
        EXPECT_FALSE(window->updatesEnabled());
        settle();
        // Exactly one entry shows that the block ran once and that the window was still held then.
        // Had the hold ended too early, the entry would read "drawable" and the count would be 0.
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "next.queued, held"), 1);
        EXPECT_TRUE(window->updatesEnabled());
        navigation->popViewController(false);
        settle();
        EXPECT_TRUE(window->updatesEnabled());
    }
}

// Qt may take the window's pending update while a push holds it, as a graphics
// view does when its scene first changes; once let go, the window is drawn
// again rather than keeping the picture it had before the push.
TEST_F(Navigation, AWindowHeldForAPushIsDrawnAgainWhenLetGo) {
    // Watches the whole application, since a paint may go to any widget within the window and not
    // just to the window itself. The filter returns false, so the events still reach their
    // widgets.
    class PaintCounter : public QObject {
      public:
        explicit PaintCounter(QWidget* window) : window_(window) {
            QCoreApplication::instance()->installEventFilter(this);
        }
        bool eventFilter(QObject* object, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(object);
            if (event->type() == QEvent::Paint && widget != nullptr && widget->window() == window_)
                ++paints;
            return false;
        }
        int paints = 0;

      private:
        QWidget* window_;
    };
    PaintCounter counter(window);
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        // Leaves an update pending from before the push, so that there is something to lose during
        // the hold.
        window->update();
        navigation->pushViewController(new Screen("next"), animated);
        ASSERT_FALSE(window->updatesEnabled());
        // Delivers the pending update while the window is held. It is used up without a picture,
        // and a later paint has to come from the release.
        QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        // Paints from before this point do not count; only drawing after the hold began can
        // satisfy the wait below.
        counter.paints = 0;
        settle();
        EXPECT_TRUE(test::waitUntil([&] { return counter.paints > 0; }));
        navigation->popViewController(false);
        settle();
    }
}

TEST_F(Navigation, PopAndLongPopTellOnlyTopAndDestination) {
    auto* a = new Screen("a");
    auto* b = new Screen("b");
    auto* c = new Screen("c");
    navigation->pushViewController(a, false);
    navigation->pushViewController(b, false);
    navigation->pushViewController(c, false);
    settle();
    journal().clear();
    // Guarded, because the test waits further down for the popped controller to be deleted.
    QPointer<UIViewController> popped = navigation->popViewController(false);
    EXPECT_EQ(popped, c);
    // A pop without animation has made all four calls by the time it returns.
    EXPECT_EQ(journal(), (Log{"c.willDisappear", "b.willAppear", "c.didDisappear", "b.didAppear"}));
    journal().clear();
    std::vector<UIViewController*> gone = navigation->popToRootViewController(true);
    // The removed controllers come back in stack order, lowest first. Screen a was covered before
    // and after, so the journal below has no entry for it.
    EXPECT_EQ(gone, (std::vector<UIViewController*>{a, b}));
    settle();
    EXPECT_EQ(journal(),
              (Log{"b.willDisappear", "root.willAppear", "b.didDisappear", "root.didAppear"}));
    EXPECT_EQ(navigation->viewControllers(), (std::vector<UIViewController*>{root}));
    // Popped controllers go once the pop is over.
    ASSERT_TRUE(test::waitUntil([&] { return popped == nullptr; }));
}

TEST_F(Navigation, RequestsDuringATransitionWait) {
    auto* a = new Screen("a");
    auto* b = new Screen("b");
    navigation->pushViewController(a, true);
    navigation->pushViewController(b, true);
    // Root and a: the second push has not touched the stack yet.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    navigation->popViewController(true);
    settle();
    // The three requests run one after another in the order they were made. Screen b is loaded
    // only after a has appeared, and a is not loaded again when it returns.
    EXPECT_EQ(journal(), (Log{"a.load", "root.willDisappear", "a.willAppear", "root.didDisappear",
                              "a.didAppear", "b.load", "a.willDisappear", "b.willAppear",
                              "a.didDisappear", "b.didAppear", "b.willDisappear", "a.willAppear",
                              "b.didDisappear", "a.didAppear"}));
    EXPECT_EQ(navigation->topViewController(), a);
}

// Refuses the back button's pop until the test sets the answer to true, and counts how often it
// was asked.
class AskingNavigation : public UINavigationController {
  public:
    using UINavigationController::UINavigationController;
    bool navigationBarShouldPopItem(UINavigationBar&, UINavigationItem&) override {
        ++asked;
        return answer;
    }
    int asked = 0;
    bool answer = false;
};

TEST_F(Navigation, BackButtonAsksAndPopsInCodeDoNot) {
    ApplicationWindow other;
    auto* asking = new AskingNavigation(new Screen("base"));
    UIApplication::shared().setRootViewController(&other, asking);
    other.show();
    asking->pushViewController(new Screen("top"), false);
    asking->navigationBar()->pressBackButton();
    EXPECT_EQ(asking->asked, 1);
    // The refusal left both controllers in the stack. With the answer changed, the second press
    // pops.
    EXPECT_EQ(asking->viewControllers().size(), 2u);
    asking->answer = true;
    asking->navigationBar()->pressBackButton();
    ASSERT_TRUE(test::waitUntil([&] { return !asking->isTransitioning(); }));
    EXPECT_EQ(asking->viewControllers().size(), 1u);
    asking->pushViewController(new Screen("again"), false);
    asking->popViewController(false);
    // Still 2, one for each press of the button: the pop made in code did not ask.
    EXPECT_EQ(asking->asked, 2);
    UIApplication::shared().setRootViewController(window, navigation);
}

TEST_F(Navigation, SegueAndUnwind) {
    UIStoryboard& board = UIStoryboard::storyboard("Main");
    board.registerSegue<Screen>("ShowNext", UIStoryboardSegueKind::show,
                                [] { return new Screen("next"); });
    // Ties the segue's identifier to the action name that the destination registers; the two
    // strings must match for the unwind to find the root.
    board.registerUnwindSegue<Screen>("unwindToMap", "unwindToMapViewControllerWithSegue:");
    root->exposeUnwind("unwindToMapViewControllerWithSegue:");
    root->performSegue("ShowNext", nullptr);
    settle();
    // The source can prepare the destination before its view is loaded, so values set in prepare
    // are there in viewDidLoad.
    EXPECT_EQ(journal(), (Log{"root.prepare:ShowNext", "next.load", "root.willDisappear",
                              "next.willAppear", "root.didDisappear", "next.didAppear"}));
    journal().clear();
    // Asked of the leaving screen. It prepares, then the root's handler runs, and only after that
    // does the pop begin.
    navigation->topViewController()->performSegue("unwindToMap", nullptr);
    settle();
    EXPECT_EQ(
        journal(),
        (Log{"next.prepare:unwindToMap", "root.unwind:unwindToMapViewControllerWithSegue:<-next",
             "next.willDisappear", "root.willAppear", "next.didDisappear", "root.didAppear"}));
    // Unknown segues and identifiers do nothing.
    journal().clear();
    root->performSegue("NoSuchSegue", nullptr);
    EXPECT_EQ(board.instantiateViewController("NoSuchScreen"), nullptr);
    EXPECT_TRUE(journal().empty());
}

TEST_F(Navigation, PresentAndDismiss) {
    auto* modal = new Screen("modal");
    bool presented = false;
    root->present(modal, true, [&] { presented = true; });
    ASSERT_TRUE(test::waitUntil([&] { return presented; }));
    // A full presentation covers the presenter, so it is told that it disappears, in the same
    // order as in a push.
    EXPECT_EQ(journal(), (Log{"modal.load", "root.willDisappear", "modal.willAppear",
                              "root.didDisappear", "modal.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    journal().clear();
    bool dismissed = false;
    modal->dismiss(true, [&] { dismissed = true; });
    ASSERT_TRUE(test::waitUntil([&] { return dismissed; }));
    EXPECT_EQ(journal(), (Log{"modal.willDisappear", "root.willAppear", "modal.didDisappear",
                              "root.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Over the current context the presenter stays.
    journal().clear();
    auto* sheet = new Screen("sheet");
    // The presenter stays on show under the sheet, so it gets no call about disappearing.
    sheet->setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    root->present(sheet, false);
    EXPECT_EQ(journal(), (Log{"sheet.load", "sheet.willAppear", "sheet.didAppear"}));
    sheet->dismiss(false);
}

TEST_F(Navigation, AnimatedPresentationSlidesAndCompletesOnceAfterTheDidCalls) {
    // From here on animation time passes only through advanceBy, so the positions in between can
    // be checked exactly.
    SteppingDriver driver;
    auto* modal = new Screen("modal");
    int completions = 0;
    root->present(modal, true, [&] {
        ++completions;
        journal().push_back("presented");
    });
    // The "did" calls are still outstanding: they belong to the end of the animation.
    EXPECT_EQ(journal(), (Log{"modal.load", "root.willDisappear", "modal.willAppear"}));
    QWidget* page = modal->pageWidget();
    int height = page->parentWidget()->height();
    // With a tiny height the tolerance of 2 points at half way would prove nothing.
    ASSERT_GT(height, 100);
    EXPECT_EQ(page->y(), height);  // just below the bottom edge
    turn();
    driver.advanceBy(150);
    // Half way (the default curve is symmetric); the presenter is still drawn
    // under the sliding page and nothing has ended.
    EXPECT_NEAR(page->y(), height / 2, 2);
    EXPECT_TRUE(root->pageWidget()->isVisible());
    EXPECT_EQ(journal().size(), 3u);
    // 150 and 200 make 350 ms, past the end of an animation that was half way at 150 ms.
    driver.advanceBy(200);
    turn();
    EXPECT_EQ(journal(), (Log{"modal.load", "root.willDisappear", "modal.willAppear",
                              "root.didDisappear", "modal.didAppear", "presented"}));
    EXPECT_EQ(page->y(), 0);
    EXPECT_FALSE(root->pageWidget()->isVisible());
    turn();
    // The extra turn gives a second completion the chance to show itself.
    EXPECT_EQ(completions, 1);

    // Dismissing slides down; a presentation asked meanwhile waits for the
    // end, and the presented controller stays presented until then.
    journal().clear();
    QPointer<UIViewController> gone(modal);
    modal->dismiss(true, [&] { journal().push_back("dismissed"); });
    // Asked without animation, but it still has to wait for the dismissal in progress; the journal
    // below has no entry for it.
    root->present(new Screen("next"), false);
    EXPECT_EQ(journal(), (Log{"modal.willDisappear", "root.willAppear"}));
    EXPECT_TRUE(root->pageWidget()->isVisible());
    EXPECT_EQ(root->presentedViewController(), modal);
    turn();
    driver.advanceBy(150);
    EXPECT_NEAR(page->y(), height / 2, 2);
    driver.advanceBy(200);
    turn();
    // The dismissal's completion runs before the waiting presentation starts, so code in the
    // completion sees the old presentation finished and the new one not begun.
    EXPECT_EQ(journal(), (Log{"modal.willDisappear", "root.willAppear", "modal.didDisappear",
                              "root.didAppear", "dismissed", "next.load", "root.willDisappear",
                              "next.willAppear", "root.didDisappear", "next.didAppear"}));
    EXPECT_EQ(gone, nullptr);
    ASSERT_NE(root->presentedViewController(), nullptr);
    root->dismiss(false);
    turn();
}

// The back swipe on the top page by the mouse or by a finger, at points of the
// stack area (the page moves under the pointer), with the media clock moved
// between the events so that the swipe's speed is the test's.
class EdgeSwipe {
  public:
    // Events go to the surface inside the page, which moves during the swipe. Positions are given
    // in the page's parent, which stays still.
    EdgeSwipe(UIViewController& page, bool touch) : touch_(touch) {
        surface_ = page.viewport()->viewport();
        area_ = page.pageWidget()->parentWidget();
        setMediaTimeSourceForTesting([this] { return now_; });
    }
    // The clock source captures this object, so it has to be removed with it. The source is
    // global, so two swipes must not be alive at the same time.
    ~EdgeSwipe() { setMediaTimeSourceForTesting({}); }

    void press(QPoint at) {
        at_ = at;
        if (touch_) {
            QTest::touchEvent(surface_, device_.get()).press(0, local(at), surface_);
        } else {
            QTest::mousePress(surface_, Qt::LeftButton, {}, local(at));
        }
    }
    // Moves by `dx` in `seconds`, in steps of 10 ms.
    void drag(int dx, double seconds, int dy = 0) {
        // A drag of 80 points in 0.04 s makes 4 steps of 20 points and 0.01 s each, a speed of
        // 2000 points per second. At least one step is made, which also keeps the divisions below
        // from dividing by zero.
        int steps = std::max(1, int(seconds * 100));
        QPoint from = at_;
        for (int i = 1; i <= steps; ++i) {
            now_ += seconds / steps;
            // Computed from the start of the drag, so that rounding to whole points does not add
            // up over the steps.
            moveTo(from + QPoint(dx * i / steps, dy * i / steps));
        }
    }
    // The first finger has to be part of the same event, as stationary. A chain of touch points is
    // sent as one event when the temporary object goes at the end of the statement.
    void secondFinger() {
        second_ = true;
        QTest::touchEvent(surface_, device_.get())
            .stationary(0)
            .press(1, local(second()), surface_);
    }
    void release() {
        // The release comes 10 ms after the last move, as with a real pointer, instead of at the
        // same instant.
        now_ += 0.01;
        // Both fingers are lifted in one event; otherwise the second would stay down on the
        // device.
        if (touch_ && second_) {
            QTest::touchEvent(surface_, device_.get())
                .release(0, local(at_), surface_)
                .release(1, local(second()), surface_);
        } else if (touch_) {
            QTest::touchEvent(surface_, device_.get()).release(0, local(at_), surface_);
        } else {
            QTest::mouseRelease(surface_, Qt::LeftButton, {}, local(at_));
        }
    }

  private:
    void moveTo(QPoint at) {
        at_ = at;
        if (touch_ && second_) {
            QTest::touchEvent(surface_, device_.get()).move(0, local(at), surface_).stationary(1);
        } else if (touch_) {
            QTest::touchEvent(surface_, device_.get()).move(0, local(at), surface_);
        } else {
            QTest::mouseMove(surface_, local(at));
        }
    }
    // Worked out anew for each event through global coordinates, because the surface has moved
    // since the last one. A fixed local point would drift along with the page.
    QPoint local(QPoint at) const { return surface_->mapFromGlobal(area_->mapToGlobal(at)); }
    QPoint second() const { return {600, 400}; }

    bool touch_;
    bool second_ = false;
    QPoint at_;
    QWidget* surface_;
    QWidget* area_;
    std::unique_ptr<QPointingDevice> device_{QTest::createTouchDevice()};
    // The media time in seconds; it moves only in drag and release.
    double now_ = 100;
};

// The journals of the two ways a swipe can end. The test cases hold pointers to them, so the
// address also tells which ending is expected.
const Log popped{"top.willDisappear", "root.willAppear", "top.didDisappear", "root.didAppear"};
// A cancelled swipe takes back what it announced: the root is told to disappear again and the top
// to appear. The top never gets didDisappear, since it did not leave.
const Log cancelled{"top.willDisappear", "root.willAppear", "root.willDisappear",
                    "root.didDisappear", "top.willAppear",  "top.didAppear"};

TEST_F(Navigation, EdgeSwipeCompletesOrCancelsOnRelease) {
    // The stack area is 800 points wide: half is 400; the flick speed 500
    // points per second.
    struct Drag {
        int dx;
        double seconds;
        int dy = 0;
    };
    struct Case {
        const char* name;
        int from;
        // Played in order, each starting where the one before it ended.
        std::vector<Drag> drags;
        bool enabled;
        // Null when the swipe must not begin at all; the journal then has to stay empty.
        const Log* calls;
    };
    // Speed decides first, then position. The fast flick ends only 140 points along, but at 80 /
    // 0.04 = 2000 points per second, so it pops. Flicked back, the page is at 500 of 800, past
    // half, but moves at -2500, so it stays. Dragged back at -400 is below the flick speed, so the
    // position of 200 decides and cancels. Resting for 0.3 s takes away the speed of the first 60
    // points.
    const Case cases[] = {
        {"short, slow", 5, {{200, 1.0}}, true, &cancelled},
        {"past half, slow", 5, {{450, 2.0}}, true, &popped},
        {"short, fast flick", 5, {{60, 0.5}, {80, 0.04}}, true, &popped},
        {"short, resting before the release", 5, {{60, 0.05}, {0, 0.3}}, true, &cancelled},
        {"past half, dragged back", 5, {{600, 1.0}, {-400, 1.0}}, true, &cancelled},
        {"past half, flicked back", 5, {{600, 1.0}, {-100, 0.04}}, true, &cancelled},
        {"past half, still moving on", 5, {{600, 0.5}}, true, &popped},
        {"downwards first", 5, {{8, 0.1, 30}, {600, 1.0}}, true, nullptr},
        {"away from the edge", 60, {{600, 1.0}}, true, nullptr},
        {"turned off", 5, {{600, 1.0}}, false, nullptr},
    };
    SteppingDriver driver;
    for (bool touch : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(touch ? "touch: " : "mouse: ") + c.name);
            auto* top = new Screen("top");
            navigation->pushViewController(top, false);
            ASSERT_EQ(navigation->topViewController(), top);
            // The distances in the table only mean what their names say at this width.
            ASSERT_EQ(top->pageWidget()->parentWidget()->width(), 800);
            navigation->interactivePopGestureRecognizer()->setEnabled(c.enabled);
            journal().clear();
            {
                // Lives in its own block, so that the test clock is gone again before the page
                // runs out the rest of its way.
                EdgeSwipe swipe(*top, touch);
                swipe.press({c.from, 200});
                for (const Drag& drag : c.drags)
                    swipe.drag(drag.dx, drag.seconds, drag.dy);
                swipe.release();
            }
            turn();
            // More than the 300 ms that a page takes for the whole width, so whatever distance is
            // left is covered.
            driver.advanceBy(400);
            turn();
            EXPECT_FALSE(navigation->isTransitioning());
            EXPECT_EQ(journal(), c.calls != nullptr ? *c.calls : Log{});
            bool pops = c.calls == &popped;
            EXPECT_EQ(navigation->viewControllers().size(), pops ? 1u : 2u);
            EXPECT_EQ(navigation->topViewController(), pops ? root : top);
            // Also after a cancelled swipe the page has to be back exactly at its place, not just
            // near it.
            EXPECT_EQ(navigation->topViewController()->pageWidget()->pos(),
                      navigation->pageRect(*navigation->topViewController()).topLeft());
            // The recognizer belongs to the navigation controller and is used by the next case
            // too. The next case also expects the root alone, so a top that stayed is popped.
            navigation->interactivePopGestureRecognizer()->setEnabled(true);
            if (!pops)
                navigation->popViewController(false);
            turn();
        }
    }
}

TEST_F(Navigation, EdgeSwipeMovesThePagesAndRequestsWaitForItsEnd) {
    struct Case {
        const char* name;
        int dx;  // from the press to the release
        bool pops;
    };
    const Case cases[] = {{"cancelled", 240, false}, {"completed", 560, true}};
    SteppingDriver driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* top = new Screen("top");
        navigation->pushViewController(top, false);
        QWidget* topPage = top->pageWidget();
        QWidget* rootPage = root->pageWidget();
        journal().clear();
        EdgeSwipe swipe(*top, false);
        swipe.press({5, 200});
        // Slow on purpose: 120 and 280 points per second are below the flick speed, so only the
        // distance decides. The 20 points downwards must not show in the page's position.
        swipe.drag(c.dx, 2.0, 20);
        // The top page follows the finger; the page below shows from behind
        // it, a third of the way out.
        EXPECT_EQ(topPage->x(), c.dx);
        // At 240 points the lower page stands at -0.3 * 800 * 0.7 = -168, at 560 points at -72. It
        // reaches 0 together with the top page's exit.
        EXPECT_NEAR(rootPage->x(), -0.3 * 800 * (1 - c.dx / 800.0), 1);
        EXPECT_EQ(topPage->y(), navigation->pageRect(*top).top()) << "no vertical move";
        EXPECT_TRUE(rootPage->isVisible());
        EXPECT_TRUE(topPage->isVisible());
        EXPECT_TRUE(navigation->isTransitioning());
        // The stack already looks popped while the swipe is under way; a cancelled swipe puts the
        // top controller back.
        EXPECT_EQ(navigation->viewControllers(), (std::vector<UIViewController*>{root}));
        EXPECT_EQ(journal(), (Log{"top.willDisappear", "root.willAppear"}));
        // A request made now waits for the swipe.
        auto* next = new Screen("next");
        navigation->pushViewController(next, false);
        // Nothing beyond the two calls of the swipe: the push has not even loaded its screen.
        EXPECT_EQ(journal().size(), 2u);
        swipe.release();
        turn();
        // The rest of the way at the pace of an animated pop: 0.3 s for the
        // whole width.
        double remaining = c.pops ? 800 - c.dx : c.dx;
        // Both cases have 240 points to go, the one back to 0 and the other on to 800, which gives
        // 300 * 240 / 800 = 90 ms.
        double duration = 300 * remaining / 800;
        driver.advanceBy(qint64(duration / 2));
        EXPECT_TRUE(navigation->isTransitioning());
        int x = topPage->x();
        if (c.pops) {
            EXPECT_GT(x, c.dx);
            EXPECT_LT(x, 800);
        } else {
            EXPECT_GT(x, 0);
            EXPECT_LT(x, c.dx);
        }
        EXPECT_EQ(journal().size(), 2u);
        // Another 45 ms and 20 to spare, 110 ms in all against the 90 needed.
        driver.advanceBy(qint64(duration / 2) + 20);
        turn();
        EXPECT_FALSE(navigation->isTransitioning());
        Log expected = c.pops ? popped : cancelled;
        const char* below = c.pops ? "root" : "top";
        // The waiting push follows the end of the swipe directly. The @ stands for whichever
        // screen the swipe left on top: the root after a pop, the top after a cancel.
        for (const char* call : {"next.load", "@.willDisappear", "next.willAppear",
                                 "@.didDisappear", "next.didAppear"}) {
            std::string entry = call;
            if (entry[0] == '@')
                entry = below + entry.substr(1);
            expected.push_back(entry);
        }
        EXPECT_EQ(journal(), expected);
        std::vector<UIViewController*> stack{root};
        if (!c.pops)
            stack.push_back(top);
        stack.push_back(next);
        EXPECT_EQ(navigation->viewControllers(), stack);
        EXPECT_EQ(next->pageWidget()->pos(), navigation->pageRect(*next).topLeft());
        navigation->popToRootViewController(false);
        turn();
    }
}

TEST_F(Navigation, EdgeSwipeIsCalledOffAndTheRootNeverLeaves) {
    struct Case {
        const char* name;
        bool touch;
        // Breaks off the swipe in the middle of the drag, by input or through the recognizer.
        std::function<void(EdgeSwipe&, UINavigationController&)> callOff;
        std::vector<UIGestureRecognizerState> states;
    };
    using S = UIGestureRecognizerState;
    const Case cases[] = {
        {"a second finger",
         true,
         [](EdgeSwipe& swipe, auto&) { swipe.secondFinger(); },
         {S::began, S::changed, S::cancelled}},
        {"disabled",
         false,
         [](EdgeSwipe&, UINavigationController& navigation) {
             navigation.interactivePopGestureRecognizer()->setEnabled(false);
         },
         {S::began, S::changed, S::cancelled}},
    };
    SteppingDriver driver;
    std::vector<UIGestureRecognizerState> states;
    // Added once, before the loop, because a target stays with the recognizer; adding it per case
    // would record the states twice.
    navigation->interactivePopGestureRecognizer()->addTarget(
        [&](UIGestureRecognizer* gesture) { states.push_back(gesture->state()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* top = new Screen("top");
        navigation->pushViewController(top, false);
        journal().clear();
        states.clear();
        EdgeSwipe swipe(*top, c.touch);
        swipe.press({5, 200});
        // Past half: only the calling off keeps the top controller.
        swipe.drag(600, 0.2);
        // Only the first two states are compared, as the drag goes on to report more changes. The
        // minimum keeps the range inside the vector when fewer arrived.
        std::vector<S> dragging(states.begin(),
                                states.begin() + std::min<std::size_t>(2, states.size()));
        EXPECT_EQ(dragging, (std::vector<S>{S::began, S::changed}));
        c.callOff(swipe, *navigation);
        // Moving on and letting go after the calling off must neither revive the swipe nor
        // complete it.
        swipe.drag(100, 0.1);
        swipe.release();
        turn();
        driver.advanceBy(400);
        turn();
        EXPECT_EQ(journal(), cancelled);
        EXPECT_EQ(navigation->topViewController(), top);
        EXPECT_EQ(top->pageWidget()->pos(), navigation->pageRect(*top).topLeft());
        // Joins the run of equal "changed" entries into one, so the expectation does not depend on
        // how many steps the drag took.
        states.erase(std::unique(states.begin(), states.end()), states.end());
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(navigation->interactivePopGestureRecognizer()->state(), S::possible);
        navigation->interactivePopGestureRecognizer()->setEnabled(true);
        navigation->popViewController(false);
        turn();
    }
    // With the root alone nothing moves and nobody is told.
    journal().clear();
    states.clear();
    // There is nothing to go back to, so the recognizer may not even begin: the list of states
    // stays empty as well as the journal.
    for (bool touch : {false, true}) {
        EdgeSwipe swipe(*root, touch);
        swipe.press({5, 200});
        swipe.drag(600, 0.2);
        EXPECT_FALSE(navigation->isTransitioning());
        EXPECT_EQ(root->pageWidget()->pos(), navigation->pageRect(*root).topLeft());
        swipe.release();
    }
    turn();
    driver.advanceBy(400);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(navigation->viewControllers(), (std::vector<UIViewController*>{root}));
}

TEST_F(Navigation, MenuShortcutsFollowTheStateTheirValidationReads) {
    auto* top = new Screen("top");
    top->expose("nextPhoto:");
    bool allowed = false;
    // Reads the local variable by reference, so changing it changes the screen's answer without
    // telling the menu.
    top->gate = [&](const QString&) { return allowed; };
    navigation->pushViewController(top, false);
    UIMainMenu menu(window);
    QAction* next = menu.addCommand(menu.addMenu("Go"), "Next",
                                    "nextPhoto:", QKeySequence(Qt::CTRL | Qt::Key_J));
    // The gate refuses, so adding the command is enough to find it disabled; no explicit
    // validation was asked for.
    EXPECT_FALSE(next->isEnabled());
    journal().clear();
    // The state changes with no menu opened and the same screen on top: the
    // key press itself sees it.
    allowed = true;
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(journal(), (Log{"top.nextPhoto:"}));
    EXPECT_TRUE(next->isEnabled());
    allowed = false;
    journal().clear();
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    // The refusal works the same way in the other direction: the press finds the action no longer
    // allowed, and the menu item is disabled afterwards.
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(next->isEnabled());
    // A presented controller starts the chain from the moment it is shown,
    // and its key commands are live; after its dismissal the old chain is
    // back.
    auto* modal = new Screen("modal");
    modal->expose("nextPhoto:");
    modal->expose("zoomIn:");
    modal->commands = {{UIKeyInput::upArrow, UIKeyModifierFlags::shift, "zoomIn:", ""}};
    top->present(modal, false);
    journal().clear();
    // The modal screen has no gate and implements the action, so the command is enabled although
    // the screen below still refuses it.
    EXPECT_TRUE(next->isEnabled());
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(journal(), (Log{"modal.nextPhoto:", "modal.zoomIn:"}));
    modal->dismiss(false);
    // Back to the top screen, whose gate still says no.
    EXPECT_FALSE(next->isEnabled());
    journal().clear();
    QTest::keyClick(window, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(journal().empty());
    turn();
}

TEST_F(Navigation, ActionsGoDownTheResponderChainAndValidateMenus) {
    auto* top = new Screen("top");
    top->expose("zoomIn:");
    navigation->pushViewController(top, false);
    UIResponder* target = top->targetForAction("zoomIn:", nullptr);
    EXPECT_EQ(target, top);
    // Nobody in the chain has registered this action, and the answer is null rather than some
    // default responder.
    EXPECT_EQ(top->targetForAction("showHelp:", nullptr), nullptr);
    // The root view sends to its controller first.
    EXPECT_EQ(top->view()->targetForAction("zoomIn:", nullptr), top);
    UIMainMenu menu(window);
    QMenu* view = menu.addMenu("View");
    QAction* zoom = menu.addCommand(view, "Zoom In", "zoomIn:", QKeySequence());
    QAction* help = menu.addCommand(view, "Help", "showHelp:", QKeySequence());
    menu.validate();
    EXPECT_TRUE(zoom->isEnabled());
    EXPECT_FALSE(help->isEnabled());
    // Triggering the menu item takes the same way through the chain as the lookup above and ends
    // at the top screen.
    zoom->trigger();
    EXPECT_EQ(journal().back(), "top.zoomIn:");
    navigation->popViewController(false);
    menu.validate();
    // The root has not registered the action, so with the top screen popped the command has no
    // target left.
    EXPECT_FALSE(zoom->isEnabled());
}

// Implements the help action itself but disables its command, so the item is off although a target
// exists.
class Validating : public UINavigationController {
  public:
    using UINavigationController::UINavigationController;
    Validating(UIViewController* root) : UINavigationController(root) {
        registerAction("showHelp:", [](QObject*) {});
    }
    void validateCommand(UICommand& command) override {
        if (command.action() == "showHelp:")
            command.setAttributes(UIMenuElementAttributes::disabled);
    }
};

TEST_F(Navigation, ValidateCommandMayDisable) {
    ApplicationWindow other;
    auto* validating = new Validating(new Screen("base"));
    UIApplication::shared().setRootViewController(&other, validating);
    other.show();
    UIMainMenu menu(&other);
    QAction* help = menu.addCommand(menu.addMenu("Help"), "Help", "showHelp:", QKeySequence());
    menu.validate();
    EXPECT_FALSE(help->isEnabled());
    // The cast holds because the root given to the controller above is a Screen.
    auto* screen = static_cast<Screen*>(validating->topViewController());
    screen->expose("showHelp:");
    menu.validate();
    // The screen now comes before the navigation controller in the chain and becomes the target,
    // so the controller's veto no longer applies.
    EXPECT_TRUE(help->isEnabled());
    UIApplication::shared().setRootViewController(window, navigation);
}

TEST_F(Navigation, KeyCommandsAreLiveWhileTheirScreenIsOnTop) {
    auto* top = new Screen("top");
    top->expose("zoomIn:");
    top->commands = {{UIKeyInput::upArrow, UIKeyModifierFlags::shift, "zoomIn:", ""}};
    navigation->pushViewController(top, false);
    QTest::keyClick(window, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(journal().back(), "top.zoomIn:");
    navigation->popViewController(false);
    journal().clear();
    // The same key that worked a moment ago: the command went with its screen, and no menu has to
    // be validated in between.
    QTest::keyClick(window, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(journal().empty());
}

TEST_F(Navigation, MemoryWarningsReachEveryLoadedController) {
    auto* top = new Screen("top");
    navigation->pushViewController(top, false);
    // Created but not shown, so its view is never loaded and it has nothing to release. No parent
    // owns it, which is why the test deletes it at the end.
    auto* unloaded = new Screen("unloaded");
    journal().clear();
    UIApplication::shared().postMemoryWarning();
    // Searched for, not compared as a whole, because the order among the controllers is not part
    // of the promise.
    EXPECT_NE(std::find(journal().begin(), journal().end(), "root.memory"), journal().end());
    EXPECT_NE(std::find(journal().begin(), journal().end(), "top.memory"), journal().end());
    EXPECT_EQ(std::find(journal().begin(), journal().end(), "unloaded.memory"), journal().end());
    delete unloaded;
}

TEST_F(Navigation, ResizeTellsTheTransitionThenLayoutThenCompletion) {
    root->view();
    const double before = root->view()->bounds().width();
    journal().clear();
    window->resize(900, 640);
    // The last note of the transition marks its end, so the wait covers the layout and the blocks
    // alongside it as well.
    ASSERT_TRUE(test::waitUntil([&] {
        return std::find(journal().begin(), journal().end(), "root.transitionDone") !=
               journal().end();
    }));
    EXPECT_EQ(journal().front(), "root.willTransition");
    // Told before its views take the new size, so that it can note where
    // they were.
    EXPECT_EQ(root->sizeInWillTransition.width(), before);
    // By the time the alongside block runs the view already has its final width, so animations set
    // up there can aim at real positions.
    EXPECT_EQ(root->sizeInAlongside.width(), root->view()->bounds().width());
    EXPECT_GT(root->view()->bounds().width(), 800);
}

TEST_F(Navigation, IgnoringInteractionEventsDropsInput) {
    auto* top = new Screen("top");
    top->expose("zoomIn:");
    top->commands = {{UIKeyInput::upArrow, UIKeyModifierFlags::shift, "zoomIn:", ""}};
    navigation->pushViewController(top, false);
    journal().clear();
    // The state belongs to the shared application object, so it has to be ended again or later
    // tests would get no input either.
    UIApplication::shared().beginIgnoringInteractionEvents();
    QTest::keyClick(window, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(journal().empty());
    UIApplication::shared().endIgnoringInteractionEvents();
    QTest::keyClick(window, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(journal().back(), "top.zoomIn:");
}

}  // namespace
}  // namespace vorla
