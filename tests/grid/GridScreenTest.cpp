// The grid screen on a FakePhotoLibrary with image records made in memory,
// shown in a window inside a navigation controller: what it lists, the
// selection mode with its texts, buttons, keys and Shift ranges, the click
// that opens the viewer, and the searches it runs and hands on.
#include "grid/CheckMarkView.h"
#include "grid/CollectionViewController.h"
#include "grid/FavoriteView.h"
#include "grid/GridLayout.h"
#include "grid/GridThumbnails.h"
#include "grid/ImageViewCell.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/GridSettings.h"
#include "model/ImageInfo.h"
#include "model/LocalFavorites.h"
#include "model/Settings.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIStoryboard.h"

#include "GridTestSupport.h"
#include "ShownScreenTest.h"
#include "TestSupport.h"

#include <QFile>
#include <QLocale>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vorla {
namespace {

using gridtest::day;
using gridtest::makeAsset;
using test::waitUntil;

// What the grid hands the viewer.
class FakeViewer : public UIViewController, public ImageViewerEntry {
  public:
    void setInitialAsset(const PHAsset& asset) override { shown = asset; }
    void setInitialCollectionIdentifier(const QString& id) override { identifier = id; }
    void setInitialTitle(const QString& text) override { initialTitle = text; }
    // Optional, so that a viewer opened without an asset can be told from one that was handed an
    // asset.
    std::optional<PHAsset> shown;
    QString identifier;
    QString initialTitle;
};

std::vector<float> vectorFor(int seed) {
    std::vector<float> v(117);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = std::sin(static_cast<float>(seed) * 0.37f + static_cast<float>(i) * 0.11f);
    return v;
}

GeoLocation metresNorth(double metres) {
    return GeoLocation{48.0 + metres / 111195.0, 11.0, std::nullopt};
}

// `count` photos a day apart, each `step` metres north of the one before.
QVector<FakeAsset> northwardPhotos(int count, double step) {
    // The first photo lies at 0 metres, the starting latitude itself, so with a step of 1234 the
    // distances from it are 0, 1234, 2468 and 3702 metres.
    QVector<FakeAsset> assets;
    for (int i = 0; i < count; ++i) {
        FakeAsset asset;
        asset.creationDate = day(i);
        asset.location = metresNorth(i * step);
        assets << asset;
    }
    return assets;
}

// Gives each test a delegate, a storyboard that makes the screens the grid opens, and clean
// settings. A test first calls startLibrary, then builds a grid, sets what it should list, and
// only then calls show, which puts it in the window. Grids are read through cellAt and leftTitle,
// which look at what is on screen and not at the model.
class GridScreen : public test::ShownScreenTest {
  protected:
    void SetUp() override {
        // Cell widths and request sizes follow from the scale, so it is fixed for the
        // expectations: at scale 2 a width of 101.5 points is a whole number of pixels.
        setScreenScale(2.0);
        startDelegate();
        UIStoryboard& board = storyboard();
        // Whatever asks the storyboard for the viewer gets the recording FakeViewer, which the
        // click test then finds on the navigation stack.
        board.registerViewController(ImageViewerEntry::storyboardIdentifier,
                                     [] { return new FakeViewer; });
        // The delegate is read when a grid is made, not when the factory is registered. A result
        // grid opened by a search therefore works on the same store and stored searches as the
        // grid it came from.
        board.registerViewController(CollectionGridEntry::storyboardIdentifier, [this] {
            return new CollectionViewController(delegate.get());
        });
        // These settings are reached through static functions and would carry a value over from an
        // earlier test, so they start from a known state.
        GridSettings::setSimilarityParametersChanged(false);
        LocalFavorites::replace({});
    }
    void TearDown() override {
        ShownScreenTest::TearDown();
        // Emptied again after the base class has taken its part down, so that no favourite marks
        // pass to the next test.
        LocalFavorites::replace({});
    }

    // The library, and a record with a vector for every asset.
    void startLibrary(const QVector<FakeAsset>& assets) {
        // The class name is needed: without it the method would call itself without end. Records
        // come second because they are made for the assets the library then holds.
        ShownScreenTest::startLibrary(assets);
        recordEveryAsset(vectorFor);
    }

    // The grid pushed on the window (shown on the first call).
    CollectionViewController* show(CollectionViewController* grid) {
        // The window is made once and reused by later grids of the same test. Its width of 1024
        // points is what the expected cell widths rest on.
        if (!window)
            showWindow(nullptr, QSize(1024, 768));
        push(grid, [grid] { return grid->isShown(); });
        // Lets events already posted run before the test reads the grid.
        QCoreApplication::processEvents();
        return grid;
    }

    // Returns the cell on screen for a row. A row out of view has no cell, so the grid is scrolled
    // there without animation and laid out at once. The scrolling is a side effect to reckon with:
    // a pointer from an earlier call may serve another row afterwards. The result is null if there
    // is no cell or it is of another class.
    ImageViewCell* cellAt(CollectionViewController* grid, qint64 row) {
        grid->collectionView()->scrollToItem({0, row}, UICollectionViewScrollPosition::top, false);
        grid->collectionView()->layoutIfNeeded();
        return dynamic_cast<ImageViewCell*>(grid->collectionView()->cellForItem({0, row}));
    }

    // An empty string means the bar has no button on the left, as outside selection mode.
    QString leftTitle(CollectionViewController* grid) {
        const auto& items = grid->navigationItem().leftBarButtonItems();
        return items.empty() ? QString() : items.front()->text();
    }
};

TEST_F(GridScreen, FavoritesListLocalFavoritesOnceByCreationDate) {
    FakeAsset liked;
    liked.isFavorite = true;
    liked.creationDate = day(3);
    FakeAsset plain;
    plain.creationDate = day(1);
    FakeAsset both = liked;
    both.creationDate = day(2);
    FakeAsset marked;  // the program's own mark only
    marked.creationDate = day(5);
    FakeAsset early;
    early.creationDate = day(0);
    startLibrary({liked, plain, both, marked, early});
    const QStringList id = fake->initialIdentifiers();
    // Covers the ways into the list: id[0] is the library's favourite only, id[3] and id[4] are
    // local marks only, and id[2] is both and must appear once. id[1] is neither, and the last
    // identifier has no asset behind it, so both stay out.
    LocalFavorites::replace({id[2], id[3], id[4], QStringLiteral("no-record")});

    const auto favorites = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumFavorites);
    ASSERT_EQ(favorites.count(), 1);
    auto* grid = new CollectionViewController(delegate.get());
    static_cast<CollectionGridEntry*>(grid)->setCollectionInfo(std::make_shared<CollectionInfo>(
        favorites[0], true, QStringLiteral("Favorites"), std::nullopt, std::nullopt));
    show(grid);
    // By date this is day 0, 2, 3 and 5, whatever source the favourite came from.
    EXPECT_EQ(identifiers(grid->photos()), QStringList({id[4], id[2], id[0], id[3]}));
    EXPECT_EQ(grid->title(), QStringLiteral("Favorites"));
    EXPECT_EQ(grid->collectionIdentifier(), favorites[0].localIdentifier());
}

TEST_F(GridScreen, YearsSearchCollectionsAndADeletedAlbum) {
    startLibrary({FakeAsset{}, FakeAsset{}, FakeAsset{}});
    const QStringList id = fake->initialIdentifiers();
    const ImageInfoDictionary records = delegate->store.get()->imageInfos();

    auto year = std::make_shared<YearInfo>(2021);
    // The records are given as id[2], id[0], against the library's order; the grid has to keep the
    // order of the year's own list.
    year->setImageInfos({records.value(id[2]), records.value(id[0])});
    auto* yearGrid = new CollectionViewController(delegate.get());
    yearGrid->setYearInfo(year);
    show(yearGrid);
    EXPECT_EQ(identifiers(yearGrid->photos()), QStringList({id[2], id[0]}));
    EXPECT_EQ(yearGrid->title(), QStringLiteral("2021"));
    EXPECT_EQ(yearGrid->collectionIdentifier(), QStringLiteral("2021"));

    auto searched =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 1);
    // The identifier without an asset is dropped, and the others keep the order of the search
    // result, which is a ranking and must not be sorted.
    searched->setPhotos({id[1], QStringLiteral("gone"), id[0]});
    auto* smartGrid = new CollectionViewController(delegate.get());
    smartGrid->setSmartCollectionInfo(searched);
    navigation->pushViewController(smartGrid, false);
    ASSERT_TRUE(waitUntil([smartGrid] { return smartGrid->isShown(); }));
    EXPECT_EQ(identifiers(smartGrid->photos()), QStringList({id[1], id[0]}));
    // A stored search is identified by its title, as the year above is by its number.
    EXPECT_EQ(smartGrid->collectionIdentifier(), searched->title());

    const auto trip = albumRecord(QStringLiteral("Trip"), {id[0], id[1]});
    auto* albumGrid = new CollectionViewController(delegate.get());
    albumGrid->setCollectionInfo(trip);
    navigation->pushViewController(albumGrid, false);
    ASSERT_TRUE(waitUntil([albumGrid] { return albumGrid->isShown(); }));
    EXPECT_EQ(albumGrid->photos().size(), 2);
    // The album goes: the grid empties and keeps its title.
    delegate->collectionInfos.set({});
    albumGrid->reloadCollection();
    EXPECT_TRUE(albumGrid->photos().isEmpty());
    // Only the delegate's list was emptied, so the reload must have looked the album up there
    // again. Finding none, the grid drops its record, and the title is what remains of it.
    EXPECT_EQ(albumGrid->collectionInfo(), nullptr);
    EXPECT_EQ(albumGrid->title(), QStringLiteral("Trip"));
}

TEST(GridThumbnailCaching, UpToTenThousandPhotosArePreCached) {
    // One count at the limit and one just above it: 10000 photos are still pre-cached, 10001 are
    // not.
    for (const qsizetype count : {qsizetype(10000), qsizetype(10001)}) {
        QVector<PHAsset> photos;
        photos.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            photos << makeAsset(QStringLiteral("c%1").arg(i));
        GridThumbnails thumbnails;
        thumbnails.setFetchSize(QSize(203, 203));
        thumbnails.setPhotos(photos, false, false);
        EXPECT_EQ(thumbnails.isCaching(), count <= GridThumbnails::maxCachingImages) << count;
        // The fetch options are the same on both sides of the limit.
        EXPECT_TRUE(thumbnails.fetchOptions().synchronous);
        EXPECT_TRUE(thumbnails.fetchOptions().networkAccessAllowed);
    }
}

TEST_F(GridScreen, SelectionModeTextsButtonsKeysAndShiftRanges) {
    // The video is appended last, at row 5, so the title can speak of photos until the selection
    // reaches it and of items from then on.
    QVector<FakeAsset> assets(5);
    FakeAsset video;
    video.mediaType = PHAssetMediaType::video;
    video.duration = 3;
    assets << video;
    startLibrary(assets);
    const QStringList id = fake->initialIdentifiers();
    auto* grid = new CollectionViewController(delegate.get());
    grid->setCollectionInfo(albumRecord(QStringLiteral("Trip"), id));
    show(grid);
    ASSERT_EQ(grid->photos().size(), 6);
    // 1024 points at scale 2: ten columns.
    EXPECT_DOUBLE_EQ(grid->cellWidth(), 101.5);
    EXPECT_EQ(grid->selectButton()->text(), QStringLiteral("Select"));

    grid->toggleSelectionMode();
    EXPECT_TRUE(grid->isSelectingItems());
    EXPECT_EQ(grid->selectButton()->text(), QStringLiteral("Cancel"));
    // The font is dereferenced on the next line, so a missing one has to end the test here.
    ASSERT_TRUE(grid->selectButton()->titleFont(UIControlState::normal));
    EXPECT_TRUE(grid->selectButton()->titleFont(UIControlState::normal)->bold());
    EXPECT_EQ(grid->title(), QStringLiteral("Select Items"));
    EXPECT_EQ(leftTitle(grid), QStringLiteral("Select All"));
    // Entering the mode selects nothing, and without a selection none of the four buttons has
    // anything to work on.
    EXPECT_FALSE(grid->exportButton()->isEnabled() || grid->addToButton()->isEnabled() ||
                 grid->deleteButton()->isEnabled() || grid->searchButton()->isEnabled());

    for (qint64 row : {0, 1, 2}) {
        ImageViewCell* cell = cellAt(grid, row);
        ASSERT_TRUE(cell);
        // The second argument tells whether Shift was held. Plain clicks add up here, and the last
        // of them, on row 2, becomes the start of the next range.
        grid->imageSelected(*cell, false);
        EXPECT_TRUE(cell->showSelected);
    }
    EXPECT_EQ(grid->title(), QStringLiteral("3 Photos Selected"));
    EXPECT_TRUE(grid->exportButton()->isEnabled());
    EXPECT_TRUE(grid->searchButton()->isEnabled());
    EXPECT_TRUE(grid->deleteButton()->isEnabled());

    // Shift+click: from the last clicked cell on, without a reload.
    ImageViewCell* fifth = cellAt(grid, 4);
    // Both cells are fetched before the click, so that the same pointers can be checked
    // afterwards. The range from row 2 to row 4 adds rows 3 and 4, and the title goes from three
    // to five.
    ImageViewCell* fourth = cellAt(grid, 3);
    grid->imageSelected(*fifth, true);
    EXPECT_TRUE(fourth->showSelected);
    EXPECT_TRUE(fifth->showSelected);
    // The same pointer for row 3 shows that the cell was updated in place; a reload could have
    // handed the row to another cell.
    EXPECT_EQ(fourth, cellAt(grid, 3));
    EXPECT_EQ(grid->title(), QStringLiteral("5 Photos Selected"));
    // Row 5 is the video, which turns "Photos" into "Items". With six of six selected the left
    // button changes to its opposite.
    grid->imageSelected(*cellAt(grid, 5), true);
    EXPECT_EQ(grid->title(), QStringLiteral("6 Items Selected"));
    EXPECT_EQ(leftTitle(grid), QStringLiteral("Deselect All"));
    // Clicking a selected cell deselects it.
    grid->imageSelected(*cellAt(grid, 0), false);
    EXPECT_EQ(grid->title(), QStringLiteral("5 Items Selected"));
    EXPECT_EQ(leftTitle(grid), QStringLiteral("Select All"));

    // The keys: Ctrl+Shift+A selects none, Ctrl+A all, Escape leaves.
    const auto actionFor = [grid](const QKeySequence& keys) {
        for (const UIKeyCommand& command : grid->keyCommands())
            if (command.keySequence() == keys)
                return command.action;
        return QString();
    };
    ASSERT_TRUE(grid->sendAction(actionFor(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)), grid));
    EXPECT_TRUE(grid->selection().isEmpty());
    // Selecting none stays in selection mode; the title goes back to its text for an empty
    // selection, not to the album's name.
    EXPECT_EQ(grid->title(), QStringLiteral("Select Items"));
    ASSERT_TRUE(grid->sendAction(actionFor(QKeySequence(Qt::CTRL | Qt::Key_A)), grid));
    EXPECT_EQ(grid->selection().count(), 6);
    EXPECT_FALSE(cellAt(grid, 2) == nullptr);
    EXPECT_TRUE(cellAt(grid, 2)->showSelected);
    EXPECT_FALSE(actionFor(QKeySequence(Qt::CTRL | Qt::Key_Home)).isEmpty());
    EXPECT_FALSE(actionFor(QKeySequence(Qt::CTRL | Qt::Key_End)).isEmpty());
    EXPECT_FALSE(actionFor(QKeySequence(Qt::Key_Delete)).isEmpty());
    ASSERT_TRUE(grid->sendAction(actionFor(QKeySequence(Qt::Key_Escape)), grid));
    // Escape undoes all of the mode: the selection is dropped, and the title, the button with its
    // plain font and the empty left side of the bar come back. Cells on screen must lose their
    // marks too.
    EXPECT_FALSE(grid->isSelectingItems());
    EXPECT_TRUE(grid->selection().isEmpty());
    EXPECT_EQ(grid->title(), QStringLiteral("Trip"));
    EXPECT_EQ(grid->selectButton()->text(), QStringLiteral("Select"));
    EXPECT_FALSE(grid->selectButton()->titleFont(UIControlState::normal)->bold());
    EXPECT_TRUE(grid->navigationItem().leftBarButtonItems().empty());
    EXPECT_FALSE(cellAt(grid, 2)->showSelected);
}

TEST_F(GridScreen, TheSelectionTitleFollowsPhotosTheLibraryTookAway) {
    startLibrary(QVector<FakeAsset>(7));
    const QStringList id = fake->initialIdentifiers();
    // A result grid drops the photos that lost their records; an album grid
    // reloads its album.
    const struct {
        const char* what;
        bool result;
    } grids[] = {{"a search result", true}, {"an album", false}};
    // The search result has to come first. Its pass takes away records only, which
    // recordEveryAsset restores at the end, while the album's pass deletes the assets from the
    // library. The other way round the search would find one photo instead of seven.
    for (const auto& g : grids) {
        SCOPED_TRACE(g.what);
        auto* grid = new CollectionViewController(delegate.get());
        if (g.result) {
            // With seven records, a search from one photo lists all seven.
            grid->setShowSimilarImages(true);
            grid->setInitialAssets({*PHAsset::fetchAssets(QStringList{id[0]}).firstObject()});
        } else {
            grid->setCollectionInfo(albumRecord(QStringLiteral("Trip"), id));
        }
        show(grid);
        // Positions are taken from what the grid shows, since a ranked result need not follow the
        // library's order.
        const QStringList shown = identifiers(grid->photos());
        ASSERT_EQ(shown.size(), 7);
        grid->toggleSelectionMode();
        // Row 6 is left unselected; it is the photo that survives both deletions.
        for (qint64 row = 0; row < 6; ++row)
            grid->imageSelected(*cellAt(grid, row), false);
        ASSERT_EQ(grid->title(), QStringLiteral("6 Photos Selected"));

        // Another program deletes a selected photo, then every other one.
        const auto takeAway = [&](const QStringList& gone) {
            // A result grid works from the records, so they are edited in a local copy and put
            // back before the search runs again; the assets stay. For the album the assets go from
            // the library itself, and the reload must wait until the library has finished.
            if (g.result) {
                ImageInfoDictionary records = delegate->store.get()->imageInfos();
                for (const QString& identifier : gone)
                    records.remove(identifier);
                delegate->store.get()->setImageInfos(records);
                grid->reloadSimilarImages();
            } else {
                fake->removeAssets(gone);
                ASSERT_TRUE(fake->waitUntilIdle());
                grid->reloadCollection();
            }
        };
        // One selected photo goes: six remain and five of them are selected, so the title must
        // drop by one and the button still offers to select all.
        takeAway({shown[2]});
        EXPECT_EQ(grid->photos().size(), 6);
        EXPECT_EQ(grid->selection().count(), 5);
        EXPECT_EQ(grid->title(), QStringLiteral("5 Photos Selected"));
        EXPECT_EQ(leftTitle(grid), QStringLiteral("Select All"));
        // The other five selected photos go. The photo left was never selected, so the selection
        // is empty although the grid is not, and the buttons must turn off.
        takeAway({shown[0], shown[1], shown[3], shown[4], shown[5]});
        EXPECT_EQ(identifiers(grid->photos()), QStringList{shown[6]});
        EXPECT_EQ(grid->title(), QStringLiteral("Select Items"));
        EXPECT_FALSE(grid->exportButton()->isEnabled() || grid->addToButton()->isEnabled() ||
                     grid->deleteButton()->isEnabled());
        navigation->popViewController(false);
        // The next grid is pushed only once the navigation is back at its root.
        ASSERT_TRUE(waitUntil([this] { return navigation->topViewController() == root; }));
        recordEveryAsset(vectorFor);
    }
}

// A photo whose file cannot be decoded left its cell plain white, a white
// photo to the eye; it shows the grey picture of an image that cannot be had,
// while the readable photos beside it show themselves.
TEST_F(GridScreen, AnUnreadablePhotoShowsThatItsPictureCannotBeHad) {
    const QColor colours[] = {Qt::red, Qt::white, Qt::blue};
    QVector<FakeAsset> assets;
    for (int i = 0; i < 3; ++i)
        assets << photo(QStringLiteral("p%1").arg(i), {400, 300}, colours[i],
                        ShownScreenTest::day(i + 1));
    // The white photo's file ends within its header.
    ASSERT_TRUE(QFile::resize(dir.filePath(QStringLiteral("p1.jpg")), 120));
    // Comes after the file was cut short, so nothing can have read the whole picture first.
    startLibrary(assets);
    auto* grid = new CollectionViewController(delegate.get());
    grid->setCollectionInfo(albumRecord(QStringLiteral("Trip"), ids));
    show(grid);
    ASSERT_EQ(grid->photos().size(), 3);

    // The grey is read from the picture itself. It has to differ from white, or the check could
    // not tell the substitute from the photo it stands in for.
    const QImage unavailable = UIImage::named(QStringLiteral("EmptyImageGray-44"));
    ASSERT_FALSE(unavailable.isNull());
    const QColor grey = unavailable.pixelColor(0, 0);
    ASSERT_NE(grey, QColor(Qt::white));
    for (qint64 row = 0; row < 3; ++row) {
        ImageViewCell* cell = cellAt(grid, row);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell->asset.has_value());
        // The colour is looked up by the cell's own identifier, so the check doesn't depend on the
        // order in which the grid lists the photos.
        const int i = int(ids.indexOf(cell->asset->localIdentifier()));
        SCOPED_TRACE(i);
        const QImage shown = cell->imageView()->image();
        ASSERT_FALSE(shown.isNull());
        const QColor corner = shown.pixelColor(1, 1);
        const QColor expected = i == 1 ? grey : colours[i];
        // Sums the differences of the three channels. Up to 12 is allowed because JPEG doesn't
        // keep colours exactly; differences of 5, 4 and 3 still pass, while grey and white must
        // lie further apart.
        EXPECT_LE(std::abs(corner.red() - expected.red()) +
                      std::abs(corner.green() - expected.green()) +
                      std::abs(corner.blue() - expected.blue()),
                  12)
            << corner.name().toStdString();
    }
}

TEST_F(GridScreen, EmptyGridInSelectionModeCountsAsAllSelected) {
    startLibrary({});
    auto* grid = new CollectionViewController(delegate.get());
    grid->setSmartCollectionInfo(
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 1));
    show(grid);
    grid->toggleSelectionMode();
    EXPECT_EQ(grid->title(), QStringLiteral("Select Items"));
    // Zero selected of zero photos counts as everything selected, so the button offers to
    // deselect, although there is nothing to export or delete.
    EXPECT_EQ(leftTitle(grid), QStringLiteral("Deselect All"));
    EXPECT_FALSE(grid->exportButton()->isEnabled() || grid->deleteButton()->isEnabled());
    // There is no item to scroll to; both calls must simply return.
    grid->scrollToTop();
    grid->scrollToBottom();
}

TEST_F(GridScreen, AClickOpensTheViewerOnlyOutsideSelectionMode) {
    startLibrary({FakeAsset{}, FakeAsset{}});
    const QStringList id = fake->initialIdentifiers();
    auto* grid = new CollectionViewController(delegate.get());
    const auto trip = albumRecord(QStringLiteral("Trip"), id);
    grid->setCollectionInfo(trip);
    show(grid);
    // In selection mode the click marks the cell and the grid stays on top. The mode is left again
    // before the same click is tried as an opening one.
    grid->toggleSelectionMode();
    grid->imageSelected(*cellAt(grid, 1), false);
    EXPECT_EQ(navigation->viewControllers().back(), grid);
    grid->toggleSelectionMode();

    grid->imageSelected(*cellAt(grid, 1), false);
    auto* viewer = dynamic_cast<FakeViewer*>(navigation->viewControllers().back());
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(viewer->shown);
    EXPECT_EQ(viewer->shown->localIdentifier(), id[1]);
    // The viewer gets the identifier of the album's collection, not its title, which is passed
    // separately.
    EXPECT_EQ(viewer->identifier, trip->asset().localIdentifier());
    EXPECT_EQ(viewer->initialTitle, QStringLiteral("Trip"));
}

TEST_F(GridScreen, SearchOnASelectionOpensAResultGridAndStoresIt) {
    // More photos than a result holds: of the 130, the search lists 120.
    startLibrary(QVector<FakeAsset>(130));
    const QStringList id = fake->initialIdentifiers();
    auto* grid = new CollectionViewController(delegate.get());
    grid->setCollectionInfo(albumRecord(QStringLiteral("All"), id));
    show(grid);
    // Set beforehand so that the search can be seen to clear it.
    GridSettings::setSimilarityParametersChanged(true);
    grid->toggleSelectionMode();
    // Clicked out of order. The result still starts with rows 2, 7 and 50, in the order of the
    // grid, so the key photo stored below is id[2] and not the first one clicked.
    for (qint64 row : {7, 2, 50})
        grid->imageSelected(*cellAt(grid, row), false);
    grid->searchSimilar();
    auto* result = dynamic_cast<CollectionViewController*>(navigation->viewControllers().back());
    ASSERT_TRUE(result);
    ASSERT_NE(result, grid);
    ASSERT_TRUE(waitUntil([result] { return result->isShown(); }));
    ASSERT_EQ(result->photos().size(), 120);
    EXPECT_EQ(identifiers(result->photos().mid(0, 3)), QStringList({id[2], id[7], id[50]}));
    EXPECT_TRUE(result->showSimilarImages());
    // The result opens in selection mode with the three query photos selected, ready to be changed
    // and searched again.
    EXPECT_TRUE(result->isSelectingItems());
    EXPECT_EQ(result->title(), QStringLiteral("3 Photos Selected"));
    EXPECT_FALSE(GridSettings::similarityParametersChanged());
    // The last similarity result is kept under key 0 in the delegate's stored searches.
    const auto stored = delegate->smartCollectionInfos.get().value(0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->photos().size(), 120);
    EXPECT_EQ(stored->keyAssetLocalizedIdentifier(), id[2]);

    // Searching again on the result with all of it but one cell selected.
    stored->setEnabled(false);
    result->selectAllItems();
    result->searchSimilar();
    // The second search runs in the result grid itself, so the same pointer is asked again; with
    // all 120 photos as the query, the list keeps its size.
    EXPECT_EQ(result->photos().size(), 120);
    EXPECT_FALSE(delegate->smartCollectionInfos.get().value(0)->isEnabled());
}

TEST_F(GridScreen, ADarkViewerModeMakesTheResultGridDarkOnALightDesktop) {
    startLibrary(QVector<FakeAsset>(3));
    // Set before the grid is made. Mode 1 must give the result grid the dark style whatever the
    // desktop uses.
    Settings::imageViewerMode.set(1);
    auto* grid = new CollectionViewController(delegate.get());
    grid->setShowSimilarImages(true);
    grid->setInitialAssets({*PHAsset::fetchAssets().firstObject()});
    show(grid);
    EXPECT_EQ(grid->overrideUserInterfaceStyle(), UIUserInterfaceStyle::dark);
    // A change of the desktop's appearance reaches the grid through this call and must not take
    // the dark style away.
    grid->traitCollectionDidChange(UITraitCollection::current());
    EXPECT_EQ(grid->overrideUserInterfaceStyle(), UIUserInterfaceStyle::dark);
    EXPECT_EQ(grid->photoCount(), 3);
    // The setting outlives the test and is put back for those that follow.
    Settings::imageViewerMode.set(0);
}

TEST_F(GridScreen, NearbyResultShowsDistancesAndFallsBackWithoutALocation) {
    QVector<FakeAsset> assets = northwardPhotos(4, 1234.0);
    // The fifth photo has no location: the nearby search must leave it out, and later it serves as
    // the query that can't be searched by place.
    assets << FakeAsset{};
    startLibrary(assets);
    const QStringList id = fake->initialIdentifiers();
    const PHAsset reference = *PHAsset::fetchAssets(QStringList{id[0]}).firstObject();
    GridSettings::setDistanceUnitType(GridSettings::metricDistances);

    auto* grid = new CollectionViewController(delegate.get());
    CollectionGridEntry* entry = grid;
    entry->setShowSimilarImages(true);
    entry->setSearchNearby(true);
    entry->setInitialAssets({reference});
    show(grid);
    EXPECT_EQ(grid->title(), QStringLiteral("Nearby Images"));
    EXPECT_EQ(entry->photoCount(), 4);
    EXPECT_EQ(grid->nearbyImageInfos().size(), 4u);
    // Nearby results use wider cells: at 1024 points, seven columns of 145 instead of ten of
    // 101.5.
    EXPECT_DOUBLE_EQ(grid->cellWidth(), 145);
    ImageViewCell* first = cellAt(grid, 0);
    EXPECT_FALSE(first->distanceOverlay()->isHidden());
    // The query photo itself is 0 metres away. Its overlay is visible but without a text, whereas
    // the next photo, at 1234 metres, reads 1.2 km in the current locale.
    EXPECT_EQ(first->distanceLabel()->text(), QString());
    EXPECT_EQ(cellAt(grid, 1)->distanceLabel()->text(), QLocale().toString(1.2, 'f', 1) + " km");
    GridSettings::setDistanceUnitType(GridSettings::noDistances);
    // The cells have to be filled again for the changed unit to show.
    grid->reloadCollectionView();
    EXPECT_TRUE(cellAt(grid, 1)->distanceOverlay()->isHidden());
    // Metric again before the next search, so that the empty label checked there comes from the
    // missing distances and not from the unit.
    GridSettings::setDistanceUnitType(GridSettings::metricDistances);

    // The viewer reuses the grid for an image without a location.
    entry->setInitialAssets({*PHAsset::fetchAssets(QStringList{id[4]}).firstObject()});
    entry->runImageSearch();
    EXPECT_EQ(grid->title(), QStringLiteral("Nearby Images"));
    // Without a location to start from, the search falls back to one that lists all five photos.
    // The title stays, but there are no distances, so the labels must be empty.
    EXPECT_EQ(entry->photoCount(), 5);
    EXPECT_TRUE(grid->nearbyImageInfos().empty());
    EXPECT_EQ(cellAt(grid, 1)->distanceLabel()->text(), QString());

    // No query: no result, and the stored one goes.
    entry->setInitialAssets({});
    entry->runImageSearch();
    EXPECT_EQ(entry->photoCount(), 0);
    EXPECT_FALSE(delegate->smartCollectionInfos.get().contains(0));
}

TEST_F(GridScreen, AReusedCellShowsItsNewItemAndNothingOfItsLast) {
    // Enough photos that the cells of the first lines serve the last ones;
    // favourites, selected photos and distances vary from row to row.
    QVector<FakeAsset> assets = northwardPhotos(300, 700.0);
    // Every third photo is a favourite, and every second one is selected below. Over six rows this
    // gives each combination of the two marks, so a cell that kept a mark from its last row is
    // likely to differ from its new one.
    for (qsizetype i = 0; i < assets.size(); i += 3)
        assets[i].isFavorite = true;
    startLibrary(assets);
    const QStringList id = fake->initialIdentifiers();
    GridSettings::setDistanceUnitType(GridSettings::metricDistances);
    const auto trip = albumRecord(QStringLiteral("Trip"), id);

    const struct {
        const char* what;
        bool nearby;
    } grids[] = {{"an album in selection mode", false}, {"a nearby result", true}};
    for (const auto& g : grids) {
        SCOPED_TRACE(g.what);
        auto* grid = new CollectionViewController(delegate.get());
        if (g.nearby) {
            grid->setShowSimilarImages(true);
            grid->setSearchNearby(true);
            grid->setInitialAssets({*PHAsset::fetchAssets(QStringList{id[0]}).firstObject()});
        } else {
            grid->setCollectionInfo(trip);
            QVector<PHAsset> selected;
            for (qsizetype i = 0; i < id.size(); i += 2)
                selected << *PHAsset::fetchAssets(QStringList{id[i]}).firstObject();
            // Handed over before the grid is shown, so the cells have to pick the selection up
            // when they are first filled.
            grid->setSelectedPhotos(selected);
        }
        show(grid);
        ASSERT_GT(grid->photos().size(), 100);
        grid->collectionView()->layoutIfNeeded();

        // Every cell of the first lines, then the end of the list.
        std::vector<std::pair<QPointer<ImageViewCell>, qint64>> before;
        // Asks for cells without scrolling, so these are the ones first on screen. The QPointer
        // turns null if a cell is deleted later, and the row is kept to tell whether the cell has
        // moved.
        for (qint64 row = 0; row < 20; ++row)
            if (auto* cell =
                    dynamic_cast<ImageViewCell*>(grid->collectionView()->cellForItem({0, row})))
                before.emplace_back(cell, row);
        ASSERT_EQ(before.size(), 20u);
        grid->scrollToBottom();
        // The last row having a cell shows that the scrolling has arrived and been laid out.
        ASSERT_TRUE(waitUntil([grid] {
            grid->collectionView()->layoutIfNeeded();
            return grid->collectionView()->cellForItem({0, grid->photos().size() - 1}) != nullptr;
        }));

        // Searches the rows for the one a cell serves now; -1 means that it serves none at the
        // moment.
        const auto rowOf = [grid](const ImageViewCell* cell) -> qint64 {
            for (qint64 row = 0; row < grid->photos().size(); ++row)
                if (grid->collectionView()->cellForItem({0, row}) == cell)
                    return row;
            return -1;
        };
        const ImageInfoDictionary records = delegate->store.get()->imageInfos();
        // What every reused cell must show of its new row.
        const struct {
            // Each entry pairs what the cell shows with what its new row calls for, both as text,
            // so that one loop can compare them and name the field that was left over from the
            // last row.
            const char* field;
            std::function<QString(const ImageViewCell&)> shown;
            std::function<QString(qint64)> expected;
        } fields[] = {
            {"asset",
             [](const ImageViewCell& c) { return c.asset ? c.asset->localIdentifier() : "none"; },
             [grid](qint64 row) { return grid->photos()[row].localIdentifier(); }},
            {"collection identifier", [](const ImageViewCell& c) { return c.collectionIdentifier; },
             [grid](qint64) { return grid->collectionIdentifier(); }},
            {"grid",
             [grid](const ImageViewCell& c) {
                 return QString::number(c.collectionController.data() == grid);
             },
             [](qint64) { return QStringLiteral("1"); }},
            {"selected",
             [](const ImageViewCell& c) {
                 // Puts the flag, the check mark and the shade side by side: "1 1 1" or "0 0 0"
                 // when they agree, while a view forgotten on reuse shows up as a mixture.
                 return QStringLiteral("%1 %2 %3")
                     .arg(c.showSelected)
                     .arg(!c.checkMarkView()->isHidden())
                     .arg(!c.overlay()->isHidden());
             },
             [grid](qint64 row) {
                 const bool on = grid->selection().contains(grid->photos()[row]);
                 // A single arg call fills all three places, since they carry the same number.
                 return QStringLiteral("%1 %1 %1").arg(on);
             }},
            {"favourite",
             [](const ImageViewCell& c) { return QString::number(!c.favoriteView()->isHidden()); },
             [grid, &records](qint64 row) {
                 const auto record = records.value(grid->photos()[row].localIdentifier());
                 // A photo without a record counts as no favourite; the null check comes before
                 // the call.
                 return QString::number(record && record->isFavorite());
             }},
            {"distance",
             [](const ImageViewCell& c) {
                 return c.distanceOverlay()->isHidden() ? QStringLiteral("hidden")
                                                        : c.distanceLabel()->text();
             },
             [grid, &g](qint64 row) {
                 if (!g.nearby)
                     return QStringLiteral("hidden");
                 // Row 0 is the query photo, whose label is empty; the other rows show the
                 // distance stored at the same index.
                 return row == 0 ? QString()
                                 : distanceText(grid->nearbyImageInfos()[size_t(row)].distance,
                                                GridSettings::metricDistances, QLocale());
             }},
        };
        int reused = 0;
        for (const auto& [cell, first] : before) {
            // Passes over cells that were deleted, that wait without a row, or that still serve
            // their first row: none of these has been filled for a new item.
            if (!cell)
                continue;
            const qint64 row = rowOf(cell);
            if (row < 0 || row == first)
                continue;
            ++reused;
            for (const auto& f : fields)
                EXPECT_EQ(f.shown(*cell), f.expected(row))
                    << f.field << ": the cell of row " << first << " now at row " << row;
        }
        // Without a single reused cell the loop above would have compared nothing and passed.
        EXPECT_GT(reused, 0);
        navigation->popViewController(false);
        ASSERT_TRUE(waitUntil([this] { return navigation->topViewController() == root; }));
    }
}

TEST(GridBadges, DrawnOnceAndSharedByEveryBadge) {
    // Set before the badges are made, because the expected 56 pixels are 28 points at scale 2.
    UIScreen::main().setOverride(std::nullopt, 2.0);
    CheckMarkView first(QRectF(0, 0, 28, 28));
    CheckMarkView larger(QRectF(0, 0, 40, 40));
    const QImage& mark = CheckMarkView::checkMarkImage();
    ASSERT_FALSE(mark.isNull());
    EXPECT_EQ(mark.size(), QSize(56, 56));
    // Equal cache keys mean that both layers share one image and not two equal ones. The larger
    // badge doesn't get a drawing of its own.
    EXPECT_EQ(larger.layer()->contents().cacheKey(), first.layer()->contents().cacheKey());
    // The blue disc with its white tick; clear outside the inset ring.
    const QColor centre = mark.pixelColor(16, 16);
    EXPECT_GT(centre.blue(), 180);
    EXPECT_LT(centre.red(), 60);
    EXPECT_EQ(mark.pixelColor(1, 1).alpha(), 0);
    FavoriteView heart(QRectF(0, 0, 28, 28));
    FavoriteView other(QRectF(0, 0, 10, 10));
    EXPECT_EQ(heart.layer()->contents().cacheKey(), other.layer()->contents().cacheKey());
    // The main screen is shared by the whole program, so the override is taken back.
    UIScreen::main().setOverride(std::nullopt, std::nullopt);
}

}  // namespace
}  // namespace vorla
