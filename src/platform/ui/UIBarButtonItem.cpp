#include "platform/ui/UIBarButtonItem.h"

#include "platform/ui/Localization.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/UIWidgetView.h"
#include "platform/ui/ViewTreeWidget.h"
#include "platform/ui/internal/BarButton.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace vorla {

namespace {

// The search item's magnifier, drawn once as a template (black on clear);
// the bar's button tints it.
QImage magnifierImage() {
    static const QImage image = [] {
        QImage made(44, 44, QImage::Format_ARGB32_Premultiplied);
        made.setDevicePixelRatio(2);
        made.fill(Qt::transparent);
        QPainter painter(&made);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QPointF(9.5, 9.5), 6.5, 6.5);
        painter.drawLine(QPointF(14.3, 14.3), QPointF(19.5, 19.5));
        return made;
    }();
    return image;
}

// An item's icon: the image as it is, and dimmed for the disabled state.
// The style's own disabled form greys an icon, which leaves a white one (the
// tint of a dark bar) looking enabled; a fade of the image's own colours
// reads as disabled on every bar.
QIcon barItemIcon(const QImage& image) {
    constexpr double disabledOpacity = 0.35;
    QIcon icon(QPixmap::fromImage(image));
    QImage dimmed(image.size(), QImage::Format_ARGB32_Premultiplied);
    dimmed.setDevicePixelRatio(image.devicePixelRatio());
    dimmed.fill(Qt::transparent);
    {
        QPainter painter(&dimmed);
        painter.setOpacity(disabledOpacity);
        painter.drawImage(QPointF(0, 0), image);
    }
    icon.addPixmap(QPixmap::fromImage(dimmed), QIcon::Disabled);
    return icon;
}

QImage tinted(const QImage& image, const QColor& colour) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), colour);
    return result;
}

// A bar item's button: its font follows the item's title font for the
// state it is in.
class BarItemButton : public internal::BarButton {
  public:
    BarItemButton(UIBarButtonItem* item, QWidget* parent) : BarButton(parent), item_(item) {
        connect(this, &QToolButton::pressed, this, [this] { applyFont(); });
        connect(this, &QToolButton::released, this, [this] { applyFont(); });
    }
    UIBarButtonItem* item() const { return item_; }
    void applyFont() {
        if (item_ == nullptr)
            return;
        unsigned state = !isEnabled() ? UIControlState::disabled
                         : isDown()   ? UIControlState::highlighted
                                      : UIControlState::normal;
        std::optional<QFont> font = item_->titleFont(state);
        if (!font)
            font = item_->titleFont(UIControlState::normal);
        QFont chosen = font ? *font : QFont();
        if (!font && item_->style() == UIBarButtonItemStyle::done)
            chosen.setBold(true);
        if (chosen != QToolButton::font())
            setFont(chosen);
    }

  protected:
    void changeEvent(QEvent* event) override {
        QToolButton::changeEvent(event);
        if (event->type() == QEvent::EnabledChange)
            applyFont();
    }

  private:
    QPointer<UIBarButtonItem> item_;
};

}  // namespace

UIBarButtonItem::UIBarButtonItem(const QString& title, QObject* parent) : QAction(title, parent) {}

UIBarButtonItem::UIBarButtonItem(const QImage& image, QObject* parent) : QAction(parent) {
    setImage(image);
}

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, QObject* parent)
    : QAction(parent),
      systemItem_(systemItem),
      space_(systemItem == UIBarButtonSystemItem::flexibleSpace ||
             systemItem == UIBarButtonSystemItem::fixedSpace),
      flexible_(systemItem == UIBarButtonSystemItem::flexibleSpace) {
    switch (systemItem) {
        case UIBarButtonSystemItem::done:
            setText(NSLocalizedString(QStringLiteral("Done")));
            style_ = UIBarButtonItemStyle::done;
            break;
        case UIBarButtonSystemItem::edit:
            setText(NSLocalizedString(QStringLiteral("Edit")));
            break;
        case UIBarButtonSystemItem::search:
            setImage(magnifierImage());
            setToolTip(NSLocalizedString(QStringLiteral("Search")));
            break;
        case UIBarButtonSystemItem::flexibleSpace:
        case UIBarButtonSystemItem::fixedSpace:
            break;
    }
}

UIBarButtonItem::~UIBarButtonItem() {
    if (ownTree_ != nullptr && ownTree_->parentWidget() == nullptr)
        delete ownTree_.data();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (style == style_)
        return;
    style_ = style;
    emit appearanceChanged();
}

void UIBarButtonItem::setCustomView(UIView* view) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    QWidget* tree = view != nullptr ? new ViewTreeWidget(view) : nullptr;
    setCustomView(tree);
    ownTree_ = tree;
}

UIView* UIBarButtonItem::customTreeView() const {
    auto* tree = dynamic_cast<ViewTreeWidget*>(customView_.data());
    return tree != nullptr ? tree->view() : nullptr;
}

void UIBarButtonItem::setTitleFont(const QFont& font, unsigned state) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (font == QFont() && titleFonts_.count(state) == 0)
        return;
    titleFonts_[state] = font;
    emit appearanceChanged();
}

std::optional<QFont> UIBarButtonItem::titleFont(unsigned state) const {
    auto it = titleFonts_.find(state);
    if (it == titleFonts_.end())
        return std::nullopt;
    return it->second;
}

std::optional<QRectF> UIBarButtonItem::frameInView(const UIView* view) const {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (view_ == nullptr || view == nullptr || !view_->isVisibleTo(view_->window()))
        return std::nullopt;
    QSizeF size(view_->size());
    // A bar inside the view tree: through the hosting view's coordinates.
    if (const UIWidgetView* host = UIWidgetView::hostingView(view_)) {
        if (host->viewport() == nullptr || host->viewport() != view->viewport())
            return std::nullopt;
        QPoint corner = view_->mapTo(host->widget(), QPoint(0, 0));
        QRectF inHost(host->bounds().topLeft() + QPointF(corner), size);
        QRectF result = host->convertRectToView(inHost, view);
        if (!std::isfinite(result.x()))
            return std::nullopt;
        return result;
    }
    // A bar beside the view tree in the same window: through the window.
    UIViewport* port = view->viewport();
    if (port == nullptr || port->window() != view_->window())
        return std::nullopt;
    QPoint inWindow = view_->mapTo(view_->window(), QPoint(0, 0));
    QPointF inPort(port->viewport()->mapFrom(port->window(), inWindow));
    QRectF result = view->convertRectFromView(QRectF(inPort, size), nullptr);
    if (!std::isfinite(result.x()))
        return std::nullopt;
    return result;
}

void UIBarButtonItem::setWidth(double width) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (width == width_)
        return;
    width_ = width;
    emit appearanceChanged();
}

void UIBarButtonItem::setImage(const QImage& image) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // The same image again (a shared copy) changes nothing.
    if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull())
        return;
    image_ = image;
    setIcon(image.isNull() ? QIcon() : barItemIcon(image));
    emit appearanceChanged();
}

void UIBarButtonItem::setTintColor(const QColor& colour) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    tintColor_ = colour;
    emit appearanceChanged();
}

void UIBarButtonItem::setCustomView(QWidget* view) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (ownTree_ != nullptr && ownTree_ != view) {
        ownTree_->hide();
        ownTree_->deleteLater();
        ownTree_ = nullptr;
    }
    customView_ = view;
    emit appearanceChanged();
}

void UIBarButtonItem::setTarget(std::function<void(QObject* sender)> action) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    disconnect(target_);
    if (action)
        target_ = connect(this, &QAction::triggered, this, [this, action] { action(this); });
}

namespace {

// The button's look for its item in `colour`: its icon at the image's own
// size in points (a style's default would shrink it), the tint as its text
// colour (a palette, which costs far less to make and to paint than a style
// sheet per button), disabled titles gray, and its width.
void applyButtonLook(BarItemButton* button, UIBarButtonItem* item, const QColor& colour) {
    button->setToolButtonStyle(item->icon().isNull() ? Qt::ToolButtonTextOnly
                                                     : Qt::ToolButtonIconOnly);
    QImage image = item->image();
    // The system's own magnifier is a template in the item's colour; an item
    // belongs to one bar at a time, so its icon can carry that bar's tint.
    if (item->systemItem() == UIBarButtonSystemItem::search) {
        image = tinted(magnifierImage(), colour);
        item->setIcon(barItemIcon(image));
    }
    if (!image.isNull())
        button->setIconSize(image.deviceIndependentSize().toSize());
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::WindowText, colour);
    }
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x99, 0x99, 0x99));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x99, 0x99, 0x99));
    if (palette != button->palette())
        button->setPalette(palette);
    if (item->width() > 0) {
        button->setFixedWidth(int(item->width()));
    } else {
        button->setMinimumWidth(0);
        button->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    button->applyFont();
}

}  // namespace

QWidget* makeBarItemWidget(UIBarButtonItem* item, const QColor& tint, QWidget* parent) {
    if (item->customView() != nullptr) {
        item->customView()->setParent(parent);
        return item->customView();
    }
    if (item->isSpace()) {
        auto* space = new QWidget(parent);
        if (item->isFlexibleSpace()) {
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        } else {
            space->setFixedWidth(int(item->width()));
        }
        return space;
    }
    auto* button = new BarItemButton(item, parent);
    button->setDefaultAction(item);
    button->setAutoRaise(true);
    applyButtonLook(button, item, item->tintColor().isValid() ? item->tintColor() : tint);
    return button;
}

bool updateBarItemWidget(QWidget* widget, UIBarButtonItem* item, const QColor& tint) {
    if (widget == nullptr)
        return false;
    if (item->customView() != nullptr)
        return widget == item->customView();
    auto* button = dynamic_cast<BarItemButton*>(widget);
    if (item->isSpace()) {
        // A space stays a space of its kind; only a fixed one's width changes.
        if (button != nullptr)
            return false;
        if (!item->isFlexibleSpace())
            widget->setFixedWidth(int(item->width()));
        return true;
    }
    if (button == nullptr || button->item() != item)
        return false;
    applyButtonLook(button, item, item->tintColor().isValid() ? item->tintColor() : tint);
    return true;
}

}  // namespace vorla
