// Two tables side by side: a plain one with pinned section headers, rows with
// a detail line and accessories, whose even rows delete by a left drag or the
// context menu; a grouped one in editing mode, with its delete controls and
// one row's Delete button open.
#include "GalleryPage.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewport.h"

#include <QMainWindow>

#include <vector>

namespace {

using namespace vorla;

class Albums : public UITableViewDataSource, public UITableViewDelegate {
  public:
    explicit Albums(std::vector<qint64> counts) : counts_(std::move(counts)) {}
    qint64 numberOfSections(UITableView&) override { return qint64(counts_.size()); }
    qint64 numberOfRowsInSection(UITableView&, qint64 s) override {
        return counts_[std::size_t(s)];
    }
    UITableViewCell* cellForRowAt(UITableView& table, const IndexPath& path) override {
        UITableViewCell* cell = table.dequeueReusableCell(QStringLiteral("Album"), path);
        cell->textLabel()->setText(QStringLiteral("Album %1").arg(path.row + 1));
        cell->detailTextLabel()->setText(QStringLiteral("%1 Images").arg((path.row + 3) * 7));
        cell->setAccessoryType(path.row % 3 == 0
                                   ? UITableViewCellAccessoryType::checkmark
                                   : UITableViewCellAccessoryType::disclosureIndicator);
        return cell;
    }
    QString titleForHeaderInSection(UITableView&, qint64 s) override {
        static const char* titles[] = {"Smart Albums", "Shared", "My Albums"};
        return QString::fromLatin1(titles[s % 3]);
    }
    QString titleForFooterInSection(UITableView& table, qint64 s) override {
        return table.style() == UITableViewStyle::grouped && s == 0
                   ? QStringLiteral("Albums you made can be deleted.")
                   : QString();
    }
    double heightForRowAt(UITableView&, const IndexPath&) override { return 66; }
    bool canEditRowAt(UITableView&, const IndexPath& path) override { return path.row % 2 == 0; }
    void commit(UITableView& table, UITableViewCellEditingStyle, const IndexPath& path) override {
        --counts_[std::size_t(path.section)];
        table.deleteRows({path}, UITableViewRowAnimation::fade);
    }

  private:
    std::vector<qint64> counts_;
};

UITableView* makeTable(const QRectF& frame, UITableViewStyle style, Albums& albums) {
    auto* table = new UITableView(frame, style);
    table->registerClass(QStringLiteral("Album"),
                         [] { return new UITableViewCell(UITableViewCellStyle::subtitle); });
    table->setDelegate(&albums);
    table->setDataSource(&albums);
    return table;
}

}  // namespace

VORLA_GALLERY_PAGE("tables", [](vorla::gallery::PageContext& context) {
    static Albums plain({6, 12, 40});
    static Albums grouped({3, 4, 5});
    auto* viewport = new UIViewport;
    context.window->setCentralWidget(viewport);
    // The page is built for the window's size, before the window lays out
    // (a hidden viewport hears of its size only when shown).
    viewport->resize(context.window->size());
    viewport->rootView()->setFrame(QRectF(QPointF(0, 0), QSizeF(context.window->size())));
    UIView* root = viewport->rootView();
    root->setOverrideUserInterfaceStyle(context.dark ? UIUserInterfaceStyle::dark
                                                     : UIUserInterfaceStyle::light);
    root->setBackgroundColor(context.dark ? QColor(60, 60, 64) : QColor(200, 200, 205));
    double half = 1280 / 2.0;
    UITableView* left = makeTable(QRectF(0, 0, half - 1, 800), UITableViewStyle::plain, plain);
    left->setAutoresizingMask(UIViewAutoresizing::flexibleHeight |
                              UIViewAutoresizing::flexibleRightMargin);
    root->addSubview(left);
    left->setContentOffset(QPointF(0, 6 * 66 + 28 + 100));  // "Shared" pinned at the top
    UITableView* right = makeTable(QRectF(half, 0, half, 800), UITableViewStyle::grouped, grouped);
    right->setAutoresizingMask(UIViewAutoresizing::flexibleHeight |
                               UIViewAutoresizing::flexibleLeftMargin);
    root->addSubview(right);
    right->setEditing(true, false);
    right->layoutIfNeeded();
    // One row's Delete button open, as after a press on its delete control.
    if (UITableViewCell* cell = right->cellForRow({1, 0}))
        cell->deleteControl()->sendActions(UIControlEvents::touchUpInside);
});
