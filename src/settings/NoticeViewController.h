#pragma once
// The notice screen: the third-party notices (the classifier's weights, the
// map data, the libraries) in a text view that scrolls; after every layout
// pass it shows the text from its first line. Main thread only.

#include "platform/ui/UIViewController.h"

namespace vorla {

class AppDelegate;
class UIScrollView;
class UITextView;

class NoticeViewController : public UIViewController {
  public:
    // `appDelegate` is the program's (its window turns white), or none.
    explicit NoticeViewController(AppDelegate* appDelegate);

    UITextView* textView() const { return textView_; }
    UIScrollView* scrollView() const { return scrollView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

  private:
    AppDelegate* appDelegate_ = nullptr;
    UIScrollView* scrollView_ = nullptr;
    UITextView* textView_ = nullptr;
};

}  // namespace vorla
