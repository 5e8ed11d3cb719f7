#pragma once
// The privacy screen: a short statement and a button that opens the privacy
// policy (SettingsLinks.h: the build's address, looked up in the tables so a
// language may name its own page; by default the statement shipped in the
// resource folder, in English and German). In German the statement is the
// "Main" table's entry of the text view's identifier followed by ".text";
// every other language keeps the English one. Addresses open only through
// UIApplication::open (web pages and the program's own files). Main thread
// only.

#include "platform/ui/UIViewController.h"

namespace vorla {

class AppDelegate;
class UIButton;
class UITextView;

class PrivacyViewController : public UIViewController {
  public:
    static inline const QString privaryTextIdentifier = QStringLiteral("PrivacyText");

    // `appDelegate` is the program's (its window turns white), or none.
    explicit PrivacyViewController(AppDelegate* appDelegate);

    // The spelling is the design's.
    UITextView* privaryTextField() const { return privaryTextField_; }

    void showPrivacyPolicy();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

  private:
    AppDelegate* appDelegate_ = nullptr;
    UITextView* privaryTextField_ = nullptr;
    UIButton* policyButton_ = nullptr;
};

}  // namespace vorla
