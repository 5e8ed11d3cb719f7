// The tutorial overlay: the help tour from pan to select and its end, the
// first-launch tour with the intro, hiding with none, a show without
// includesIntro after a first-launch tour, and each step's pictures (the
// devices without a binding for a step have none) with their key caps in the
// user's language, and each step's title whole in the panel in English and
// German.
#include "mapscreen/UsageOverlayView.h"

#include "mapscreen/ArrowView.h"
#include "mapscreen/EllipseView.h"
#include "model/Settings.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIVisualEffectView.h"

#include <QFontMetricsF>
#include <QLocale>

#include <cmath>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using Step = UsageOverlayView::GestureInfo;

// Each test gets its own overlay, but the flag that says the tour was seen lives in Settings,
// outside the fixture. A test that runs the tour to its end would leave the flag set for the next
// one, so it is removed before every test. The tests then drive the overlay with show(), next()
// and back() and read its public views directly.
class Tutorial : public ::testing::Test {
  protected:
    void SetUp() override { Settings::userHasSeenUsage.remove(); }

    // A single picture left in one of the three views makes this false, so it tells a full
    // clearing from a partial one.
    bool picturesCleared() const {
        return overlay.macTutorialTrackpadImageView->image().isNull() &&
               overlay.macTutorialMouseImageView->image().isNull() &&
               overlay.macTutorialKeyboardImageView->image().isNull();
    }
    QString nextTitle() const { return overlay.nextButton->title(UIControlState::normal); }

    // Built before SetUp runs. The touch test at the end picks its point from this size: x = 5
    // lies near the left edge and y = 450 at half the height.
    UsageOverlayView overlay{QRectF(0, 0, 1440, 900)};
};

TEST_F(Tutorial, ConfiguredHiddenWithTheDesktopPanel) {
    EXPECT_EQ(overlay.currentInfo, Step::none);
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_FALSE(overlay.includesIntro);
    // The general button pointers are aliases of the desktop buttons, so the tests may press or
    // read either name and mean the same object.
    EXPECT_EQ(overlay.nextButton, overlay.macNextButton);
    EXPECT_EQ(overlay.backButton, overlay.macBackButton);
    ASSERT_TRUE(overlay.visualEffectView->effect().has_value());
    EXPECT_EQ(overlay.visualEffectView->effect()->style, UIBlurEffectStyle::prominent);
    // The casts give the braced list one element type; a range-based for cannot deduce its type
    // from a mix of view classes.
    for (UIView* view :
         {static_cast<UIView*>(overlay.selectionTapButton), overlay.singleTapView,
          overlay.doubleTapView, overlay.longPressView, static_cast<UIView*>(overlay.textView),
          static_cast<UIView*>(overlay.nextView), static_cast<UIView*>(overlay.backView)})
        EXPECT_TRUE(view->isHidden());
    // The lists are taken by address to avoid copying them. An empty list would let the inner loop
    // pass without checking anything, hence the assertion first.
    for (auto* arrows : {&overlay.singleTapArrows, &overlay.doubleTapUpDownArrows,
                         &overlay.doubleTapLeftRightArrows}) {
        ASSERT_FALSE(arrows->empty());
        for (ArrowView* arrow : *arrows)
            EXPECT_FALSE(arrow->isHidden());
    }
}

TEST_F(Tutorial, HelpTourRunsFromPanToSelectAndRecordsItsEnd) {
    overlay.show(Step::pan, false);
    EXPECT_FALSE(overlay.isHidden());
    // Without the intro, pan is the first step and has nothing before it.
    EXPECT_FALSE(overlay.backButton->isEnabled());
    EXPECT_EQ(nextTitle(), QStringLiteral("Next"));
    EXPECT_EQ(overlay.macTutorialLabel->text(), QStringLiteral("Drag the map to see other images"));
    EXPECT_TRUE(overlay.macTutorialIntroLabel->isHidden());
    EXPECT_FALSE(overlay.macTutorialFooterLabel->isHidden());

    // The order of the rows is the order of the tour. Pan is missing because show() has already
    // put it up, so five calls of next() lead to select.
    const std::pair<Step, const char*> steps[] = {
        {Step::zoom, "Zoom in and out"},
        {Step::perspective, "Change the perspective"},
        {Step::tap, "To view an image click the thumbnail"},
        {Step::longPress, "Reset zoom and perspective"},
        {Step::select, "Click the upper right icon to select images for the map"},
    };
    for (const auto& [step, text] : steps) {
        overlay.next(nullptr);
        EXPECT_EQ(overlay.currentInfo, step);
        EXPECT_EQ(overlay.macTutorialLabel->text(), QString::fromUtf8(text));
        EXPECT_TRUE(overlay.backButton->isEnabled());
        // One comparison checks both ways: the button is hidden on the four steps before select
        // and visible on select.
        EXPECT_EQ(overlay.selectionTapButton->isHidden(), step != Step::select);
    }
    EXPECT_EQ(nextTitle(), QStringLiteral("Got It"));
    // Select has no pictures of its own, so those of the long press before it must have been taken
    // down.
    EXPECT_TRUE(picturesCleared());
    // Reaching the last step does not count as having seen the tour; the flag is written only by
    // the next() that leaves it.
    EXPECT_FALSE(Settings::userHasSeenUsage.read());

    overlay.next(nullptr);
    EXPECT_EQ(overlay.currentInfo, Step::none);
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_TRUE(overlay.selectionTapButton->isHidden());
    EXPECT_TRUE(Settings::userHasSeenUsage.read());
}

TEST_F(Tutorial, FirstLaunchTourBeginsWithTheIntro) {
    overlay.show(Step::intro, true);
    EXPECT_FALSE(overlay.isHidden());
    EXPECT_FALSE(overlay.backButton->isEnabled());
    EXPECT_EQ(overlay.macTutorialLabel->text(), QStringLiteral("Welcome!"));
    EXPECT_FALSE(overlay.macTutorialIntroLabel->isHidden());
    EXPECT_TRUE(overlay.macTutorialFooterLabel->isHidden());
    EXPECT_EQ(overlay.macTutorialIntroLabel->text(),
              QStringLiteral("Vorla shows all your photos on a navigable image map and helps you "
                             "find photos faster.\n\nSee how to use Vorla."));
    EXPECT_TRUE(picturesCleared());

    overlay.next(nullptr);
    EXPECT_EQ(overlay.currentInfo, Step::pan);
    // The same step has its back button disabled in the help tour; here the intro comes before it.
    EXPECT_TRUE(overlay.backButton->isEnabled());
    overlay.back(nullptr);
    EXPECT_EQ(overlay.currentInfo, Step::intro);
    // Going back from the first step stays there and neither hides the overlay's step nor wraps
    // round to the last one.
    overlay.back(nullptr);
    EXPECT_EQ(overlay.currentInfo, Step::intro);
    EXPECT_TRUE(overlay.includesIntro);
    EXPECT_FALSE(Settings::userHasSeenUsage.read());
}

TEST_F(Tutorial, NoneHidesAndClearsThePicturesKeepingIncludesIntro) {
    overlay.show(Step::intro, true);
    // Zoom puts pictures up, so that the clearing checked below has something to clear. Leaving
    // out the second argument keeps includesIntro as the first call set it.
    overlay.show(Step::zoom);
    overlay.show(Step::none);
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_TRUE(overlay.macTutorialView->isHidden());
    EXPECT_TRUE(picturesCleared());
    EXPECT_TRUE(overlay.includesIntro);
    // Hiding that way records nothing.
    EXPECT_FALSE(Settings::userHasSeenUsage.read());
}

TEST_F(Tutorial, ShowWithoutIncludesIntroKeepsTheFirstLaunchTour) {
    overlay.show(Step::intro, true);
    overlay.show(Step::pan);
    // An enabled back button on pan shows that the tour still includes the intro; passing false
    // would have disabled it.
    EXPECT_TRUE(overlay.backButton->isEnabled());
    overlay.show(Step::intro);
    EXPECT_FALSE(overlay.backButton->isEnabled());
    // Back from none goes to the last step.
    overlay.show(Step::none);
    overlay.back(nullptr);
    EXPECT_EQ(overlay.currentInfo, Step::select);
    EXPECT_FALSE(overlay.isHidden());
}

TEST_F(Tutorial, EachGestureStepShowsThePicturesOfItsBindings) {
    // The keyboard can neither drag the map nor click a thumbnail.
    // The captions are written over the pictures, in the user's language;
    // the keys say what they are themselves.
    const struct {
        Step step;
        const char* gesture;
        // Whether the step has a keyboard picture. It also decides which picture is the last in
        // the row when the centring is checked.
        bool keyboard;
        const char* trackpadCaption;
        const char* mouseCaption;
    } cases[] = {
        {Step::pan, "Drag", false, "two fingers", "hold and drag"},
        {Step::zoom, "Zoom", true, "pinch", "wheel"},
        {Step::perspective, "Tilt", true, "two fingers up or down", "wheel"},
        {Step::tap, "Click", false, "click or tap", "click"},
        {Step::longPress, "Reset", true, "press and hold", "press and hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gesture);
        std::vector<QString> names = UsageOverlayView::pictureNames(c.step);
        // The three names come in a fixed order, trackpad, mouse, keyboard, and are read by index
        // below.
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0], QStringLiteral("Tutorial%1Trackpad").arg(QLatin1String(c.gesture)));
        EXPECT_EQ(names[1], QStringLiteral("Tutorial%1Mouse").arg(QLatin1String(c.gesture)));
        // The keyboard's name is returned even for pan and tap, where no such picture exists; the
        // gap shows up only as a null image in the view.
        EXPECT_EQ(names[2], QStringLiteral("Tutorial%1Keyboard").arg(QLatin1String(c.gesture)));
        overlay.show(c.step, false);
        EXPECT_FALSE(overlay.macTutorialTrackpadImageView->image().isNull());
        EXPECT_FALSE(overlay.macTutorialMouseImageView->image().isNull());
        EXPECT_EQ(overlay.macTutorialKeyboardImageView->image().isNull(), !c.keyboard);
        // The pictures shown are centred in the panel, without a gap for the
        // one left out.
        overlay.layoutIfNeeded();
        const QRectF trackpad = overlay.macTutorialTrackpadImageView->frame();
        const QRectF last = c.keyboard ? overlay.macTutorialKeyboardImageView->frame()
                                       : overlay.macTutorialMouseImageView->frame();
        const double panel = overlay.macTutorialView->bounds().width();
        // The middle of the row is the mean of its outer edges. If two pictures of width 100 stood
        // 20 apart in a panel 600 wide, they would run from 190 to 410, with the middle at 300.
        // Space kept for a missing third picture would shift it.
        EXPECT_NEAR((trackpad.left() + last.right()) / 2, panel / 2, 0.5);
        EXPECT_NEAR(overlay.macTutorialMouseImageView->frame().left() - trackpad.right(), 20, 0.5);
        ASSERT_EQ(overlay.macTutorialCaptionLabels.size(), 3u);
        const UILabel* const* captions = overlay.macTutorialCaptionLabels.data();
        EXPECT_EQ(captions[0]->text(), QString::fromUtf8(c.trackpadCaption));
        EXPECT_EQ(captions[1]->text(), QString::fromUtf8(c.mouseCaption));
        EXPECT_TRUE(captions[2]->text().isEmpty());
        // On its picture, in the band the drawing leaves free at the bottom.
        EXPECT_EQ(captions[0]->superview(), overlay.macTutorialTrackpadImageView);
        const QRectF band = captions[0]->frame();
        // The band is given as fractions of the picture's height, so it scales with it: from 145
        // to 175 in a picture 180 high, from 290 to 350 in one 360 high.
        EXPECT_NEAR(band.top() / trackpad.height(), 145.0 / 180, 1e-9);
        EXPECT_NEAR(band.bottom() / trackpad.height(), 175.0 / 180, 1e-9);
        EXPECT_NEAR(band.width(), trackpad.width(), 1e-9);
    }
    // Steps without gestures return an empty list, not three empty names.
    for (Step step : {Step::none, Step::intro, Step::select})
        EXPECT_TRUE(UsageOverlayView::pictureNames(step).empty());
}

// The pictures print Qt's own key names, as the menus do, and the hold's
// duration as the language writes numbers; what a picture prints is kept in
// its "Description".
TEST_F(Tutorial, TheKeyCapsAreInTheUsersLanguage) {
    const struct {
        QLocale locale;
        const char* ctrl;
        const char* shift;
        const char* duration;
        const char* wheel;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Ctrl", "Shift", "0.5 s", "wheel"},
        {QLocale(QLocale::German, QLocale::Germany), "Strg", "Umschalt", "0,5 s", "Mausrad"},
    };
    const auto words = [](const UIImageView* view) {
        return view->image().text(QStringLiteral("Description"));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ctrl);
        // The locale comes first, then the translations, then show(). The same overlay serves both
        // languages, so each show() must renew the pictures and captions instead of keeping the
        // English ones.
        QLocale::setDefault(c.locale);
        ASSERT_TRUE(installTranslations(preferredLanguageCode()));
        overlay.show(Step::zoom, false);
        EXPECT_EQ(words(overlay.macTutorialMouseImageView), QString::fromUtf8(c.ctrl));
        EXPECT_EQ(words(overlay.macTutorialKeyboardImageView), QString::fromUtf8(c.shift));
        EXPECT_EQ(overlay.macTutorialCaptionLabels[1]->text(), QString::fromUtf8(c.wheel));
        overlay.show(Step::perspective, false);
        EXPECT_EQ(words(overlay.macTutorialTrackpadImageView), QStringLiteral("Alt"));
        EXPECT_EQ(words(overlay.macTutorialMouseImageView), QStringLiteral("Alt"));
        overlay.show(Step::longPress, false);
        EXPECT_EQ(words(overlay.macTutorialTrackpadImageView), QString::fromUtf8(c.duration));
        EXPECT_EQ(words(overlay.macTutorialKeyboardImageView),
                  QString::fromUtf8(c.ctrl) + QStringLiteral(" 0"));
    }
    // The default locale and the translations belong to the whole process. They are put back
    // because other tests compare English texts.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installTranslations(QStringLiteral("en"));
}

// A title longer than its label was cut with an ellipsis; measured with the
// label's own font in its own width, every wrapped title fits its lines, in a
// full window and in a small one.
TEST_F(Tutorial, EveryTitleShowsWholeInEachLanguage) {
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany)};
    const QSizeF sizes[] = {{1440, 900}, {800, 600}, {480, 400}};
    for (const QLocale& locale : locales) {
        QLocale::setDefault(locale);
        ASSERT_TRUE(installTranslations(preferredLanguageCode()));
        for (const QSizeF& size : sizes) {
            overlay.setFrame(QRectF(QPointF(0, 0), size));
            for (Step step : {Step::intro, Step::pan, Step::zoom, Step::perspective, Step::tap,
                              Step::longPress, Step::select}) {
                overlay.show(step, true);
                // The label's frame is read below, so the layout for the new size and text has to
                // be done first.
                overlay.layoutIfNeeded();
                const UILabel* title = overlay.macTutorialLabel;
                SCOPED_TRACE(title->text().toStdString() + " at " + std::to_string(size.width()));
                ASSERT_EQ(title->text(), UsageOverlayView::stepText(step));
                const QSizeF room = title->frame().size();
                const QFontMetricsF metrics(title->font());
                // The height of 1e7 sets no practical limit, so the result is the height the text
                // needs when wrapped at the label's width.
                const QRectF needed = metrics.boundingRect(QRectF(0, 0, room.width(), 1e7),
                                                           int(Qt::TextWordWrap), title->text());
                // Word wrapping does not break inside a word, so one word wider than the label
                // makes the needed width exceed the room.
                EXPECT_LE(needed.width(), room.width());
                EXPECT_LE(needed.height(), room.height());
                // A label of one line cannot wrap, so its whole text must fit across. Otherwise
                // the lines are counted from the height: 48 at a spacing of 16 gives 3. Rounding
                // absorbs the leading that the last line lacks.
                if (title->numberOfLines() == 1)
                    EXPECT_LE(metrics.horizontalAdvance(title->text()), room.width());
                else
                    EXPECT_LE(std::lround(needed.height() / metrics.lineSpacing()),
                              title->numberOfLines());
            }
        }
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installTranslations(QStringLiteral("en"));
}

TEST_F(Tutorial, AroundThePanelTouchesReachTheMap) {
    overlay.show(Step::pan, false);
    overlay.layoutIfNeeded();
    EXPECT_EQ(overlay.hitTest(QPointF(5, 450), nullptr), nullptr);
    // hitTest() takes points in the overlay's coordinates, so the button's centre is converted
    // from its own.
    QPointF next = overlay.macNextButton->convertPointToView(
        overlay.macNextButton->bounds().center(), &overlay);
    EXPECT_EQ(overlay.hitTest(next, nullptr), overlay.macNextButton);
}

}  // namespace
}  // namespace vorla
