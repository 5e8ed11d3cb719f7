// The library pass on a generated library folder: album and image records,
// the stored sorted map, the years and the search-collection pruning.

#include "CatalogDamage.h"
#include "FakeMountTable.h"
#include "LibraryTestSupport.h"
#include "model/GregorianCalendar.h"
#include "model/LocalFavorites.h"
#include "model/ModelArchive.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/photos/PHObjectPlaceholder.h"
#include "platform/system/FileLocations.h"

#include <QTimeZone>

#include <algorithm>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;
using test::utc;

class LibraryPass : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        addFiles({{"a1999.jpg", utc(1999, 6, 1)},
                  {"b2005.jpg", utc(2005, 3, 1)},
                  {"c2005.jpg", utc(2005, 1, 1)},
                  {"undated.png", std::nullopt}});
        library.open();
    }
    void addFiles(const std::vector<std::pair<QString, std::optional<QDateTime>>>& files) {
        for (const auto& [name, date] : files) {
            test::PhotoSpec spec;
            spec.dateTaken = date;
            const bool png = name.endsWith(".png");
            ASSERT_TRUE(png ? MediaFixtures::writePng(library.path(name), spec)
                            : MediaFixtures::writeJpeg(library.path(name), spec));
        }
    }
    // A stored map of the current records in a grid with one filler copy.
    std::shared_ptr<Map> storeMapWithFiller() {
        auto map = std::make_shared<Map>();
        Map::Row row;
        for (const auto& record : processor.store()->imageInfos())
            row.push_back(record);
        row.push_back(std::static_pointer_cast<ImageInfo>(row.front())->clone());
        map->places.push_back(row);
        processor.store()->setSortedMap(map);
        return map;
    }
    QString idOf(const char* name) { return TemporaryLibrary::assetNamed(name)->localIdentifier(); }
};

TEST_F(LibraryPass, BuildsTheModelAndKeepsWhatStillHolds) {
    pass();
    const ImageInfoDictionary records = processor.store()->imageInfos();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(computedTotal(), 4);
    for (const auto& record : records) {
        EXPECT_TRUE(record->isFeatureVectorValid());
        EXPECT_TRUE(record->asset());
    }
    // The library dates a file without a date taken by its modification time.
    EXPECT_EQ(recordOf("undated.png")->year(), QDate::currentDate().year());
    EXPECT_EQ(recordOf("a1999.jpg")->year(), 1999);
    EXPECT_EQ(delegate.fetchedImages.get().count(), 4);

    // Years: 1999, 2005 (oldest first, the older one's asset as key), this year.
    const YearInfoDictionary years = delegate.yearInfos.get();
    ASSERT_EQ(years.size(), 3);
    const auto y2005 = years.value(2005)->imageInfos();
    ASSERT_EQ(y2005.size(), 2u);
    EXPECT_EQ(y2005[0], recordOf("c2005.jpg"));
    EXPECT_EQ(years.value(2005)->keyAsset()->localIdentifier(), idOf("c2005.jpg"));

    // Albums: every smart album but the hidden one, the special identifiers.
    const CollectionInfoDictionary albums = delegate.collectionInfos.get();
    bool hiddenSeen = false;
    for (const auto& album : albums) {
        hiddenSeen |= album->asset().assetCollectionSubtype() ==
                      PHAssetCollectionSubtype::smartAlbumAllHidden;
    }
    EXPECT_FALSE(hiddenSeen);
    const auto cameraRoll = albums.value(delegate.cameraRollLocalIdentifier.get());
    ASSERT_TRUE(cameraRoll);
    EXPECT_EQ(cameraRoll->assetsFetchResult()->count(), 4);
    EXPECT_TRUE(albums.value(delegate.favoritesLocalIdentifier.get()));
    EXPECT_TRUE(delegate.myPhotoStreamLocalIdentifier.get().isEmpty());

    // The pass ends with the map update; queued changes are analysed now.
    EXPECT_EQ(screen.mapUpdateCount(), 1);
    EXPECT_TRUE(screen.lastAnimated);
    EXPECT_FALSE(processor.enqueueChanges());
    EXPECT_FALSE(processor.forceResortingOfMap);
    EXPECT_TRUE(delegate.collectionInfosHasKeyAssets);  // the map update started the fetch
    EXPECT_FALSE(screen.filterButtonHidden);

    // Second pass over the same library: the same objects, nothing computed,
    // the stored map stays and its filler is made again from its source.
    const auto before = recordOf("b2005.jpg");
    const std::shared_ptr<Map> map = storeMapWithFiller();
    const auto oldFiller = map->places[0].back();
    pass();
    EXPECT_EQ(computedTotal(), 4);
    EXPECT_EQ(recordOf("b2005.jpg"), before);
    const std::shared_ptr<Map> kept = processor.store()->sortedMap();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->places[0].size(), 5u);
    EXPECT_NE(kept->places[0].back(), oldFiller);
    const auto* filler = dynamic_cast<ImageInfo*>(kept->places[0].back().get());
    ASSERT_TRUE(filler && filler->isCloneOfLocalIdentifier());
    const auto source = processor.store()->imageInfos().value(*filler->isCloneOfLocalIdentifier());
    EXPECT_EQ(filler->featuresSnapshot(), source->featuresSnapshot());
    EXPECT_EQ(map->places[0].back(), oldFiller);  // the old map object is left alone
}

// The record rule for stored records that no longer match.
TEST_F(LibraryPass, StoredRecordsThatNoLongerFitAreReplacedOrComputedAgain) {
    pass();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"modification date changed",
         [&] {
             const auto old = recordOf("a1999.jpg");
             auto stale =
                 std::make_shared<ImageInfo>(old->asset(), old->creationDate(), utc(1990, 1, 1));
             stale->setFeatures(test::fakeVector("x"));
             stale->setFeatureVectorValid(true);
             stale->setLocalFavorite(true);
             auto records = processor.store()->imageInfos();
             records.insert(idOf("a1999.jpg"), stale);
             processor.store()->setImageInfos(records);
         },
         [&] {
             const auto fresh = recordOf("a1999.jpg");
             EXPECT_TRUE(fresh->isLocalFavorite());
             EXPECT_EQ(fresh->year(), 1999);
             EXPECT_EQ(computedCount("a1999.jpg"), 2);
         }},
        {"vector of 116 values",
         [&] { recordOf("c2005.jpg")->setFeatures(std::vector<float>(116, 1.0f)); },
         [&] {
             EXPECT_EQ(computedCount("c2005.jpg"), 2);
             EXPECT_EQ(recordOf("c2005.jpg")->featuresSnapshot().size(), 117u);
         }},
        {"one deleted, one added",
         [&] {
             ASSERT_TRUE(QFile::remove(library.path("b2005.jpg")));
             addFiles({{"d2010.jpg", utc(2010, 1, 1)}});
             library.settle();
         },
         [&] {
             EXPECT_EQ(processor.store()->imageInfos().size(), 4);
             EXPECT_EQ(computedCount("d2010.jpg"), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeMapWithFiller();
        c.arrange();
        pass();
        EXPECT_FALSE(processor.store()->sortedMap());  // something was missing
        c.check();
    }
}

TEST_F(LibraryPass, HiddenAssetsGetNoRecordsAndAlbumRecordsSurviveRenames) {
    std::shared_ptr<PHObjectPlaceholder> placeholder;
    library.change([&] {
        auto request = PHAssetCollectionChangeRequest::creationRequestForAssetCollection("Trip");
        placeholder =
            std::make_shared<PHObjectPlaceholder>(*request->placeholderForCreatedAssetCollection());
        PHAssetChangeRequest::changeRequestForAsset(*TemporaryLibrary::assetNamed("a1999.jpg"))
            ->setHidden(true);
    });
    pass();
    EXPECT_FALSE(recordOf("a1999.jpg"));
    EXPECT_EQ(processor.store()->imageInfos().size(), 3);
    const auto album = delegate.collectionInfos.get().value(placeholder->localIdentifier());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->title(), QStringLiteral("Trip"));
    EXPECT_FALSE(album->assetsFetchResult());  // only smart albums get theirs here
    album->setEnabled(false);

    library.change([&] {
        PHAssetCollectionChangeRequest::changeRequestForAssetCollection(album->asset())
            ->setTitle("2019-05-12 Trip");
    });
    pass();
    const auto renamed = delegate.collectionInfos.get().value(placeholder->localIdentifier());
    EXPECT_EQ(renamed, album);
    EXPECT_FALSE(renamed->isEnabled());
    EXPECT_EQ(renamed->title(), QStringLiteral("2019-05-12 Trip"));
    EXPECT_EQ(renamed->titleDate(), QStringLiteral("2019-05-12"));  // by the key-photo fetch
}

TEST_F(LibraryPass, PhotoStreamAssetsGetRecordsToo) {
    const QString inBoth = idOf("a1999.jpg");
    const QString onlyInStream = idOf("b2005.jpg");
    library.library->setMyPhotoStreamForTesting({inBoth, onlyInStream}, {onlyInStream});
    ASSERT_TRUE(library.library->waitUntilIdle());
    pass();
    EXPECT_FALSE(delegate.myPhotoStreamLocalIdentifier.get().isEmpty());
    EXPECT_EQ(delegate.fetchedImages.get().count(), 3);
    EXPECT_EQ(delegate.myPhotoStreamFetchResult.get().count(), 2);
    EXPECT_EQ(processor.store()->imageInfos().size(), 4);
    EXPECT_TRUE(processor.store()->imageInfos().value(onlyInStream)->isFeatureVectorValid());

    // Without the album the stream's result stays as it was.
    library.library->setMyPhotoStreamForTesting({}, {});
    ASSERT_TRUE(library.library->waitUntilIdle());
    library.close();
    library.open();
    pass();
    EXPECT_TRUE(delegate.myPhotoStreamLocalIdentifier.get().isEmpty());
    EXPECT_EQ(delegate.myPhotoStreamFetchResult.get().count(), 2);
}

// The library's folder is a drive of its own (as the fake mount table says),
// and the program starts as it does: the archives, then the pass.
class LibraryMissing : public LibraryPass {
  protected:
    void SetUp() override {
        library.mounts = mounts;
        mounts->mount(library.folder, driveDevice);
        // The archives of an earlier test of this process are not this one's.
        for (const char* name : {"images.archive", "selection.archive", "featureVersion.txt"})
            QFile::remove(QDir(FileLocations::documentsDirectory()).filePath(name));
        LibraryPass::SetUp();
    }
    void start() {
        ASSERT_TRUE(test::runOffMain([&] { processor.loadAndProcessLibrary(); }));
        settleProcessor();
    }
    // The vector of each record, by identifier.
    std::map<QString, std::vector<float>> vectors() {
        std::map<QString, std::vector<float>> byId;
        for (auto it = processor.store()->imageInfos().cbegin();
             it != processor.store()->imageInfos().cend(); ++it)
            byId[it.key()] =
                (*it)->isFeatureVectorValid() ? (*it)->featuresSnapshot() : std::vector<float>{};
        return byId;
    }

    static constexpr quint64 driveDevice = 7;
    std::shared_ptr<test::FakeMountTable> mounts = std::make_shared<test::FakeMountTable>();
};

// The drive unmounted (its mount point left as an empty folder), the folder
// gone, or another drive coming and going, while the program runs or before
// it starts: while the library is missing the pass keeps every record (a
// pass that runs meanwhile too), builds no map and shows the access-denied
// box, and nothing saved forgets a photo; when it is back, every photo has
// its identifier, vector, album and favourite, and no vector is computed
// again.
TEST_F(LibraryMissing, ADriveOrFolderThatGoesKeepsEveryRecordAlbumFavouriteAndVector) {
    start();
    observe();
    QString albumId;
    changeLibrary([&] {
        PHAssetChangeRequest::changeRequestForAsset(*TemporaryLibrary::assetNamed("b2005.jpg"))
            ->setFavorite(true);
        auto request = PHAssetCollectionChangeRequest::creationRequestForAssetCollection("Trip");
        request->addAssets({*TemporaryLibrary::assetNamed("a1999.jpg")});
        albumId = request->placeholderForCreatedAssetCollection()->localIdentifier();
    });
    ASSERT_TRUE(delegate.collectionInfos.get().value(albumId));
    delegate.collectionInfos.get().value(albumId)->setEnabled(false);
    const std::map<QString, std::vector<float>> kept = vectors();
    ASSERT_EQ(kept.size(), 4u);
    const int computedBefore = computedTotal();
    const QString favoriteId = idOf("b2005.jpg");
    const QString moved = library.dir.path() + QStringLiteral("/Away");
    const QString drive = library.dir.path() + QStringLiteral("/Drive");
    const QString other = library.dir.path() + QStringLiteral("/Other");
    ASSERT_TRUE(QDir().mkpath(other));

    // Records read from the archive get their assets (and the favourite
    // flag, which the library keeps) from the pass once the library is back.
    const auto expectKept = [&](bool withAssets) {
        EXPECT_EQ(vectors(), kept);
        EXPECT_EQ(computedTotal(), computedBefore) << "vectors were computed again";
        const auto album = delegate.collectionInfos.get().value(albumId);
        ASSERT_TRUE(album);
        EXPECT_FALSE(album->isEnabled());
        if (!withAssets)
            return;
        const auto favorite = processor.store()->imageInfos().value(favoriteId);
        ASSERT_TRUE(favorite && favorite->asset());
        EXPECT_TRUE(favorite->asset()->isFavorite());
    };
    const struct {
        const char* name;
        bool missing;
        std::function<bool()> away, back;
    } cases[] = {
        {"another drive mounted and unmounted", false,
         [&] { return mounts->mount(other, driveDevice + 1), true; },
         [&] { return mounts->unmount(other), true; }},
        {"the drive unmounted, its mount point left", true,
         [&] { return mounts->unmountDrive(library.folder, drive); },
         [&] { return mounts->mountDrive(library.folder, drive, driveDevice); }},
        {"the folder gone", true, [&] { return QDir().rename(library.folder, moved); },
         [&] { return QDir().rename(moved, library.folder); }},
    };
    for (const auto& c : cases) {
        for (const bool atStart : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (atStart ? ", at the start" : ", while running"));
            const ImageInfoDictionary objects = processor.store()->imageInfos();
            const auto album = delegate.collectionInfos.get().value(albumId);
            const int mapUpdates = screen.mapUpdateCount();
            const int shown = screen.libraryMissingShown.load();
            if (atStart) {
                // Quitting saves what the delegate holds; the next process
                // has fetched nothing yet.
                delegate.saveData(true);
                library.library->unregisterChangeObserver(&processor);
                library.close();
                delegate.fetchedAlbums.set({});
                delegate.fetchedSmartAlbums.set({});
                delegate.fetchedImages.set({});
            }
            ASSERT_TRUE(c.away());
            if (atStart) {
                library.open();
                observe();
                start();
            }
            if (c.missing) {
                ASSERT_TRUE(
                    test::waitUntil([&] { return library.library->isRootMissing(); }, 30000));
                ASSERT_TRUE(test::waitUntil(
                    [&] { return screen.libraryMissingShown.load() > shown; }, 30000));
                settleProcessor();
                EXPECT_TRUE(processor.libraryIsMissing());
                expectKept(!atStart);
                if (!atStart) {
                    EXPECT_EQ(processor.store()->imageInfos(), objects);
                    EXPECT_EQ(delegate.collectionInfos.get().value(albumId), album);
                    EXPECT_EQ(screen.mapUpdateCount(), mapUpdates) << "a map of photos gone";
                }
                // A pass meanwhile (the application becoming active) keeps
                // them too, and so does what a quit would save.
                pass();
                expectKept(!atStart);
                delegate.saveData(true);
                AppDelegate saved;
                saved.loadData();
                EXPECT_EQ(saved.store.get()->imageInfos().size(), 4);
                EXPECT_TRUE(saved.collectionInfos.get().value(albumId));
            } else {
                library.settle();
                settleProcessor();
                EXPECT_FALSE(processor.libraryIsMissing());
                expectKept(true);
            }

            const int updatesAway = screen.mapUpdateCount();
            ASSERT_TRUE(c.back());
            if (c.missing)
                ASSERT_TRUE(test::waitUntil(
                    [&] {
                        return !library.library->isRootMissing() &&
                               screen.mapUpdateCount() > updatesAway;
                    },
                    30000));
            library.settle();
            settleProcessor();
            EXPECT_FALSE(processor.libraryIsMissing());
            expectKept(true);
            if (!atStart)
                EXPECT_EQ(processor.store()->imageInfos(), objects) << "the same records";
        }
    }
}

TEST_F(LibraryPass, WithoutDelegateOrAccessTheReplayAndMapUpdateStillRun) {
    test::FakeLibraryScreen bare;
    LibraryProcessor orphan(nullptr, bare);
    ASSERT_TRUE(test::runOffMain([&] { orphan.processLibrary(); }));
    EXPECT_EQ(bare.mapUpdateCount(), 1);
    EXPECT_TRUE(orphan.store()->imageInfos().isEmpty());
    EXPECT_FALSE(orphan.enqueueChanges());
    ASSERT_TRUE(test::runOffMain([&] {
        orphan.fetchKeyAssets();
        EXPECT_TRUE(orphan.processLibrarySemaphore().wait(5.0));  // given back
        orphan.processLibrarySemaphore().signal();
    }));

    library.close();
    TemporaryLibrary denied;
    ASSERT_TRUE(MediaFixtures::writeJpeg(denied.path("x.jpg")));
    denied.open(false);  // access never asked for: empty fetches
    pass();
    EXPECT_TRUE(processor.store()->imageInfos().isEmpty());
    EXPECT_TRUE(delegate.yearInfos.get().isEmpty());
    EXPECT_TRUE(delegate.collectionInfos.get().isEmpty());
    EXPECT_EQ(screen.mapUpdateCount(), 1);
    denied.close();
}

TEST(CreationDateOrder, IsStableWithUndatedLast) {
    auto make = [](std::optional<QDateTime> date) {
        return std::make_shared<ImageInfo>(std::nullopt, date, std::nullopt);
    };
    const auto a = make(utc(2005, 5, 1));
    const auto b = make(std::nullopt);
    const auto c = make(utc(2005, 1, 1));
    const auto d = make(std::nullopt);
    const auto e = make(utc(2005, 5, 1));
    std::vector<std::shared_ptr<ImageInfo>> list{a, b, c, d, e};
    LibraryProcessor::sortImageInfosByCreationDate(list);
    EXPECT_EQ(list, (std::vector<std::shared_ptr<ImageInfo>>{c, a, e, b, d}));
}

// The order is QDateTime's, for dates of any zone: by instant, an invalid
// date first, equal instants and undated records in their given order.
TEST(CreationDateOrder, GoesByTheInstantInEveryZone) {
    const QTimeZone east(5 * 3600), west(-8 * 3600);
    const std::vector<std::optional<QDateTime>> dates = {
        QDateTime(QDate(2004, 1, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(2004, 1, 1), QTime(17, 0), east),  // the same instant
        QDateTime(QDate(2004, 1, 1), QTime(16, 59), east),
        QDateTime(QDate(2004, 1, 1), QTime(4, 1), west),
        std::nullopt,
        QDateTime(QDate(1960, 5, 1), QTime(0, 0), Qt::UTC),
        QDateTime(),  // invalid
        QDateTime(QDate(2020, 3, 29), QTime(1, 30), QTimeZone::systemTimeZone()),
        QDateTime(QDate(2020, 3, 29), QTime(1, 30), QTimeZone::systemTimeZone()),
        std::nullopt,
        QDateTime(),
    };
    std::vector<std::shared_ptr<ImageInfo>> list;
    for (const auto& date : dates)
        list.push_back(std::make_shared<ImageInfo>(std::nullopt, date, std::nullopt));
    std::vector<std::shared_ptr<ImageInfo>> expected = list;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        const std::optional<QDateTime>& da = a->creationDate();
        const std::optional<QDateTime>& db = b->creationDate();
        return da && (!db || *da < *db);
    });
    LibraryProcessor::sortImageInfosByCreationDate(list);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(list.front()->creationDate(), QDateTime());
    EXPECT_FALSE(list.back()->creationDate());
}

TEST_F(LibraryPass, YearRecordsKeepTheirFlagWhileTheyHaveImages) {
    pass();
    delegate.yearInfos.get().value(2005)->setEnabled(false);
    auto setYear = [&](const char* name, long long year) {
        recordOf(name)->setYear(year);
        processor.createYearInfos();
    };
    setYear("a1999.jpg", 10000);
    EXPECT_FALSE(delegate.yearInfos.get().contains(1999));
    EXPECT_FALSE(delegate.yearInfos.get().contains(10000));
    setYear("a1999.jpg", -1);
    EXPECT_FALSE(delegate.yearInfos.get().contains(-1));
    EXPECT_FALSE(delegate.yearInfos.get().value(2005)->isEnabled());
    setYear("undated.png", 0);  // as for an asset without a creation date
    ASSERT_TRUE(delegate.yearInfos.get().contains(0));
    EXPECT_EQ(delegate.yearInfos.get().value(0)->imageInfos().size(), 1u);

    // The last image of 2005 goes, then a new one of 2005 comes: enabled again.
    setYear("b2005.jpg", 2006);
    setYear("c2005.jpg", 2006);
    EXPECT_FALSE(delegate.yearInfos.get().contains(2005));
    setYear("c2005.jpg", 2005);
    EXPECT_TRUE(delegate.yearInfos.get().value(2005)->isEnabled());
}

TEST_F(LibraryPass, SearchCollectionsLoseDeletedPhotos) {
    pass();
    auto kept =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 1);
    kept->setPhotos({idOf("a1999.jpg"), "gone-1", idOf("c2005.jpg")});
    kept->setKeyAssetLocalizedIdentifier("gone-1");
    auto emptied =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::tempSimilaritySearch, 3);
    emptied->setPhotos({"gone-2", "gone-3"});
    emptied->setKeyAssetLocalizedIdentifier("gone-2");
    delegate.smartCollectionInfos.set({{0, kept}, {1, emptied}});
    processor.pruneSmartCollectionInfos();
    EXPECT_EQ(kept->photos(), (QStringList{idOf("a1999.jpg"), idOf("c2005.jpg")}));
    EXPECT_EQ(kept->photoSet().size(), 2);
    EXPECT_EQ(kept->keyAssetLocalizedIdentifier(), idOf("a1999.jpg"));
    EXPECT_TRUE(emptied->photos().isEmpty());
    EXPECT_TRUE(emptied->photoSet().isEmpty());
    EXPECT_TRUE(emptied->keyAssetLocalizedIdentifier().isEmpty());
    EXPECT_EQ(delegate.smartCollectionInfos.get().value(1), emptied);  // the same objects
}

// The library's check of its catalog and its rescan wait for the start's
// first map: the map screen lets them go once it has presented it, which the
// end of the first pass stands for here. A damaged catalog that the check
// finds then is rebuilt, and the map made again from the library as read
// afresh.
class StartCheck : public test::LibraryFixture {
  protected:
    // The library as the program opens it: what follows the catalog's read
    // waits until it is let go.
    void openHeld() {
        PHPhotoLibraryConfiguration configuration{library.folder, library.catalog, true};
        configuration.holdBackgroundWork = true;
        library.library = std::make_shared<PHPhotoLibrary>(configuration);
        PHPhotoLibrary::setShared(library.library);
        observe();
    }
};

TEST_F(StartCheck, WaitsForTheFirstMapAndADamagedCatalogFoundThenRemakesIt) {
    ASSERT_TRUE(writePhoto(QStringLiteral("a.jpg")));
    ASSERT_TRUE(writePhoto(QStringLiteral("b.jpg")));
    library.open();
    library.close();
    ASSERT_TRUE(test::damageAssetIndex(library.catalog));
    ASSERT_TRUE(writePhoto(QStringLiteral("c.jpg")));
    const QDir data = QFileInfo(library.catalog).absoluteDir();
    const QStringList asideName{QStringLiteral("catalog.sqlite.unreadable-*")};

    openHeld();
    std::atomic<int> passes{0};
    std::atomic<bool> checkedBeforeTheFirstMap{true};
    processor.setStepHook([&](LibraryProcessor::PassStep step) {
        if (step != LibraryProcessor::PassStep::finished || passes++ != 0)
            return;
        checkedBeforeTheFirstMap =
            library.library->hasScanned() || !data.entryList(asideName).isEmpty();
        library.library->releaseBackgroundWork();
    });
    ASSERT_TRUE(test::runOffMain([&] { processor.loadAndProcessLibrary(); }));
    settleProcessor();

    EXPECT_FALSE(checkedBeforeTheFirstMap) << "the check or the rescan came before the first map";
    EXPECT_EQ(data.entryList(asideName).size(), 1) << "the damage was not found";
    EXPECT_EQ(passes.load(), 2);
    EXPECT_EQ(screen.mapUpdateCount(), 2) << "the map was not made again";
    EXPECT_EQ(processor.store()->imageInfos().size(), 3);
    EXPECT_TRUE(recordOf(QStringLiteral("c.jpg")));
}

// A first start: the catalog is empty until the library's first scan has
// read the folder, so the start's pass waits for that scan rather than take
// the empty catalog for an empty library (the map screen would say "No
// Images"). The wait lets the held work go itself: nothing else does here
// (access was granted at a start before the photos came).
TEST_F(StartCheck, AFirstStartsPassWaitsForTheFirstScan) {
    library.open();
    library.close();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(writePhoto(QString::fromLatin1(name)));
    openHeld();
    std::atomic<long long> firstPassRecords{-1};
    processor.setStepHook([&](LibraryProcessor::PassStep step) {
        if (step == LibraryProcessor::PassStep::finished && firstPassRecords.load() < 0)
            firstPassRecords = processor.store()->imageInfos().size();
    });
    ASSERT_TRUE(test::runOffMain([&] { processor.loadAndProcessLibrary(); }));
    EXPECT_EQ(firstPassRecords.load(), 3);
    settleProcessor();
    EXPECT_EQ(processor.store()->imageInfos().size(), 3);
}

// A pass's vectors are saved when it ends: a process that dies right after
// a pass too short for the minute's save (no quitting, no minimising), or
// while the map of a large library is being built after it, keeps them. The
// pass runs in a child process of this program, which ends with _Exit as a
// kill would end it.
class PassEnd : public test::LibraryFixture {};

constexpr const char* passEndChild = "PassEnd.ChildRunsAShortPassAndEndsAtOnce";

TEST_F(PassEnd, ChildRunsAShortPassAndEndsAtOnce) {
    const QString folder = qEnvironmentVariable("VORLA_PASS_END_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the child of PassEnd.ItsVectorsSurviveAnEndRightAfterThePass";
    library.folder = folder;
    library.catalog = qEnvironmentVariable("VORLA_PASS_END_CATALOG");
    library.open();
    const QString archive = qEnvironmentVariable("VORLA_PASS_END_ARCHIVE");
    if (qEnvironmentVariable("VORLA_PASS_END_AT") == QLatin1String("map"))
        screen.onMapUpdate = [this] { std::_Exit(computedTotal() == 3 ? 0 : 3); };
    // The archive to write, given once the start has read the delegate's own.
    processor.setStepHook([&](LibraryProcessor::PassStep step) {
        if (step == LibraryProcessor::PassStep::started)
            delegate.imageInfoArchivePath.set(archive);
    });
    ASSERT_TRUE(test::runOffMain([&] { processor.loadAndProcessLibrary(); }));
    std::_Exit(computedTotal() == 3 ? 0 : 3);
}

TEST_F(PassEnd, ItsVectorsSurviveAnEndRightAfterThePass) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(writePhoto(QString::fromLatin1(name)));
    for (const char* end : {"after the pass", "map"}) {
        SCOPED_TRACE(end);
        const QString archive = library.dir.path() + QStringLiteral("/images.archive");
        QFile::remove(archive);
        QFile::remove(library.catalog);
        const int exitCode = test::runChildProcess(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1").arg(QLatin1String(passEndChild))},
            {QStringLiteral("VORLA_PASS_END_FOLDER=") + library.folder,
             QStringLiteral("VORLA_PASS_END_CATALOG=") + library.catalog,
             QStringLiteral("VORLA_PASS_END_ARCHIVE=") + archive,
             QStringLiteral("VORLA_PASS_END_AT=") + QLatin1String(end)},
            110000);
        ASSERT_EQ(exitCode, 0) << "the child's pass did not end as it should";

        const std::shared_ptr<ImageInfoStorage> stored =
            ModelArchive::readImageInfoStorage(archive);
        ASSERT_TRUE(stored) << "the pass's vectors were never written";
        const ImageInfoDictionary records = stored->imageInfos();
        EXPECT_EQ(records.size(), 3);
        for (const auto& record : records) {
            EXPECT_TRUE(record->isFeatureVectorValid());
            EXPECT_EQ(record->features().size(), std::size_t(featureVectorLength));
        }
    }
}

}  // namespace
}  // namespace vorla
