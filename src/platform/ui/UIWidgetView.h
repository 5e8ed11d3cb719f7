#pragma once
// A view of the tree that shows a Qt widget (a toolbar, a tab bar, a line
// edit) through a QGraphicsProxyWidget, so that the widget takes part in the
// tree like any view: it fills the view's bounds and follows its frame,
// alpha (and animations of both), hiding, masks and clipping of the views
// that hold it, order among its siblings and hit testing.
//
// - Input: a press that hits the view (by the tree's hit test) goes to the
//   widget as a Qt mouse event, and so do the moves and the release that
//   follow; hover moves and keys (while the widget has the focus) go there
//   too. Such presses make no touches for the tree's recognisers.
// - The view owns its widget; `setWidget` replaces (and deletes) the old one.
// - `hostingView(widget)`: the widget view that shows `widget` or one of its
//   ancestors, if any.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIView.h"

#include <QPointer>

class QGraphicsProxyWidget;
class QWidget;

namespace vorla {

class UIWidgetView : public UIView {
  public:
    explicit UIWidgetView(QWidget* widget = nullptr, const QRectF& frame = QRectF());
    ~UIWidgetView() override;

    QWidget* widget() const { return widget_; }
    void setWidget(QWidget* widget);
    QGraphicsProxyWidget* proxy() const { return proxy_; }

    static UIWidgetView* hostingView(const QWidget* widget);

    void setFrame(const QRectF& frame) override;
    void setBounds(const QRectF& bounds) override;
    QSizeF intrinsicContentSize() const override;
    QSizeF sizeThatFits(const QSizeF& size) const override;

  private:
    void placeWidget();

    QPointer<QWidget> widget_;
    QGraphicsProxyWidget* proxy_ = nullptr;
};

}  // namespace vorla
