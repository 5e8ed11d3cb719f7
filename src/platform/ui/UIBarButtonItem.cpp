#include "platform/ui/UIBarButtonItem.h"

#include "platform/ui/MainThread.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

namespace vorla {

UIBarButtonItem::UIBarButtonItem(const QString& title, QObject* parent) : QAction(title, parent) {}

UIBarButtonItem::UIBarButtonItem(const QImage& image, QObject* parent) : QAction(parent) {
    setImage(image);
}

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, QObject* parent)
    : QAction(parent),
      space_(true),
      flexible_(systemItem == UIBarButtonSystemItem::flexibleSpace) {}

void UIBarButtonItem::setWidth(double width) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (width == width_)
        return;
    width_ = width;
    emit appearanceChanged();
}

void UIBarButtonItem::setImage(const QImage& image) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    image_ = image;
    setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    emit appearanceChanged();
}

void UIBarButtonItem::setTintColor(const QColor& colour) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    tintColor_ = colour;
    emit appearanceChanged();
}

void UIBarButtonItem::setCustomView(QWidget* view) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    customView_ = view;
    emit appearanceChanged();
}

void UIBarButtonItem::setTarget(std::function<void(QObject* sender)> action) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    disconnect(target_);
    if (action)
        target_ = connect(this, &QAction::triggered, this, [this, action] { action(this); });
}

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
    auto* button = new QToolButton(parent);
    button->setDefaultAction(item);
    button->setAutoRaise(true);
    button->setToolButtonStyle(item->icon().isNull() ? Qt::ToolButtonTextOnly
                                                     : Qt::ToolButtonIconOnly);
    QColor colour = item->tintColor().isValid() ? item->tintColor() : tint;
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; } QToolButton:disabled { color: "
                                         "#999999; }")
                              .arg(colour.name()));
    if (item->width() > 0)
        button->setFixedWidth(int(item->width()));
    return button;
}

}  // namespace vorla
