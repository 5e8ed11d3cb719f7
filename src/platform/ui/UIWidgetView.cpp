#include "platform/ui/UIWidgetView.h"

#include "platform/ui/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QLayout>
#include <QWidget>

namespace vorla {

namespace {

// The widget view that hosts a widget, kept on the widget itself so that a
// bar item's widget finds its tree by walking up its parents.
constexpr const char* hostProperty = "vorlaHostingView";

}  // namespace

UIWidgetView::UIWidgetView(QWidget* widget, const QRectF& frame) : UIView(frame) {
    setClipsToBounds(true);
    setWidget(widget);
}

UIWidgetView::~UIWidgetView() {
    // The proxy deletes the widget with it; it is a child item of this view.
    if (widget_ != nullptr)
        widget_->setProperty(hostProperty, QVariant());
}

void UIWidgetView::setWidget(QWidget* widget) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (widget == widget_ && widget != nullptr)
        return;
    delete proxy_;
    proxy_ = nullptr;
    widget_ = widget;
    if (widget == nullptr)
        return;
    widget->setParent(nullptr);
    // The widget draws only what it paints itself: what lies below the view
    // shows through wherever the widget leaves its background clear.
    widget->setAttribute(Qt::WA_TranslucentBackground, true);
    widget->setAutoFillBackground(false);
    widget->setProperty(hostProperty, QVariant::fromValue<QObject*>(this));
    proxy_ = new QGraphicsProxyWidget(this);
    proxy_->setWidget(widget);
    placeWidget();
}

UIWidgetView* UIWidgetView::hostingView(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        QVariant host = w->property(hostProperty);
        if (host.isValid())
            return dynamic_cast<UIWidgetView*>(host.value<QObject*>());
        // A proxied widget is a window of its own: its parent chain ends here.
        if (w->isWindow() && w->graphicsProxyWidget() == nullptr)
            break;
    }
    return nullptr;
}

void UIWidgetView::setFrame(const QRectF& frame) {
    UIView::setFrame(frame);
    placeWidget();
}

void UIWidgetView::setBounds(const QRectF& bounds) {
    UIView::setBounds(bounds);
    placeWidget();
}

void UIWidgetView::placeWidget() {
    if (proxy_ == nullptr)
        return;
    // Item coordinates are the bounds': the widget's corner sits at the
    // bounds' origin. A proxy keeps its widget's minimum size, so a view
    // smaller than that clips the widget rather than overflowing.
    // A widget whose content just changed (a bar that lost an item) learns
    // its new minimum size only when its layout runs, and the proxy only
    // from the layout request that follows; until then the proxy would keep
    // the old minimum and refuse a frame below it.
    if (QLayout* layout = widget_->layout(); layout != nullptr && layout->activate()) {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(widget_, &request);
    }
    QRectF b = bounds();
    proxy_->setPos(b.topLeft());
    proxy_->resize(b.size());
}

QSizeF UIWidgetView::intrinsicContentSize() const {
    if (widget_ == nullptr)
        return {-1, -1};
    return QSizeF(widget_->sizeHint());
}

QSizeF UIWidgetView::sizeThatFits(const QSizeF&) const {
    return widget_ != nullptr ? QSizeF(widget_->sizeHint()) : bounds().size();
}

}  // namespace vorla
