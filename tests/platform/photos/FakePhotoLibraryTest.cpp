// The library without a folder that tests drive: its edits reach observers
// as real changes with incremental details, and the ordinary fetches and
// change requests work on it.

#include "PhotoLibraryTestSupport.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/photos/PHFetchOptions.h"

#include <QElapsedTimer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace vorla {
namespace {

using test::RecordingObserver;

// Noon in UTC on 1 June falls in the same year in any time zone, so assets sort by the year given
// and the year reads back unchanged.
FakeAsset photoTaken(int year, bool favorite = false) {
    FakeAsset a;
    a.creationDate = QDateTime(QDate(year, 6, 1), QTime(12, 0), Qt::UTC);
    a.isFavorite = favorite;
    return a;
}

QStringList identifiers(const QVector<PHAsset>& assets) {
    QStringList ids;
    for (const PHAsset& a : assets)
        ids.push_back(a.localIdentifier());
    return ids;
}

// Starts each test with four assets in a fixed order, which initialIdentifiers follows: 0 is the
// plain 2001 photo, 1 the 2002 favourite, 2 the 2003 live photo with a location, 3 the 2004 asset
// of a shared album. An ordinary fetch therefore counts three.
class FakePhotoLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeAsset live = photoTaken(2003);
        live.pairedVideoFilePath = FilePath(QStringLiteral("/fake/live.mov"));
        live.location = GeoLocation{48.1, 11.6, std::nullopt};
        FakeAsset shared = photoTaken(2004);
        shared.sharedAlbum = QStringLiteral("Holiday");
        fake = std::make_unique<FakePhotoLibrary>(
            QVector<FakeAsset>{photoTaken(2001), photoTaken(2002, true), live, shared});
        fake->library()->registerChangeObserver(&observer);
        // The static fetches on PHAsset and PHAssetCollection name no library; they work on the
        // shared one, so it is set before a test body runs.
        PHPhotoLibrary::setShared(fake->library());
        // Loaded: what the tests give and take starts from the given assets.
        ASSERT_TRUE(fake->waitUntilIdle());
    }
    void TearDown() override {
        // The observer is declared after the library and so is destroyed before it; unregistering
        // here keeps the library from holding a pointer to a dead observer.
        fake->library()->unregisterChangeObserver(&observer);
        PHPhotoLibrary::setShared(nullptr);
    }
    // The one change the last edit made.
    std::optional<PHChange> onlyChange() {
        // Edits are delivered asynchronously, so the count means something only once the library
        // is idle.
        EXPECT_TRUE(fake->waitUntilIdle());
        EXPECT_EQ(observer.count(), 1u);
        std::optional<PHChange> change = observer.last();
        std::lock_guard lock(observer.mutex);
        // Emptied so that the next call counts the next edit alone; a test with several edits
        // calls this after each of them.
        observer.changes.clear();
        return change;
    }

    std::unique_ptr<FakePhotoLibrary> fake;
    RecordingObserver observer;
};

TEST_F(FakePhotoLibraryTest, StartsWithTheGivenAssetsAsTheScannerWouldHaveMadeThem) {
    EXPECT_EQ(fake->library()->status(), PHAuthorizationStatus::authorized);
    // The shared album's asset is not the user's: fetches leave it out
    // unless asked for shared sources.
    const PHFetchResult<PHAsset> all = PHAsset::fetchAssets();
    ASSERT_EQ(all.count(), 3);
    // Without sort descriptors the fetch follows the order in which the assets were given; mid(0,
    // 3) leaves out index 3, the shared asset.
    EXPECT_EQ(identifiers(all.objects()), fake->initialIdentifiers().mid(0, 3));
    EXPECT_EQ(all[0].creationDate()->date().year(), 2001);
    EXPECT_TRUE(all[1].isFavorite());
    // SetUp sets no subtype: the paired video path is what makes this asset a live photo.
    EXPECT_TRUE(all[2].mediaSubtypes() & PHAssetMediaSubtype::photoLive);
    EXPECT_EQ(all[2].pairedVideoFilePath(), FilePath(QStringLiteral("/fake/live.mov")));
    EXPECT_EQ(all[2].location()->latitude, 48.1);
    const auto shared = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumCloudShared);
    ASSERT_EQ(shared.count(), 1);
    const PHFetchResult<PHAsset> sharedAssets = PHAsset::fetchAssets(shared[0]);
    ASSERT_EQ(sharedAssets.count(), 1);
    EXPECT_EQ(sharedAssets[0].localIdentifier(), fake->initialIdentifiers()[3]);
    EXPECT_FALSE(sharedAssets[0].canPerformEditOperation(PHAssetEditOperation::deleteAsset));
    // Loading the given assets is not reported as a change, although the observer was registered
    // before the load was waited for.
    EXPECT_EQ(observer.count(), 0u);
}

TEST_F(FakePhotoLibraryTest, OneBatchIsOneChangeWithIncrementalDetails) {
    const QStringList ids = fake->initialIdentifiers();
    // An identifier that belongs to no asset is dropped, so the album ends up with two members and
    // the insertion still succeeds.
    const QString album = fake->insertAlbum(QStringLiteral("Trip"), {ids[0], ids[1], "unknown"});
    const auto created = onlyChange();
    ASSERT_TRUE(created);
    auto albums = PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album,
                                                           PHAssetCollectionSubtype::albumRegular);
    ASSERT_EQ(albums.count(), 1);
    EXPECT_EQ(albums[0].localIdentifier(), album);
    EXPECT_EQ(identifiers(PHAsset::fetchAssets(albums[0]).objects()),
              (QStringList{ids[0], ids[1]}));
    EXPECT_FALSE(created->isReset());

    // Both results are fetched before the edit, because changeDetails describes the way from an
    // older result to the new state.
    const PHFetchResult<PHAsset> before = PHAsset::fetchAssets();
    const PHFetchResult<PHAsset> inAlbum = PHAsset::fetchAssets(albums[0]);
    // A batch only collects edits; the library sees them at apply. The five edits below therefore
    // arrive as one change, which onlyChange checks.
    FakePhotoLibrary::Batch batch;
    const QString added = batch.insertAsset(photoTaken(2010));
    // Inserted and removed within one batch, this asset must show up neither among the inserted
    // nor among the removed objects.
    const QString addedAndGone = batch.insertAsset(photoTaken(2011));
    batch.removeAsset(addedAndGone);
    batch.removeAsset(ids[0]);
    // The asset's content is replaced while its identifier stays. The date is the same as before,
    // so the one visible difference is the favourite flag going from true to false.
    FakeAsset changed = photoTaken(2002, false);
    batch.changeAsset(ids[1], changed);
    fake->apply(std::move(batch));
    const auto change = onlyChange();
    ASSERT_TRUE(change);

    auto details = change->changeDetails(before);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->hasIncrementalChanges);
    EXPECT_EQ(identifiers(details->insertedObjects), QStringList{added});
    EXPECT_EQ(identifiers(details->removedObjects), QStringList{ids[0]});
    ASSERT_EQ(details->changedObjects.size(), 1);
    EXPECT_EQ(details->changedObjects[0].localIdentifier(), ids[1]);
    EXPECT_FALSE(details->changedObjects[0].isFavorite());
    // From 2001, 2002 and 2003 the first is gone, and the 2010 asset joins at the end; the shared
    // 2004 asset is in neither result.
    EXPECT_EQ(identifiers(details->fetchResultAfterChanges.objects()),
              (QStringList{ids[1], ids[2], added}));
    // The removed asset left the album too.
    auto albumDetails = change->changeDetails(inAlbum);
    ASSERT_TRUE(albumDetails);
    EXPECT_EQ(identifiers(albumDetails->removedObjects), QStringList{ids[0]});

    fake->removeAlbum(album);
    const auto gone = onlyChange();
    ASSERT_TRUE(gone);
    auto albumsGone = gone->changeDetails(albums);
    ASSERT_TRUE(albumsGone);
    EXPECT_EQ(albumsGone->removedObjects.size(), 1);
    // Edits of nothing make no change.
    fake->removeAssets({QStringLiteral("unknown")});
    // onlyChange expects a change, so the wait is done by hand here; without it, a late delivery
    // could escape the count.
    EXPECT_TRUE(fake->waitUntilIdle());
    EXPECT_EQ(observer.count(), 0u);
}

TEST(FakePhotoLibraryDetails, ObjectsThatMoveAreNeitherInsertedNorRemoved) {
    // By date: 2001 ... 2010. Cases of what one batch does to the middle,
    // the head and the tail of the result.
    struct Case {
        const char* name;
        std::function<void(FakePhotoLibrary::Batch&, const QStringList& ids)> edit;
        // A plain function pointer is enough because the lambdas for it capture nothing. The
        // identifiers passed in are sorted by date, so index 0 is 2001 and index 9 is 2010.
        QStringList (*expectedOrder)(const QStringList& ids, const QString& added);
        int inserted, removed, changed;
    };
    const std::vector<Case> cases = {
        {"a changed date moves the asset to the end",
         [](auto& b, const QStringList& ids) { b.changeAsset(ids[3], photoTaken(2030)); },
         [](const QStringList& ids, const QString&) {
             QStringList order = ids;
             // Index 3 is the 2004 photo; dated 2030 it becomes the last of ten, index 9, and 2005
             // to 2010 each move up one place. Those count as neither changed nor inserted.
             order.move(3, 9);
             return order;
         },
         0, 0, 1},
        {"an asset inserted in the middle of the dates",
         [](auto& b, const QStringList&) { b.insertAsset(photoTaken(2005)); },
         [](const QStringList& ids, const QString& added) {
             QStringList order = ids;
             // The 2005 photo already there sits at index 4 and has the same instant. The new one
             // comes after it, at index 5, as equal dates keep the library's order.
             order.insert(5, added);
             return order;
         },
         1, 0, 0},
        {"the first and the last removed, the second changed in place",
         [](auto& b, const QStringList& ids) {
             b.removeAsset(ids[0]);
             b.removeAsset(ids[9]);
             // The date stays in 2002 and only the favourite flag differs, so the asset keeps its
             // place and counts as changed. The removals take away both ends and leave indexes 1
             // to 8.
             b.changeAsset(ids[1], photoTaken(2002, true));
         },
         [](const QStringList& ids, const QString&) { return ids.mid(1, 8); }, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<FakeAsset> assets;
        for (int year = 2001; year <= 2010; ++year)
            assets.push_back(photoTaken(year));
        // The library's own order is not the dates' order.
        std::reverse(assets.begin(), assets.end());
        FakePhotoLibrary fake(assets);
        RecordingObserver observer;
        fake.library()->registerChangeObserver(&observer);
        ASSERT_TRUE(fake.waitUntilIdle());
        PHFetchQuery query;
        query.kind = PHFetchQuery::Kind::allAssets;
        query.options.sortDescriptors = {{QStringLiteral("creationDate"), true}};
        // Asked of this library directly, since it is not made the shared one.
        const PHFetchResult<PHAsset> before = fake.library()->fetchAssets(query);
        const QStringList byDate = identifiers(before.objects());

        FakePhotoLibrary::Batch batch;
        c.edit(batch, byDate);
        // The identifier the batch gave a new asset is the one not seen yet.
        fake.apply(std::move(batch));
        ASSERT_TRUE(fake.waitUntilIdle());
        ASSERT_EQ(observer.count(), 1u);
        auto details = observer.last()->changeDetails(before);
        fake.library()->unregisterChangeObserver(&observer);
        ASSERT_TRUE(details);
        const QStringList after = identifiers(details->fetchResultAfterChanges.objects());
        // Stays empty in the cases that insert nothing; their expectedOrder ignores it.
        QString added;
        for (const QString& id : after)
            if (!byDate.contains(id))
                added = id;
        EXPECT_EQ(after, c.expectedOrder(byDate, added));
        EXPECT_EQ(details->insertedObjects.size(), c.inserted);
        EXPECT_EQ(details->removedObjects.size(), c.removed);
        EXPECT_EQ(details->changedObjects.size(), c.changed);
    }
}

TEST_F(FakePhotoLibraryTest, AuthorizationIsTheTestsToGiveAndTakeAsAReset) {
    // A second library beside the fixture's. It is not the shared one, so it is asked through
    // library().
    FakePhotoLibrary undecided({photoTaken(2001)}, PHAuthorizationStatus::notDetermined);
    EXPECT_EQ(undecided.library()->status(), PHAuthorizationStatus::notDetermined);
    PHFetchQuery all;
    all.kind = PHFetchQuery::Kind::allAssets;
    // One asset was given, yet none is visible as long as the status is undecided.
    EXPECT_EQ(undecided.library()->fetchAssets(all).count(), 0);
    // Asking does not decide for the test.
    EXPECT_EQ(undecided.library()->requestAccess(), PHAuthorizationStatus::notDetermined);

    fake->setAuthorization(PHAuthorizationStatus::denied);
    const auto denied = onlyChange();
    ASSERT_TRUE(denied);
    // Losing or regaining access swaps the whole visible content, from 3 to 0 and back to 3, so it
    // is announced as a reset.
    EXPECT_TRUE(denied->isReset());
    EXPECT_EQ(fake->library()->status(), PHAuthorizationStatus::denied);
    EXPECT_EQ(PHAsset::fetchAssets().count(), 0);
    fake->setAuthorization(PHAuthorizationStatus::authorized);
    const auto authorized = onlyChange();
    ASSERT_TRUE(authorized);
    EXPECT_TRUE(authorized->isReset());
    EXPECT_EQ(PHAsset::fetchAssets().count(), 3);
}

TEST_F(FakePhotoLibraryTest, ChangeRequestsWorkAndDeletionForgetsTheAssets) {
    const PHFetchResult<PHAsset> all = PHAsset::fetchAssets();
    // Stands in for the user's answer to the deletion prompt and agrees to it; set before the
    // change block that deletes an asset.
    fake->library()->setDeletionConfirmationHandler([](const QVector<PHAsset>&) { return true; });
    bool succeeded = false;
    // The favourite, the deletion and the new album are made in one block and must reach the
    // observer as one change.
    fake->library()->performChanges(
        [&] {
            PHAssetChangeRequest::changeRequestForAsset(all[0])->setFavorite(true);
            PHAssetChangeRequest::deleteAssets({all[2]});
            PHAssetCollectionChangeRequest::creationRequestForAssetCollection(QStringLiteral("New"))
                ->addAssets({all[0]});
        },
        [&](bool success, const QString&) { succeeded = success; });
    // Waits for the library as well, so the completion block has set succeeded before it is read
    // below.
    const auto change = onlyChange();
    ASSERT_TRUE(change);
    EXPECT_TRUE(succeeded);
    auto details = change->changeDetails(all);
    ASSERT_TRUE(details);
    EXPECT_EQ(identifiers(details->removedObjects), QStringList{all[2].localIdentifier()});
    ASSERT_EQ(details->changedObjects.size(), 1);
    EXPECT_TRUE(details->changedObjects[0].isFavorite());
    EXPECT_EQ(PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album,
                                                       PHAssetCollectionSubtype::albumRegular)
                  .count(),
              1);
}

// An observer that hands each change to the main queue and waits for it, as
// the screens' observers do.
class MainQueueObserver : public PHPhotoLibraryChangeObserver {
  public:
    void photoLibraryDidChange(const PHChange&) override {
        // Set before the blocking call, so a test that sees it knows the delivery has begun and
        // cannot end until the main queue runs the block.
        delivering = true;
        DispatchQueue::main().sync([this] { ranOnMain = true; });
    }
    // Atomic because one thread sets the flags while the main thread polls them.
    std::atomic<bool> delivering{false};
    std::atomic<bool> ranOnMain{false};
};

TEST_F(FakePhotoLibraryTest, TheMainThreadWaitingForADeliveryLetsItsMainQueueBlocksRun) {
    // A main thread that waits for the delivery in progress, while that
    // delivery waits for the main thread: before, neither went on.
    struct Case {
        const char* name;
        std::function<void(FakePhotoLibrary&, MainQueueObserver&)> wait;
    };
    const Case cases[] = {
        {"unregistering", [](FakePhotoLibrary& f,
                             MainQueueObserver& o) { f.library()->unregisterChangeObserver(&o); }},
        {"waiting until idle",
         [](FakePhotoLibrary& f, MainQueueObserver& o) {
             EXPECT_TRUE(f.waitUntilIdle(10000));
             f.library()->unregisterChangeObserver(&o);
         }},
    };
    // The fixture starts authorized, so the first case switches to denied and the second back to
    // authorized: each is a real change of status with a delivery to wait for.
    PHAuthorizationStatus next = PHAuthorizationStatus::denied;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainQueueObserver waiting;
        fake->library()->registerChangeObserver(&waiting);
        fake->setAuthorization(next);
        next = next == PHAuthorizationStatus::denied ? PHAuthorizationStatus::authorized
                                                     : PHAuthorizationStatus::denied;
        QElapsedTimer timer;
        timer.start();
        // Spins without running the main queue, which leaves the delivery stuck in its sync call
        // when c.wait begins. The limit of 10 seconds turns a missing delivery into a failure
        // instead of a hang.
        while (!waiting.delivering && timer.elapsed() < 10000)
            std::this_thread::yield();
        ASSERT_TRUE(waiting.delivering);
        // Both ways of waiting end with the observer unregistered, which is needed because it is a
        // local of this loop pass.
        c.wait(*fake, waiting);
        // The loop above ran no main queue blocks, so the block must have run inside c.wait.
        EXPECT_TRUE(waiting.ranOnMain);
    }
}

// The smart albums list their members by creation instant, whatever zone a
// date was taken in; equal instants keep the library's order. Their date
// range and a limited fetch follow the same members.
TEST(FakePhotoLibraryOrder, SmartAlbumsGoByTheCreationInstantAcrossZones) {
    struct Case {
        const char* name;
        QDateTime date;
        bool favorite;
        bool hidden;
    };
    // Five hours ahead of UTC: 17:00 there is 12:00 UTC, the instant of noon-utc, and 16:00 there
    // is 11:00 UTC, an hour before it.
    const QTimeZone east(5 * 3600);
    // This is the library's order and on purpose not the order of the instants. The expectations
    // below refer to it by index: 3 is the oldest asset that is not hidden, 5 the newest, 4 the
    // hidden one.
    const QVector<Case> cases = {
        {"noon-utc", QDateTime(QDate(2004, 1, 1), QTime(12, 0), Qt::UTC), true, false},
        // The same instant: after noon-utc, as in the library.
        {"same-instant-east", QDateTime(QDate(2004, 1, 1), QTime(17, 0), east), false, false},
        // Its clock reads later, its instant is earlier.
        {"earlier-instant-east", QDateTime(QDate(2004, 1, 1), QTime(16, 0), east), true, false},
        {"before-1970", QDateTime(QDate(1960, 5, 1), QTime(0, 0), Qt::UTC), false, false},
        {"hidden-oldest", QDateTime(QDate(1950, 1, 1), QTime(0, 0), Qt::UTC), true, true},
        {"newest-local", QDateTime(QDate(2020, 3, 1), QTime(9, 30), QTimeZone::systemTimeZone()),
         true, false},
    };
    QVector<FakeAsset> assets;
    for (const Case& c : cases) {
        FakeAsset a;
        a.creationDate = c.date;
        a.isFavorite = c.favorite;
        a.isHidden = c.hidden;
        assets.push_back(a);
    }
    FakePhotoLibrary fake(assets);
    PHPhotoLibrary::setShared(fake.library());
    ASSERT_TRUE(fake.waitUntilIdle());
    // Turns the generated identifiers back into case names, so that a failed comparison shows
    // which asset is out of place.
    QHash<QString, QString> names;
    for (int i = 0; i < cases.size(); ++i)
        names.insert(fake.initialIdentifiers()[i], QString::fromLatin1(cases[i].name));
    auto namesOf = [&](const PHFetchResult<PHAsset>& result) {
        QStringList list;
        for (const PHAsset& a : result)
            list.push_back(names.value(a.localIdentifier()));
        return list;
    };
    auto smartAlbum = [](PHAssetCollectionSubtype subtype) {
        const auto found =
            PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::smartAlbum, subtype);
        EXPECT_EQ(found.count(), 1);
        return found[0];
    };
    auto limited = [](qint64 limit) {
        PHFetchOptions options;
        options.fetchLimit = limit;
        return options;
    };

    struct Expected {
        PHAssetCollectionSubtype subtype;
        QStringList members;
        QDateTime start, end;
    };
    // By instant the visible assets run 1960, 11:00 UTC, twice 12:00 UTC, 2020. The hidden asset
    // is also a favourite, yet it is missing from the favourites and the user library and appears
    // under the hidden ones, where it is both start and end date.
    const QVector<Expected> albums = {
        {PHAssetCollectionSubtype::smartAlbumUserLibrary,
         {"before-1970", "earlier-instant-east", "noon-utc", "same-instant-east", "newest-local"},
         cases[3].date,
         cases[5].date},
        {PHAssetCollectionSubtype::smartAlbumFavorites,
         {"earlier-instant-east", "noon-utc", "newest-local"},
         cases[2].date,
         cases[5].date},
        {PHAssetCollectionSubtype::smartAlbumAllHidden,
         {"hidden-oldest"},
         cases[4].date,
         cases[4].date},
    };
    for (const Expected& e : albums) {
        SCOPED_TRACE(e.members.join(' ').toStdString());
        const PHAssetCollection album = smartAlbum(e.subtype);
        EXPECT_EQ(namesOf(PHAsset::fetchAssets(album)), e.members);
        EXPECT_EQ(album.startDate(), e.start);
        EXPECT_EQ(album.endDate(), e.end);
        // The hidden album has a single member, so a limit of 2 also covers a limit larger than
        // the album; mid then returns what there is.
        for (qint64 limit : {1, 2}) {
            const PHFetchOptions options = limited(limit);
            EXPECT_EQ(namesOf(PHAsset::fetchKeyAssets(album, &options)), e.members.mid(0, limit));
            EXPECT_EQ(namesOf(PHAsset::fetchAssets(album, &options)), e.members.mid(0, limit));
        }
    }
    // The library is a local of this test, so it must not stay the shared one after the test ends.
    PHPhotoLibrary::setShared(nullptr);
}

}  // namespace
}  // namespace vorla
