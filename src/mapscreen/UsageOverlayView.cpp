/*
 * Builds, lays out and steps through the tutorial panel. The constructor runs configure(), which
 * creates the views through buildViews() and ends by showing the hidden step, so the other methods
 * use the view pointers unchecked. show() sets the current step and fills the panel from the
 * static text and picture functions; next() and back() only pick the neighbouring step and call
 * it. setPictures() asks for a new layout, because layoutSubviews() places the row by the number
 * of pictures found. The title is fitted in both show() and layoutSubviews(), since its text
 * changes in one and its frame in the other.
 */
#include "mapscreen/UsageOverlayView.h"

#include "mapscreen/ArrowView.h"
#include "mapscreen/EllipseView.h"
#include "model/Settings.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIVisualEffectView.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorla {

namespace {

using Step = UsageOverlayView::GestureInfo;

// The panel's largest size. layoutSubviews() shrinks it in a smaller view, to keep 20 points free
// on each side.
constexpr double panelWidth = 820;
constexpr double panelHeight = 430;
constexpr double panelCornerRadius = 16;
// The title's band ends at 14 + 64 = 78, so the pictures begin 6 points below it.
constexpr double pictureTop = 84;
// Where a picture's caption sits: the band the pictures keep free at their
// bottom, in the pictures' own 240 x 180 points, and its font size there.
constexpr double pictureDrawnWidth = 240;
constexpr double pictureDrawnHeight = 180;
// The band runs from 145 to 175 of the 180 points, which leaves 5 below it.
constexpr double captionTop = 145;
constexpr double captionHeight = 30;
constexpr double captionFontSize = 15;
// The step's title: up to two lines above the pictures, in a bold font that
// shrinks where a language's title is longer than the panel is wide.
constexpr double titleTop = 14;
constexpr double titleHeight = 64;
constexpr int titleLines = 2;
constexpr double titleFontSize = 24;
constexpr double smallestTitleFontSize = 12;

UILabel* makeLabel(double size, bool bold, const QColor& colour) {
    auto* label = new UILabel;
    label->setFont(bold ? UIFont::boldSystemFont(size) : UIFont::systemFont(size));
    label->setTextColor(colour);
    label->setTextAlignment(NSTextAlignment::center);
    return label;
}

// layoutSubviews() gives these views frames of 4 to 3, the proportions of 240 x 180. A picture
// drawn to them fills its frame, so the caption laid over the frame meets the band kept free in
// the picture.
UIImageView* makePictureView() {
    auto* view = new UIImageView;
    view->setContentMode(UIViewContentMode::scaleAspectFit);
    return view;
}

// Sets the largest title font, down to the smallest, whose wrapped text
// fits the label's frame.
void fitTitle(UILabel* label) {
    const QRectF frame(QPointF(0, 0), label->frame().size());
    double size = titleFontSize;
    // Tries 24, 23 and so on down to 13. If none fits, the loop ends at 12, which is set without
    // being measured, so a very long title may still overflow.
    for (; size > smallestTitleFontSize; size -= 1) {
        const QFontMetricsF metrics(UIFont::boldSystemFont(size));
        // The height is practically unlimited, so that the text wraps by width alone and its full
        // height can be compared with the frame.
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, frame.width(), 1e7),
                                                   int(Qt::TextWordWrap), label->text());
        // The width test catches a single word too long to wrap. Height over line spacing need not
        // be a whole number, so it is rounded to give the count of lines.
        if (needed.width() <= frame.width() && needed.height() <= frame.height() &&
            std::lround(needed.height() / metrics.lineSpacing()) <= titleLines)
            break;
    }
    label->setFont(UIFont::boldSystemFont(size));
}

ArrowView* makeArrow(const char* direction) {
    auto* arrow = new ArrowView(QRectF(0, 0, 40, 40));
    arrow->directionName = QString::fromLatin1(direction);
    arrow->drawingColor = QColor(255, 255, 255);
    // Hidden until configure() reveals the arrows, once their containers are hidden.
    arrow->setHidden(true);
    return arrow;
}

}  // namespace

UsageOverlayView::UsageOverlayView(const QRectF& frame) : UIView(frame) {
    configure();
}

// Composes names without checking that such pictures exist: zoom gives TutorialZoomTrackpad,
// TutorialZoomMouse and TutorialZoomKeyboard. setPictures() finds out which of them load.
std::vector<QString> UsageOverlayView::pictureNames(GestureInfo info) {
    const char* gesture = nullptr;
    switch (info) {
        case Step::pan:
            gesture = "Drag";
            break;
        case Step::zoom:
            gesture = "Zoom";
            break;
        case Step::perspective:
            gesture = "Tilt";
            break;
        case Step::tap:
            gesture = "Click";
            break;
        case Step::longPress:
            gesture = "Reset";
            break;
        case Step::none:
        case Step::intro:
        case Step::select:
            return {};
    }
    std::vector<QString> names;
    // The order matters: setPictures() assigns names to image views by index, touchpad first, then
    // mouse, then keyboard.
    for (const char* device : {"Trackpad", "Mouse", "Keyboard"})
        names.push_back(QStringLiteral("Tutorial") + QLatin1String(gesture) +
                        QLatin1String(device));
    return names;
}

QString UsageOverlayView::pictureCaption(const QString& pictureName) {
    // The keys must match what pictureNames() composes, letter for letter; a renamed gesture or
    // device would lose its caption without an error. The table is built at each call, so the
    // texts are localised then, not once at start.
    const std::pair<const char*, QString> captions[] = {
        {"TutorialDragTrackpad", tr("two fingers")},
        {"TutorialDragMouse", tr("hold and drag")},
        {"TutorialZoomTrackpad", tr("pinch")},
        {"TutorialZoomMouse", tr("wheel")},
        {"TutorialTiltTrackpad", tr("two fingers up or down")},
        {"TutorialTiltMouse", tr("wheel")},
        {"TutorialClickTrackpad", tr("click or tap")},
        {"TutorialClickMouse", tr("click")},
        {"TutorialResetTrackpad", tr("press and hold")},
        {"TutorialResetMouse", tr("press and hold")},
    };
    for (const auto& [picture, caption] : captions) {
        if (pictureName == QLatin1String(picture))
            return caption;
    }
    return {};
}

// The hidden step has no text, and show() returns before asking for it. The return after the
// switch covers a value outside the enumeration.
QString UsageOverlayView::stepText(GestureInfo info) {
    switch (info) {
        case Step::none:
            return {};
        case Step::intro:
            return tr("Welcome!");
        case Step::pan:
            return tr("Drag the map to see other images");
        case Step::zoom:
            return tr("Zoom in and out");
        case Step::perspective:
            return tr("Change the perspective");
        case Step::tap:
            return tr("To view an image click the thumbnail");
        case Step::longPress:
            return tr("Reset zoom and perspective");
        case Step::select:
            return tr("Click the upper right icon to select images for the map");
    }
    return {};
}

QString UsageOverlayView::introText() {
    // The two paragraphs are localised separately and joined by a blank line.
    return tr("Vorla shows all your photos on a navigable image map and helps you find photos "
              "faster.") +
           QStringLiteral("\n\n") + tr("See how to use Vorla.");
}

// Creates the views and nests them; nearly all frames are left to layoutSubviews(). The order of
// addSubview calls is the stacking order: the plate first, the panel over it, the ring last.
void UsageOverlayView::buildViews() {
    contentView = new UIView(QRectF(QPointF(0, 0), bounds().size()));
    contentView->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                     UIViewAutoresizing::flexibleHeight);

    // The desktop panel, on its blurred plate.
    visualEffectView = new UIVisualEffectView;
    visualEffectView->layer()->setCornerRadius(panelCornerRadius);
    // Without clipping, the blur would show past the rounded corners.
    visualEffectView->setClipsToBounds(true);
    contentView->addSubview(visualEffectView);
    macTutorialView = new UIView;
    // A click on the panel, or on its disabled Back, stays with the panel:
    // it must not open the image lying under it.
    macTutorialView->addGestureRecognizer(new UITapGestureRecognizer([](UIGestureRecognizer*) {}));
    contentView->addSubview(macTutorialView);
    macTutorialLabel = makeLabel(titleFontSize, true, QColor(20, 20, 20));
    macTutorialLabel->setNumberOfLines(titleLines);
    macTutorialView->addSubview(macTutorialLabel);
    macTutorialIntroLabel = makeLabel(19, false, QColor(40, 40, 40));
    // Zero lifts the limit on lines, as the introduction wraps over several.
    macTutorialIntroLabel->setNumberOfLines(0);
    macTutorialView->addSubview(macTutorialIntroLabel);
    macTutorialTrackpadImageView = makePictureView();
    macTutorialMouseImageView = makePictureView();
    macTutorialKeyboardImageView = makePictureView();
    for (UIImageView* view :
         {macTutorialTrackpadImageView, macTutorialMouseImageView, macTutorialKeyboardImageView}) {
        macTutorialView->addSubview(view);
        UILabel* caption = makeLabel(captionFontSize, false, QColor(20, 20, 20));
        // The caption is a child of its picture, so it moves with it and its frame is in the
        // picture's coordinates.
        view->addSubview(caption);
        // Pushed in the order of the image views, because setPictures() pairs captions and
        // pictures by index.
        macTutorialCaptionLabels.push_back(caption);
    }
    macTutorialFooterLabel = makeLabel(14, false, QColor(90, 90, 90));
    macTutorialFooterLabel->setText(
        tr("Use the touchpad, the mouse or the keyboard. Press F1 to see this tour again."));
    macTutorialView->addSubview(macTutorialFooterLabel);
    macBackButton = new UIButton(UIButtonType::system);
    macBackButton->setTitle(tr("Back"), UIControlState::normal);
    macBackButton->addAction(UIControlEvents::touchUpInside,
                             [this](QObject* sender) { back(sender); });
    macTutorialView->addSubview(macBackButton);
    macNextButton = new UIButton(UIButtonType::system);
    macNextButton->setTitle(tr("Next"), UIControlState::normal);
    macNextButton->addAction(UIControlEvents::touchUpInside,
                             [this](QObject* sender) { next(sender); });
    macTutorialView->addSubview(macNextButton);
    for (UIButton* button : {macBackButton, macNextButton}) {
        button->titleLabel()->setFont(UIFont::systemFont(17));
        button->layer()->setBorderWidth(0.5);
        button->layer()->setBorderColor(QColor(180, 180, 180));
        button->layer()->setCornerRadius(8);
    }

    // The touch-screen variant: kept, never shown on the desktop.
    textView = new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::prominent});
    textLabel = makeLabel(17, false, Qt::black);
    textView->contentView()->addSubview(textLabel);
    backView = new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::prominent});
    iOSBackButton = new UIButton(UIButtonType::system);
    backView->contentView()->addSubview(iOSBackButton);
    nextView = new UIVisualEffectView(UIBlurEffect{UIBlurEffectStyle::prominent});
    iOSNextButton = new UIButton(UIButtonType::system);
    nextView->contentView()->addSubview(iOSNextButton);
    singleTapView = new UIView(QRectF(0, 0, 120, 120));
    singleTapArrows = {makeArrow("down")};
    doubleTapView = new UIView(QRectF(0, 0, 120, 120));
    doubleTapUpDownArrows = {makeArrow("up"), makeArrow("down")};
    doubleTapLeftRightArrows = {makeArrow("left"), makeArrow("right")};
    longPressView = new UIView(QRectF(0, 0, 120, 120));
    for (ArrowView* arrow : singleTapArrows)
        singleTapView->addSubview(arrow);
    for (auto* arrows : {&doubleTapUpDownArrows, &doubleTapLeftRightArrows})
        for (ArrowView* arrow : *arrows)
            doubleTapView->addSubview(arrow);
    for (UIView* view :
         {static_cast<UIView*>(textView), static_cast<UIView*>(backView),
          static_cast<UIView*>(nextView), singleTapView, doubleTapView, longPressView})
        contentView->addSubview(view);

    selectionTapButton = new EllipseView;
    selectionTapButton->drawingColor = QColor(255, 255, 255, 50);
    selectionTapButton->dashedBorder = true;
    // The ring lies around an icon the user is asked to click, so it must not take that click
    // itself.
    selectionTapButton->setUserInteractionEnabled(false);
    contentView->addSubview(selectionTapButton);
}

// Runs once, from the constructor. The order counts: the views must exist before they are hidden,
// and the button aliases must be set before the closing show(), which uses both.
void UsageOverlayView::configure() {
    buildViews();
    visualEffectView->setEffect(UIBlurEffect{UIBlurEffectStyle::prominent});
    addSubview(contentView);
    contentView->setFrame(QRectF(QPointF(0, 0), bounds().size()));
    // Hides the ring and the containers of the touch-screen variant. show() later reveals only the
    // ring among these.
    for (UIView* view : {static_cast<UIView*>(selectionTapButton), singleTapView, doubleTapView,
                         longPressView, static_cast<UIView*>(textView),
                         static_cast<UIView*>(nextView), static_cast<UIView*>(backView)})
        view->setHidden(true);
    nextButton = macNextButton;
    backButton = macBackButton;
    // The arrows can be revealed here, as their hidden containers keep them out of sight.
    for (auto* arrows : {&singleTapArrows, &doubleTapUpDownArrows, &doubleTapLeftRightArrows})
        for (ArrowView* arrow : *arrows)
            arrow->setHidden(false);
    // currentInfo starts as `pan`, so this call is what brings the overlay to its hidden state.
    show(GestureInfo::none);
}

// Works out the frames from the bounds alone and from which pictures are loaded, so it may run any
// number of times. In a view of 1280 x 800 the panel is 820 x 430 at (230, 185).
void UsageOverlayView::layoutSubviews() {
    QSizeF size = bounds().size();
    contentView->setFrame(QRectF(QPointF(0, 0), size));
    // The clamp to zero keeps a view narrower than 40 points from giving a negative width.
    double width = std::min(panelWidth, std::max(0.0, size.width() - 40));
    double height = std::min(panelHeight, std::max(0.0, size.height() - 40));
    QRectF panel((size.width() - width) / 2, (size.height() - height) / 2, width, height);
    visualEffectView->setFrame(panel);
    macTutorialView->setFrame(panel);

    macTutorialLabel->setFrame(QRectF(20, titleTop, std::max(0.0, width - 40), titleHeight));
    // Must follow setFrame(), since the fit is measured against the label's frame.
    fitTitle(macTutorialLabel);
    // The 80 points are two margins and two gaps of 20 each. At a width of 820 a picture is 246.7
    // wide and 185 high. The size is that of a row of three even when only two are shown.
    double pictureWidth = std::max(0.0, (width - 80) / 3);
    double pictureHeight = pictureWidth * 0.75;
    // The pictures shown sit side by side, centred in the panel: a step the
    // keyboard has no binding for shows two, not two and a gap.
    std::vector<UIImageView*> shown;
    for (UIImageView* picture :
         {macTutorialTrackpadImageView, macTutorialMouseImageView, macTutorialKeyboardImageView}) {
        // An empty view is left out of the row and keeps its former frame, which does not show as
        // it has neither picture nor caption.
        if (!picture->image().isNull())
            shown.push_back(picture);
    }
    // Each picture brings a gap of 20, and the last gap is taken off again. Three pictures at full
    // size make 780, so the row starts at 20; two make 513.3 and start at 153.3. With none the row
    // is -20, but nothing is placed.
    const double row = static_cast<double>(shown.size()) * (pictureWidth + 20) - 20;
    double left = std::max(20.0, (width - row) / 2);
    for (UIImageView* picture : shown) {
        picture->setFrame(QRectF(left, pictureTop, pictureWidth, pictureHeight));
        left += pictureWidth + 20;
    }
    // The captions scale with their pictures.
    const double scale = pictureWidth / pictureDrawnWidth;
    // All three captions are sized, shown or not. At full width the scale is 246.7 / 240 = 1.03:
    // the font becomes 15.4, the top 149 and the height 30.8.
    for (UILabel* caption : macTutorialCaptionLabels) {
        caption->setFont(UIFont::systemFont(captionFontSize * scale));
        caption->setFrame(QRectF(0, pictureHeight * captionTop / pictureDrawnHeight, pictureWidth,
                                 pictureHeight * captionHeight / pictureDrawnHeight));
    }
    // The introduction takes the pictures' place; show() never fills both in one step.
    macTutorialIntroLabel->setFrame(
        QRectF(40, pictureTop, std::max(0.0, width - 80), pictureHeight));
    // At full size the footer runs from 285 to 307, clear of the buttons, which start at 368.
    macTutorialFooterLabel->setFrame(
        QRectF(20, pictureTop + pictureHeight + 16, std::max(0.0, width - 40), 22));
    macBackButton->setFrame(QRectF(24, height - 62, 130, 40));
    // 154 is the button's width of 130 plus a margin of 24, the same margin that Back has on the
    // left.
    macNextButton->setFrame(QRectF(width - 154, height - 62, 130, 40));

    // Placed from the view's corner, not the panel's. In a view 1280 wide its left edge is at 1280
    // - 76 - 7 = 1197.
    selectionTapButton->setFrame(QRectF(size.width() - selectionRingSize - selectionRingMargin,
                                        selectionRingMargin, selectionRingSize, selectionRingSize));
}

UIView* UsageOverlayView::hitTest(const QPointF& point, UIEvent* event) {
    UIView* hit = UIView::hitTest(point, event);
    // The overlay and contentView cover the whole area, so a hit on either means that the point
    // missed the panel. Null lets the touch go on to the map beneath.
    return hit == this || hit == contentView ? nullptr : hit;
}

// Fills the three image views by index and clears those beyond the end of `names`, so an empty
// list removes both pictures and captions of the previous step.
void UsageOverlayView::setPictures(const std::vector<QString>& names) {
    UIImageView* pictures[] = {macTutorialTrackpadImageView, macTutorialMouseImageView,
                               macTutorialKeyboardImageView};
    for (std::size_t i = 0; i < 3; ++i) {
        pictures[i]->setImage(i < names.size() ? UIImage::named(names[i]) : QImage());
        macTutorialCaptionLabels[i]->setText(i < names.size() ? pictureCaption(names[i])
                                                              : QString());
    }
    // Which pictures there are decides where they sit.
    setNeedsLayout();
}

// Sets up what a step needs, whichever step came before. The hidden step returns early, leaving
// the title as it was; the others share the lines after the switch.
void UsageOverlayView::show(GestureInfo info, std::optional<bool> includes) {
    // next() and back() pass no value, so the choice made at the start holds for the whole tour.
    if (includes)
        includesIntro = *includes;
    currentInfo = info;
    nextButton->setTitle(info == GestureInfo::select ? tr("Got It") : tr("Next"),
                         UIControlState::normal);
    // Back is off at the tour's first step: `intro` when the tour includes it, otherwise `pan`.
    backButton->setEnabled(includesIntro ? info != GestureInfo::intro : info != GestureInfo::pan);

    switch (info) {
        case GestureInfo::none:
            setHidden(true);
            macTutorialView->setHidden(true);
            // Lets go of the last step's pictures while the overlay is hidden.
            setPictures({});
            selectionTapButton->setHidden(true);
            return;
        case GestureInfo::intro:
            macTutorialIntroLabel->setHidden(false);
            macTutorialFooterLabel->setHidden(true);
            macTutorialIntroLabel->setText(introText());
            setPictures({});
            break;
        case GestureInfo::pan:
        case GestureInfo::zoom:
        case GestureInfo::perspective:
        case GestureInfo::tap:
        case GestureInfo::longPress:
            macTutorialIntroLabel->setHidden(true);
            macTutorialFooterLabel->setHidden(false);
            setPictures(pictureNames(info));
            selectionTapButton->setHidden(true);
            break;
        case GestureInfo::select:
            macTutorialIntroLabel->setHidden(true);
            macTutorialFooterLabel->setHidden(false);
            // This step explains itself with the ring, so the pictures of the previous step must
            // go.
            setPictures({});
            selectionTapButton->setHidden(false);
            break;
    }
    macTutorialLabel->setText(stepText(info));
    // Fits the new text to the frame of the last layout. The layout requested by setPictures()
    // fits it again, should the frame change.
    fitTitle(macTutorialLabel);
    // Revealed last, once the contents belong to the new step.
    setHidden(false);
    macTutorialView->setHidden(false);
}

// Walks the steps in order. Called while the overlay is hidden, it opens the introduction, without
// changing includesIntro.
void UsageOverlayView::next(QObject*) {
    switch (currentInfo) {
        case GestureInfo::none:
            show(GestureInfo::intro);
            break;
        case GestureInfo::intro:
            show(GestureInfo::pan);
            break;
        case GestureInfo::pan:
            show(GestureInfo::zoom);
            break;
        case GestureInfo::zoom:
            show(GestureInfo::perspective);
            break;
        case GestureInfo::perspective:
            show(GestureInfo::tap);
            break;
        case GestureInfo::tap:
            show(GestureInfo::longPress);
            break;
        case GestureInfo::longPress:
            show(GestureInfo::select);
            break;
        case GestureInfo::select:
            show(GestureInfo::none);
            // The only place here that records the tour as seen, so leaving it at an earlier step
            // does not count.
            Settings::userHasSeenUsage.write(true);
            break;
    }
}

// The reverse of next(), except that it stops at `intro` instead of going on to the hidden step.
// Nothing is recorded on the way.
void UsageOverlayView::back(QObject*) {
    switch (currentInfo) {
        case GestureInfo::none:
            show(GestureInfo::select);
            break;
        case GestureInfo::intro:
            break;
        case GestureInfo::pan:
            // In a tour without the introduction this is not reached from the button, which show()
            // disables at `pan`.
            show(GestureInfo::intro);
            break;
        case GestureInfo::zoom:
            show(GestureInfo::pan);
            break;
        case GestureInfo::perspective:
            show(GestureInfo::zoom);
            break;
        case GestureInfo::tap:
            show(GestureInfo::perspective);
            break;
        case GestureInfo::longPress:
            show(GestureInfo::tap);
            break;
        case GestureInfo::select:
            show(GestureInfo::longPress);
            break;
    }
}

}  // namespace vorla
