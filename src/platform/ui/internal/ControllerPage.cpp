#include "platform/ui/internal/ControllerPage.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIViewport.h"

#include <QCoreApplication>
#include <QResizeEvent>

namespace vorla::internal {

struct ControllerPage::Pending {
    UIViewControllerTransitionCoordinator coordinator;
};

// No layout places the content: a layout hears of a resize before any
// event filter or handler of the page, so the controller would be told of
// the new size only after its views had taken it.
ControllerPage::ControllerPage(UIViewController& controller) : controller_(controller) {}

void ControllerPage::setContent(QWidget* content) {
    if (content_ != nullptr)
        content_->deleteLater();
    content_ = content;
    if (content != nullptr) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
    updateGeometry();
}

QSize ControllerPage::sizeHint() const {
    return content_ != nullptr ? content_->sizeHint() : QWidget::sizeHint();
}

QSize ControllerPage::minimumSizeHint() const {
    return content_ != nullptr ? content_->minimumSizeHint() : QWidget::minimumSizeHint();
}

void ControllerPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a shown screen is told: the size a page gets before it appears is
    // its first size, not a transition.
    if (controller_.isShown() && event->oldSize().isValid() && event->oldSize() != event->size()) {
        pending_ = std::make_shared<Pending>();
        controller_.viewWillTransitionToSize(QSizeF(event->size()), pending_->coordinator);
    }
    if (content_ != nullptr)
        content_->setGeometry(rect());
    UIView* root = controller_.isViewLoaded() ? controller_.view() : nullptr;
    // A widget screen's root view is not in a viewport: it follows the page.
    if (root != nullptr && controller_.viewport() == nullptr)
        root->setFrame(QRectF(QPointF(0, 0), QSizeF(event->size())));
    if (pending_ == nullptr)
        return;
    auto pending = std::move(pending_);
    for (const auto& block : pending->coordinator.alongside_)
        if (block)
            block();
    if (root != nullptr)
        root->layoutIfNeeded();
    // The completions follow the new layout, after this turn.
    QPointer<ControllerPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [pending] {
            for (const auto& block : pending->coordinator.completions_)
                if (block)
                    block();
        },
        Qt::QueuedConnection);
}

}  // namespace vorla::internal
