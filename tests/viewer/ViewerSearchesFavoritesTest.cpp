// The viewer's searches, its filter button and its heart, on a navigation
// stack of small stand-ins for the map, the filter and the grid (each counts
// what the viewer asks of it) and real viewers, over a fake library with an
// image record for every photo but the last.

#include "MediaFixtures.h"
#include "ShownScreenTest.h"
#include "TestSupport.h"
#include "ViewerTestAccess.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgViewProtocol.h"
#include "library/LibraryChangeScreens.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/LocalFavorites.h"
#include "model/ScreenEntries.h"
#include "model/ViewerSettings.h"
#include "navigation/MapScreenServices.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"
#include "viewer/ImageViewController.h"
#include "viewer/ViewerFavorites.h"
#include "viewer/ViewerSearches.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

// Checks what a search, the filter button or a press of the heart makes the other screens on the
// navigation stack do. ViewerStack::SetUp builds the photos, then the delegate and its records,
// then the window with the map at its root, and registers segues whose factories create the
// counting screens. A test pushes screens, acts on the top viewer, waits until the stack or the
// library has settled, and compares the logs and fields of the screens below. FavoriteStack adds a
// fixed pile of screens for the heart, and its logs are emptied after the pile is built so that
// pushing adds nothing to them.
class CountingMap : public UIViewController, public MapScreenServices {
  public:
    bool selectedAll() const override { return true; }
    bool selectedCollectionsChanged() const override { return false; }
    void setSelectedCollectionsChanged(bool) override {}
    void setForceResortingOfMap(bool) override {}
    QSet<QString> globalMapLocalIdentifiers() const override { return {}; }
    MapView* mapView() const override { return nullptr; }
    void fetchKeyAsset(const std::shared_ptr<CollectionInfo>& record) override {
        fetched.push_back(record);
    }
    void showTutorialAtPan() override {}
    void showImageInMap(const PHAsset&) override {}
    void normalizeMapView(bool, bool) override {}
    void updateFilterButton(bool) override {}
    bool filterButtonsHidden() const override { return false; }

    std::vector<std::shared_ptr<CollectionInfo>> fetched;
};

class CountingFilter : public UIViewController,
                       public LibraryFilterScreen,
                       public CollectionFilterEntry {
  public:
    void updateSortedInfos() override { calls << QStringLiteral("sorted"); }
    // Logged under its own word so that a heart that also took a snapshot would show up:
    // refreshed() does not contain it, and the tests compare whole lists.
    void saveOriginalSelection() override { calls << QStringLiteral("snapshot"); }
    void updateFilterHeader() override { calls << QStringLiteral("header"); }
    void reloadTableData() override { calls << QStringLiteral("table"); }
    void setShowGotoMapButtonOnSearch(bool show) override { gotoMapOnSearch = show; }

    // Keeps the calls in the order they came, so a repeated, additional or reordered call makes a
    // comparison with refreshed() fail.
    QStringList calls;
    // Starts true, the opposite of what the filter test expects, so the false seen there must come
    // from a call to the setter.
    bool gotoMapOnSearch = true;
};

class CountingGrid : public UIViewController, public CollectionGridEntry, public LibraryGridScreen {
  public:
    // CollectionGridEntry.
    void setCollectionInfo(std::shared_ptr<CollectionInfo> info) override {
        collection = std::move(info);
    }
    // Both interfaces work on the same fields: what is set here through CollectionGridEntry is
    // what showSimilarImages() reports through LibraryGridScreen. The same holds for
    // setCollectionInfo() and collectionInfo().
    void setShowSimilarImages(bool show) override { similar = show; }
    bool searchNearby() const override { return nearby; }
    void setSearchNearby(bool near) override { nearby = near; }
    QVector<PHAsset> initialAssets() const override { return query; }
    void setInitialAssets(const QVector<PHAsset>& assets) override { query = assets; }
    QObject* imageViewController() const override { return opener; }
    void setImageViewController(QObject* viewer) override { opener = viewer; }
    // Logs the request and finds nothing, so the query stays as it was handed over and a test can
    // inspect it afterwards.
    void runImageSearch() override { calls << QStringLiteral("search"); }
    // No results exist here, so the count is that of the query: 1 after a search for one image, 0
    // for an empty query.
    qsizetype photoCount() const override { return query.size(); }
    void scrollToFirstPhoto() override { calls << QStringLiteral("scroll"); }
    // LibraryGridScreen.
    std::shared_ptr<CollectionInfo> collectionInfo() const override { return collection; }
    // Null here and in smartCollectionInfo(), so a grid can be recognised as the favourites
    // album's or another's by its collection record alone.
    std::shared_ptr<YearInfo> yearInfo() const override { return nullptr; }
    std::shared_ptr<SmartCollectionInfo> smartCollectionInfo() const override { return nullptr; }
    bool showSimilarImages() const override { return similar; }
    // The three reloads log different words, because the tests must tell them apart: "collection"
    // for the album's content, "similar" for a repeated search and "cells" for a plain redraw.
    void reloadCollection() override { calls << QStringLiteral("collection"); }
    void reloadSimilarImages() override { calls << QStringLiteral("similar"); }
    void reloadCollectionView() override { calls << QStringLiteral("cells"); }

    std::shared_ptr<CollectionInfo> collection;
    bool similar = false;
    bool nearby = false;
    QVector<PHAsset> query;
    // A QPointer turns null when the viewer is destroyed, so a grid that outlives its opener holds
    // no dangling address. A grid pushed directly by a test starts with null here until the test
    // sets it.
    QPointer<QObject> opener;
    QStringList calls;
};

// A viewer as its searches and the heart's refresh ask it, counted; its
// segues fill their destinations as the viewer's do.
class CountingViewer : public UIViewController,
                       public ViewerSearchScreen,
                       public FavoritesViewerScreen {
  public:
    UIViewController& viewController() override { return *this; }
    std::optional<PHAsset> currentlyViewedAsset() const override { return shown; }
    // Searches compare by identity: passing the address of this item as the sender gives a nearby
    // search, while passing &similar gives one that is not nearby.
    const QObject* searchNearbyButton() const override { return &nearby; }
    // Records the request without changing `shown`, so the viewer still reports the photo that the
    // test gave it.
    void showQueryImage(const PHAsset& asset) override { queries << asset.localIdentifier(); }
    bool browsesFavoritesAlbum() const override { return favorites; }
    // The flag itself is stored, so a list of {true} means exactly one reload, and one that asked
    // to keep the centre view.
    void reloadCurrentCollection(bool keepCenterView) override { reloads << keepCenterView; }
    void updateDisplay() override { ++displays; }
    // Hands the segue to the shared function that fills a result grid. The new grid is pushed by a
    // segue, and this is the step at which it can receive its query and opener.
    void prepare(UIStoryboardSegue& segue, QObject* sender) override {
        prepareSearchDestination(*this, segue, sender);
    }

    std::optional<PHAsset> shown;
    UIBarButtonItem similar{QStringLiteral("Similar")};
    UIBarButtonItem nearby{QStringLiteral("Nearby")};
    bool favorites = false;
    QStringList queries;
    QList<bool> reloads;
    int displays = 0;
};

// Photos 0 to 2 may be edited, photo 0 is a library favourite; photo 3 lies
// in the shared album "Nature" and photo 4 is a video there; photo 5 has
// no image record.
class ViewerStack : public ShownScreenTest {
  protected:
    void SetUp() override {
        // The local favourites and the notice setting are reached through static functions and
        // belong to no fixture object, so marks left by an earlier test would otherwise still
        // count here.
        LocalFavorites::replace({});
        ViewerSettings::setNoFavoriteInfo(false);
        QVector<FakeAsset> assets;
        for (int i = 0; i < 6; ++i) {
            FakeAsset asset;
            if (i != 4) {
                // The date rises by a day with each index and the colour stays in range: photo 5
                // gets (200, 100, 50) and day 15, photo 0 gets (0, 100, 200) and day 10.
                asset = photo(QStringLiteral("p%1").arg(i), QSize(64, 48),
                              QColor(40 * i, 100, 200 - 30 * i), day(10 + i));
            } else {
                // Filled in by hand instead of through photo(), with the same pixel size and the
                // next date in the series, so that apart from its type and duration it fits in
                // with its neighbours.
                asset.mediaType = PHAssetMediaType::video;
                asset.duration = 3;
                asset.pixelWidth = 64;
                asset.pixelHeight = 48;
                asset.creationDate = day(10 + i);
            }
            asset.isFavorite = i == 0;
            // Every photo has a place, so that the nearby search is offered.
            asset.location = GeoLocation{47.37 + 0.01 * i, 8.54, std::nullopt};
            // Membership of the shared album is what sends the heart of these two down the local
            // path: the tests expect their marks in LocalFavorites, while photo 1 gets the
            // library's own flag.
            if (i == 3 || i == 4)
                asset.sharedAlbum = QStringLiteral("Nature");
            assets.push_back(asset);
        }
        // Must precede the album, the asset(i) lookups and the fetches below, which all work on
        // the photos created here.
        startLibrary(assets);
        // An album whose title holds placeholders: it shows as typed.
        trip = album(QStringLiteral("Trip %1 %@"), ids);

        startDelegate();
        ImageInfoDictionary records;
        for (int i = 0; i < 5; ++i) {
            const PHAsset a = asset(i);
            records.insert(a.localIdentifier(),
                           std::make_shared<ImageInfo>(a, a.creationDate(), std::nullopt));
        }
        delegate->store.get()->setImageInfos(records);
        const auto smart = PHAssetCollection::fetchAssetCollections(
            PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumFavorites);
        // A failed ASSERT returns from SetUp, and the test body is then skipped. The check has to
        // stand before smart[0] is read from what could be an empty result.
        ASSERT_EQ(smart.count(), 1);
        favoritesRecord = std::make_shared<CollectionInfo>(
            smart[0], true, QStringLiteral("Favorites"), std::nullopt, std::nullopt);
        const auto albums = PHAssetCollection::fetchAssetCollections({trip});
        ASSERT_EQ(albums.count(), 1);
        tripRecord = std::make_shared<CollectionInfo>(albums[0], true, QStringLiteral("Trip %1 %@"),
                                                      std::nullopt, std::nullopt);
        // As the library pass keeps them: with the albums' photos.
        favoritesRecord->setAssetsFetchResult(PHAsset::fetchAssets(smart[0]));
        tripRecord->setAssetsFetchResult(PHAsset::fetchAssets(albums[0]));
        // Tells the program which of the records is the favourites album. It has to match the key
        // used in the dictionary below, and one test also passes it to a viewer as its starting
        // collection.
        delegate->favoritesLocalIdentifier.set(smart[0].localIdentifier());
        delegate->collectionInfos.set(
            {{smart[0].localIdentifier(), favoritesRecord}, {trip, tripRecord}});

        // As the root of the stack the map survives popToRootViewController(), so this pointer
        // stays usable when a test pops its screens and starts another round.
        map = new CountingMap;
        showWindow(map);
        UIStoryboard& board = UIStoryboard::storyboard(QStringLiteral("Main"));
        // The factory reads gridStartsNearby when the segue runs, not when it is registered, so a
        // test can change the field between two searches and affect the next grid.
        board.registerSegue<ImageViewController>(ImageViewController::searchSimilarSegue,
                                                 UIStoryboardSegueKind::show, [this] {
                                                     auto* grid = new CountingGrid;
                                                     grid->nearby = gridStartsNearby;
                                                     return grid;
                                                 });
        board.registerSegue<ImageViewController>(ImageViewController::filterSegue,
                                                 UIStoryboardSegueKind::show,
                                                 [] { return new CountingFilter; });
    }
    void TearDown() override {
        // The storyboard is looked up by name and outlasts the fixture, while the grid factory
        // captures `this`. Clearing it keeps a later segue from calling into a destroyed fixture.
        UIStoryboard::storyboard(QStringLiteral("Main")).clear();
        ShownScreenTest::TearDown();
        // Reset here as well as in SetUp, so that tests which do not use this fixture do not
        // inherit the marks or the silenced notice.
        LocalFavorites::replace({});
        ViewerSettings::setNoFavoriteInfo(false);
    }

    // A viewer pushed on `i`, in `collection` when given; none: empty.
    ImageViewController* push(std::optional<int> i, const QString& collection = QString()) {
        // The starting photo and collection are set before the push, so that they are in place
        // when the viewer comes on screen.
        auto* viewer = new ImageViewController(delegate.get());
        if (i)
            viewer->setInitialAsset(asset(*i));
        if (!collection.isEmpty())
            viewer->setInitialCollectionIdentifier(collection);
        // The condition tells when the viewer is ready. With a photo it waits until the
        // collections are filled; without one there is nothing to wait for, so !i makes it true at
        // once.
        return ShownScreenTest::push(viewer, [&] { return !i || !viewer->collections().empty(); });
    }
    template <class Screen>
    Screen* pushScreen(Screen* screen) {
        // The call is qualified because the push() declared in this class hides the base's
        // overloads of the same name. The screen's own type is returned so that a test can go on
        // to set its fields.
        return ShownScreenTest::push(screen);
    }
    // Gives an empty string when no photo is shown, so a comparison with an identifier fails
    // cleanly, or keeps waiting, instead of reading an empty optional.
    QString shownId(const ImageViewController* viewer) const {
        const auto shown = viewer->currentlyViewedAsset();
        return shown ? shown->localIdentifier() : QString();
    }
    // The current index is optional. Without one the title is empty, and the collections are not
    // indexed.
    QString collectionTitle(const ImageViewController* viewer) const {
        const auto index = viewer->currentCollectionIndex();
        return index ? viewer->collections()[std::size_t(*index)].title : QString();
    }
    // Returns a copy, so a size taken before an action stays comparable with the stack after it.
    std::vector<UIViewController*> stack() const { return navigation->viewControllers(); }

    QString trip;
    // Shared with the delegate's dictionary and the grids. Comparing the map's fetched record with
    // this pointer therefore checks for the very same object, not for an equal one.
    std::shared_ptr<CollectionInfo> favoritesRecord;
    std::shared_ptr<CollectionInfo> tripRecord;
    CountingMap* map = nullptr;
    // The choice a new result grid holds before the viewer fills it. Setting it to true reveals
    // whether a search overwrites the value or leaves it alone.
    bool gridStartsNearby = false;
};

// ---- Searches ----------------------------------------------------------------

TEST_F(ViewerStack, ASearchAboveAResultGridReusesItAndResetsTheViewerThatOpenedIt) {
    for (const bool nearby : {false, true}) {
        SCOPED_TRACE(nearby ? "nearby" : "similar");
        // Removes the screens of the previous round; in the first round the map is already alone
        // on the stack.
        navigation->popToRootViewController(false);
        ImageViewController* a = push(1);
        auto* grid = pushScreen(new CountingGrid);
        grid->similar = true;
        // Starts with the opposite of the wanted value, so the later check passes only if the
        // search has written it: for the nearby round the grid begins with false.
        grid->nearby = !nearby;
        // The grid was pushed directly and not by a segue, so nothing has told it which viewer
        // opened it.
        grid->opener = a;
        // Held weakly because the searching viewer is expected to leave the stack and be deleted.
        // The pointer turning null is how the test notices this.
        QPointer<ImageViewController> b = push(2);
        UIBarButtonItem* button =
            nearby ? barsOf(b).searchNearbyButton : barsOf(b).searchSimilarButton;
        ASSERT_TRUE(button->isEnabled());
        button->trigger();

        // Both conditions are needed: the viewer must be gone and the transition finished before
        // the stack can be compared.
        ASSERT_TRUE(waitUntil([&] { return b.isNull() && !navigation->isTransitioning(); }));
        // Compares addresses, so it proves that the old grid and its opener stayed and that no
        // second grid was pushed.
        EXPECT_EQ(stack(), (std::vector<UIViewController*>{map, a, grid}));
        ASSERT_EQ(grid->query.size(), 1);
        EXPECT_EQ(grid->query[0].localIdentifier(), ids[2]);
        EXPECT_EQ(grid->nearby, nearby);
        // The search has to be run before the grid scrolls to its first photo, and each must
        // happen once.
        EXPECT_EQ(grid->calls, (QStringList{QStringLiteral("search"), QStringLiteral("scroll")}));
        // A shows B's image, in a collection chosen afresh.
        EXPECT_TRUE(waitUntil([&] { return shownId(a) == ids[2] && a->currentCollectionIndex(); }));
        // Looks past the viewer's own answer to the view in the middle of its container, which
        // must hold the new photo too.
        EXPECT_EQ(containerOf(a)->centerView->asset()->localIdentifier(), ids[2]);
    }
}

TEST_F(ViewerStack, ReusingAGridWhoseViewerIsGoneStillRunsTheSearch) {
    push(1);
    auto* grid = pushScreen(new CountingGrid);
    // Marks the grid as showing a search result. The album grids in the table test further down
    // leave this false, and there a new grid is pushed above them. The opener stays null here,
    // which is the case under test.
    grid->similar = true;
    QPointer<ImageViewController> b = push(3);
    b->searchImages(barsOf(b).searchSimilarButton);
    ASSERT_TRUE(waitUntil([&] { return b.isNull(); }));
    EXPECT_EQ(grid->calls, (QStringList{QStringLiteral("search"), QStringLiteral("scroll")}));
}

TEST_F(ViewerStack, TheSearchesAskTheViewersInterfaceNotTheViewer) {
    // The segues from SetUp are registered for ImageViewController as the source. A CountingViewer
    // needs its own registration under the same identifier, or its search would have no grid to
    // open.
    UIStoryboard::storyboard(QStringLiteral("Main"))
        .registerSegue<CountingViewer>(searchSimilarSegueIdentifier, UIStoryboardSegueKind::show,
                                       [] { return new CountingGrid; });
    // No result grid below: a new one, handed the query and its opener.
    auto* a = pushScreen(new CountingViewer);
    a->shown = asset(1);
    searchImages(*a, &a->nearby);
    auto* grid = dynamic_cast<CountingGrid*>(navigation->topViewController());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->similar);
    EXPECT_TRUE(grid->nearby);
    ASSERT_EQ(grid->query.size(), 1);
    EXPECT_EQ(grid->query[0].localIdentifier(), ids[1]);
    EXPECT_EQ(grid->opener, a);
    // Above it: the grid is reused, its opener shows the new query, the
    // searching viewer leaves.
    QPointer<CountingViewer> b = pushScreen(new CountingViewer);
    // A different photo from the first search, so the grid's query must change from ids[1] to
    // ids[2].
    b->shown = asset(2);
    searchImages(*b, &b->similar);
    ASSERT_TRUE(waitUntil([&] { return b.isNull() && !navigation->isTransitioning(); }));
    EXPECT_EQ(stack(), (std::vector<UIViewController*>{map, a, grid}));
    // The first search left this true, so false shows that a reused grid takes over the kind of
    // the new search.
    EXPECT_FALSE(grid->nearby);
    EXPECT_EQ(grid->query[0].localIdentifier(), ids[2]);
    EXPECT_EQ(grid->calls, (QStringList{QStringLiteral("search"), QStringLiteral("scroll")}));
    // The opener is told once, with the second photo. Its own first search, which pushed the grid,
    // must not have asked it to show anything.
    EXPECT_EQ(a->queries, QStringList{ids[2]});
}

TEST_F(ViewerStack, AHeartRefreshesAViewerThroughItsInterface) {
    struct Case {
        const char* name;
        bool browsesFavorites;
        bool localFavoritesChanged;
        QList<bool> reloads;
        int displays;
    };
    // A local mark changes what the favourites album holds, so a viewer browsing it reloads and
    // keeps its centre view, while another viewer just updates its display. A change of the
    // library's flag asks for neither, whichever album is browsed.
    const Case cases[] = {
        {"the favourites album, a local mark", true, true, {true}, 0},
        {"another collection, a local mark", false, true, {}, 1},
        {"the favourites album, the library's flag", true, false, {}, 0},
        {"another collection, the library's flag", false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case so that its counts start at zero. It is handed straight to
        // the refresh function and needs no place on the navigation stack.
        CountingViewer viewer;
        viewer.favorites = c.browsesFavorites;
        refreshScreenAfterFavoriteChange(viewer, *delegate, c.localFavoritesChanged);
        EXPECT_EQ(viewer.reloads, c.reloads);
        EXPECT_EQ(viewer.displays, c.displays);
    }
}

// A new result grid is pushed: what it was handed.
TEST_F(ViewerStack, ANewResultGridGetsTheQueryTheSenderAndTheViewer) {
    enum class Below { map, albumGrid };
    enum class Sender { similar, nearby, menu, none };
    struct Row {
        const char* name;
        Below below;
        Sender sender;
        bool hasAsset;
        // Picked to make an effect visible. "Similar above an album's grid" starts with true and
        // expects false, so the button must clear it; the menu command starts with true and
        // expects true, so nothing may touch it.
        bool gridStartsNearby;
        bool expectNearby;
    };
    const Row rows[] = {
        {"similar above the map", Below::map, Sender::similar, true, false, false},
        {"nearby above the map", Below::map, Sender::nearby, true, false, true},
        {"nearby above an album's grid", Below::albumGrid, Sender::nearby, true, false, true},
        {"similar above an album's grid", Below::albumGrid, Sender::similar, true, true, false},
        {"no asset: an empty query", Below::map, Sender::similar, false, false, false},
        // Not a bar button item: the grid keeps its own choice.
        {"a menu command", Below::map, Sender::menu, true, true, true},
        {"no sender", Below::map, Sender::none, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        navigation->popToRootViewController(false);
        ASSERT_TRUE(waitUntil([&] { return !navigation->isTransitioning(); }));
        // Has to be set before searchImages(), because the segue's factory reads it when it
        // creates the grid.
        gridStartsNearby = row.gridStartsNearby;
        if (row.below == Below::albumGrid)
            pushScreen(new CountingGrid)->collection = tripRecord;
        ImageViewController* viewer = row.hasAsset ? push(1) : push(std::nullopt);
        // A plain QObject that is neither of the viewer's two buttons. It lives until the end of
        // the row, so the sender remains valid throughout the segue.
        QObject menu;
        QObject* sender = nullptr;
        switch (row.sender) {
            case Sender::similar:
                sender = barsOf(viewer).searchSimilarButton;
                break;
            case Sender::nearby:
                sender = barsOf(viewer).searchNearbyButton;
                break;
            case Sender::menu:
                sender = &menu;
                break;
            case Sender::none:
                break;
        }
        // Measured for each row, since an album's grid makes the stack one deeper. A growth of
        // exactly one proves that the grid below was not reused.
        const std::size_t before = stack().size();
        viewer->searchImages(sender);
        ASSERT_TRUE(waitUntil([&] { return !navigation->isTransitioning(); }));
        ASSERT_EQ(stack().size(), before + 1);
        auto* grid = dynamic_cast<CountingGrid*>(navigation->topViewController());
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->similar);
        EXPECT_EQ(grid->nearby, row.expectNearby);
        EXPECT_EQ(grid->opener.data(), static_cast<QObject*>(viewer));
        ASSERT_EQ(grid->query.size(), row.hasAsset ? 1 : 0);
        if (row.hasAsset)
            EXPECT_EQ(grid->query[0].localIdentifier(), ids[1]);
        // The new grid runs its search itself when its view loads.
        EXPECT_TRUE(grid->calls.isEmpty());
    }
}

TEST_F(ViewerStack, TheFilterButtonOpensTheFilterWithoutItsGoToMapButton) {
    ImageViewController* viewer = push(1);
    const auto before = stack().size();
    // Called directly and without a sender, so opening the filter must not depend on which button
    // asked for it.
    viewer->showFilter(nullptr);
    ASSERT_TRUE(waitUntil([&] { return !navigation->isTransitioning(); }));
    ASSERT_EQ(stack().size(), before + 1);
    auto* filter = dynamic_cast<CountingFilter*>(navigation->topViewController());
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(filter->gotoMapOnSearch);
}

// ---- Favourites --------------------------------------------------------------

// The stack of the favourite cases: the map, a filter, a grid of the
// favourites album, one of another album, a viewer browsing the album
// "Trip %1 %@" and, on top, the viewer whose heart is pressed.
class FavoriteStack : public ViewerStack {
  protected:
    // Pushes from the bottom up, which leaves six screens with the map. `below` and `top` are
    // photo numbers: build(3, 3) puts photo 3 in both viewers. The album "Trip" holds all photos,
    // so the lower viewer can open there on any of them. Without `topCollection` the top viewer
    // chooses its collection itself.
    void build(int below, int top, const QString& topCollection = QString()) {
        filter = pushScreen(new CountingFilter);
        favoritesGrid = pushScreen(new CountingGrid);
        favoritesGrid->collection = favoritesRecord;
        otherGrid = pushScreen(new CountingGrid);
        otherGrid->collection = tripRecord;
        viewerBelow = push(below, trip);
        viewer = push(top, topCollection);
        // Pushing screens may itself cause refreshes, so the logs are emptied last and hold just
        // what the heart causes.
        clearCounts();
    }
    // Empties the logs but leaves flags such as a grid's `similar`, and the state of the viewers,
    // as they are.
    void clearCounts() {
        map->fetched.clear();
        filter->calls.clear();
        favoritesGrid->calls.clear();
        otherGrid->calls.clear();
    }
    // Null when the viewer presents nothing, or something other than an alert, so the tests can
    // use it directly as a check that no notice appeared.
    UIAlertController* notice() const {
        return dynamic_cast<UIAlertController*>(viewer->presentedViewController());
    }
    // `action` is the index among the notice's buttons: 0 for OK, 1 for not showing it again. A
    // failed ASSERT here leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    void dismissNotice(int action) {
        QPointer<UIAlertController> open = notice();
        ASSERT_TRUE(open);
        open->choose(action);
        ASSERT_TRUE(waitUntil([&] { return !viewer->presentedViewController(); }));
        // Lets events that are still queued after the notice has closed run before the test
        // continues.
        QCoreApplication::processEvents();
    }
    // The exact sequence for the filter after a local mark: the infos are sorted before the header
    // and the table are refreshed. The snapshot of the original selection is not part of it.
    static QStringList refreshed() {
        return {QStringLiteral("sorted"), QStringLiteral("header"), QStringLiteral("table")};
    }

    CountingFilter* filter = nullptr;
    CountingGrid* favoritesGrid = nullptr;
    CountingGrid* otherGrid = nullptr;
    ImageViewController* viewerBelow = nullptr;
    ImageViewController* viewer = nullptr;
};

TEST_F(FavoriteStack, AnEditableAssetTogglesTheLibraryFlagAndOnlyTheGridsRedraw) {
    build(1, 1);
    ASSERT_EQ(barsOf(viewer).favoritesButton->text(), QStringLiteral("Favorite"));
    barsOf(viewer).favoritesButton->trigger();
    // The button changes at once, before the library has finished; the flag itself is read after
    // the wait below.
    EXPECT_EQ(barsOf(viewer).favoritesButton->text(), QStringLiteral("Unfavorite"));
    EXPECT_TRUE(delegate->favoriteModifiedAssets.get().contains(ids[1]));
    EXPECT_FALSE(notice());
    EXPECT_FALSE(LocalFavorites::contains(ids[1]));
    // The library applies the change asynchronously, so asset(1) may still report the old flag
    // until the library is idle.
    ASSERT_TRUE(fake->waitUntilIdle());
    EXPECT_TRUE(asset(1).isFavorite());
    EXPECT_TRUE(map->fetched.empty());
    EXPECT_TRUE(filter->calls.isEmpty());
    // Even the grid of the favourites album just redraws its cells here; reloading the album is
    // kept for local marks.
    EXPECT_EQ(favoritesGrid->calls, QStringList{QStringLiteral("cells")});
    EXPECT_EQ(otherGrid->calls, QStringList{QStringLiteral("cells")});
}

TEST_F(FavoriteStack, AFirstLocalMarkShowsTheNoticeAndRefreshesEveryScreenListingTheAlbum) {
    // Both viewers show the same photo, so the lower one's heart can reveal whether the mark
    // reached it.
    build(3, 3);
    ASSERT_EQ(barsOf(viewerBelow).favoritesButton->text(), QStringLiteral("Favorite"));
    barsOf(viewer).favoritesButton->trigger();
    EXPECT_EQ(barsOf(viewer).favoritesButton->text(), QStringLiteral("Unfavorite"));
    EXPECT_TRUE(LocalFavorites::contains(ids[3]));
    EXPECT_FALSE(delegate->favoriteModifiedAssets.get().contains(ids[3]));
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->alertTitle(), QStringLiteral("Vorla's Favorites"));
    EXPECT_EQ(notice()->message(),
              QStringLiteral("This image cannot be marked as a favorite in your Photo Library. "
                             "However Vorla will list it as a favorite."));
    // An ASSERT, because the checks after it index both actions.
    ASSERT_EQ(notice()->actions().size(), 2u);
    EXPECT_EQ(notice()->actions()[0].title, QStringLiteral("OK"));
    EXPECT_EQ(notice()->actions()[0].style, UIAlertActionStyle::cancel);
    EXPECT_EQ(notice()->actions()[1].title, QStringLiteral("Do not show this message again"));
    // Every screen at once, before the notice is answered.
    ASSERT_EQ(map->fetched.size(), 1u);
    EXPECT_EQ(map->fetched[0], favoritesRecord);
    EXPECT_EQ(filter->calls, refreshed());
    EXPECT_EQ(favoritesGrid->calls, QStringList{QStringLiteral("collection")});
    EXPECT_EQ(otherGrid->calls, QStringList{QStringLiteral("cells")});
    // The viewer below browses another album: its heart follows the record.
    EXPECT_EQ(barsOf(viewerBelow).favoritesButton->text(), QStringLiteral("Unfavorite"));
    EXPECT_EQ(collectionTitle(viewerBelow), QStringLiteral("Trip %1 %@"));
    EXPECT_EQ(barsOf(viewerBelow).titleLabel->text(), QStringLiteral("Trip %1 %@"));
    // Both viewers now list the favourites album among the photo's collections.
    for (ImageViewController* v : {viewer, viewerBelow}) {
        // Showing the photo again makes the viewer list its collections with the new mark taken
        // into account.
        v->showAsset(asset(3));
        bool listed = false;
        for (const auto& collection : v->collections())
            listed = listed || collection.isFavoritesAlbum();
        EXPECT_TRUE(listed);
    }
    dismissNotice(0);
    EXPECT_FALSE(ViewerSettings::noFavoriteInfo());
}

TEST_F(FavoriteStack, DoNotShowAgainSilencesTheNoticeForTheNextMark) {
    build(1, 3);
    barsOf(viewer).favoritesButton->trigger();
    dismissNotice(1);
    // Waits for the setting itself, since the notice being gone does not prove that the choice has
    // been stored.
    ASSERT_TRUE(waitUntil([] { return ViewerSettings::noFavoriteInfo(); }));
    // The video of the shared album, marked next: no notice.
    viewer->showAsset(asset(4));
    ASSERT_EQ(shownId(viewer), ids[4]);
    // Drops the refresh caused by the first mark; otherwise the filter's log would hold the
    // sequence twice and the comparison at the end would fail.
    clearCounts();
    barsOf(viewer).favoritesButton->trigger();
    EXPECT_FALSE(notice());
    EXPECT_TRUE(LocalFavorites::contains(ids[4]));
    EXPECT_EQ(filter->calls, refreshed());
}

TEST_F(FavoriteStack, RemovingALocalMarkShowsNoNoticeAndTheFavoritesViewerMovesOn) {
    // Photo 3 is already the program's favourite; the top viewer browses the
    // favourites album, which holds photos 0 and 3.
    delegate->store.get()->imageInfos().value(ids[3])->setFavorite(true);
    // The mark was set on the image record and must have reached LocalFavorites. It is made before
    // build(), so the top viewer opens on an album that already holds photo 3.
    ASSERT_TRUE(LocalFavorites::contains(ids[3]));
    build(3, 3, delegate->favoritesLocalIdentifier.get());
    ASSERT_TRUE(viewer->currentCollectionIndex());
    ASSERT_TRUE(
        viewer->collections()[std::size_t(*viewer->currentCollectionIndex())].isFavoritesAlbum());
    ASSERT_EQ(viewer->photos().size(), 2);
    ASSERT_EQ(barsOf(viewer).favoritesButton->text(), QStringLiteral("Unfavorite"));

    barsOf(viewer).favoritesButton->trigger();
    EXPECT_FALSE(notice());
    EXPECT_FALSE(LocalFavorites::contains(ids[3]));
    // The photo left the album: the one now at its place shows.
    EXPECT_EQ(viewer->photos().size(), 1);
    EXPECT_EQ(shownId(viewer), ids[0]);
    // Reads the same as before the press but belongs to another photo: photo 0 now shows, and it
    // is a favourite through the library's own flag.
    EXPECT_EQ(barsOf(viewer).favoritesButton->text(), QStringLiteral("Unfavorite"));
    // The viewer below, in another album, keeps its photo with an empty heart.
    EXPECT_EQ(shownId(viewerBelow), ids[3]);
    EXPECT_EQ(barsOf(viewerBelow).favoritesButton->text(), QStringLiteral("Favorite"));
    // Removing a mark asks the map for the key photo once, just as adding one does.
    EXPECT_EQ(map->fetched.size(), 1u);
    EXPECT_EQ(filter->calls, refreshed());
    EXPECT_EQ(favoritesGrid->calls, QStringList{QStringLiteral("collection")});
}

TEST_F(FavoriteStack, AFavoritesGridShowingASearchResultReloadsItsSearch) {
    build(1, 3);
    // Set after build(), with the favourites record still in place. The flag must win over the
    // record, so the grid repeats its search instead of reloading the album.
    favoritesGrid->similar = true;
    // Silences the notice beforehand, so there is no alert to dismiss at the end.
    ViewerSettings::setNoFavoriteInfo(true);
    barsOf(viewer).favoritesButton->trigger();
    EXPECT_FALSE(notice());
    EXPECT_EQ(favoritesGrid->calls, QStringList{QStringLiteral("similar")});
    EXPECT_EQ(otherGrid->calls, QStringList{QStringLiteral("cells")});
}

TEST_F(FavoriteStack, AHeartWithoutAnImageRecordOrWithoutTheFavoritesRecordDoesLittle) {
    build(1, 5);
    ASSERT_EQ(shownId(viewer), ids[5]);
    viewer->changeFavorite(nullptr);
    EXPECT_FALSE(notice());
    EXPECT_FALSE(LocalFavorites::contains(ids[5]));
    EXPECT_TRUE(delegate->favoriteModifiedAssets.get().isEmpty());
    EXPECT_TRUE(favoritesGrid->calls.isEmpty());
    EXPECT_TRUE(filter->calls.isEmpty());
    // Waits before reading the flag, so that a change requested by mistake would have been applied
    // and would be noticed.
    ASSERT_TRUE(fake->waitUntilIdle());
    EXPECT_FALSE(asset(5).isFavorite());

    // Without the favourites album's record the map has nothing to fetch;
    // the other screens still follow.
    delegate->collectionInfos.set({{trip, tripRecord}});
    ViewerSettings::setNoFavoriteInfo(true);
    // Photo 3 has an image record and takes the local path, so this heart does have an effect. The
    // logs were empty until now, so what the filter holds afterwards comes from this press.
    viewer->showAsset(asset(3));
    viewer->changeFavorite(nullptr);
    EXPECT_TRUE(map->fetched.empty());
    EXPECT_EQ(filter->calls, refreshed());
}

TEST_F(FavoriteStack, TheNoticeOfAVideoSaysVideo) {
    // This alert is not presented, so the test owns it and deletes it. The local variable hides
    // the fixture's notice(), which is why the calls below go through `this->`.
    std::unique_ptr<UIAlertController> notice(makeFavoriteNotice(PHAssetMediaType::video));
    EXPECT_EQ(notice->message(),
              QStringLiteral("This video cannot be marked as a favorite in your Photo Library. "
                             "However Vorla will list it as a favorite."));
    build(1, 1);
    viewer->showAsset(asset(4));
    barsOf(viewer).favoritesButton->trigger();
    ASSERT_TRUE(this->notice());
    EXPECT_EQ(this->notice()->message(), notice->message());
    dismissNotice(0);
}

// The German texts, and titles with placeholders shown as typed.
TEST(ViewerTexts, TheNoticeIsTranslatedAndPlaceholdersInTitlesStayAsTyped) {
    // The translation applies to the whole program, not just to this test, and English has to be
    // installed again at the end for the tests that follow.
    ASSERT_TRUE(installTranslations(QStringLiteral("de")));
    std::unique_ptr<UIAlertController> notice(makeFavoriteNotice(PHAssetMediaType::image));
    EXPECT_EQ(notice->alertTitle(), QStringLiteral("Vorlas Favoriten"));
    EXPECT_EQ(notice->actions()[1].title, QStringLiteral("Diese Meldung nicht mehr anzeigen"));
    // The beginning is enough to tell the two German messages apart: "Dieses Bild" for an image,
    // "Dieses Video" for a video.
    EXPECT_TRUE(notice->message().startsWith(QStringLiteral("Dieses Bild")));
    std::unique_ptr<UIAlertController> video(makeFavoriteNotice(PHAssetMediaType::video));
    EXPECT_TRUE(video->message().startsWith(QStringLiteral("Dieses Video")));
    // The filler beside the lookup leaves placeholders inside its arguments.
    EXPECT_EQ(formatLocalized(NSLocalizedString(QStringLiteral("Delete the album \"%@\"? Its "
                                                               "photos stay in your library.")),
                              {QStringLiteral("Trip %1 %@")}),
              QStringLiteral("Das Album „Trip %1 %@“ löschen? Seine Fotos bleiben in der "
                             "Mediathek."));
    installTranslations(QStringLiteral("en"));
}

}  // namespace
}  // namespace vorla::test
