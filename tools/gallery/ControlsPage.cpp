// The controls of the view tree in both interface styles: switches, sliders,
// segmented controls, text fields, a toolbar with the system items hosted in
// the tree, a text view, vibrancy over a blur and the live-photo badge.
#include "GalleryPage.h"

#include "platform/ui/PHLivePhotoView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIVisualEffectView.h"
#include "platform/ui/UIWidgetView.h"

#include <QMainWindow>
#include <QPainter>

namespace {

using namespace vorla;

// Adds a row's caption in the left column. It spans x 40 to 260, which leaves 20 before the
// controls that start at 280.
UILabel* caption(UIView* root, const QString& text, double y) {
    auto* label = new UILabel(QRectF(40, y, 220, 32));
    label->setText(text);
    label->setFont(UIFont::systemFont(15));
    root->addSubview(label);
    return label;
}

// Lays the page out in fixed coordinates for the gallery's 1280 by 800 window, one captioned row
// below the other; a new row has to find its own free range of y.
void build(gallery::PageContext& context) {
    auto* viewport = new UIViewport(UIViewport::Kind::raster);
    context.window->setCentralWidget(viewport);
    auto* root = new UIView(QRectF(0, 0, 1280, 800));
    viewport->setRootView(root);
    // Read once from the view's traits, not from `context.dark`. The background here and the blur
    // style further down both follow this value, so they keep the style the page was built in.
    UIUserInterfaceStyle style = root->traitCollection().userInterfaceStyle;
    root->setBackgroundColor(UIColor::secondarySystemBackground(style));

    auto* title = new UILabel(QRectF(40, 20, 600, 40));
    title->setText(QStringLiteral("Controls"));
    title->setFont(UIFont::boldSystemFont(28));
    root->addSubview(title);

    caption(root, QStringLiteral("Switches"), 80);
    // Shows three states side by side at x 280, 360 and 440: on, off, and on but disabled.
    for (int i = 0; i < 3; ++i) {
        auto* toggle = new UISwitch(QRectF(280 + i * 80, 80, 0, 0));
        toggle->setOn(i != 1);
        toggle->setEnabled(i != 2);
        root->addSubview(toggle);
    }

    caption(root, QStringLiteral("Sliders"), 140);
    auto* value = new UILabel(QRectF(640, 140, 120, 32));
    root->addSubview(value);
    auto* slider = new UISlider(QRectF(280, 140, 340, 31));
    slider->setValue(0.3f);
    // The action is added only after the value is set, so the first text is written by hand. It
    // reads the value back from the slider and shows 0.30.
    value->setText(QString::number(slider->value(), 'f', 2));
    // The lambda holds plain pointers to the slider and its label; both belong to the same view
    // tree, so removing one of them alone would leave the other pointer dangling.
    slider->addAction(UIControlEvents::valueChanged, [slider, value](QObject*) {
        value->setText(QString::number(slider->value(), 'f', 2));
    });
    root->addSubview(slider);
    auto* disabled = new UISlider(QRectF(280, 185, 340, 31));
    disabled->setValue(0.7f);
    disabled->setEnabled(false);
    root->addSubview(disabled);

    caption(root, QStringLiteral("Segmented controls"), 240);
    auto* types = new UISegmentedControl(
        {QStringLiteral("Years"), QStringLiteral("Albums"), QStringLiteral("People")});
    types->setFrame(QRectF(280, 240, 300, 32));
    // Indexes count from zero, so this selects "Albums".
    types->setSelectedSegmentIndex(1);
    root->addSubview(types);
    // No segment is selected in code here, so the control shows its initial selection; only the
    // segment at index 2, "Black", is disabled.
    auto* none = new UISegmentedControl(
        {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Black")});
    none->setFrame(QRectF(600, 240, 300, 32));
    none->setEnabled(false, 2);
    root->addSubview(none);

    caption(root, QStringLiteral("Text fields"), 300);
    // The pair shows the two looks of a field: without text, where the placeholder stands, and
    // with text.
    auto* empty = new UITextField(QRectF(280, 300, 300, 34));
    empty->setBorderStyle(UITextBorderStyle::roundedRect);
    empty->setPlaceholder(QStringLiteral("Title"));
    root->addSubview(empty);
    auto* filled = new UITextField(QRectF(600, 300, 300, 34));
    filled->setBorderStyle(UITextBorderStyle::roundedRect);
    filled->setText(QStringLiteral("Summer 2024"));
    root->addSubview(filled);

    caption(root, QStringLiteral("Toolbar in the tree"), 370);
    // The two flexible spaces share the width left over, which puts Edit at the left, Search
    // between them and Done at the right.
    auto* toolbar = new UIToolbar;
    toolbar->setItems({new UIBarButtonItem(UIBarButtonSystemItem::edit),
                       new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace),
                       new UIBarButtonItem(UIBarButtonSystemItem::search),
                       new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace),
                       new UIBarButtonItem(UIBarButtonSystemItem::done)});
    // A toolbar is a widget, not a view, so it needs this host to sit in the tree. At y 364 and 44
    // high its middle is at 386, the same as that of its caption (370 plus half of 32).
    root->addSubview(new UIWidgetView(toolbar, QRectF(280, 364, 620, 44)));

    caption(root, QStringLiteral("Text view"), 440);
    auto* text = new UITextView(QRectF(280, 440, 620, 80));
    // The first line ends at the explicit break; the rest is too long for 620 and shows the
    // wrapping.
    text->setText(QStringLiteral(
        "Vorla Version 0.1 (1)\nA text view wraps its text to its width and draws it in the "
        "label colour of its interface style, black on light and white on dark."));
    root->addSubview(text);

    caption(root, QStringLiteral("Blur and vibrancy"), 550);
    // A strong colour behind the blur, so that its effect can be seen. The blur is a child of this
    // view and its frame is relative to it: 20 in from each side, which is (300, 560) in the root.
    auto* backdrop = new UIView(QRectF(280, 540, 300, 120));
    backdrop->setBackgroundColor(QColor(255, 149, 0));
    root->addSubview(backdrop);
    auto* blur = new UIVisualEffectView(
        UIBlurEffect{style == UIUserInterfaceStyle::dark ? UIBlurEffectStyle::dark
                                                         : UIBlurEffectStyle::extraLight},
        QRectF(20, 20, 260, 80));
    blur->layer()->setCornerRadius(12);
    backdrop->addSubview(blur);
    // Has no blur of its own, only vibrancy, and therefore sits in the content view of the blur it
    // belongs to. The white fill of its own content view is what the vibrancy acts on.
    auto* vibrant = new UIVisualEffectView(std::nullopt, QRectF(20, 20, 100, 40));
    vibrant->setVibrancyEffect(UIVibrancyEffect{UIBlurEffect{UIBlurEffectStyle::light}});
    vibrant->contentView()->setBackgroundColor(Qt::white);
    vibrant->layer()->setCornerRadius(8);
    blur->contentView()->addSubview(vibrant);

    caption(root, QStringLiteral("Badge and shadow"), 690);
    auto* badge =
        new UIImageView(PHLivePhotoView::livePhotoBadgeImage(PHLivePhotoBadgeOptions::overContent));
    badge->setFrame(QRectF(280, 690, 27, 27));
    // The badge is the variant for lying over a picture; this fill takes the picture's place.
    badge->setBackgroundColor(QColor(90, 120, 160));
    root->addSubview(badge);
    // The canvas is larger than the card to leave room for the shadow. The 100 by 40 card at (10,
    // 8) has 12 free below it, where an offset of 3 and a blur of 6 reach 9. The shadow must be
    // set before drawing to apply to the card.
    UIGraphicsImageContext card(QSizeF(120, 60), false, 2);
    card.setShadow(QPointF(0, 3), 6, QColor(0, 0, 0, 120));
    card.draw([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(10, 8, 100, 40), 8, 8);
    });
    auto* shadowed = new UIImageView(card.image());
    // The same size as the canvas, so the card is shown unscaled.
    shadowed->setFrame(QRectF(330, 680, 120, 60));
    root->addSubview(shadowed);
}

}  // namespace

VORLA_GALLERY_PAGE("controls", build);
