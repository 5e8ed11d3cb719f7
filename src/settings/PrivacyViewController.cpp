/*
 * Shows a short statement with a button under it that opens the privacy policy. viewDidLoad builds
 * both views and settles the statement's language, and layout places the button by the measured
 * height of the text. A tap goes through showPrivacyPolicy, which resolves the address anew each
 * time and passes it to the application to open.
 */
#include "settings/PrivacyViewController.h"

#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "platform/system/FileLocations.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UITextView.h"
#include "settings/SettingsLinks.h"

namespace vorla {

namespace {

// The statement as the screen is laid out (its English text).
const char* const statement =
    "Vorla works on your own computer only. It reads the photos and videos of "
    "your photo folder, computes what it needs to lay them out on the map and "
    "keeps that in its data folder. It sends nothing to anyone: no photo, no "
    "place, no statistics. Web pages open only when you choose a link.";

}  // namespace

PrivacyViewController::PrivacyViewController(AppDelegate* appDelegate) : appDelegate_(appDelegate) {
    setTitle(NSLocalizedString(QStringLiteral("Privacy")));
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
}

void PrivacyViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    privaryTextField_ = new UITextView;
    privaryTextField_->setFont(UIFont::systemFont(15));
    // Set without a lookup, unlike the title and the button, so other languages see this English
    // text. The German branch below replaces it only if its table entry exists; otherwise German
    // keeps the English one too.
    privaryTextField_->setText(QString::fromUtf8(statement));
    view()->addSubview(privaryTextField_);

    policyButton_ = new UIButton(UIButtonType::system);
    policyButton_->setTitle(NSLocalizedString(QStringLiteral("Privacy Policy")),
                            UIControlState::normal);
    policyButton_->addAction(UIControlEvents::touchUpInside,
                             [this](QObject*) { showPrivacyPolicy(); });
    view()->addSubview(policyButton_);

    // Only German has its own statement: other languages read the English
    // one rather than a half-translated mix.
    if (preferredLanguageCode() == QStringLiteral("de")) {
        // Gives "PrivacyText.text", so changing the identifier also changes the key the table must
        // have.
        const QString key = privaryTextIdentifier + QStringLiteral(".text");
        if (const std::optional<QString> text = localizedStringEntry(key))
            privaryTextField_->setText(*text);
    }
}

void PrivacyViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // A margin of 20 on each side: bounds 360 wide leave 320 for the text and the button.
    const QRectF area = view()->bounds().adjusted(20, 20, -20, -20);
    const double textHeight = privaryTextField_->sizeThatFits(area.size()).height();
    privaryTextField_->setFrame(QRectF(area.x(), area.y(), area.width(), textHeight));
    // The button follows the text: with a text 100 high in bounds that start at 0, it begins at 20
    // + 100 + 12 = 132.
    policyButton_->setFrame(QRectF(area.x(), area.y() + textHeight + 12, area.width(), 44));
}

void PrivacyViewController::showPrivacyPolicy() {
    const QString address = privacyPolicyAddress();
    const QString localized = NSLocalizedString(address, QStringLiteral("Main"), address);
    // Without a usable URL nothing opens and the tap has no effect.
    if (const std::optional<QUrl> url =
            privacyPolicyURL(localized, FileLocations::resourceDirectory()))
        UIApplication::shared().open(*url);
}

void PrivacyViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    applyBarStyle(*this, standardBarLook());
}

void PrivacyViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    whiteWindow(appDelegate_);
}

}  // namespace vorla
