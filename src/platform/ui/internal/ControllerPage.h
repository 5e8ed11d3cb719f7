#pragma once
// The page widget of a view controller: it holds the controller's viewport or
// content widget, keeps a widget screen's root view at the page's size, and
// reports size changes to the controller (viewWillTransitionToSize before the
// new size is laid out; the coordinator's alongside blocks once it is, its
// completions after the new layout).
//
// Main thread only.

#include <QPointer>
#include <QWidget>

namespace vorla {
class UIViewController;
}

namespace vorla::internal {

class ControllerPage : public QWidget {
  public:
    explicit ControllerPage(UIViewController& controller);

    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    UIViewController& controller_;
    QPointer<QWidget> content_;
    struct Pending;
    std::shared_ptr<Pending> pending_;
};

}  // namespace vorla::internal
