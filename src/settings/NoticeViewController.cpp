/*
 * Shows one long text in a text view inside a scroll view. viewDidLoad creates both views, which
 * are null until then, and viewDidLayoutSubviews measures the text for the current width and sizes
 * the scrolled content to it. The title and the text go through the localization lookup, while the
 * bar's look and the window's colour are set again at each appearance.
 */
#include "settings/NoticeViewController.h"

#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextView.h"

namespace vorla {

namespace {

// Looked up like every other text; the licences' names stay as their authors
// wrote them.
const char* const notices =
    "Third-party notices\n\n"
    "Image classifier\n"
    "The classifier's weights come from the npm package nsfwjs 4.4.0 (MIT License), "
    "a MobileNetV2 network trained by its authors; Vorla uses its feature layer only.\n\n"
    "Map data\n"
    "The geographic map draws Natural Earth vectors (public domain) from the npm "
    "package world-atlas 2.0.2 (ISC License).\n\n"
    "Libraries\n"
    "Qt 6 (LGPL 3), libheif (LGPL 3), exiv2 (GPL 2 or later), FFmpeg (LGPL 2.1 or "
    "later), SQLite (public domain), XNNPACK (BSD 3-Clause), OpenBLAS (BSD 3-Clause), "
    "libplist (LGPL 2.1 or later).\n\n"
    "Each library keeps its copyright and licence; their texts come with the "
    "Debian packages the program is built from.";

}  // namespace

NoticeViewController::NoticeViewController(AppDelegate* appDelegate) : appDelegate_(appDelegate) {
    setTitle(NSLocalizedString(QStringLiteral("Notice")));
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
}

void NoticeViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    scrollView_ = new UIScrollView;
    view()->addSubview(scrollView_);
    textView_ = new UITextView;
    textView_->setFont(UIFont::systemFont(14));
    // The whole English text is the lookup key, so any edit to it has to be made to the key in the
    // translations too.
    textView_->setText(NSLocalizedString(QString::fromUtf8(notices)));
    scrollView_->addSubview(textView_);
}

void NoticeViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const QRectF area = view()->bounds();
    scrollView_->setFrame(area);
    // Leaves 16 on each side, so an area 320 wide gives 288; the floor of 0 covers an area
    // narrower than the margins.
    const double width = std::max(0.0, area.width() - 32);
    // The height depends on the width, so the text is measured before its frame is set.
    const double height = textView_->sizeThatFits(QSizeF(width, 0)).height();
    textView_->setFrame(QRectF(16, 8, width, height));
    // The extra 16 is the 8 above the text and another 8 below it.
    scrollView_->setContentSize(QSizeF(area.width(), height + 16));
    // The notices always start from their beginning.
    scrollView_->setContentOffset(QPointF(0, 0), false);
}

void NoticeViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    applyBarStyle(*this, standardBarLook());
}

void NoticeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    whiteWindow(appDelegate_);
}

}  // namespace vorla
