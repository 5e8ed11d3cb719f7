// The change analysis on real library changes: what each kind of change does
// to the records and which screens it refreshes, the selection-test limit,
// the favourite cases and the mended rules.

#include "LibraryTestSupport.h"
#include "model/LocalFavorites.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"

#include <QDir>
#include <QFile>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;
using test::utc;

class ChangeAnalysis : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        write("p2001a.jpg", utc(2001, 1, 1));
        write("p2001b.jpg", utc(2001, 2, 1));
        write("p2002.jpg", utc(2002, 1, 1));
        library.open();
        library.change([&] {
            PHAssetCollectionChangeRequest::creationRequestForAssetCollection("Trip")->addAssets(
                {*TemporaryLibrary::assetNamed("p2001a.jpg")});
        });
        pass();
        screen.stack = {&filter, &viewer, &grid, &similarGrid};
        similarGrid.similar = true;
        observe();
    }
    void write(const QString& name, std::optional<QDateTime> date, QColor colour = Qt::red) {
        test::PhotoSpec spec;
        spec.dateTaken = date;
        spec.color = colour;
        ASSERT_TRUE(writePhoto(name, spec));
    }
    // Rewrites the file with other pixels: the library reports it changed.
    void rewrite(const QString& name, std::optional<QDateTime> date) {
        write(name, date, Qt::blue);
    }
    void rescan() {
        library.library->rescan();
        settleProcessor();
    }
    std::shared_ptr<CollectionInfo> album(const QString& title) { return albumTitled(title); }
    static PHAsset assetOf(const char* name) { return *TemporaryLibrary::assetNamed(name); }
    static QString idOf(const char* name) { return assetOf(name).localIdentifier(); }
    void resetScreens() {
        filter.calls.clear();
        viewer.reloads.clear();
        grid.collectionReloads = grid.similarReloads = 0;
        similarGrid.collectionReloads = similarGrid.similarReloads = 0;
    }
    bool filterRefreshed() const { return !filter.calls.empty(); }
    bool filterSnapshotTaken() const {
        return std::count(filter.calls.begin(), filter.calls.end(), "snapshot") > 0;
    }

    test::FakeFilter filter;
    test::FakeViewer viewer;
    test::FakeGrid grid;
    test::FakeGrid similarGrid;
};

TEST_F(ChangeAnalysis, ARenameRefreshesTheFilterAndTheAlbumsGridOnly) {
    const auto trip = album("Trip");
    ASSERT_TRUE(trip);
    trip->setEnabled(false);
    grid.album = trip;
    const int updates = screen.mapUpdateCount();
    changeLibrary([&] {
        PHAssetCollectionChangeRequest::changeRequestForAssetCollection(trip->asset())
            ->setTitle("2019-05-12 Trip");
    });
    settleProcessor();
    EXPECT_EQ(album("2019-05-12 Trip"), trip);
    EXPECT_FALSE(trip->isEnabled());
    EXPECT_EQ(trip->titleDate(), QStringLiteral("2019-05-12"));
    EXPECT_EQ(trip->keyAsset()->localIdentifier(), idOf("p2001a.jpg"));
    EXPECT_EQ(filter.calls, (std::vector<std::string>{"lists", "header", "table"}));
    EXPECT_EQ(grid.collectionReloads, 1);
    EXPECT_EQ(similarGrid.similarReloads, 0);
    EXPECT_EQ(viewer.reloads, (std::vector<bool>{true}));  // follows the filter's lists
    EXPECT_EQ(screen.mapUpdateCount(), updates);
    EXPECT_EQ(computedTotal(), 3);
}

TEST_F(ChangeAnalysis, DeletingAnEnabledAlbumRebuildsTheMapOnlyWhenNotAllAreSelected) {
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    for (bool allSelected : {true, false}) {
        SCOPED_TRACE(allSelected);
        std::shared_ptr<PHObjectPlaceholder> other;
        changeLibrary([&] {
            PHAssetCollectionChangeRequest::creationRequestForAssetCollection("Doomed");
            auto request =
                PHAssetCollectionChangeRequest::creationRequestForAssetCollection("Other");
            other = std::make_shared<PHObjectPlaceholder>(
                *request->placeholderForCreatedAssetCollection());
        });
        settleProcessor();
        if (!allSelected)
            delegate.collectionInfos.get().value(other->localIdentifier())->setEnabled(false);
        const int updates = screen.mapUpdateCount();
        const auto doomed = album("Doomed");
        ASSERT_TRUE(doomed && doomed->isEnabled());
        changeLibrary(
            [&] { PHAssetCollectionChangeRequest::deleteAssetCollections({doomed->asset()}); });
        settleProcessor();
        EXPECT_FALSE(album("Doomed"));
        EXPECT_EQ(screen.mapUpdateCount(), updates + (allSelected ? 0 : 1));
        EXPECT_TRUE(filterRefreshed());
        changeLibrary([&] {
            PHAssetCollectionChangeRequest::deleteAssetCollections(
                {delegate.collectionInfos.get().value(other->localIdentifier())->asset()});
        });
        settleProcessor();
    }
}

TEST_F(ChangeAnalysis, AtMostTwoHundredSelectionTestsRunPerChange) {
    delegate.yearInfos.get().value(2002)->setEnabled(false);  // a partial selection
    grid.year = std::make_shared<YearInfo>(2030);
    struct Case {
        const char* name;
        int inSelectionAt;  // index of a 2001 photo among the new ones, or -1
        long long tests;
    };
    const Case cases[] = {{"none selected", -1, 200}, {"one selected early", 0, 1}};
    int batch = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreens();
        const int updates = screen.mapUpdateCount();
        const long long testsBefore = processor.selectionTestCount();
        // Written beside the library and moved in as one folder: one change.
        QStringList names;
        const QString folder = QStringLiteral("batch%1").arg(batch++);
        const QString staging = library.dir.path() + QStringLiteral("/batches/") + folder;
        ASSERT_TRUE(QDir().mkpath(staging));
        for (int i = 0; i < 250; ++i) {
            const QString name = QStringLiteral("n%1.jpg").arg(i, 3, 10, QChar('0'));
            names.push_back(name);
            test::PhotoSpec spec;
            spec.dateTaken = i == c.inSelectionAt ? utc(2001, 5, 1) : utc(2030, 1, 1);
            ASSERT_TRUE(MediaFixtures::writeJpeg(staging + "/" + name, spec));
        }
        ASSERT_TRUE(QDir().rename(staging, library.path(folder)));
        rescan();
        // The new assets come in the order of their names.
        if (c.inSelectionAt >= 0) {
            QStringList order;
            for (const PHAsset& a : delegate.fetchedImages.get())
                if (a.filePath().displayString().contains("/" + folder + "/"))
                    order.push_back(a.originalFilename());
            ASSERT_EQ(order.size(), 250);
            ASSERT_EQ(order.first(), names[c.inSelectionAt]);
        }
        EXPECT_EQ(processor.selectionTestCount() - testsBefore, c.tests);
        EXPECT_EQ(screen.mapUpdateCount(), updates + 1);
        int computedNew = 0;
        for (const PHAsset& a : delegate.fetchedImages.get()) {
            if (a.filePath().displayString().contains("/" + folder + "/")) {
                std::lock_guard lock(computedMutex);
                computedNew += computed[a.localIdentifier()];
            }
        }
        EXPECT_EQ(computedNew, 250);  // all counted in imagesToAnalyse
        // The grid of their year reloads, also for the images whose
        // selection test never ran.
        EXPECT_EQ(grid.collectionReloads, 1);
        EXPECT_TRUE(filterSnapshotTaken());
    }
}

TEST_F(ChangeAnalysis, FavouriteChangesOfThisProgramRefreshOnlyTheFavourites) {
    const QString favourites = delegate.favoritesLocalIdentifier.get();
    grid.album = delegate.collectionInfos.get().value(favourites);
    const auto before = recordOf("p2002.jpg");
    delegate.favoriteModifiedAssets.set({idOf("p2002.jpg")});
    changeLibrary([&] {
        PHAssetChangeRequest::changeRequestForAsset(assetOf("p2002.jpg"))->setFavorite(true);
    });
    settleProcessor();
    EXPECT_EQ(recordOf("p2002.jpg"), before);  // not analysed again
    EXPECT_TRUE(before->asset()->isFavorite());
    EXPECT_EQ(computedCount("p2002.jpg"), 1);
    EXPECT_TRUE(delegate.favoriteModifiedAssets.get().isEmpty());
    EXPECT_EQ(grid.album->keyAsset()->localIdentifier(), idOf("p2002.jpg"));
    EXPECT_EQ(grid.collectionReloads, 1);
    EXPECT_EQ(viewer.reloads, (std::vector<bool>{true}));

    // The same change by another program makes a new record.
    changeLibrary([&] {
        PHAssetChangeRequest::changeRequestForAsset(assetOf("p2002.jpg"))->setFavorite(false);
    });
    settleProcessor();
    EXPECT_NE(recordOf("p2002.jpg"), before);
    EXPECT_EQ(computedCount("p2002.jpg"), 2);
    // The year records hold the new object, not the replaced one.
    EXPECT_EQ(delegate.yearInfos.get().value(2002)->imageInfos().front(), recordOf("p2002.jpg"));
}

// A photo of a shared album carries the user's favourite mark in its record
// alone (the library may not write the file's flag). A change to the file
// replaces the record, and the new one keeps the mark, whether the change is
// analysed as it comes or found by the next library pass; the favourites the
// next start reads from the saved records keep it too.
TEST_F(ChangeAnalysis, AChangedPhotosNewRecordKeepsTheUsersOwnFavouriteMark) {
    LocalFavorites::replace({});
    const QString name = QStringLiteral("Shared Albums/Friends/shared.jpg");
    write(name, utc(2004, 4, 4));
    rescan();
    const std::optional<PHAsset> asset = TemporaryLibrary::assetNamed("shared.jpg");
    ASSERT_TRUE(asset);
    ASSERT_FALSE(asset->canPerformEditOperation(PHAssetEditOperation::properties));
    const QString id = asset->localIdentifier();

    struct Way {
        const char* name;
        bool analysedAsItComes;  // else: found by the next pass
    };
    const Way ways[] = {{"the change analysis", true}, {"the library pass", false}};
    QColor colour = Qt::blue;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::shared_ptr<ImageInfo> before = recordOf("shared.jpg");
        ASSERT_TRUE(before);
        before->setFavorite(true);
        ASSERT_TRUE(before->isLocalFavorite());
        const int computedBefore = computedCount("shared.jpg");
        if (!way.analysedAsItComes) {
            library.library->unregisterChangeObserver(&processor);
            observing = false;
        }
        write(name, utc(2004, 4, 4), colour);
        colour = Qt::green;
        rescan();
        if (!way.analysedAsItComes)
            pass();

        const std::shared_ptr<ImageInfo> after = recordOf("shared.jpg");
        ASSERT_TRUE(after);
        ASSERT_NE(after, before) << "the change did not replace the record";
        EXPECT_EQ(computedCount("shared.jpg"), computedBefore + 1);
        EXPECT_TRUE(after->isLocalFavorite());
        EXPECT_TRUE(after->isFavorite());
        EXPECT_TRUE(processor.store()->localFavoriteIdentifiers().contains(id));
    }
    LocalFavorites::replace({});
}

TEST_F(ChangeAnalysis, AnUnchangedImageLeavesTheSetAloneAndChangesNothing) {
    // The change is taken from the library and handed over by hand, after
    // the record has been given the changed asset's dates.
    library.library->unregisterChangeObserver(&processor);
    observing = false;
    changeLibrary([&] {
        PHAssetChangeRequest::changeRequestForAsset(assetOf("p2001b.jpg"))->setFavorite(true);
    });
    const PHChange change = *library.observer.last();
    const PHAsset changed = assetOf("p2001b.jpg");
    auto same =
        std::make_shared<ImageInfo>(changed, changed.creationDate(), changed.modificationDate());
    same->setFeatures(test::fakeVector("same"));
    same->setFeatureVectorValid(true);
    same->setYear(2001);
    auto records = processor.store()->imageInfos();
    records.insert(changed.localIdentifier(), same);
    processor.store()->setImageInfos(records);
    delegate.favoriteModifiedAssets.set({changed.localIdentifier()});
    const int updates = screen.mapUpdateCount();

    ASSERT_TRUE(test::runOffMain([&] { processor.photoLibraryDidChange(change); }));
    settleProcessor();
    EXPECT_EQ(recordOf("p2001b.jpg"), same);
    EXPECT_EQ(delegate.favoriteModifiedAssets.get().size(), 1);  // not consulted
    EXPECT_EQ(computedTotal(), 3);
    EXPECT_EQ(screen.mapUpdateCount(), updates);
    EXPECT_EQ(grid.collectionReloads + similarGrid.similarReloads, 0);
}

TEST_F(ChangeAnalysis, AContentChangeTakesTheIdentifierOutOfTheSetAndAnalysesAgain) {
    delegate.favoriteModifiedAssets.set({idOf("p2002.jpg")});
    rewrite("p2002.jpg", utc(2002, 1, 1));
    rescan();
    EXPECT_TRUE(delegate.favoriteModifiedAssets.get().isEmpty());
    EXPECT_EQ(computedCount("p2002.jpg"), 2);
}

TEST_F(ChangeAnalysis, ARemovalRefreshesTheGridOfItsYear) {
    for (const char* year : {"2002", "0"}) {
        SCOPED_TRACE(year);
        resetScreens();
        grid.year = std::make_shared<YearInfo>(QString(year).toLongLong());
        const QString name = QStringLiteral("gone%1.jpg").arg(year);
        write(name, utc(2002, 3, 1));
        rescan();
        resetScreens();
        if (QString(year) == "0") {
            // A removed image without a record counts as year 0.
            auto records = processor.store()->imageInfos();
            records.remove(TemporaryLibrary::assetNamed(name)->localIdentifier());
            processor.store()->setImageInfos(records);
        }
        ASSERT_TRUE(QFile::remove(library.path(name)));
        rescan();
        EXPECT_EQ(grid.collectionReloads, 1);
        EXPECT_EQ(similarGrid.similarReloads, 1);  // images removed: search results change
        EXPECT_EQ(viewer.reloads, (std::vector<bool>{true}));
    }
}

TEST_F(ChangeAnalysis, AReplayRefreshesAndComputesButLeavesTheMapAndTheBox) {
    library.library->unregisterChangeObserver(&processor);
    observing = false;
    write("late.jpg", utc(2003, 1, 1));
    library.settle();
    const PHChange change = *library.observer.last();
    const int updates = screen.mapUpdateCount();
    const int dismissals = screen.box.dismissals;
    ASSERT_TRUE(test::runOffMain([&] {
        LibraryProcessingHold hold(processor.processLibrarySemaphore());
        processor.processLibraryChange(change, false);
    }));
    settleProcessor();
    EXPECT_EQ(computedCount("late.jpg"), 1);
    EXPECT_TRUE(filterRefreshed());
    EXPECT_EQ(screen.mapUpdateCount(), updates);
    EXPECT_EQ(screen.box.dismissals, dismissals);
}

// A changed image on the map forces the re-sort even when an earlier step
// of the same change already asked for a rebuild.
TEST_F(ChangeAnalysis, AReanalysedImageOnTheMapAlwaysForcesTheResort) {
    viewer.assets = {assetOf("p2001a.jpg"), assetOf("p2002.jpg")};
    viewer.index = 0;
    write("new2001.jpg", utc(2001, 7, 1));  // selected: the map must be rebuilt
    rewrite("p2001a.jpg", utc(2001, 1, 1));
    rescan();
    ASSERT_FALSE(screen.forcedResorts.empty());
    EXPECT_TRUE(screen.forcedResorts.back());
    EXPECT_EQ(computedCount("p2001a.jpg"), 2);
    EXPECT_EQ(viewer.reloads, (std::vector<bool>{false}));  // its own image changed
    EXPECT_EQ(similarGrid.similarReloads, 1);
}

// A change that touches the albums and the smart albums: the smart-album step
// keeps what the album step found.
TEST_F(ChangeAnalysis, TheSmartAlbumStepKeepsTheAlbumStepsFlags) {
    const auto trip = album("Trip");
    grid.album = trip;
    delegate.favoriteModifiedAssets.set({idOf("p2002.jpg")});
    changeLibrary([&] {
        PHAssetCollectionChangeRequest::changeRequestForAssetCollection(trip->asset())
            ->setTitle("Trip 2");
        PHAssetChangeRequest::changeRequestForAsset(assetOf("p2002.jpg"))->setFavorite(true);
    });
    settleProcessor();
    EXPECT_EQ(trip->title(), QStringLiteral("Trip 2"));
    EXPECT_EQ(grid.collectionReloads, 1);
}

TEST_F(ChangeAnalysis, PhotoStreamAssetsKeepOrGetTheirRecords) {
    // Before the pass: a, b in the stream; c only in the stream but not yet.
    library.library->unregisterChangeObserver(&processor);
    observing = false;
    const QString a = idOf("p2001a.jpg");
    const QString b = idOf("p2001b.jpg");
    const QString c = idOf("p2002.jpg");
    library.library->setMyPhotoStreamForTesting({a, b}, {c});
    ASSERT_TRUE(library.library->waitUntilIdle());
    pass();
    EXPECT_FALSE(processor.store()->imageInfos().contains(c));
    observe();

    // b leaves the list of all assets but stays in the stream: it keeps its record.
    const auto recordB = processor.store()->imageInfos().value(b);
    library.library->setMyPhotoStreamForTesting({a, b}, {b, c});
    settleProcessor();
    EXPECT_EQ(processor.store()->imageInfos().value(b), recordB);

    // c comes into the stream, new to the model: its vector is computed now.
    const int before = computedTotal();
    library.library->setMyPhotoStreamForTesting({a, b, c}, {b, c});
    settleProcessor();
    ASSERT_TRUE(processor.store()->imageInfos().contains(c));
    EXPECT_TRUE(processor.store()->imageInfos().value(c)->isFeatureVectorValid());
    EXPECT_EQ(computedTotal(), before + 1);

    // b leaves the stream too: now it is gone.
    library.library->setMyPhotoStreamForTesting({a, c}, {b, c});
    settleProcessor();
    EXPECT_FALSE(processor.store()->imageInfos().contains(b));
    EXPECT_FALSE(delegate.yearInfos.get().value(2001)->imageInfos().empty());
}

}  // namespace
}  // namespace vorla
