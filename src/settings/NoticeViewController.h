#pragma once
// The notice screen: the third-party notices (the classifier's weights, the
// map data, the libraries) in a text view that scrolls; after every layout
// pass it shows the text from its first line. Main thread only.

#include "platform/ui/UIViewController.h"

namespace vorla {

class UIScrollView;
class UITextView;

class NoticeViewController : public UIViewController {
  public:
    NoticeViewController();

    UITextView* textView() const { return textView_; }
    UIScrollView* scrollView() const { return scrollView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

  private:
    UIScrollView* scrollView_ = nullptr;
    UITextView* textView_ = nullptr;
};

}  // namespace vorla
