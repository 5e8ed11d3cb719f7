// Small drawing pieces: image contexts in points with their scale, opacity
// and shadows, the live-photo badge, vibrancy, the adaptive label colour of
// labels and text views, and the search controller's dismissal.
#include "platform/ui/PHLivePhotoView.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIVisualEffectView.h"

#include "SteppingAnimationDriver.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorla {
namespace {

// Every row gives a size in points and a scale, and expects the pixel size, the reported scale and
// the starting fill that follow from them.
TEST(ImageContext, SizedInPointsAtItsScale) {
    struct Case {
        QSizeF points;
        bool opaque;
        double scale;
        QSize pixels;
        double ratio;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each side is points times scale, rounded up: 27 at 2 gives 54, and 10.5 at 1 gives 11. A
    // negative or NaN side must leave a null image while the scale is still reported. A scale of 0
    // selects the screen's own scale, so that row works out its expected pixels at run time.
    const std::vector<Case> cases = {
        {{27, 27}, false, 2, {54, 54}, 2},
        {{10.5, 3}, true, 1, {11, 3}, 1},
        {{100, 50}, false, 3, {300, 150}, 3},
        {{-5, 10}, false, 2, {}, 2},
        {{nan, 10}, false, 1, {}, 1},
        {{8, 8},
         false,
         0,
         {int(std::ceil(8 * UIScreen::main().scale())),
          int(std::ceil(8 * UIScreen::main().scale()))},
         UIScreen::main().scale()},
    };
    for (const Case& c : cases) {
        UIGraphicsImageContext context(c.points, c.opaque, c.scale);
        QImage image = context.image();
        EXPECT_EQ(context.scale(), c.ratio);
        // A default QSize is -1 by -1, which counts as empty, so the {} rows come through here and
        // skip the pixel checks below.
        if (c.pixels.isEmpty()) {
            // Nothing to draw into; drawing does nothing.
            EXPECT_TRUE(image.isNull());
            context.draw([](QPainter& painter) { painter.fillRect(0, 0, 5, 5, Qt::red); });
            continue;
        }
        EXPECT_EQ(image.size(), c.pixels) << c.points.width() << " x " << c.points.height();
        EXPECT_EQ(image.devicePixelRatio(), c.ratio);
        EXPECT_EQ(image.hasAlphaChannel(), !c.opaque);
        // qRgb carries an alpha of 255, so an opaque context has to start as solid black and any
        // other as fully transparent.
        EXPECT_EQ(image.pixel(0, 0), c.opaque ? qRgb(0, 0, 0) : qRgba(0, 0, 0, 0));
    }
}

TEST(ImageContext, ShadowsUnderWhatIsDrawn) {
    // A 10-point square at (10, 10), scale 2; the shadow moved by (6, 6).
    auto drawSquare = [](UIGraphicsImageContext& context) {
        context.draw([](QPainter& painter) { painter.fillRect(QRectF(10, 10, 10, 10), Qt::red); });
    };
    // The control without a shadow: pixel (50, 50) is point (25, 25), outside the square that ends
    // at point 20, so it stays clear.
    UIGraphicsImageContext plain(QSizeF(40, 40), false, 2);
    drawSquare(plain);
    EXPECT_EQ(plain.image().pixel(50, 50), qRgba(0, 0, 0, 0));

    // With no blur the shadow has hard edges. The offset is in points, so 6 becomes 12 pixels and
    // the square at 20 to 40 throws a shadow at 32 to 52, which holds pixel 50 but not 70.
    UIGraphicsImageContext sharp(QSizeF(40, 40), false, 2);
    sharp.setShadow(QPointF(6, 6), 0, QColor(0, 0, 255));
    drawSquare(sharp);
    EXPECT_EQ(sharp.image().pixel(50, 50), qRgb(0, 0, 255)) << "in the shadow only";
    EXPECT_EQ(sharp.image().pixel(30, 30), qRgb(255, 0, 0)) << "the square above it";
    EXPECT_EQ(sharp.image().pixel(70, 70), qRgba(0, 0, 0, 0)) << "beyond the shadow";

    UIGraphicsImageContext soft(QSizeF(40, 40), false, 2);
    soft.setShadow(QPointF(6, 6), 4, QColor(0, 0, 255));
    drawSquare(soft);
    // In pixels: the square covers 20 to 40, its shadow 32 to 52, softened
    // by 8 each side.
    int inside = qAlpha(soft.image().pixel(45, 45));
    int edge = qAlpha(soft.image().pixel(52, 52));
    int beyond = qAlpha(soft.image().pixel(60, 60));
    // Only the order of the alphas is checked, so the exact falloff of the blur may change. The
    // samples lie outside the square, so their alpha comes from the shadow alone.
    EXPECT_GT(inside, edge);
    EXPECT_GT(edge, beyond);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);

    UIGraphicsImageContext cleared(QSizeF(40, 40), false, 2);
    // The shadow is set and cleared before anything is drawn; a context that kept it would paint
    // pixel (50, 50) blue as in the sharp case.
    cleared.setShadow(QPointF(6, 6), 0, QColor(0, 0, 255));
    cleared.clearShadow();
    drawSquare(cleared);
    EXPECT_EQ(cleared.image().pixel(50, 50), qRgba(0, 0, 0, 0));
}

TEST(LivePhotoBadge, OneImagePerOptionsAtTheScreensScale) {
    QImage over = PHLivePhotoView::livePhotoBadgeImage(PHLivePhotoBadgeOptions::overContent);
    QImage plain = PHLivePhotoView::livePhotoBadgeImage(PHLivePhotoBadgeOptions::none);
    // The size is compared in points, pixels divided by the ratio, so the check holds on a screen
    // of any scale.
    EXPECT_EQ(over.deviceIndependentSize(), QSizeF(27, 27));
    EXPECT_EQ(over.devicePixelRatio(), UIScreen::main().scale());
    // Copies of a QImage that share their data have the same cache key, so a second call must hand
    // back the stored image; one drawn afresh would have a new key even with equal pixels.
    EXPECT_EQ(PHLivePhotoView::livePhotoBadgeImage(PHLivePhotoBadgeOptions::overContent).cacheKey(),
              over.cacheKey());
    // The centre dot: white over content, black otherwise.
    QPoint middle(over.width() / 2, over.height() / 2);
    // The mask drops the alpha, and QColor ignores it when built from a QRgb, so the next line has
    // to test it separately.
    EXPECT_EQ(QColor(over.pixel(middle)).rgb() & 0xffffff, 0xffffffu);
    EXPECT_EQ(qAlpha(over.pixel(middle)), 255);
    EXPECT_EQ(QColor(plain.pixel(middle)).rgb() & 0xffffff, 0u);
    QImage off = PHLivePhotoView::livePhotoBadgeImage(PHLivePhotoBadgeOptions::overContent |
                                                      PHLivePhotoBadgeOptions::liveOff);
    EXPECT_NE(off, over);
}

// Blur and vibrancy exclude each other: setting either one clears the other, and the opacity
// effect on the content view comes and goes with vibrancy.
TEST(VisualEffects, VibrancyShowsTheContentAtFortyPercent) {
    UIVisualEffectView effects(UIBlurEffect{UIBlurEffectStyle::light}, QRectF(0, 0, 40, 40));
    EXPECT_EQ(effects.contentView()->graphicsEffect(), nullptr);
    effects.setVibrancyEffect(UIVibrancyEffect{UIBlurEffect{UIBlurEffectStyle::light}});
    EXPECT_FALSE(effects.effect());
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(effects.contentView()->graphicsEffect());
    // The cast gives null for a missing effect or one of another class, so the test must stop here
    // before reading the opacity.
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), UIVisualEffectView::vibrancyOpacity);
    EXPECT_EQ(effects.contentView()->alpha(), 1) << "the content's own alpha stays";
    effects.setEffect(UIBlurEffect{UIBlurEffectStyle::dark});
    EXPECT_FALSE(effects.vibrancyEffect());
    EXPECT_EQ(effects.contentView()->graphicsEffect(), nullptr);
}

// The same label and text view move from a light parent to a dark one, so a default colour fixed
// at creation or at the first parent would fail.
TEST(AdaptiveColours, LabelsAndTextViewsFollowTheirInterfaceStyle) {
    UIView dark;
    dark.setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    UIView light;
    light.setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
    auto* label = new UILabel;
    auto* text = new UITextView;
    light.addSubview(label);
    light.addSubview(text);
    EXPECT_EQ(label->textColor(), QColor(Qt::black));
    EXPECT_EQ(text->textColor(), QColor(Qt::black));
    dark.addSubview(label);
    dark.addSubview(text);
    EXPECT_EQ(label->textColor(), QColor(Qt::white));
    EXPECT_EQ(text->textColor(), QColor(Qt::white));
    text->setTextColor(Qt::red);
    EXPECT_EQ(text->textColor(), QColor(Qt::red)) << "a colour of its own stays";
}

TEST(AdaptiveColours, TextViewBackgroundFollowsTheStyleUntilSet) {
    UIViewport viewport(UIViewport::Kind::raster);
    viewport.resize(200, 100);
    auto* text = new UITextView(QRectF(0, 0, 200, 100));
    viewport.rootView()->addSubview(text);
    // The text view is empty and fills the viewport, so this pixel shows only its background. The
    // mask removes alpha before the comparison.
    auto pixel = [&] { return viewport.grab().toImage().pixel(150, 80) & 0xffffff; };
    viewport.rootView()->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
    EXPECT_EQ(pixel(), 0xffffffu);
    // The style is set on the root view, not on the text view, so the new background has to arrive
    // through the hierarchy.
    viewport.rootView()->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    EXPECT_EQ(pixel(), 0x000000u);
    text->setBackgroundColor(Qt::blue);
    EXPECT_EQ(pixel(), 0x0000ffu);
}

TEST(SearchController, DismissEndsTheSearchThenCompletes) {
    UISearchController search;
    search.setActive(true);
    int completions = 0;
    // The search is inactive as soon as dismiss returns, but the completion has not run yet; it
    // must have run exactly once by the time test::turn returns.
    search.dismiss(true, [&] { ++completions; });
    EXPECT_FALSE(search.isActive());
    EXPECT_EQ(completions, 0);
    test::turn();
    EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace vorla
