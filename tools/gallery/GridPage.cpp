// A collection view of 100,000 tiles: coloured squares with their number and
// a badge on every seventh, in lines of the grid's spacing.
#include "GalleryPage.h"

#include "platform/ui/UICollectionView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewport.h"

#include <QMainWindow>

namespace {

using namespace vorla;

// A cell is recycled for many items: its label and badge are created once, and what differs
// between items is set in Tiles::cellForItemAt.
class Tile : public UICollectionViewCell {
  public:
    Tile() {
        label = new UILabel;
        label->setTextColor(Qt::white);
        label->setTextAlignment(NSTextAlignment::center);
        contentView()->addSubview(label);
        // Added after the label, which covers the whole cell, so that the badge is drawn above it.
        badge = new UIView;
        badge->setBackgroundColor(QColor(255, 59, 48));
        badge->layer()->setCornerRadius(7);
        contentView()->addSubview(badge);
    }
    void layoutSubviews() override {
        QRectF area = contentView()->bounds();
        label->setFrame(area);
        // Keeps the badge 6 from the top and right edges: in a cell 97.5 wide it runs from 77.5 to
        // 91.5. The side of 14 goes with the corner radius of 7, which makes it a circle.
        badge->setFrame(QRectF(area.width() - 20, 6, 14, 14));
    }
    // Clears what the last item left behind. State added to the tile later must be reset here or
    // set for every item in cellForItemAt.
    void prepareForReuse() override {
        UICollectionViewCell::prepareForReuse();
        label->setText(QString());
        badge->setHidden(true);
    }
    UILabel* label;
    UIView* badge;
};

class Tiles : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
  public:
    qint64 numberOfItemsInSection(UICollectionView&, qint64) override { return 100000; }
    UICollectionViewCell* cellForItemAt(UICollectionView& view, const IndexPath& path) override {
        // The unchecked cast relies on the page registering Tile under this same identifier.
        auto* tile = static_cast<Tile*>(view.dequeueReusableCell(QStringLiteral("Tile"), path));
        // The hue moves 7 degrees per item and wraps: item 51 gets 357, item 52 gets 4. As 7 and
        // 360 share no factor, a hue returns only after 360 items. The remainder is taken before
        // narrowing to int.
        int hue = int((path.item() * 7) % 360);
        tile->setBackgroundColor(QColor::fromHsv(hue, 140, 200));
        tile->label->setText(QString::number(path.item() + 1));
        // Items count from 0 but the labels from 1, so the badges are on the tiles numbered 1, 8,
        // 15 and so on.
        tile->badge->setHidden(path.item() % 7 != 0);
        return tile;
    }
    QSizeF sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&,
                         const IndexPath&) override {
        // With the spacing of 1, thirteen tiles fill a line of 1280: 13 × 97.5 + 12 = 1279.5.
        return {97.5, 97.5};
    }
    double minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                          qint64) override {
        return 1;
    }
    double minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                               qint64) override {
        return 1;
    }
};

}  // namespace

VORLA_GALLERY_PAGE("grid", [](vorla::gallery::PageContext& context) {
    // Static because the grid keeps asking it for cells and sizes while scrolling, after this
    // builder has returned.
    static Tiles tiles;
    auto* viewport = new UIViewport;
    context.window->setCentralWidget(viewport);
    // The page is built for the window's size, before the window lays out
    // (a hidden viewport hears of its size only when shown).
    viewport->resize(context.window->size());
    // Must come before the grid is made, which takes its frame from the root's bounds. The
    // autoresizing mask then keeps the two in step when the window changes size.
    viewport->rootView()->setFrame(QRectF(QPointF(0, 0), QSizeF(context.window->size())));
    UIView* root = viewport->rootView();
    root->setOverrideUserInterfaceStyle(context.dark ? UIUserInterfaceStyle::dark
                                                     : UIUserInterfaceStyle::light);
    root->setBackgroundColor(context.dark ? Qt::black : Qt::white);
    auto* grid = new UICollectionView(root->bounds());
    grid->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                              UIViewAutoresizing::flexibleHeight);
    grid->registerClass<Tile>(QStringLiteral("Tile"));
    grid->setDelegate(&tiles);
    grid->setDataSource(&tiles);
    root->addSubview(grid);
    // Comes last because the position of an item depends on the grid's size and on what the data
    // source and delegate report. With thirteen tiles to a line, item 1300 begins the line after
    // the first hundred.
    grid->scrollToItem({0, 1300}, UICollectionViewScrollPosition::top, false);
    grid->flashScrollIndicators();
});
