/*
 * Hosts a view under the viewport's root and fixes the widget's size to the view's frame, so a
 * later change of that frame needs another fitToView.
 */
#include "platform/ui/ViewTreeWidget.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIView.h"

#include <cmath>

namespace vorla {

ViewTreeWidget::ViewTreeWidget(UIView* view, QWidget* parent)
    : UIViewport(Kind::raster, parent), view_(view) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Nothing of its own is drawn, so the bar's colour shows wherever the
    // views leave it.
    setSeeThrough(true);
    if (view_ != nullptr) {
        QRectF frame = view_->frame();
        // Drops the frame's old position but keeps its size, which fitToView reads below.
        view_->setFrame(QRectF(QPointF(0, 0), frame.size()));
        rootView()->addSubview(view_);
    }
    fitToView();
}

void ViewTreeWidget::fitToView() {
    if (view_ == nullptr)
        return;
    QSizeF size = view_->frame().size();
    // Rounded up so that no fraction is cut off: 30.2 by 20 gives 31 by 20.
    setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize ViewTreeWidget::sizeHint() const {
    if (view_ == nullptr)
        return {0, 0};
    QSizeF size = view_->frame().size();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

}  // namespace vorla
