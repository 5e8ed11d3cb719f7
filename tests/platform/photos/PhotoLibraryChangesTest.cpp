// Change requests, their completions, the change notifications and the
// change details of fetch results.

#include "PhotoLibraryTestSupport.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <atomic>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;
using test::utc;

// Gives the SHA-1 of a file's whole content, so that two calls can show whether the bytes on disk
// changed. A file that can't be opened gives an empty array rather than a failure.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
               : QByteArray();
}

// Walks the folder recursively, hidden files included, and returns the full paths. The result is
// compared as a list before and after a change.
QStringList filesIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.push_back(it.next());
    // QDirIterator promises no order, so without sorting two listings of the same files could
    // compare unequal.
    files.sort();
    return files;
}

// Starts from a library with two ordinary photos and one in a shared album. The plain fetch of
// assets leaves the shared one out, which is why the tests below count 2 and not 3 when nothing
// has been added or deleted.
class PhotoLibraryChanges : public ::testing::Test {
  protected:
    // The files are written before the library is opened, so that opening it finds them and the
    // lookups by name succeed. A is dated a year before B, which lets a sort by date be told apart
    // from the order of insertion.
    void SetUp() override {
        test::PhotoSpec a;
        a.dateTaken = utc(2019, 1, 1);
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg"), a));
        test::PhotoSpec b;
        b.dateTaken = utc(2020, 1, 1);
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg"), b));
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("Shared Albums/Friends/c.jpg")));
        lib.open();
        assetA = *TemporaryLibrary::assetNamed("a.jpg");
        assetB = *TemporaryLibrary::assetNamed("b.jpg");
        sharedC = *TemporaryLibrary::assetNamed("c.jpg");
    }
    // Takes the first result without checking the count, so it may be used just for subtypes the
    // library really offers.
    PHAssetCollection smartAlbum(PHAssetCollectionSubtype subtype) {
        return PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::smartAlbum,
                                                        subtype)[0];
    }
    // Fetches anew on each call. A result taken before a change serves as the baseline that
    // changeDetails compares against, so it has to be fetched before the change block runs.
    static PHFetchResult<PHAssetCollection> userAlbums() {
        return PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album,
                                                        PHAssetCollectionSubtype::albumRegular);
    }
    // Declared before the assets and so destroyed after them.
    TemporaryLibrary lib;
    PHAsset assetA, assetB, sharedC;
};

TEST_F(PhotoLibraryChanges, FavouriteFlagLivesInTheCatalogAndANoOpIsNoChange) {
    const QByteArray fileBefore = digestOf(assetA.filePath().displayString());
    // These three fetches are the baselines for the change below. Each sees the same change
    // differently: as a changed asset, as an inserted one and as a changed album.
    const auto all = TemporaryLibrary::allAssets();
    const auto favourites =
        PHAsset::fetchAssets(smartAlbum(PHAssetCollectionSubtype::smartAlbumFavorites));
    const auto smartAlbums = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::any);
    EXPECT_TRUE(favourites.isEmpty());

    auto [ok, error] =
        lib.change([&] { PHAssetChangeRequest::changeRequestForAsset(assetA)->setFavorite(true); });
    EXPECT_TRUE(ok) << error.toStdString();
    // One change block gives one notification. This is an ASSERT because the next line
    // dereferences the last change.
    ASSERT_EQ(lib.observer.count(), 1u);
    const PHChange change = *lib.observer.last();
    auto details = change.changeDetails(all);
    ASSERT_TRUE(details);
    ASSERT_EQ(details->changedObjects.size(), 1);
    const PHAsset changed = details->changedObjects[0];
    EXPECT_EQ(changed, assetA);
    EXPECT_TRUE(changed.isFavorite());
    EXPECT_FALSE(assetA.isFavorite()) << "the old snapshot keeps its value";
    // Setting the flag counts as a modification of the asset, so its modification date moves on
    // while the creation date stays.
    EXPECT_GT(*changed.modificationDate(), *assetA.modificationDate());
    EXPECT_EQ(changed.creationDate(), assetA.creationDate());

    // The favourites were empty before, so here the asset is reported as inserted, although in the
    // fetch of all assets it is merely changed.
    auto favouriteDetails = change.changeDetails(favourites);
    ASSERT_TRUE(favouriteDetails);
    EXPECT_EQ(favouriteDetails->insertedObjects, QVector<PHAsset>{assetA});
    // A smart album counts as changed when its contents change: Favorites gained a photo, while
    // Videos is untouched and must not be listed.
    auto albumDetails = change.changeDetails(smartAlbums);
    ASSERT_TRUE(albumDetails);
    QList<PHAssetCollectionSubtype> changedAlbums;
    for (const auto& c : albumDetails->changedObjects)
        changedAlbums.push_back(c.assetCollectionSubtype());
    EXPECT_TRUE(changedAlbums.contains(PHAssetCollectionSubtype::smartAlbumFavorites));
    EXPECT_FALSE(changedAlbums.contains(PHAssetCollectionSubtype::smartAlbumVideos));
    // A fetch the change doesn't touch gives no details at all, rather than details with empty
    // lists.
    EXPECT_FALSE(change.changeDetails(
        PHAsset::fetchAssets(smartAlbum(PHAssetCollectionSubtype::smartAlbumVideos))));

    std::tie(ok, error) = lib.change(
        [&] { PHAssetChangeRequest::changeRequestForAsset(changed)->setFavorite(true); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(lib.observer.count(), 1u) << "setting the flag it already has changes nothing";
    EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->modificationDate(),
              changed.modificationDate());
    // Two requests later the photo still has the same bytes: the flag was not written into the
    // file.
    EXPECT_EQ(digestOf(assetA.filePath().displayString()), fileBefore);

    // Opening the library again shows that the flag was stored and not just held in memory. With
    // the file unchanged, it can't have been read back from there.
    lib.open();
    EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isFavorite());
}

TEST_F(PhotoLibraryChanges, UserAlbumsAreCreatedRenamedFilledAndDeleted) {
    const QStringList filesBefore = filesIn(lib.folder);
    // A title is plain text. This one holds a step to the parent folder and a quote that would end
    // an SQL string, so it comes back unaltered only if it is used neither as a path nor as part
    // of a statement.
    const QString title = QStringLiteral("../Holiday'); DROP TABLE albums; --");
    std::optional<QString> created;
    auto albumsBefore = userAlbums();
    // The placeholder already has its identifier inside the block, before the album can be
    // fetched. The same identifier must find the finished album afterwards.
    auto [ok, error] = lib.change([&] {
        created = PHAssetCollectionChangeRequest::creationRequestForAssetCollection(title)
                      ->placeholderForCreatedAssetCollection()
                      ->localIdentifier();
    });
    ASSERT_TRUE(ok) << error.toStdString();
    auto found = PHAssetCollection::fetchAssetCollections(QStringList{*created});
    ASSERT_EQ(found.count(), 1);
    const PHAssetCollection album = found[0];
    EXPECT_EQ(album.localizedTitle(), title);
    EXPECT_TRUE(album.canPerformEditOperation(PHCollectionEditOperation::rename));
    EXPECT_EQ(album.estimatedAssetCount(), 0);
    auto details = lib.observer.last()->changeDetails(albumsBefore);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->insertedObjects, QVector<PHAssetCollection>{album});
    EXPECT_EQ(filesIn(lib.folder), filesBefore) << "titles never become files";

    // New baselines: the album now exists, so the next change shows up as a changed album, and its
    // still empty contents let the added photos show up as inserted.
    auto albums = userAlbums();
    auto contents = PHAsset::fetchAssets(album);
    // Adding and renaming go through one request and so arrive as one change, which is asked below
    // about both the list of albums and the album's contents.
    std::tie(ok, error) = lib.change([&] {
        auto request = PHAssetCollectionChangeRequest::changeRequestForAssetCollection(album);
        request->addAssets({assetB, assetA});
        request->setTitle(QStringLiteral("Holiday"));
    });
    ASSERT_TRUE(ok) << error.toStdString();
    auto changed = lib.observer.last()->changeDetails(albums);
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->changedObjects.size(), 1);
    EXPECT_EQ(changed->changedObjects[0].localizedTitle(), QStringLiteral("Holiday"));
    auto added = lib.observer.last()->changeDetails(contents);
    ASSERT_TRUE(added);
    // An album keeps the order in which photos were added: B comes first although it is the newer
    // one.
    EXPECT_EQ(added->insertedObjects, (QVector<PHAsset>{assetB, assetA}));
    EXPECT_EQ(PHAsset::fetchAssets(album).objects(), (QVector<PHAsset>{assetB, assetA}));
    // Sort descriptors override the album's own order. Ascending by creation date puts A (2019)
    // before B (2020).
    PHFetchOptions byDate;
    byDate.sortDescriptors = {{QStringLiteral("creationDate"), true}};
    EXPECT_EQ(PHAsset::fetchAssets(album, &byDate).objects(), (QVector<PHAsset>{assetA, assetB}));
    auto containing =
        PHAssetCollection::fetchAssetCollectionsContaining(assetA, PHAssetCollectionType::album);
    EXPECT_TRUE(containing.contains(album));

    lib.open();
    auto reopened = PHAssetCollection::fetchAssetCollections(QStringList{*created});
    ASSERT_EQ(reopened.count(), 1);
    EXPECT_EQ(reopened[0].localizedTitle(), QStringLiteral("Holiday"));
    EXPECT_EQ(PHAsset::fetchAssets(reopened[0]).count(), 2);

    // The earlier contents were fetched while the album was empty, and B could not be reported as
    // removed from them. The album object from before the reopening still refers to the same
    // album.
    contents = PHAsset::fetchAssets(album);
    std::tie(ok, error) = lib.change([&] {
        PHAssetCollectionChangeRequest::changeRequestForAssetCollection(album)->removeAssets(
            {assetB});
    });
    ASSERT_TRUE(ok);
    auto removed = lib.observer.last()->changeDetails(contents);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->removedObjects, QVector<PHAsset>{assetB});
    EXPECT_FALSE(lib.observer.last()->changeDetails(TemporaryLibrary::allAssets()))
        << "album membership is no change of the assets themselves";

    albums = userAlbums();
    std::tie(ok, error) =
        lib.change([&] { PHAssetCollectionChangeRequest::deleteAssetCollections({album}); });
    ASSERT_TRUE(ok);
    auto deleted = lib.observer.last()->changeDetails(albums);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->removedObjects, QVector<PHAssetCollection>{album});
    EXPECT_TRUE(userAlbums().isEmpty());
    // The count is still A and B, the same as before the album was made.
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 2) << "deleting an album keeps its photos";
}

TEST_F(PhotoLibraryChanges, RefusesChangesTheLibraryDoesNotAllow) {
    // A request can be made only while a change block runs. Anywhere else the result is null.
    EXPECT_FALSE(PHAssetChangeRequest::changeRequestForAsset(assetA)) << "outside a change block";
    const size_t changesBefore = lib.observer.count();
    bool nullForSmart = false;
    bool nullForShared = false;
    // Inside a block, a smart album or a shared asset also gives a null request. That alone
    // doesn't fail the block, since nothing was asked of the library.
    auto [ok, error] = lib.change([&] {
        nullForSmart = !PHAssetCollectionChangeRequest::changeRequestForAssetCollection(
            smartAlbum(PHAssetCollectionSubtype::smartAlbumUserLibrary));
        nullForShared = !PHAssetChangeRequest::changeRequestForAsset(sharedC);
    });
    EXPECT_TRUE(nullForSmart);
    EXPECT_TRUE(nullForShared);
    EXPECT_TRUE(ok) << "a block that asks for nothing succeeds";

    // Deletions are refused differently: the block itself runs through, and the refusal shows in
    // the result of the whole change.
    std::tie(ok, error) = lib.change([&] {
        PHAssetCollectionChangeRequest::deleteAssetCollections(
            {smartAlbum(PHAssetCollectionSubtype::smartAlbumFavorites)});
    });
    EXPECT_FALSE(ok);
    // The handler agrees to everything, so the refusal that follows is due to the asset being
    // shared and not to a missing confirmation.
    lib.library->setDeletionConfirmationHandler([](const QVector<PHAsset>&) { return true; });
    std::tie(ok, error) = lib.change([&] { PHAssetChangeRequest::deleteAssets({sharedC}); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(QFile::exists(sharedC.filePath().displayString()));
    // Neither the empty block nor the refused ones may notify observers.
    EXPECT_EQ(lib.observer.count(), changesBefore);
}

TEST_F(PhotoLibraryChanges, DeletingAssetsAsksFirstAndMovesTheFilesToTheTrash) {
    const QString path = assetA.filePath().displayString();
    auto [ok, error] = lib.change([&] { PHAssetChangeRequest::deleteAssets({assetA}); });
    EXPECT_FALSE(ok) << "nobody to ask: nothing is deleted";
    EXPECT_TRUE(QFile::exists(path));

    QVector<PHAsset> asked;
    bool answer = false;
    // The handler reads answer by reference, so setting the variable later changes the reply
    // without installing a new handler.
    lib.library->setDeletionConfirmationHandler([&](const QVector<PHAsset>& assets) {
        asked = assets;
        return answer;
    });
    std::tie(ok, error) = lib.change([&] { PHAssetChangeRequest::deleteAssets({assetA}); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(asked, QVector<PHAsset>{assetA});
    EXPECT_TRUE(QFile::exists(path));
    // A deletion that was declined leaves no trace: no notification has been sent for either
    // attempt.
    EXPECT_EQ(lib.observer.count(), 0u);

    // Puts both photos in an album, so that the deletion can be followed in two fetches, the whole
    // library and the album.
    std::optional<QString> albumId;
    lib.change([&] {
        auto request = PHAssetCollectionChangeRequest::creationRequestForAssetCollection(
            QStringLiteral("Keep"));
        request->addAssets({assetA, assetB});
        albumId = request->placeholderForCreatedAssetCollection()->localIdentifier();
    });
    const auto all = TemporaryLibrary::allAssets();
    const auto album = PHAssetCollection::fetchAssetCollections(QStringList{*albumId})[0];
    const auto albumContents = PHAsset::fetchAssets(album);
    answer = true;
    std::tie(ok, error) = lib.change([&] { PHAssetChangeRequest::deleteAssets({assetA}); });
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // The expected place is the home trash of the freedesktop.org layout, where the file itself
    // goes into Trash/files under its own name.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash/files/a.jpg");
    EXPECT_TRUE(QFile::exists(trash));
    auto details = lib.observer.last()->changeDetails(all);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->removedObjects, QVector<PHAsset>{assetA});
    // Deleting an asset also takes it out of the albums that held it, and the same change reports
    // this.
    auto inAlbum = lib.observer.last()->changeDetails(albumContents);
    ASSERT_TRUE(inAlbum);
    EXPECT_EQ(inAlbum->removedObjects, QVector<PHAsset>{assetA});
    lib.settle();
    EXPECT_EQ(TemporaryLibrary::allAssets().objects(), QVector<PHAsset>{assetB});
}

// Uses no fixture, because the fixture has opened its library before the test body starts, and
// here watch has to be set before opening.
TEST(PhotoLibraryTrash, ALivePhotoGoesToTheTrashWholeOrNotAtAll) {
    TemporaryLibrary lib;
    // Not watched: the video disappears behind the library's back.
    lib.watch = false;
    ASSERT_TRUE(MediaFixtures::writeLivePhoto(lib.folder, "IMG_0001", {}));
    ASSERT_TRUE(MediaFixtures::writeLivePhoto(lib.folder, "IMG_0002", {}));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("single.jpg")));
    lib.open();
    lib.library->setDeletionConfirmationHandler([](const QVector<PHAsset>&) { return true; });
    const PHAsset first = *TemporaryLibrary::assetNamed("IMG_0001.HEIC");
    const PHAsset second = *TemporaryLibrary::assetNamed("IMG_0002.HEIC");
    const PHAsset single = *TemporaryLibrary::assetNamed("single.jpg");
    // A data folder that does not exist yet: the trash is made in it, never
    // in the working folder.
    QTemporaryDir data;
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end for the tests that follow.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString newData = data.path() + QStringLiteral("/not/yet");
    qputenv("XDG_DATA_HOME", newData.toUtf8());
    // A listing of the current working folder. Compared at the end, it would show a trash folder
    // made under a relative path.
    const QStringList workingFolderBefore = QDir().entryList(QDir::AllEntries);

    // Leaves the second Live Photo with its picture but without its video. As nothing is watched,
    // the library still lists it as a whole asset.
    ASSERT_TRUE(QFile::remove(second.pairedVideoFilePath().displayString()));
    // The incomplete asset comes last, so the request names two assets that could be trashed
    // before the one that can't. Their files must be in place afterwards all the same.
    auto [ok, error] = lib.change([&] {
        PHAssetChangeRequest::deleteAssets({single, first, second});
    });
    EXPECT_FALSE(ok) << "a file that cannot be trashed fails the whole request";
    EXPECT_FALSE(error.isEmpty());
    for (const PHAsset& kept : {single, first, second})
        EXPECT_TRUE(QFile::exists(kept.filePath().displayString()))
            << kept.originalFilename().toStdString();
    EXPECT_TRUE(QFile::exists(first.pairedVideoFilePath().displayString()));
    // Five files were written, but a Live Photo's picture and video count as one asset, which
    // makes three. The failed request removes none of them.
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 3);
    EXPECT_EQ(lib.observer.count(), 0u);

    // Without the incomplete asset the deletion succeeds, and both files of the Live Photo leave
    // the library together.
    std::tie(ok, error) = lib.change([&] { PHAssetChangeRequest::deleteAssets({first}); });
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_FALSE(QFile::exists(first.filePath().displayString()));
    EXPECT_FALSE(QFile::exists(first.pairedVideoFilePath().displayString()));
    // Picture and video each arrive in the trash under their own names. The trash keeps a matching
    // .trashinfo file in its info folder, checked here for the video.
    EXPECT_TRUE(QFile::exists(newData + QStringLiteral("/Trash/files/IMG_0001.HEIC")));
    EXPECT_TRUE(QFile::exists(newData + QStringLiteral("/Trash/files/IMG_0001.MOV")));
    EXPECT_TRUE(QFile::exists(newData + QStringLiteral("/Trash/info/IMG_0001.MOV.trashinfo")));
    EXPECT_EQ(QDir().entryList(QDir::AllEntries), workingFolderBefore);
    qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(PhotoLibraryChanges, CreatesAnAssetFromAnImageFile) {
    QTemporaryDir outside;
    const QString source = outside.path() + QStringLiteral("/camera capture.jpg");
    test::PhotoSpec spec;
    spec.dateTaken = utc(2022, 2, 2);
    ASSERT_TRUE(MediaFixtures::writeJpeg(source, spec));
    std::optional<QString> id;
    auto [ok, error] = lib.change([&] {
        id = PHAssetChangeRequest::creationRequestForAssetFromImage(source)
                 ->placeholderForCreatedAsset()
                 ->localIdentifier();
    });
    ASSERT_TRUE(ok) << error.toStdString();
    auto created = PHAsset::fetchAssets(QStringList{*id});
    ASSERT_EQ(created.count(), 1);
    // The date is the one given to the picture when it was written, not the moment of the import.
    EXPECT_EQ(created[0].creationDate(), utc(2022, 2, 2));
    // The library works with its own copy in the Imported folder. The copy does not take over the
    // source's name, and the source stays where it was.
    EXPECT_TRUE(created[0].filePath().displayString().startsWith(lib.folder +
                                                                 QStringLiteral("/Imported/")));
    EXPECT_FALSE(created[0].filePath().displayString().contains(QStringLiteral("camera capture")));
    EXPECT_TRUE(QFile::exists(source));
    lib.settle();
    // The three are A, B and the new asset. The copy lies in a watched folder, so it must not be
    // catalogued a second time when the watcher sees it.
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 3) << "the watcher finds nothing new";

    // A source that doesn't exist is reported through the result of the change.
    std::tie(ok, error) = lib.change([&] {
        PHAssetChangeRequest::creationRequestForAssetFromImage(outside.path() +
                                                               QStringLiteral("/missing.jpg"));
    });
    EXPECT_FALSE(ok);
}

TEST_F(PhotoLibraryChanges, ObserversRunOnTheirOwnThreadAndMayCallBack) {
    const auto mainThread = std::this_thread::get_id();
    std::thread::id completionThread;
    // Atomic because the observer writes them on its own thread while the test runs on another.
    std::atomic<int> calls{0};
    std::atomic<qint64> fetchedInside{-1};
    // Fetching in here shows that a callback may use the library. The counter lets just the first
    // notification ask for a further change, so exactly two are expected: one for A and one for B.
    lib.observer.onChange = [&](const PHChange&) {
        fetchedInside = TemporaryLibrary::allAssets().count();
        // A change asked for from inside an observer, without waiting.
        if (calls++ == 0)
            lib.library->performChanges(
                [&] { PHAssetChangeRequest::changeRequestForAsset(assetB)->setFavorite(true); });
    };
    lib.library->performChanges(
        [&] { PHAssetChangeRequest::changeRequestForAsset(assetA)->setFavorite(true); },
        [&](bool, const QString&) { completionThread = std::this_thread::get_id(); });
    ASSERT_TRUE(test::waitUntil([&] { return lib.observer.count() == 2; }));
    // Two notifications alone don't show that the completion has run. The wait comes before
    // completionThread is read, as that is a plain variable.
    ASSERT_TRUE(lib.library->waitUntilIdle());
    EXPECT_EQ(fetchedInside.load(), 2);
    // The list of threads is filled from the observer's side, so it is read under the observer's
    // mutex.
    std::lock_guard lock(lib.observer.mutex);
    // Notifications run neither on the thread that asked for the change nor on the one that runs
    // completions, and both arrive on the same thread.
    EXPECT_NE(lib.observer.threads[0], mainThread);
    EXPECT_NE(lib.observer.threads[0], completionThread);
    EXPECT_EQ(lib.observer.threads[0], lib.observer.threads[1]);
    EXPECT_TRUE(TemporaryLibrary::assetNamed("b.jpg")->isFavorite());
}

TEST_F(PhotoLibraryChanges, AResetHasNoIncrementalDetails) {
    const auto all = TemporaryLibrary::allAssets();
    const auto albums = userAlbums();
    // A reset is announced as a single change. Details exist for any earlier fetch tested here,
    // but they carry no usable lists of differences: hasIncrementalChanges is false, and a caller
    // has to take fetchResultAfterChanges as a whole.
    lib.library->resetLibrary();
    ASSERT_TRUE(lib.library->waitUntilIdle());
    ASSERT_EQ(lib.observer.count(), 1u);
    // Assets and albums give details of different types, hence the branch. The trace tells which
    // of the two rounds failed.
    for (bool isAssets : {true, false}) {
        SCOPED_TRACE(isAssets);
        if (isAssets) {
            auto d = lib.observer.last()->changeDetails(all);
            ASSERT_TRUE(d);
            EXPECT_FALSE(d->hasIncrementalChanges);
            EXPECT_EQ(d->fetchResultAfterChanges.count(), 2);
        } else {
            auto d = lib.observer.last()->changeDetails(albums);
            ASSERT_TRUE(d);
            EXPECT_FALSE(d->hasIncrementalChanges);
        }
    }
    // Identifiers outlive a reset, so one that was stored earlier still names the same photo.
    EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), assetA.localIdentifier());
}

}  // namespace
}  // namespace vorla
