#include "platform/ui/internal/ControllerPage.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIViewport.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vorla::internal {

struct ControllerPage::Pending {
    UIViewControllerTransitionCoordinator coordinator;
};

ControllerPage::ControllerPage(UIViewController& controller) : controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Before the layout applies a new size: the controller hears of it first.
    installEventFilter(this);
}

void ControllerPage::setContent(QWidget* content) {
    if (content_ != nullptr) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content != nullptr)
        layout()->addWidget(content);
}

bool ControllerPage::eventFilter(QObject* watched, QEvent* event) {
    // Only a shown screen is told: the size a page gets before it appears is
    // its first size, not a transition.
    if (watched == this && event->type() == QEvent::Resize && controller_.isShown()) {
        auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->oldSize().isValid() && resize->oldSize() != resize->size()) {
            pending_ = std::make_shared<Pending>();
            controller_.viewWillTransitionToSize(QSizeF(resize->size()), pending_->coordinator);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ControllerPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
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
