// A picker of 10,000 album titles on a panel, with a label that follows the
// row the user brings into the band.
#include "GalleryPage.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIViewport.h"

#include <QMainWindow>

namespace {

using namespace vorla;

// Serves the picker as both data source and delegate. Each title is computed from its row number,
// so the 10,000 rows need no stored list.
class AlbumTitles : public UIPickerViewDataSource, public UIPickerViewDelegate {
  public:
    qint64 numberOfRowsInComponent(UIPickerView&, qint64) override { return 10000; }
    double rowHeightForComponent(UIPickerView&, qint64) override { return 36; }
    QString titleForRow(UIPickerView&, qint64 row, qint64) override {
        // Rows count from 0 and titles from 1: row 41 reads "Album 42".
        return QStringLiteral("Album %1").arg(row + 1);
    }
    void didSelectRow(UIPickerView&, qint64 row, qint64) override {
        // The label is made after the picker, so a choice reported before then finds null and is
        // dropped.
        if (label != nullptr)
            label->setText(QStringLiteral("Chosen: Album %1").arg(row + 1));
    }
    UILabel* label = nullptr;
};

}  // namespace

VORLA_GALLERY_PAGE("picker", [](vorla::gallery::PageContext& context) {
    // Static, because the picker is given its address and goes on using it after this function has
    // returned.
    static AlbumTitles titles;
    auto* viewport = new UIViewport;
    context.window->setCentralWidget(viewport);
    // The page is built for the window's size, before the window lays out
    // (a hidden viewport hears of its size only when shown).
    viewport->resize(context.window->size());
    viewport->rootView()->setFrame(QRectF(QPointF(0, 0), QSizeF(context.window->size())));
    UIView* root = viewport->rootView();
    bool dark = context.dark;
    root->setOverrideUserInterfaceStyle(dark ? UIUserInterfaceStyle::dark
                                             : UIUserInterfaceStyle::light);
    root->setBackgroundColor(dark ? QColor(20, 20, 22) : QColor(120, 120, 130));
    auto* panel = new UIView(QRectF(440, 170, 400, 420));
    panel->setBackgroundColor(dark ? QColor(44, 44, 46) : QColor(250, 250, 252));
    panel->layer()->setCornerRadius(14);
    // Only the margins flex, so the panel keeps its 400 by 420 when the window is resized.
    panel->setAutoresizingMask(
        UIViewAutoresizing::flexibleLeftMargin | UIViewAutoresizing::flexibleRightMargin |
        UIViewAutoresizing::flexibleTopMargin | UIViewAutoresizing::flexibleBottomMargin);
    root->addSubview(panel);
    auto* title = new UILabel(QRectF(20, 16, 360, 30));
    title->setText(QStringLiteral("Add to Album"));
    title->setFont(QFont(title->font().family(), 15, QFont::Bold));
    title->setTextAlignment(NSTextAlignment::center);
    panel->addSubview(title);
    // The height of 252 is seven rows of the 36 that rowHeightForComponent() gives.
    auto* picker = new UIPickerView(QRectF(0, 60, 400, 252));
    picker->setDelegate(&titles);
    picker->setDataSource(&titles);
    // On the first build the label is still null here, so this selection cannot fill it.
    picker->selectRow(41, 0, false);
    panel->addSubview(picker);
    titles.label = new UILabel(QRectF(20, 340, 360, 40));
    titles.label->setTextAlignment(NSTextAlignment::center);
    // Set by hand to agree with row 41 selected above; change the two together.
    titles.label->setText(QStringLiteral("Chosen: Album 42"));
    panel->addSubview(titles.label);
});
