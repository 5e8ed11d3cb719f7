// A toolbar inside a masked view-tree overlay, as the viewer's pop-up
// overlays hold theirs: a blurred bubble with a pointer above the bar item
// it belongs to (placed by the item's frame in the view), one overlay fully
// shown and one caught half way through its fade; the Fade button fades the
// first one out and in again.
#include "GalleryPage.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIVisualEffectView.h"
#include "platform/ui/UIWidgetView.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>

namespace {

using namespace vorla;

// A rounded bubble whose pointer at the bottom sits at `pointerX`.
QPainterPath bubblePath(const QSizeF& size, double pointerX) {
    constexpr double pointer = 12;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height() - pointer), 14, 14);
    QPainterPath tip;
    tip.moveTo(pointerX - pointer, size.height() - pointer - 1);
    tip.lineTo(pointerX, size.height());
    tip.lineTo(pointerX + pointer, size.height() - pointer - 1);
    tip.closeSubpath();
    return path.united(tip);
}

class Backdrop : public UIView {
  public:
    using UIView::UIView;
    void draw(QPainter& painter, const QRectF& rect) override {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, QColor(88, 86, 214));
        gradient.setColorAt(0.5, QColor(255, 45, 85));
        gradient.setColorAt(1, QColor(255, 204, 0));
        painter.fillRect(rect, gradient);
        painter.setPen(QPen(QColor(255, 255, 255, 90), 2));
        for (double x = rect.left(); x < rect.right(); x += 60)
            painter.drawLine(QPointF(x, rect.top()), QPointF(x + 200, rect.bottom()));
    }
};

// The bubble with a caption and its toolbar (transparent, on the blur).
UIVisualEffectView* makeOverlay(UIView* root, const QRectF& frame, UIUserInterfaceStyle style,
                                const QString& name) {
    auto* overlay = new UIVisualEffectView(
        UIBlurEffect{style == UIUserInterfaceStyle::dark ? UIBlurEffectStyle::dark
                                                         : UIBlurEffectStyle::extraLight},
        frame);
    auto* label = new UILabel(QRectF(16, 8, frame.width() - 32, 24));
    label->setText(name);
    label->setFont(UIFont::systemFont(13));
    overlay->contentView()->addSubview(label);
    auto* bar = new UIToolbar;
    bar->setTransparentBackground(true);
    bar->setItems({new UIBarButtonItem(QStringLiteral("Add to Album")),
                   new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace),
                   new UIBarButtonItem(QStringLiteral("Export")),
                   new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace),
                   new UIBarButtonItem(QStringLiteral("Delete"))});
    overlay->contentView()->addSubview(
        new UIWidgetView(bar, QRectF(8, 36, frame.width() - 16, 44)));
    root->addSubview(overlay);
    return overlay;
}

// Centres the bubble above `item` of the main bar and masks it to the
// bubble's shape, its pointer at the item.
void pointAt(UIVisualEffectView* overlay, UIBarButtonItem* item, UIView* root) {
    std::optional<QRectF> button = item->frameInView(root);
    double pointerX = overlay->bounds().width() / 2;
    if (button) {
        // Centred above the item, as the viewer places its overlays.
        QRectF frame = overlay->frame();
        frame.moveLeft(button->center().x() - frame.width() / 2);
        overlay->setFrame(frame);
        pointerX = button->center().x() - frame.left();
    }
    CAShapeLayer mask;
    mask.path = bubblePath(overlay->bounds().size(), pointerX);
    mask.fillRule = Qt::OddEvenFill;
    overlay->layer()->setMask(mask);
}

void build(gallery::PageContext& context) {
    auto* viewport = new UIViewport(UIViewport::Kind::raster);
    context.window->setCentralWidget(viewport);
    auto* root = new Backdrop(QRectF(0, 0, 1280, 800));
    viewport->setRootView(root);
    UIUserInterfaceStyle style = root->traitCollection().userInterfaceStyle;

    // The main bar at the bottom, in the tree as well.
    auto* main = new UIToolbar;
    auto* history = new UIBarButtonItem(QStringLiteral("History"));
    auto* more = new UIBarButtonItem(QStringLiteral("More"));
    main->setItems({new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace), history,
                    new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace), more,
                    new UIBarButtonItem(UIBarButtonSystemItem::flexibleSpace)});
    root->addSubview(new UIWidgetView(main, QRectF(0, 756, 1280, 44)));
    QCoreApplication::processEvents();

    auto* shown = makeOverlay(root, QRectF(0, 640, 420, 104), style,
                              QStringLiteral("Overlay above \"More\""));
    pointAt(shown, more, root);
    auto* fading = makeOverlay(root, QRectF(0, 640, 420, 104), style,
                               QStringLiteral("Half way through its fade"));
    pointAt(fading, history, root);
    fading->setAlpha(0.5);

    auto* fade = new UIButton(UIButtonType::system, QRectF(40, 40, 120, 40));
    fade->setTitle(QStringLiteral("Fade"), UIControlState::normal);
    fade->setBackgroundColor(UIColor::systemBackground(style));
    fade->layer()->setCornerRadius(8);
    fade->addAction(UIControlEvents::touchUpInside, [shown](QObject*) {
        double target = shown->alpha() > 0.5 ? 0 : 1;
        UIView::animate(0.3, [shown, target] { shown->setAlpha(target); });
    });
    root->addSubview(fade);
}

}  // namespace

VORLA_GALLERY_PAGE("overlay", build);
