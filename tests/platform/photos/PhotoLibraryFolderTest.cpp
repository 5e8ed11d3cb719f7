// What a desktop does to a library folder: the folder moved away, brought
// back or replaced by a copy, its drive unmounted and mounted again; names
// that are not UTF-8; links out of the library; files whose headers claim
// sizes that never render.

#include "FakeMountTable.h"
#include "PhotoLibraryTestSupport.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/photos/internal/PhotoCatalog.h"
#include "platform/photos/internal/PhotoFolderScanner.h"
#include "platform/photos/internal/PhotoLibraryEngine.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::pngChunk;
using test::TemporaryLibrary;
using test::utc;

QStringList identifiersOf(const PHFetchResult<PHAsset>& result) {
    QStringList ids;
    for (const PHAsset& a : result)
        ids.push_back(a.localIdentifier());
    ids.sort();
    return ids;
}

// Counts the changes the observer got from `from` on, and how many of them
// were resets.
std::pair<size_t, size_t> changesSince(test::RecordingObserver& observer, size_t from) {
    std::lock_guard lock(observer.mutex);
    size_t resets = 0;
    for (size_t i = from; i < observer.changes.size(); ++i)
        resets += observer.changes[i].isReset();
    return {observer.changes.size() - from, resets};
}

bool copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    const QDir dir(from);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        if (QFileInfo(source).isDir() ? !copyFolder(source, target) : !QFile::copy(source, target))
            return false;
    }
    return true;
}

// The library's folder is a drive of its own, mounted at the folder (as the
// fake table says; the files stay where they are).
class PhotoLibraryFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        lib.mounts = mounts;
        mounts->mount(lib.folder, driveDevice);
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("sub/b.jpg")));
        // A sibling of the library: never part of it.
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.dir.path() + QStringLiteral("/Other/c.jpg")));
        lib.open();
        before = TemporaryLibrary::allAssets();
        const PHAsset a = *TemporaryLibrary::assetNamed("a.jpg");
        const PHAsset b = *TemporaryLibrary::assetNamed("b.jpg");
        auto [ok, error] = lib.change([&] {
            PHAssetChangeRequest::changeRequestForAsset(a)->setFavorite(true);
            auto album = PHAssetCollectionChangeRequest::creationRequestForAssetCollection(
                QStringLiteral("Trip"));
            album->addAssets({b});
            albumId = album->placeholderForCreatedAssetCollection()->localIdentifier();
        });
        ASSERT_TRUE(ok) << error.toStdString();
    }
    // The library as it was set up: same identifiers, favourite and album.
    void expectAsSetUp() {
        const auto all = TemporaryLibrary::allAssets();
        EXPECT_EQ(test::sortedNamesOf(all), (QStringList{"a.jpg", "b.jpg"}));
        EXPECT_EQ(identifiersOf(all), identifiersOf(before));
        auto a = TemporaryLibrary::assetNamed("a.jpg");
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->isFavorite());
        EXPECT_TRUE(a->filePath().isInside(FilePath(lib.folder)));
        const auto album = PHAssetCollection::fetchAssetCollections(QStringList{albumId});
        ASSERT_EQ(album.count(), 1);
        EXPECT_EQ(test::sortedNamesOf(PHAsset::fetchAssets(album[0])), QStringList{"b.jpg"});
    }
    // Waits until the library is back as it was set up.
    void expectBackAsSetUp() {
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return !lib.library->isRootMissing() && TemporaryLibrary::allAssets().count() == 2;
            },
            30000));
        ASSERT_TRUE(lib.library->waitUntilIdle());
        expectAsSetUp();
    }
    bool isDeniedAndEmpty() {
        return lib.library->status() == PHAuthorizationStatus::denied &&
               TemporaryLibrary::allAssets().isEmpty();
    }

    // What the catalog remembers of the folder's filesystem.
    QString remembered(const char* key) {
        PhotoCatalog catalog;
        return catalog.open(lib.catalog, lib.folder) ? catalog.meta(QLatin1String(key)) : QString();
    }
    void unmountDrive() { ASSERT_TRUE(mounts->unmountDrive(lib.folder, driveContent())); }
    void mountDrive() { ASSERT_TRUE(mounts->mountDrive(lib.folder, driveContent(), driveDevice)); }
    QString driveContent() const { return lib.dir.path() + QStringLiteral("/Drive"); }

    static constexpr quint64 driveDevice = 7;
    std::shared_ptr<test::FakeMountTable> mounts = std::make_shared<test::FakeMountTable>();
    TemporaryLibrary lib;
    PHFetchResult<PHAsset> before;
    QString albumId;
};

// The library's drive, or its folder, goes and comes back, while the library
// is open or while it is closed: a drive that is not mounted leaves its mount
// point as an empty folder, which is not an emptied library. Each time the
// library is missing meanwhile (denied and empty, forgetting nothing) and
// comes back with its identifiers, favourite and album; a mount elsewhere
// changes nothing.
TEST_F(PhotoLibraryFolder, ADriveOrFolderThatGoesAndComesBackKeepsEverything) {
    const QString moved = lib.dir.path() + QStringLiteral("/Pictures.away");
    const QString other = lib.dir.path() + QStringLiteral("/Other");
    const struct {
        const char* name;
        bool missing;
        std::function<void()> away, back;
    } cases[] = {
        {"another drive mounted and unmounted", false,
         [&] { mounts->mount(other, driveDevice + 1); }, [&] { mounts->unmount(other); }},
        {"the drive unmounted, its mount point left", true, [&] { unmountDrive(); },
         [&] { mountDrive(); }},
        {"the folder gone", true, [&] { ASSERT_TRUE(QDir().rename(lib.folder, moved)); },
         [&] { ASSERT_TRUE(QDir().rename(moved, lib.folder)); }},
    };
    for (const auto& c : cases) {
        for (const bool atStart : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (atStart ? ", at the start" : ", while open"));
            lib.open();
            if (atStart)
                lib.close();
            const size_t awayFrom = lib.observer.count();
            c.away();
            if (atStart)
                lib.open();
            if (c.missing) {
                ASSERT_TRUE(test::waitUntil(
                    [&] { return lib.library->isRootMissing() && isDeniedAndEmpty(); }, 30000));
                ASSERT_TRUE(lib.library->waitUntilIdle());
                // One change without details while open; a start begins missing.
                const std::pair<size_t, size_t> told{atStart ? 0 : 1, atStart ? 0 : 1};
                EXPECT_EQ(changesSince(lib.observer, awayFrom), told);
                if (!atStart) {
                    auto gone = lib.observer.last()->changeDetails(before);
                    ASSERT_TRUE(gone);
                    EXPECT_FALSE(gone->hasIncrementalChanges);
                    EXPECT_TRUE(gone->fetchResultAfterChanges.isEmpty());
                }
            } else {
                // The mount's news reaches the library before the rescan.
                lib.settle();
                EXPECT_FALSE(lib.library->isRootMissing());
                EXPECT_EQ(lib.library->status(), PHAuthorizationStatus::authorized);
                expectAsSetUp();
                EXPECT_EQ(changesSince(lib.observer, awayFrom).first, 0u);
            }

            const size_t backFrom = lib.observer.count();
            c.back();
            expectBackAsSetUp();
            EXPECT_EQ(lib.library->status(), PHAuthorizationStatus::authorized);
            if (c.missing)
                EXPECT_EQ(changesSince(lib.observer, backFrom), (std::pair<size_t, size_t>{1, 1}));
            // The catalog forgot nothing meanwhile.
            lib.open();
            expectAsSetUp();
        }
    }
}

// No watch of a folder tells the library that its drive went or came back
// (a mount changes no folder it watches): the mounts' own news does. Here
// nothing but the mount table changes. The drive comes back under another
// device number, then as a bind mount of a folder of the filesystem below,
// whose device is that filesystem's: its mount, not its device, tells it
// from its mount point.
TEST_F(PhotoLibraryFolder, TheMountsAloneTellThatTheDriveWentAndCameBack) {
    const size_t from = lib.observer.count();
    for (const quint64 device : {driveDevice + 1, quint64(1)}) {
        SCOPED_TRACE(device);
        mounts->unmount(lib.folder);
        ASSERT_TRUE(test::waitUntil([&] { return lib.library->isRootMissing(); }, 30000));
        EXPECT_TRUE(isDeniedAndEmpty());
        mounts->mount(lib.folder, device);
        expectBackAsSetUp();
        EXPECT_EQ(remembered("rootDevice"), QString::number(device));
    }
    mounts->unmount(lib.folder);
    ASSERT_TRUE(test::waitUntil([&] { return lib.library->isRootMissing(); }, 30000));
    mounts->mount(lib.folder, driveDevice);
    expectBackAsSetUp();
    EXPECT_EQ(changesSince(lib.observer, from), (std::pair<size_t, size_t>{6, 6}));
}

// A folder that really holds no photo any more, on the filesystem it was on,
// is an emptied library, not a missing one.
TEST_F(PhotoLibraryFolder, AFolderEmptiedOnItsDriveIsAnEmptyLibrary) {
    ASSERT_TRUE(QFile::remove(lib.path("a.jpg")));
    ASSERT_TRUE(QDir(lib.path("sub")).removeRecursively());
    ASSERT_TRUE(test::waitUntil([] { return TemporaryLibrary::allAssets().isEmpty(); }, 30000));
    ASSERT_TRUE(lib.library->waitUntilIdle());
    EXPECT_FALSE(lib.library->isRootMissing());
    EXPECT_EQ(lib.library->status(), PHAuthorizationStatus::authorized);
    const auto album = PHAssetCollection::fetchAssetCollections(QStringList{albumId});
    ASSERT_EQ(album.count(), 1);
    EXPECT_EQ(PHAsset::fetchAssets(album[0]).count(), 0);
    lib.open();
    EXPECT_TRUE(TemporaryLibrary::allAssets().isEmpty());
}

// A catalog from before its folder's filesystem was remembered works as it
// did, and learns the filesystem at its first scan: the next unmount is
// then told from an emptied library.
TEST_F(PhotoLibraryFolder, ACatalogWithoutItsFolderSFileSystemLearnsItAtItsFirstScan) {
    EXPECT_EQ(remembered("rootDevice"), QString::number(driveDevice));
    lib.close();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(lib.catalog).constData(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, "DELETE FROM meta WHERE key IN ('rootDevice', 'rootMount')",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    ASSERT_TRUE(remembered("rootMount").isEmpty());
    lib.open();
    expectAsSetUp();
    EXPECT_EQ(remembered("rootDevice"), QString::number(driveDevice));
    EXPECT_EQ(QByteArray::fromPercentEncoding(remembered("rootMount").toLatin1()),
              QFileInfo(lib.folder).canonicalFilePath().toUtf8());

    unmountDrive();
    ASSERT_TRUE(test::waitUntil([&] { return lib.library->isRootMissing(); }, 30000));
    mountDrive();
    expectBackAsSetUp();
}

TEST_F(PhotoLibraryFolder, ARootReplacedByACopyKeepsItsIdentifiersAndNeverTheParent) {
    const QString old = lib.dir.path() + QStringLiteral("/Pictures.old");
    const size_t start = lib.observer.count();
    ASSERT_TRUE(QDir().rename(lib.folder, old));
    ASSERT_TRUE(copyFolder(old, lib.folder));
    // The library as it was already answers the state below, so the wait
    // also needs the replacement told: on a busy machine the watcher's news
    // may come after the library was last idle.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            auto a = TemporaryLibrary::assetNamed("a.jpg");
            return a && lib.library->status() == PHAuthorizationStatus::authorized &&
                   TemporaryLibrary::allAssets().count() == 2 &&
                   changesSince(lib.observer, start).first >= 1;
        },
        10000));
    ASSERT_TRUE(lib.library->waitUntilIdle());
    const auto [changes, resets] = changesSince(lib.observer, start);
    EXPECT_GE(changes, 1u);
    EXPECT_EQ(resets, changes) << "a replaced library is told as a whole";
    expectAsSetUp();
    for (const PHAsset& asset : TemporaryLibrary::allAssets())
        EXPECT_FALSE(asset.filePath().isInside(FilePath(old)))
            << asset.originalFilename().toStdString();
    lib.open();
    expectAsSetUp();
}

// A change of the mounts before the start's scan, here the drive mounted
// again under another device number while the start waits for the first
// screen, starts no scan of its own: the catalog may not be read yet, and
// the start's scan looks at the mounts itself.
TEST_F(PhotoLibraryFolder, AMountChangeBeforeTheStartsScanStartsNoScanOfItsOwn) {
    lib.close();
    std::atomic<int> walks{0};
    PhotoLibraryEngineHooks hooks;
    hooks.afterWalk = [&] { ++walks; };
    PHPhotoLibraryConfiguration configuration{lib.folder, lib.catalog, true, true};
    configuration.mounts = mounts;
    lib.library = PhotoLibraryEngine::makeLibrary(configuration, hooks);
    PHPhotoLibrary::setShared(lib.library);
    const int delivered = mounts->delivered();
    mounts->mount(lib.folder, driveDevice + 1);
    ASSERT_TRUE(test::waitUntil([&] { return mounts->delivered() > delivered; }, 30000));
    EXPECT_FALSE(lib.library->hasScanned());
    ASSERT_TRUE(lib.library->waitUntilIdle());
    EXPECT_EQ(walks.load(), 1);
    expectAsSetUp();
    EXPECT_EQ(remembered("rootDevice"), QString::number(driveDevice + 1));
}

// What the system refuses to open, as the test says: permissions do not
// hold for root, who may run the tests, and a failing disk cannot be made.
class Refusals {
  public:
    void refuse(const QString& path, int error) {
        std::lock_guard lock(mutex_);
        refused_.insert(FilePath(path), error);
    }
    void allow(const QString& path) {
        std::lock_guard lock(mutex_);
        refused_.remove(FilePath(path));
    }
    int operator()(const FilePath& path) const {
        std::lock_guard lock(mutex_);
        return refused_.value(path, 0);
    }

  private:
    mutable std::mutex mutex_;
    QHash<FilePath, int> refused_;
};

// (Re)opens the library with the scan asking `refusal`, as open() does.
void openRefusing(TemporaryLibrary& lib, std::function<int(const FilePath&)> refusal) {
    lib.close();
    PhotoLibraryEngineHooks hooks;
    hooks.refusal = std::move(refusal);
    PHPhotoLibraryConfiguration configuration{lib.folder, lib.catalog, lib.watch};
    configuration.mounts = lib.mounts;
    lib.library = PhotoLibraryEngine::makeLibrary(configuration, hooks);
    lib.library->registerChangeObserver(&lib.observer);
    PHPhotoLibrary::setShared(lib.library);
    lib.library->requestAccess();
    EXPECT_TRUE(lib.library->waitUntilIdle());
}
void openRefusing(TemporaryLibrary& lib, const std::shared_ptr<Refusals>& refusals) {
    openRefusing(lib, [refusals](const FilePath& path) { return (*refusals)(path); });
}

QHash<QString, QString> identifiersByName() {
    QHash<QString, QString> ids;
    for (const PHAsset& a : TemporaryLibrary::allAssets())
        ids.insert(a.originalFilename(), a.localIdentifier());
    return ids;
}

// A folder that cannot be listed (no permission, an I/O error of a share)
// removes nothing: its photos keep their identifiers, album and favourite
// until it can be listed, while the rest of the library is read as ever,
// and the log says why once. A root that cannot be listed is a library that
// cannot be read: missing, not emptied.
TEST(PhotoLibraryListing, AFolderThatCannotBeListedKeepsItsPhotosAsTheyAre) {
    TemporaryLibrary lib;
    for (const char* name : {"a.jpg", "trip/b.jpg", "trip/day2/c.jpg", "share/d.jpg"})
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path(QString::fromLatin1(name))));
    auto refusals = std::make_shared<Refusals>();
    openRefusing(lib, refusals);
    const PHAsset c = *TemporaryLibrary::assetNamed("c.jpg");
    QString albumId;
    ASSERT_TRUE(lib.change([&] {
                       PHAssetChangeRequest::changeRequestForAsset(c)->setFavorite(true);
                       auto album =
                           PHAssetCollectionChangeRequest::creationRequestForAssetCollection(
                               QStringLiteral("Trip"));
                       album->addAssets({*TemporaryLibrary::assetNamed("b.jpg"), c});
                       albumId = album->placeholderForCreatedAssetCollection()->localIdentifier();
                   })
                    .first);
    const QHash<QString, QString> ids = identifiersByName();
    ASSERT_EQ(ids.size(), 4);
    const auto expectKept = [&] {
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            const auto asset = TemporaryLibrary::assetNamed(it.key());
            ASSERT_TRUE(asset) << it.key().toStdString();
            EXPECT_EQ(asset->localIdentifier(), *it) << it.key().toStdString();
        }
        EXPECT_TRUE(TemporaryLibrary::assetNamed("c.jpg")->isFavorite());
        const auto album = PHAssetCollection::fetchAssetCollections(QStringList{albumId});
        ASSERT_EQ(album.count(), 1);
        EXPECT_EQ(test::sortedNamesOf(PHAsset::fetchAssets(album[0])),
                  (QStringList{"b.jpg", "c.jpg"}));
    };

    const struct {
        const char* name;
        const char* folder;
        int error;
    } cases[] = {
        {"no permission", "trip", EACCES},
        {"no permission deeper down", "trip/day2", EACCES},
        {"an I/O error of a share", "share", EIO},
        {"the root itself", "", EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QString::fromLatin1(c.folder).isEmpty()
                                   ? lib.folder
                                   : lib.path(QString::fromLatin1(c.folder));
        const bool root = folder == lib.folder;
        refusals->refuse(folder, c.error);
        // Two scans while open (a photo added elsewhere, then none) and one
        // at a start: the log names the folder once.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(MediaFixtures::writeJpeg(root ? lib.dir.path() + QStringLiteral("/new.jpg")
                                                  : lib.path("new.jpg")));
        lib.settle();
        lib.settle();
        const std::string log = testing::internal::GetCapturedStderr();
        if (root) {
            EXPECT_TRUE(lib.library->isRootMissing());
            EXPECT_TRUE(TemporaryLibrary::allAssets().isEmpty());
        } else {
            expectKept();
            EXPECT_TRUE(TemporaryLibrary::assetNamed("new.jpg")) << "the rest is read as ever";
            const std::string line =
                FilePath(folder).toStdString() + " cannot be listed (" + strerror(c.error) + ")";
            size_t count = 0;
            for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
                ++count;
            EXPECT_EQ(count, 1u) << log;
        }
        openRefusing(lib, refusals);
        if (root)
            EXPECT_TRUE(lib.library->isRootMissing());
        else
            expectKept();

        refusals->allow(folder);
        ASSERT_TRUE(QFile::remove(root ? lib.dir.path() + QStringLiteral("/new.jpg")
                                       : lib.path("new.jpg")));
        // Listed again, it is read as any folder: a photo added there is found.
        ASSERT_TRUE(MediaFixtures::writeJpeg(folder + QStringLiteral("/later.jpg")));
        lib.settle();
        EXPECT_FALSE(lib.library->isRootMissing());
        expectKept();
        EXPECT_TRUE(TemporaryLibrary::assetNamed("later.jpg"));
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/later.jpg")));
        lib.settle();
        EXPECT_EQ(TemporaryLibrary::allAssets().count(), 4);
    }
}

// A file that cannot be opened when it is first seen (no permission yet) is
// not remembered as damaged: a change of its mode, which the folder's watch
// reports, or the next start reads it. A photo whose changed file cannot be
// opened keeps its record until the file can be read.
TEST(PhotoLibraryListing, AFileThatCannotBeOpenedYetComesInOnceItCan) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    auto refusals = std::make_shared<Refusals>();
    openRefusing(lib, refusals);
    const QString a = TemporaryLibrary::assetNamed("a.jpg")->localIdentifier();
    const QString late = lib.path("late.jpg");
    const auto isIn = [](const char* name) {
        return TemporaryLibrary::assetNamed(name).has_value();
    };

    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "at the next start" : "its mode changed while open");
        refusals->refuse(late, EACCES);
        ASSERT_TRUE(MediaFixtures::writeJpeg(late));
        lib.settle();
        EXPECT_FALSE(isIn("late.jpg"));
        refusals->allow(late);
        if (atStart)
            openRefusing(lib, refusals);
        else
            ASSERT_EQ(::chmod(FilePath(late).c_str(), 0644), 0);
        EXPECT_TRUE(test::waitUntil([&] { return isIn("late.jpg"); }, 30000));
        ASSERT_TRUE(QFile::remove(late));
        lib.settle();
    }

    // a.jpg rewritten with another date while it cannot be opened.
    test::PhotoSpec spec;
    spec.dateTaken = utc(2004, 4, 4);
    spec.width = 40;
    refusals->refuse(lib.path("a.jpg"), EACCES);
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg"), spec));
    lib.settle();
    ASSERT_TRUE(isIn("a.jpg"));
    EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), a);
    refusals->allow(lib.path("a.jpg"));
    ASSERT_EQ(::chmod(FilePath(lib.path("a.jpg")).c_str(), 0644), 0);
    EXPECT_TRUE(test::waitUntil(
        [] { return TemporaryLibrary::assetNamed("a.jpg")->creationDate() == utc(2004, 4, 4); },
        30000));
    EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), a);
}

// A drive unmounted while its folder is walked (here as the walk reaches
// "sub") leaves the walk half on the drive and half on the empty mount
// point: what it saw is dropped, and nothing is removed.
TEST_F(PhotoLibraryFolder, ADriveThatGoesWhileItIsScannedRemovesNothing) {
    std::atomic<bool> armed{true};
    const FilePath sub(lib.path("sub"));
    openRefusing(lib, [&](const FilePath& path) {
        if (path == sub && armed.exchange(false))
            EXPECT_TRUE(mounts->unmountDrive(lib.folder, driveContent()));
        return 0;
    });
    ASSERT_FALSE(armed.load());
    ASSERT_TRUE(test::waitUntil([&] { return lib.library->isRootMissing(); }, 30000));
    mountDrive();
    expectBackAsSetUp();
}

TEST(PhotoLibraryScope, AScopeAboveTheRootIsTheRoot) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.dir.path() + QStringLiteral("/Other/c.jpg")));
    const QVector<PhotoRecord> none;
    const PhotoBadFiles noBadFiles;
    PhotoFolderScanner::Input input;
    input.root = FilePath(lib.folder);
    input.scope = {FilePath(lib.dir.path()), FilePath(lib.dir.path() + QStringLiteral("/Other"))};
    input.previous = &none;
    input.badFiles = &noBadFiles;
    const PhotoScanResult result = PhotoFolderScanner::scan(input);
    ASSERT_EQ(result.records.size(), 1);
    EXPECT_EQ(result.records[0].primary.file.path, FilePath(lib.path("a.jpg")));
    for (const FilePath& folder : result.directories)
        EXPECT_TRUE(folder.isInsideOrEqual(FilePath(lib.folder))) << folder.bytes().constData();
}

// Makes the file under a UTF-8 name and gives it `name`'s bytes.
bool renameToBytes(const QString& written, const FilePath& path) {
    return std::rename(FilePath(written).c_str(), path.c_str()) == 0;
}

TEST(PhotoLibraryNames, NamesThatAreNotUtf8KeepTheirBytes) {
    TemporaryLibrary lib;
    const FilePath folder(lib.folder);
    const FilePath photo = folder.child(QByteArray("caf\xe9.jpg"));
    const FilePath video = folder.child(QByteArray("cl\xe9ment.mp4"));
    test::PhotoSpec spec;
    spec.dateTaken = utc(2015, 6, 7);
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("photo.jpg"), spec));
    ASSERT_TRUE(renameToBytes(lib.path("photo.jpg"), photo));
    test::VideoSpec clip;
    clip.seconds = 2;
    ASSERT_TRUE(MediaFixtures::writeVideo(lib.path("video.mp4"), clip));
    ASSERT_TRUE(renameToBytes(lib.path("video.mp4"), video));
    lib.open();

    const auto all = TemporaryLibrary::allAssets();
    ASSERT_EQ(all.count(), 2);
    QHash<FilePath, PHAsset> byPath;
    for (const PHAsset& a : all)
        byPath.insert(a.filePath(), a);
    ASSERT_TRUE(byPath.contains(photo));
    ASSERT_TRUE(byPath.contains(video));
    EXPECT_EQ(byPath[photo].creationDate(), utc(2015, 6, 7)) << "its metadata was read";
    EXPECT_EQ(byPath[photo].originalFilename(), photo.fileName());
    EXPECT_EQ(byPath[video].mediaType(), PHAssetMediaType::video);
    EXPECT_NEAR(byPath[video].duration(), 2, 0.3);

    const QStringList ids = identifiersOf(all);
    lib.open();
    EXPECT_EQ(identifiersOf(TemporaryLibrary::allAssets()), ids) << "the catalog keeps the bytes";
    EXPECT_EQ(lib.observer.count(), 0u);
}

TEST(PhotoLibraryNames, LinksAreNeverAssetsOfTheirOwn) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    const QString outside = lib.dir.path() + QStringLiteral("/outside");
    ASSERT_TRUE(MediaFixtures::writeJpeg(outside + QStringLiteral("/secret.jpg")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret.jpg"), lib.path("out.jpg")));
    ASSERT_TRUE(QFile::link(lib.path("a.jpg"), lib.path("again.jpg")));
    ASSERT_TRUE(QFile::link(outside, lib.path("folder")));
    lib.open();
    EXPECT_EQ(test::sortedNamesOf(TemporaryLibrary::allAssets()), QStringList{"a.jpg"});
}

// A valid PNG whose header claims 100,000 x 100,000 pixels, with one row.
QByteArray pngBomb() {
    QByteArray header(13, '\0');
    qToBigEndian(quint32(100000), header.data());
    qToBigEndian(quint32(100000), header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 2;  // RGB
    const QByteArray stream = qCompress(QByteArray(64, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", stream) + pngChunk("IEND", {});
}

// A GIF whose screen and image claim 65,535 x 65,535 pixels.
QByteArray gifBomb() {
    QByteArray gif("GIF89a");
    gif += QByteArray("\xff\xff\xff\xff\x00\x00\x00", 7);
    gif += QByteArray(",\x00\x00\x00\x00\xff\xff\xff\xff\x00", 10);
    gif += QByteArray("\x02\x02\x44\x01\x00;", 6);
    return gif;
}

TEST(PhotoLibraryNames, HeaderOnlyBombsAreSkippedLikeDamagedFiles) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeBytes(lib.path("huge.png"), pngBomb()));
    ASSERT_TRUE(MediaFixtures::writeBytes(lib.path("huge.gif"), gifBomb()));
    lib.open();
    EXPECT_EQ(test::sortedNamesOf(TemporaryLibrary::allAssets()), QStringList{"a.jpg"});
    lib.open();
    EXPECT_EQ(test::sortedNamesOf(TemporaryLibrary::allAssets()), QStringList{"a.jpg"});
    EXPECT_EQ(lib.observer.count(), 0u) << "remembered as unreadable, not tried again";
}

// `jpeg` with 120 KB of application segments before its frame header, as
// large metadata puts it: past the first bytes a scan reads of each file.
QByteArray behindLargeMetadata(const QByteArray& jpeg) {
    QByteArray padding;
    for (int i = 0; i < 2; ++i) {
        const int payload = 60 * 1024;
        padding += QByteArray("\xff\xeb", 2);
        padding += char((payload + 2) >> 8);
        padding += char((payload + 2) & 0xff);
        padding += QByteArray(payload, 'm');
    }
    return jpeg.left(2) + padding + jpeg.mid(2);
}

// A JPEG header can claim a frame its file has no data for, which libjpeg
// completes in grey at the cost of the claimed size (up to a second and
// hundreds of megabytes per thumbnail). At any size such a file is no asset:
// the scan compares the file's size with the least its frame needs.
TEST(PhotoLibraryNames, HeaderOnlyJpegsOfAnySizeAreSkipped) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    QFile photo(lib.path("a.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    ASSERT_TRUE(
        MediaFixtures::writeBytes(lib.path("padded.jpg"), behindLargeMetadata(photo.readAll())));
    ASSERT_TRUE(MediaFixtures::writeBytes(
        lib.path("padded-header.jpg"),
        behindLargeMetadata(test::jpegHeaderOnly({10000, 10000}, true, true))));
    const QSize sizes[] = {{65500, 65500}, {65500, 1500}, {10000, 10000}, {640, 480}};
    for (bool progressive : {false, true}) {
        for (bool colour : {false, true}) {
            for (const QSize size : sizes) {
                const QString name =
                    QStringLiteral("%1-%2-%3x%4.jpg")
                        .arg(progressive ? "progressive" : "baseline", colour ? "colour" : "grey")
                        .arg(size.width())
                        .arg(size.height());
                ASSERT_TRUE(MediaFixtures::writeBytes(
                    lib.path(name), test::jpegHeaderOnly(size, progressive, colour)));
            }
        }
    }
    const QStringList kept = {"a.jpg", "padded.jpg"};
    lib.open();
    EXPECT_EQ(test::sortedNamesOf(TemporaryLibrary::allAssets()), kept);
    lib.open();
    EXPECT_EQ(test::sortedNamesOf(TemporaryLibrary::allAssets()), kept);
    EXPECT_EQ(lib.observer.count(), 0u) << "remembered as unreadable, not tried again";
}

}  // namespace
}  // namespace vorla
