#include "platform/ui/internal/ModalPresentation.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIViewport.h"
#include "platform/ui/internal/ViewAnimations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>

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
// it for sheets, and places the page (centred for a sheet), lowered by what
// is left of a slide.
class PresentationLayer : public QWidget {
  public:
    PresentationLayer(QWidget* covered, QWidget* page, UIModalPresentationStyle style,
                      bool dissolve)
        : QWidget(covered->window()),
          covered_(covered),
          page_(page),
          style_(style),
          dissolve_(dissolve) {
        page->setParent(this);
        if (dissolve_) {
            fade_ = new QGraphicsOpacityEffect(page);
            page->setGraphicsEffect(fade_);
        }
        page->show();
        covered->window()->installEventFilter(this);
        // A presenter that goes without dismissing takes its presented page
        // along; the layer follows it.
        QObject::connect(page, &QObject::destroyed, this, &QObject::deleteLater);
        follow();
        show();
        raise();
    }

    // 0: the page lies below the bottom edge, 1: in place.
    void setShown(double fraction) {
        shown_ = std::clamp(fraction, 0.0, 1.0);
        if (fade_ != nullptr) {
            // Fully shown, the effect goes: it would draw the page through an
            // offscreen image for nothing.
            fade_->setOpacity(shown_);
            fade_->setEnabled(shown_ < 1);
        }
        placePage();
        update();
    }
    QWidget* page() const { return page_; }
    // Where the keyboard focus was when the page came: it goes back there
    // when the page goes, since Qt would hand it to whichever widget comes
    // next in the window's chain.
    void rememberFocus(QWidget* focus) { focusBefore_ = focus; }
    void giveFocusBack() {
        if (focusBefore_ != nullptr && focusBefore_->isVisible())
            focusBefore_->setFocus(Qt::OtherFocusReason);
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
            painter.fillRect(rect(), QColor(0, 0, 0, int(90 * shown_ + 0.5)));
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
        QRect place = rect();
        if (style_ == UIModalPresentationStyle::formSheet) {
            QSize size(std::min(540, width()), std::min(620, height()));
            place =
                QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        }
        // Sliding, the page travels from just below the bottom edge; a
        // dissolving one stays in place.
        int lowered = dissolve_ ? 0 : int((1 - shown_) * (height() - place.y()) + 0.5);
        page_->setGeometry(place.translated(0, lowered));
    }

    QPointer<QWidget> covered_;
    QPointer<QWidget> page_;
    UIModalPresentationStyle style_;
    bool dissolve_;
    QPointer<QGraphicsOpacityEffect> fade_;
    QPointer<QWidget> focusBefore_;
    double shown_ = 1;
};

void later(std::function<void()> block) {
    if (!block)
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

}  // namespace

bool ModalPresentation::isTransitioning(const UIViewController& presenter) {
    return presenter.modalTransitioning_;
}

void ModalPresentation::whenTransitionEnds(UIViewController& presenter,
                                           std::function<void()> request) {
    presenter.modalWaiting_.push_back(std::move(request));
}

// The requests that waited for `presenter`'s transition, in order; one that
// starts a new transition leaves the rest waiting for that one.
void ModalPresentation::runWaiting(UIViewController* presenter) {
    QPointer<UIViewController> guard(presenter);
    while (guard != nullptr && !guard->modalTransitioning_ && !guard->modalWaiting_.empty()) {
        auto request = std::move(guard->modalWaiting_.front());
        guard->modalWaiting_.pop_front();
        request();
    }
}

// Runs a transition of `presenter`: `step` follows the slide (at once to 1
// without animation), `end` makes the did- calls; then the completion, then
// the requests that waited.
void ModalPresentation::runTransition(UIViewController& presenter, bool animated,
                                      std::function<void(double)> step, std::function<void()> end,
                                      std::function<void()> completion) {
    presenter.modalTransitioning_ = true;
    QPointer<UIViewController> guard(&presenter);
    auto finish = [guard, end = std::move(end)] {
        end();
        if (guard != nullptr)
            guard->modalTransitioning_ = false;
        // The chain now starts at another controller.
        UIApplication::shared().responderChainChanged();
    };
    auto afterwards = [guard, completion = std::move(completion)] {
        if (completion)
            completion();
        runWaiting(guard.data());
    };
    if (!animated) {
        step(1);
        finish();
        later(std::move(afterwards));
        return;
    }
    ViewAnimations::animateProgress(
        ModalPresentation::duration, UIViewAnimationOptions::curveEaseInOut, std::move(step),
        [finish = std::move(finish), afterwards = std::move(afterwards)](bool) {
            // Already a later turn: the completion follows the did- calls
            // directly.
            finish();
            afterwards();
        });
}

void ModalPresentation::present(UIViewController& presenter, UIViewController& presented,
                                bool animated, std::function<void()> completion) {
    UIModalPresentationStyle style = presented.modalPresentationStyle();
    bool covers = coversPresenter(style);
    QWidget* page = presented.pageWidget();
    bool shown = presenter.isShown() || presenter.isAppearing();
    bool slide = animated && shown && presenter.pageWidget()->isVisible();
    // A page over its presenter whose root view is clear lets the presenter
    // show through: its viewport draws no background of its own.
    if (!covers && presented.isViewLoaded() && presented.viewport() != nullptr) {
        QColor background = presented.view()->backgroundColor();
        if (!background.isValid() || background.alpha() == 0)
            presented.viewport()->setSeeThrough(true);
    }
    bool dissolve = presented.modalTransitionStyle() == UIModalTransitionStyle::crossDissolve;
    QWidget* focus = QApplication::focusWidget();
    QPointer<PresentationLayer> layer =
        new PresentationLayer(presenter.pageWidget(), page, style, dissolve);
    if (focus != nullptr && presenter.pageWidget()->isAncestorOf(focus))
        layer->rememberFocus(focus);
    layer->setShown(slide ? 0 : 1);
    if (covers && shown)
        presenter.beginAppearanceTransition(false, slide);
    presented.beginAppearanceTransition(true, slide);
    QPointer<UIViewController> from(&presenter);
    QPointer<UIViewController> to(&presented);
    runTransition(
        presenter, slide,
        [layer](double fraction) {
            if (layer != nullptr)
                layer->setShown(fraction);
        },
        [from, to, covers, shown] {
            // The presenter stays drawn under the sliding page until it is
            // covered.
            if (from != nullptr && covers && shown) {
                from->endAppearanceTransition();
                from->pageWidget()->hide();
            }
            if (to != nullptr)
                to->endAppearanceTransition();
        },
        std::move(completion));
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
    QPointer<PresentationLayer> layer =
        dynamic_cast<PresentationLayer*>(presented.pageWidget()->parentWidget());
    bool slide = animated && layer != nullptr && layer->isVisible() &&
                 (presented.isShown() || presented.isAppearing());
    presented.beginAppearanceTransition(false, slide);
    if (covers) {
        presenter.pageWidget()->show();
        presenter.beginAppearanceTransition(true, slide);
    }
    if (layer != nullptr)
        layer->raise();
    QPointer<UIViewController> from(&presenter);
    QPointer<UIViewController> gone(&presented);
    runTransition(
        presenter, slide,
        [layer](double fraction) {
            if (layer != nullptr)
                layer->setShown(1 - fraction);
        },
        [from, gone, covers, layer] {
            if (gone != nullptr) {
                gone->endAppearanceTransition();
                gone->pageWidget()->hide();
                gone->presenting_ = nullptr;
            }
            if (from != nullptr) {
                if (covers)
                    from->endAppearanceTransition();
                from->presented_ = nullptr;
            }
            if (layer != nullptr) {
                layer->hide();
                layer->giveFocusBack();
            }
        },
        // The completion first, then the controller and its layer go.
        [completion = std::move(completion), gone, layer] {
            if (completion)
                completion();
            delete gone.data();
            delete layer.data();
        });
}

}  // namespace vorla::internal
