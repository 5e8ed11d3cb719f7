// The text view as a scroll view: a text taller than the view scrolls by
// wheel, keys and drag to its end and no further, draws what the offset
// shows, and its content size follows the text, the font, the inset and the
// width.
#include "platform/ui/UIFont.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/internal/ScrollIndicator.h"

#include "ListTestSupport.h"

#include <QFontMetricsF>
#include <QStringList>

#include <gtest/gtest.h>

namespace vorla {
namespace {

QString lines(int count, const QString& line = QStringLiteral("line")) {
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << line;
    return all.join(QLatin1Char('\n'));
}

class TextViewScrolling : public test::ShownViewport {
  protected:
    void SetUp() override {
        ShownViewport::SetUp();
        text = new UITextView(QRectF(0, 0, 400, 200));
        text->setTextColor(Qt::red);
        root()->addSubview(text);
    }
    double y() const { return text->contentOffset().y(); }
    double lineSpacing() const { return QFontMetricsF(text->font()).lineSpacing(); }
    // The red pixels of the view's top text line as drawn now.
    int redInFirstLine() {
        QImage image = viewport.grab().toImage();
        int red = 0;
        for (int row = 8; row < 8 + int(lineSpacing()); ++row)
            for (int column = 0; column < 400; ++column)
                red += QColor(image.pixel(column, row)).red() > 200 &&
                       QColor(image.pixel(column, row)).green() < 100;
        return red;
    }

    UITextView* text = nullptr;
};

TEST_F(TextViewScrolling, ATallTextScrollsToItsEndAndNoFurther) {
    // A heavy first line over light ones: what the top of the view shows
    // tells whether the drawing follows the offset.
    text->setText(QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\n") +
                  lines(59, QStringLiteral(".")));
    double end = text->contentSize().height() - 200;
    ASSERT_GT(end, 0);
    EXPECT_EQ(text->maximumContentOffset(), QPointF(0, end));
    int heavy = redInFirstLine();
    EXPECT_GT(heavy, 100);

    // The wheel goes to the end and stops there; past it the event goes on.
    for (int i = 0; i < 100 && wheel({200, 100}, {}, {0, -50}); ++i) {
    }
    EXPECT_EQ(y(), end);
    EXPECT_FALSE(wheel({200, 100}, {}, {0, -50}));
    EXPECT_FALSE(wheel({200, 100}, {0, -120}));
    run(300);
    EXPECT_EQ(y(), end);
    auto* indicator = static_cast<internal::ScrollIndicator*>(text->verticalScrollIndicator());
    EXPECT_TRUE(indicator->hasRange());
    EXPECT_EQ(indicator->alpha(), 1);
    EXPECT_LT(redInFirstLine(), heavy / 4) << "the first line has scrolled away";

    // The keys go to the text view used last.
    EXPECT_TRUE(key(Qt::Key_Home));
    run(300);
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(redInFirstLine(), heavy);
    EXPECT_TRUE(key(Qt::Key_End));
    run(300);
    EXPECT_EQ(y(), end);
    EXPECT_FALSE(key(Qt::Key_Down));

    // A drag past the end gives by the rubber band and springs back to it.
    press({200, 180});
    for (int i = 1; i <= 5; ++i) {
        tick(0.010);
        move({200, 180.0 - 30 * i});
    }
    EXPECT_GT(y(), end);
    tick(0.3);
    release({200, 30});
    run(1000);
    EXPECT_EQ(y(), end);
}

TEST_F(TextViewScrolling, ContentSizeFollowsTheTextAndTheWidth) {
    EXPECT_EQ(text->contentSize(), QSizeF(400, 16)) << "no text: the insets";
    text->setText(QStringLiteral("one line"));
    QSizeF one = text->contentSize();
    EXPECT_EQ(one.width(), 400);
    EXPECT_NEAR(one.height(), lineSpacing() + 16, 2);
    EXPECT_EQ(text->maximumContentOffset(), QPointF(0, 0)) << "a short text cannot scroll";
    EXPECT_FALSE(wheel({200, 100}, {}, {0, -50}));

    text->setText(lines(30));
    double thirty = text->contentSize().height();
    EXPECT_NEAR(thirty, 30 * lineSpacing() + 16, lineSpacing());
    EXPECT_EQ(text->sizeThatFits(QSizeF()), text->contentSize());

    // Words wrap: half the width, about twice the height.
    text->setText(lines(30, QStringLiteral("word word word word word word word word")));
    double wide = text->contentSize().height();
    text->setFrame(QRectF(0, 0, 200, 200));
    EXPECT_EQ(text->contentSize().width(), 200);
    EXPECT_GT(text->contentSize().height(), 1.5 * (wide - 16) + 16);
    text->setFrame(QRectF(0, 0, 400, 200));
    EXPECT_EQ(text->contentSize().height(), wide);

    text->setFont(UIFont::systemFont(2 * UIFont::textViewFontSize));
    EXPECT_GT(text->contentSize().height(), 1.5 * wide);
    double font = text->contentSize().height();
    text->setTextContainerInset(QMarginsF(0, 20, 0, 30));
    EXPECT_EQ(text->contentSize().height(), font - 16 + 50);

    // A shorter text pulls an offset at the old end back inside.
    text->setContentOffset(text->maximumContentOffset());
    text->setText(lines(20));
    EXPECT_EQ(y(), text->contentSize().height() - 200);
    text->setText(QStringLiteral("short"));
    EXPECT_EQ(y(), 0);
}

}  // namespace
}  // namespace vorla
