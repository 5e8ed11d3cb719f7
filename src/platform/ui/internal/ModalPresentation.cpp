#include "platform/ui/internal/ModalPresentation.h"

#include "platform/ui/UIViewController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace vorla::internal {

namespace {

bool coversPresenter(UIModalPresentationStyle style) {
    switch (style) {
        case UIModalPresentationStyle::automatic:
        case UIModalPresentationStyle::fullScreen:
        case UIModalPresentationStyle::pageSheet:
        case UIModalPresentationStyle::currentContext:
            return true;
        default:
            return false;
    }
}

// The layer above the presenter: it follows the size of what it covers, dims
// it for sheets, and centres a sheet's page.
class PresentationLayer : public QWidget {
  public:
    PresentationLayer(QWidget* covered, QWidget* page, UIModalPresentationStyle style)
        : QWidget(covered->window()), covered_(covered), page_(page), style_(style) {
        page->setParent(this);
        page->show();
        covered->window()->installEventFilter(this);
        follow();
        show();
        raise();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            follow();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        if (style_ == UIModalPresentationStyle::formSheet) {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(0, 0, 0, 90));
        }
    }
    void resizeEvent(QResizeEvent*) override { placePage(); }

  private:
    void follow() {
        if (covered_ == nullptr)
            return;
        bool whole = style_ != UIModalPresentationStyle::currentContext &&
                     style_ != UIModalPresentationStyle::overCurrentContext;
        QWidget* area = whole ? covered_->window() : covered_.data();
        QPoint origin = area == window() ? QPoint(0, 0) : area->mapTo(window(), QPoint(0, 0));
        setGeometry(QRect(origin, area->size()));
        raise();
    }
    void placePage() {
        if (page_ == nullptr)
            return;
        if (style_ == UIModalPresentationStyle::formSheet) {
            QSize size(std::min(540, width()), std::min(620, height()));
            page_->setGeometry(
                QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        } else {
            page_->setGeometry(rect());
        }
    }

    QPointer<QWidget> covered_;
    QPointer<QWidget> page_;
    UIModalPresentationStyle style_;
};

void later(std::function<void()> block) {
    if (!block)
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

}  // namespace

void ModalPresentation::present(UIViewController& presenter, UIViewController& presented,
                                bool animated, std::function<void()> completion) {
    UIModalPresentationStyle style = presented.modalPresentationStyle();
    bool covers = coversPresenter(style);
    QWidget* page = presented.pageWidget();
    new PresentationLayer(presenter.pageWidget(), page, style);
    bool shown = presenter.isShown() || presenter.isAppearing();
    if (covers && shown)
        presenter.beginAppearanceTransition(false, animated);
    presented.beginAppearanceTransition(true, animated);
    if (covers && shown) {
        presenter.endAppearanceTransition();
        presenter.pageWidget()->hide();
    }
    presented.endAppearanceTransition();
    later(std::move(completion));
}

void ModalPresentation::dismiss(UIViewController& presenter, UIViewController& presented,
                                bool animated, std::function<void()> completion) {
    if (presented.presentedOwnWay_) {
        // It showed itself (an alert); it has closed its dialog or menu.
        presenter.presented_ = nullptr;
        presented.presenting_ = nullptr;
        QPointer<UIViewController> gone(&presented);
        later([completion = std::move(completion), gone] {
            if (completion)
                completion();
            delete gone.data();
        });
        return;
    }
    bool covers = coversPresenter(presented.modalPresentationStyle());
    presented.beginAppearanceTransition(false, animated);
    if (covers) {
        presenter.pageWidget()->show();
        presenter.beginAppearanceTransition(true, animated);
    }
    presented.endAppearanceTransition();
    if (covers)
        presenter.endAppearanceTransition();
    QWidget* layer = presented.pageWidget()->parentWidget();
    presented.pageWidget()->hide();
    if (layer != nullptr)
        layer->hide();
    presenter.presented_ = nullptr;
    presented.presenting_ = nullptr;
    // The completion first, then the controller and its layer go.
    QPointer<UIViewController> gone(&presented);
    QPointer<QWidget> layerGone(layer);
    later([completion = std::move(completion), gone, layerGone] {
        if (completion)
            completion();
        delete gone.data();
        delete layerGone.data();
    });
}

}  // namespace vorla::internal
