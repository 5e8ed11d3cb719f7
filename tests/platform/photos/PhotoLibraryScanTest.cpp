// Scanning a library folder into the catalog: identity across restarts and
// moves, live photos, damaged files and catalogs, albums from metadata, and
// the fetches with their options.

#include "PhotoLibraryTestSupport.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/internal/PhotoFolderScanner.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::PhotoSpec;
using test::TemporaryLibrary;
using test::utc;

// The date and the colour are what the tests vary. The date comes back as the asset's
// creationDate, and a different colour gives a file other pixels while its metadata stays equal.
PhotoSpec datedSpec(const QDateTime& date, QColor color = QColor(10, 200, 30)) {
    PhotoSpec spec;
    spec.dateTaken = date;
    spec.color = color;
    return spec;
}

// a.jpg taken 2019-05-12, and b.jpg taken 2018-01-01 and c.jpg taken
// 2016-03-03 in `folder` ("" or a relative path ending in a slash).
bool writeThreeDatedPhotos(const TemporaryLibrary& lib, const QString& folder) {
    // The chain stops at the first failed write, so a caller's ASSERT_TRUE ends the test before a
    // library with missing photos is opened. a.jpg always goes to the top folder; only b.jpg and
    // c.jpg follow `folder`, which is joined to the name as it stands: "sub" without its slash
    // would give "subb.jpg".
    return MediaFixtures::writeJpeg(lib.path("a.jpg"), datedSpec(utc(2019, 5, 12))) &&
           MediaFixtures::writeJpeg(lib.path(folder + "b.jpg"), datedSpec(utc(2018, 1, 1))) &&
           MediaFixtures::writeJpeg(lib.path(folder + "c.jpg"), datedSpec(utc(2016, 3, 3)));
}

// Keeps the order of the fetch, so comparing two of these lists checks the order of the assets as
// well as their identity.
QStringList identifiers(const PHFetchResult<PHAsset>& result) {
    QStringList ids;
    for (const PHAsset& a : result)
        ids.push_back(a.localIdentifier());
    return ids;
}

// Seven files are written and three may show up. The hidden folder, the hidden file, the text file
// and the .jpg whose bytes are no JPEG must each be left out, the last one although its name ends
// like a photo's.
TEST(PhotoLibraryScan, KeepsIdentifiersAndDatesAcrossRestartsAndSkipsWhatIsNoPhoto) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg"), datedSpec(utc(2019, 5, 12))));
    ASSERT_TRUE(MediaFixtures::writePng(lib.path("b.png")));
    ASSERT_TRUE(MediaFixtures::writeHeic(lib.path("sub/c.heic"), datedSpec(utc(2001, 1, 1))));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path(".hidden/d.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path(".e.jpg")));
    ASSERT_TRUE(MediaFixtures::writeBytes(lib.path("notes.txt"), "text"));
    ASSERT_TRUE(MediaFixtures::writeBytes(lib.path("broken.jpg"), "not a jpeg at all"));
    lib.open();

    // Kept across the second open() below, where it stands for the state before the restart.
    PHFetchResult<PHAsset> first = TemporaryLibrary::allAssets();
    ASSERT_EQ(first.count(), 3);
    EXPECT_EQ(test::sortedNamesOf(first), (QStringList{"a.jpg", "b.png", "c.heic"}));
    auto a = TemporaryLibrary::assetNamed("a.jpg");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->creationDate(), utc(2019, 5, 12));
    EXPECT_EQ(a->filePath(), lib.path("a.jpg"));
    EXPECT_TRUE(a->modificationDate());
    // Without a date taken, the file's modification time is the creation date.
    auto b = TemporaryLibrary::assetNamed("b.png");
    // Both the asset and its date are optional, and the next check dereferences both, so a missing
    // one has to end the test here.
    ASSERT_TRUE(b && b->creationDate());
    // Compared in whole seconds, so a fraction of a second lost on the way through the catalog
    // does not matter.
    EXPECT_EQ(b->creationDate()->toSecsSinceEpoch(),
              QFileInfo(lib.path("b.png")).lastModified().toSecsSinceEpoch());

    // Opening the same library again plays the restart. No file is touched in between, so
    // identifiers, order and modification dates have to come back as they were.
    lib.open();
    PHFetchResult<PHAsset> second = TemporaryLibrary::allAssets();
    EXPECT_EQ(identifiers(second), identifiers(first));
    for (qint64 i = 0; i < second.count(); ++i)
        EXPECT_EQ(second[i].modificationDate(), first[i].modificationDate());
    EXPECT_EQ(lib.observer.count(), 0u) << "a restart without file changes is no change";
}

// One photo goes and another comes while the library is closed, so no watcher can report it and
// the next start has to find both by comparing the folder with the catalog.
TEST(PhotoLibraryScan, ARestartFindsThePhotosAddedAndRemovedWhileItWasClosed) {
    TemporaryLibrary lib;
    ASSERT_TRUE(writeThreeDatedPhotos(lib, "sub/"));
    lib.open();
    // Taken as plain strings while the library is open, since they are compared after it was
    // closed and opened again.
    const QStringList before = identifiers(TemporaryLibrary::allAssets());
    const QString a = TemporaryLibrary::assetNamed("a.jpg")->localIdentifier();
    const QString b = TemporaryLibrary::assetNamed("b.jpg")->localIdentifier();
    lib.close();

    ASSERT_TRUE(QFile::remove(lib.path("sub/c.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("sub/d.jpg"), datedSpec(utc(2020, 2, 2))));
    lib.open();

    const PHFetchResult<PHAsset> after = TemporaryLibrary::allAssets();
    // Three photos less one plus one is three again, so the count alone would not show the change;
    // the missing c.jpg and the rows below do.
    ASSERT_EQ(after.count(), 3);
    EXPECT_FALSE(TemporaryLibrary::assetNamed("c.jpg"));
    // Each row names a file by its path inside the library. The asset is looked up by the bare
    // file name, and the check of filePath() then shows that it lies in the right folder.
    const struct {
        const char* name;
        std::optional<QString> identifier;  // none: a new asset
        QDateTime created;
    } expected[] = {{"a.jpg", a, utc(2019, 5, 12)},
                    {"sub/b.jpg", b, utc(2018, 1, 1)},
                    {"sub/d.jpg", std::nullopt, utc(2020, 2, 2)}};
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        const auto asset =
            TemporaryLibrary::assetNamed(QFileInfo(QString::fromLatin1(row.name)).fileName());
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->filePath(), lib.path(QString::fromLatin1(row.name)));
        EXPECT_EQ(asset->creationDate(), row.created);
        // A new asset must have an identifier that none of the earlier photos had. `before` still
        // holds the one of the removed c.jpg, so d.jpg may not inherit that either.
        if (row.identifier)
            EXPECT_EQ(asset->localIdentifier(), *row.identifier);
        else
            EXPECT_FALSE(before.contains(asset->localIdentifier()));
    }
}

// Three kinds of change reach an open library together: a.jpg moves to another folder under
// another name, b.jpg is written again with a new date, and c.jpg is replaced by another file.
// Each must count as a change of a known asset, not as a removal and an insertion.
TEST(PhotoLibraryScan, RecognisesMovedAndChangedFiles) {
    TemporaryLibrary lib;
    ASSERT_TRUE(writeThreeDatedPhotos(lib, ""));
    lib.open();
    // Fetched before any file changes, because the change details at the end are worked out
    // against this result.
    PHFetchResult<PHAsset> before = TemporaryLibrary::allAssets();
    const PHAsset a = *TemporaryLibrary::assetNamed("a.jpg");
    const PHAsset b = *TemporaryLibrary::assetNamed("b.jpg");
    const PHAsset c = *TemporaryLibrary::assetNamed("c.jpg");

    // A rename does not create folders, so the target folder has to exist first.
    QDir().mkpath(lib.path("moved"));
    ASSERT_TRUE(QFile::rename(lib.path("a.jpg"), lib.path("moved/renamed.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg"), datedSpec(utc(2017, 6, 6), Qt::blue)));
    // Other pixels under the same metadata, moved over the old file.
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("c.new"), datedSpec(utc(2016, 3, 3), Qt::blue)));
    // std::rename replaces an existing target, which QFile::rename refuses to do. It takes bytes
    // rather than a QString, hence the encoded names.
    ASSERT_TRUE(std::rename(QFile::encodeName(lib.path("c.new")).constData(),
                            QFile::encodeName(lib.path("c.jpg")).constData()) == 0);
    lib.settle();

    auto movedAsset = TemporaryLibrary::assetNamed("renamed.jpg");
    ASSERT_TRUE(movedAsset);
    EXPECT_EQ(movedAsset->localIdentifier(), a.localIdentifier());
    EXPECT_EQ(movedAsset->filePath(), lib.path("moved/renamed.jpg"));
    EXPECT_EQ(movedAsset->creationDate(), a.creationDate());
    auto changedAsset = TemporaryLibrary::assetNamed("b.jpg");
    ASSERT_TRUE(changedAsset);
    EXPECT_EQ(changedAsset->localIdentifier(), b.localIdentifier());
    EXPECT_EQ(changedAsset->creationDate(), utc(2017, 6, 6));
    EXPECT_GT(*changedAsset->modificationDate(), *b.modificationDate());
    auto repainted = TemporaryLibrary::assetNamed("c.jpg");
    ASSERT_TRUE(repainted);
    EXPECT_EQ(repainted->localIdentifier(), c.localIdentifier());
    // The new c.jpg has the same date taken as the old one, so the later modification date is what
    // shows that its other pixels were noticed.
    EXPECT_GT(*repainted->modificationDate(), *c.modificationDate());
    // The old snapshots keep their values.
    EXPECT_EQ(b.creationDate(), utc(2018, 1, 1));
    // No file lies at this path any more; the snapshot still names it because it is not tied to
    // the current state of the library.
    EXPECT_EQ(a.filePath(), lib.path("a.jpg"));

    // How many notifications the three changes are spread over is left open. Only the last one is
    // examined, and measured against `before` it must account for all three.
    ASSERT_GE(lib.observer.count(), 1u);
    auto details = lib.observer.last()->changeDetails(before);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->hasIncrementalChanges);
    EXPECT_TRUE(details->insertedObjects.isEmpty());
    EXPECT_TRUE(details->removedObjects.isEmpty());
    EXPECT_EQ(details->changedObjects.size(), 3);
}

// A file written over in place (the same inode) with other metadata of the
// same length, so that only its modification time tells the change: the
// next rescan of the open library, and the next start of a closed one, read
// it again and show its new date and place.
TEST(PhotoLibraryScan, AFileRewrittenInPlaceAtItsSizeIsReadAgain) {
    // Both specs carry a date and a place, so that the two files can come out equally long
    // although their metadata differs. The size check below makes sure that they do.
    PhotoSpec before = datedSpec(utc(2019, 5, 12));
    before.location = test::FixtureLocation{48.137, 11.575};
    PhotoSpec after = datedSpec(utc(2017, 6, 6));
    after.location = test::FixtureLocation{52.520, 13.405};
    // Each round builds a library of its own, so the restart round does not start from a file or
    // catalog that the rescan round already changed.
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "at the next start" : "at the next rescan");
        TemporaryLibrary lib;
        lib.watch = false;  // found by the scan alone
        const QString path = lib.path("a.jpg");
        ASSERT_TRUE(MediaFixtures::writeJpeg(path, before));
        lib.open();
        const PHAsset old = *TemporaryLibrary::assetNamed("a.jpg");
        ASSERT_EQ(old.creationDate(), utc(2019, 5, 12));

        const QString other = lib.dir.path() + QStringLiteral("/other.jpg");
        ASSERT_TRUE(MediaFixtures::writeJpeg(other, after));
        QFile source(other);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        // Holds the inode, size and times from before the rewrite. The new times are derived from
        // them, and the second stat is compared with them.
        struct stat was;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
        // A precondition of the test: with another size the scan could notice the change by that
        // alone, and the modification time would not be put to the test.
        ASSERT_EQ(qint64(was.st_size), bytes.size()) << "the fixture's two files differ in size";

        // The closed library must miss the write entirely, so it is closed before the first byte
        // changes. In the other round it stays open throughout.
        if (restart)
            lib.close();
        QFile target(path);
        ASSERT_TRUE(target.open(QIODevice::ReadWrite));  // no truncation: the same inode
        // The new bytes are exactly as many as the old ones, so they cover the whole file and no
        // tail of the old photo remains behind them.
        ASSERT_EQ(target.write(bytes), bytes.size());
        // Closing flushes the buffered bytes. It has to come before the times are set, as a later
        // write would replace the modification time with the current one.
        target.close();
        // Later by whole seconds, whatever the file system's time steps.
        const struct timespec times[2] = {{was.st_atim.tv_sec + 10, 0},
                                          {was.st_mtim.tv_sec + 10, 0}};
        // Adds ten whole seconds and drops the fraction: a time of 100.7 s becomes 110.0 s, which
        // is still later even where the file system keeps only coarse times.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        struct stat is;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &is), 0);
        // Confirms the setup: inode and size are as before, so of the three only the modification
        // time can give the change away.
        ASSERT_EQ(is.st_ino, was.st_ino);
        ASSERT_EQ(is.st_size, was.st_size);

        if (restart)
            lib.open();
        else
            lib.settle();
        const std::optional<PHAsset> read = TemporaryLibrary::assetNamed("a.jpg");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->localIdentifier(), old.localIdentifier());
        EXPECT_EQ(read->creationDate(), utc(2017, 6, 6));
        ASSERT_TRUE(read->location());
        // A thousandth of a degree leaves room for rounding in the stored coordinates, while the
        // old latitude of 48.137 lies more than four degrees off and cannot pass.
        EXPECT_NEAR(read->location()->latitude, 52.520, 1e-3);
        EXPECT_NEAR(read->location()->longitude, 13.405, 1e-3);
        ASSERT_TRUE(read->modificationDate() && old.modificationDate());
        EXPECT_GT(*read->modificationDate(), *old.modificationDate());
    }
}

// The folder scanner run directly on the library's folder against
// `previous`, within `scope` (empty: all of it).
PhotoScanResult scanFolder(const TemporaryLibrary& lib, const QVector<PhotoRecord>& previous,
                           const QStringList& scope = {}) {
    // The input takes pointers to the previous records and the bad files, so both must live until
    // scan() returns; this one is static and `previous` belongs to the caller. Nothing is written
    // back, so several calls can start from the same records and each result stands for itself.
    static const PhotoBadFiles noBadFiles;
    PhotoFolderScanner::Input input;
    input.root = FilePath(lib.folder);
    for (const QString& folder : scope)
        input.scope.push_back(FilePath(lib.path(folder)));
    input.previous = &previous;
    input.badFiles = &noBadFiles;
    return PhotoFolderScanner::scan(input);
}

// Each record's identifier by its path inside the library.
QMap<QString, QString> identifiersByPath(const TemporaryLibrary& lib,
                                         const QVector<PhotoRecord>& records) {
    // Inserting a path a second time replaces the first entry, so two records for one file would
    // leave a map smaller than the record list. The test below compares both with 24 for that
    // reason.
    QMap<QString, QString> ids;
    for (const PhotoRecord& record : records)
        ids.insert(QDir(lib.folder).relativeFilePath(record.primary.file.path.displayString()),
                   record.asset.localIdentifier());
    return ids;
}

// Calls the scanner directly, without a catalog or notifications, and passes the first scan's
// records to the later ones. That shows which of the result's sets each kind of change ends up in.
TEST(PhotoLibraryScan, ARescanFindsEachFileOfEveryFolderByItsPath) {
    TemporaryLibrary lib;
    // Folder names that sort between a folder and its subfolders ("x-1" and
    // "x.1" lie between "x" and "x/y" byte by byte).
    const QStringList folders{"", "x/", "x-1/", "x.1/", "x/y/", "Z/"};
    int colour = 0;
    for (const QString& folder : folders)
        for (int i = 0; i < 4; ++i) {
            PhotoSpec spec;
            // The counter runs on across the folders: 24 files in steps of 15 degrees take the
            // hues 0 to 345, so no two files have the same picture and a moved one cannot be
            // mistaken for another.
            spec.color = QColor::fromHsv((colour++ * 15) % 360, 200, 200);
            ASSERT_TRUE(
                MediaFixtures::writePng(lib.path(folder + QStringLiteral("p%1.png").arg(i)), spec));
        }
    const PhotoScanResult first = scanFolder(lib, {});
    ASSERT_EQ(first.records.size(), 24);
    const QMap<QString, QString> ids = identifiersByPath(lib, first.records);
    // Six folders with four files each. 24 different paths mean that no record repeats a file.
    ASSERT_EQ(ids.size(), 24);

    // With nothing touched, all four sets have to stay empty; a file found under a wrong path
    // would turn up as removed, inserted or changed.
    const PhotoScanResult unchanged = scanFolder(lib, first.records);
    EXPECT_EQ(identifiersByPath(lib, unchanged.records), ids);
    EXPECT_TRUE(unchanged.inserted.isEmpty() && unchanged.removed.isEmpty() &&
                unchanged.changed.isEmpty() && unchanged.rewritten.isEmpty());

    // A record that names the path of another one: the later record keeps
    // the file, the earlier one is gone.
    QVector<PhotoRecord> twice = first.records;
    // The copy names the same file as the first record but has the identifier "SECOND", and the
    // highest sequence of the back record plus one makes it the later of the two.
    PhotoRecord copy = twice.front();
    copy.sequence = twice.back().sequence + 1;
    copy.asset =
        makePhotoAsset(copy, QStringLiteral("SECOND"), false, false, copy.asset.modificationDate());
    twice.push_back(copy);
    // 25 records go in for 24 files. The file itself is neither new nor changed, so the only thing
    // to report is the first record's identifier as removed.
    const PhotoScanResult deduplicated = scanFolder(lib, twice);
    EXPECT_EQ(deduplicated.removed, QSet<QString>{first.records.front().asset.localIdentifier()});
    EXPECT_TRUE(deduplicated.inserted.isEmpty() && deduplicated.changed.isEmpty());
    EXPECT_EQ(deduplicated.records.size(), 24);

    // A file put back by a copy (same path, bytes and time under another
    // inode) is only rewritten: nobody is told of it.
    const QByteArray put = QFile::encodeName(lib.path("Z/p0.png"));
    struct stat before {};
    ASSERT_EQ(::stat(put.constData(), &before), 0);
    // The copy is made under another name while the original still exists, so the two cannot share
    // an inode. The rename then puts the copy in the original's place.
    ASSERT_TRUE(QFile::copy(lib.path("Z/p0.png"), lib.path("Z/p0.copy")));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // A fresh copy has the time of copying. Giving it the original's times before the rename
    // leaves the inode as the difference to be found.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lib.path("Z/p0.copy")).constData(), times, 0),
              0);
    ASSERT_TRUE(
        std::rename(QFile::encodeName(lib.path("Z/p0.copy")).constData(), put.constData()) == 0);
    const PhotoScanResult copied = scanFolder(lib, first.records);
    EXPECT_EQ(copied.rewritten, QSet<QString>{ids.value("Z/p0.png")});
    EXPECT_TRUE(copied.inserted.isEmpty() && copied.removed.isEmpty() && copied.changed.isEmpty());
    EXPECT_EQ(identifiersByPath(lib, copied.records), ids);

    // One change of each kind, each in a folder of its own: a removal in x, a move from x-1 to Z,
    // other contents in x.1 and a new file in x/y. Both cases below scan this same state.
    ASSERT_TRUE(QFile::remove(lib.path("x/p1.png")));
    ASSERT_TRUE(QFile::rename(lib.path("x-1/p2.png"), lib.path("Z/moved.png")));
    PhotoSpec larger;
    larger.width = 96;
    ASSERT_TRUE(MediaFixtures::writePng(lib.path("x.1/p3.png"), larger));
    ASSERT_TRUE(MediaFixtures::writePng(lib.path("x/y/new.png")));

    const struct {
        const char* name;
        QStringList scope;
        QStringList removed, changed, inserted;  // paths inside the library
    } cases[] = {
        {"all folders", {}, {"x/p1.png"}, {"x-1/p2.png", "x.1/p3.png"}, {"x/y/new.png"}},
        // Outside the scope nothing is looked at: the moved and the changed
        // file keep their records as they were.
        {"the folder x and its subfolder", {"x"}, {"x/p1.png"}, {}, {"x/y/new.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the first scan's records in both cases, so the second case does not build on
        // the first. Those records also predate the copied Z/p0.png, which is no entry in
        // `changed` because it was only rewritten.
        const PhotoScanResult rescan = scanFolder(lib, first.records, c.scope);
        const QMap<QString, QString> after = identifiersByPath(lib, rescan.records);
        // The expected paths are turned into identifiers through the first scan's map. A moved
        // file is therefore listed under its old path, "x-1/p2.png", and its identifier has to
        // survive the move.
        QSet<QString> removed, changed;
        for (const QString& path : c.removed)
            removed.insert(ids.value(path));
        for (const QString& path : c.changed)
            changed.insert(ids.value(path));
        EXPECT_EQ(rescan.removed, removed);
        EXPECT_EQ(rescan.changed, changed);
        // Identifiers of new files exist only after the rescan, so they are looked up in `after`,
        // and the sizes are compared to catch an insertion that is not listed.
        ASSERT_EQ(rescan.inserted.size(), c.inserted.size());
        for (const QString& path : c.inserted)
            EXPECT_TRUE(rescan.inserted.contains(after.value(path))) << path.toStdString();
        // Comes to 24 - 1 + 1 = 24 in both cases; the move and the changed file leave the number
        // of records alone.
        EXPECT_EQ(rescan.records.size(), 24 - c.removed.size() + c.inserted.size());
        // Every file that was there keeps its identifier, where it now is.
        for (const auto& [path, id] : ids.asKeyValueRange()) {
            if (c.removed.contains(path))
                continue;
            // Only the scan of all folders sees the move. Limited to x, the scan leaves the record
            // under its old path, although the file is no longer there.
            const bool moved = c.scope.isEmpty() && path == QLatin1String("x-1/p2.png");
            EXPECT_EQ(after.value(moved ? QStringLiteral("Z/moved.png") : path), id)
                << path.toStdString();
        }
    }
}

// Folders without a photo lie among those with photos, and live photos and
// a shared album come after them: each file is reached by its place among
// every folder's files, and each unit keeps its folder.
TEST(PhotoLibraryScan, ARescanAmongFoldersWithoutPhotosKeepsLivePhotosAndSharedAlbums) {
    // The empty folders, and the one holding only a text file, sit before and between those with
    // photos, so a position counted over photos alone would point to the wrong file.
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writePng(lib.path("a.png")));
    ASSERT_TRUE(QDir().mkpath(lib.path("b/empty")));
    ASSERT_TRUE(MediaFixtures::writeBytes(lib.path("c/notes.txt"), "no photo"));
    ASSERT_TRUE(QDir().mkpath(lib.path("d")));
    ASSERT_TRUE(MediaFixtures::writeLivePhoto(lib.path("d"), "IMG_1"));
    ASSERT_TRUE(MediaFixtures::writePng(lib.path("d/still.png")));
    ASSERT_TRUE(QDir().mkpath(lib.path("e")));
    const QString album = PhotoFolderScanner::sharedAlbumsFolder + "/Trip/";
    ASSERT_TRUE(MediaFixtures::writePng(lib.path(album + "shared.png")));
    // A folder inside the shared album: its live photo must still be filed under "Trip", not under
    // "later".
    ASSERT_TRUE(QDir().mkpath(lib.path(album + "later")));
    ASSERT_TRUE(MediaFixtures::writeLivePhoto(lib.path(album + "later"), "IMG_2"));

    // Each record's folder-relative main file, paired video and shared album.
    auto units = [&](const QVector<PhotoRecord>& records) {
        // Each value reads "video|album", with either side empty where there is none: "|" is a
        // plain photo, "IMG_2.MOV|Trip" a live photo in the shared album.
        QMap<QString, QString> described;
        for (const PhotoRecord& r : records)
            described.insert(
                QDir(lib.folder).relativeFilePath(r.primary.file.path.displayString()),
                (r.paired ? r.paired->file.path.fileName() : QString()) + "|" + r.sharedAlbum);
        return described;
    };
    // Seven media files make five units, because each .MOV is part of its still's record.
    // still.png stays by itself although it shares a folder with a live photo.
    const QMap<QString, QString> expected{
        {"a.png", "|"},
        {"d/IMG_1.HEIC", "IMG_1.MOV|"},
        {"d/still.png", "|"},
        {album + "shared.png", "|Trip"},
        {album + "later/IMG_2.HEIC", "IMG_2.MOV|Trip"},
    };
    const PhotoScanResult first = scanFolder(lib, {});
    EXPECT_EQ(units(first.records), expected);
    const QMap<QString, QString> ids = identifiersByPath(lib, first.records);

    const PhotoScanResult unchanged = scanFolder(lib, first.records);
    EXPECT_EQ(units(unchanged.records), expected);
    EXPECT_EQ(identifiersByPath(lib, unchanged.records), ids);
    EXPECT_TRUE(unchanged.inserted.isEmpty() && unchanged.removed.isEmpty() &&
                unchanged.changed.isEmpty() && unchanged.rewritten.isEmpty());

    // A changed file in the last folder is the only change, and keeps its
    // identifier and its pair.
    PhotoSpec larger;
    larger.width = 96;
    // Only the still is written again and the .MOV is left alone, so the record has to be reported
    // as changed and yet keep its paired video.
    ASSERT_TRUE(MediaFixtures::writeHeic(lib.path(album + "later/IMG_2.HEIC"), larger));
    const PhotoScanResult changed = scanFolder(lib, first.records);
    EXPECT_EQ(units(changed.records), expected);
    EXPECT_EQ(identifiersByPath(lib, changed.records), ids);
    EXPECT_EQ(changed.changed, QSet<QString>{ids.value(album + "later/IMG_2.HEIC")});
    EXPECT_TRUE(changed.inserted.isEmpty() && changed.removed.isEmpty());
}

// Two pairs of files share a base name, but only IMG_0001 becomes one asset. clip.jpg and the
// six-second clip.mp4 remain two, so four files give three assets.
TEST(PhotoLibraryScan, PairsStillAndShortVideoIntoALivePhoto) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeLivePhoto(lib.folder, "IMG_0001", datedSpec(utc(2021, 3, 4))));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("clip.jpg")));
    test::VideoSpec longVideo;
    longVideo.seconds = 6;
    ASSERT_TRUE(MediaFixtures::writeVideo(lib.path("clip.mp4"), longVideo));
    lib.open();

    ASSERT_EQ(TemporaryLibrary::allAssets().count(), 3);
    auto live = TemporaryLibrary::assetNamed("IMG_0001.HEIC");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->mediaType(), PHAssetMediaType::image);
    EXPECT_TRUE(live->mediaSubtypes() & PHAssetMediaSubtype::photoLive);
    EXPECT_EQ(live->pairedVideoFilePath(), lib.path("IMG_0001.MOV"));
    auto clip = TemporaryLibrary::assetNamed("clip.mp4");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->mediaType(), PHAssetMediaType::video);
    // Accepts 5.7 to 6.3 seconds, since the duration read from the file need not be exactly the
    // one asked for.
    EXPECT_NEAR(clip->duration(), 6, 0.3);
    EXPECT_FALSE(TemporaryLibrary::assetNamed("clip.jpg")->mediaSubtypes() &
                 PHAssetMediaSubtype::photoLive);
}

// The cut-short late.jpg must stay out of the library at the first start and at the second,
// without harm to good.jpg. Once a whole photo lies at the same path, the earlier failure may not
// keep it out.
TEST(PhotoLibraryScan, RetriesADamagedFileWhenItChanges) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("good.jpg")));
    ASSERT_TRUE(MediaFixtures::writeTruncatedCopy(lib.path("good.jpg"), lib.path("late.jpg"), 200));
    lib.open();
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 1);
    lib.open();
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 1);

    // The path stays the same and only the file behind it is new, so the library has to look again
    // at a name that it turned down before.
    ASSERT_TRUE(QFile::remove(lib.path("late.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("late.jpg"), datedSpec(utc(2010, 1, 1))));
    lib.settle();
    ASSERT_TRUE(TemporaryLibrary::assetNamed("late.jpg"));
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 2);
}

TEST(PhotoLibraryScan, SetsAsideADamagedOrForeignCatalog) {
    // A catalog of another folder is a real SQLite file of ours.
    QByteArray otherFolders;
    {
        // The inner block ends this library before the ones under test are opened, and close()
        // comes before the catalog is read, so the bytes are those of a finished file.
        TemporaryLibrary other;
        ASSERT_TRUE(MediaFixtures::writeJpeg(other.path("x.jpg")));
        ASSERT_TRUE(MediaFixtures::writeJpeg(other.path("y.jpg")));
        other.open();
        other.close();
        QFile f(other.catalog);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        otherFolders = f.readAll();
    }
    // The 15 characters and the zero byte form the 16 bytes that open every SQLite 3 database.
    // With 4080 more the file has 4096 bytes, so it looks like a database at its start but has no
    // usable header after that.
    const QByteArray damagedHeader =
        QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4080, 'x');
    for (const QByteArray& content :
         {QByteArray("garbage that is no database"), damagedHeader, otherFolders}) {
        TemporaryLibrary lib;
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
        // Written before open(), so the library finds the unusable catalog in place at its start.
        ASSERT_TRUE(MediaFixtures::writeBytes(lib.catalog, content));
        lib.open();
        // Exactly one asset, and it is a.jpg: the x.jpg and y.jpg recorded in the other folder's
        // catalog must not show up here.
        ASSERT_EQ(TemporaryLibrary::allAssets().count(), 1);
        EXPECT_EQ(TemporaryLibrary::allAssets()[0].originalFilename(), QStringLiteral("a.jpg"));
        const QStringList aside = QDir(QFileInfo(lib.catalog).absolutePath())
                                      .entryList({QStringLiteral("catalog.sqlite.unreadable-*")});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(QFileInfo(lib.catalog).absolutePath() + QLatin1Char('/') + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Only as many bytes as were put there are compared. The file set aside may have grown,
        // but it has to begin with the original content.
        EXPECT_EQ(kept.readAll().left(content.size()), content);
    }
}

// Each file is made to fall into one particular album by its metadata, its name, its shape or its
// folder, and the fetches then check that it is there and in no album where it does not belong.
TEST(PhotoLibraryScan, BuildsSmartPeopleAndSharedAlbumsFromMetadata) {
    TemporaryLibrary lib;
    PhotoSpec people;
    // The two names are stored in two different face fields of one photo, and both must lead to an
    // album of that person.
    people.faces = {QStringLiteral("Alice")};
    people.microsoftFaces = {QStringLiteral("Bob")};
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("group.jpg"), people));
    PhotoSpec alice;
    alice.faces = {QStringLiteral("Alice")};
    ASSERT_TRUE(MediaFixtures::writeHeic(lib.path("alice.heic"), alice));
    PhotoSpec selfie;
    selfie.lensModel = QStringLiteral("front camera");
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("selfie.jpg"), selfie));
    ASSERT_TRUE(MediaFixtures::writePng(lib.path("Screenshot_20240101_101010.png")));
    PhotoSpec wide;
    // Three times as wide as high, which is what puts this photo among the panoramas below.
    wide.width = 300;
    wide.height = 100;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("wide.jpg"), wide));
    ASSERT_TRUE(MediaFixtures::writeAnimatedGif(lib.path("anim.gif")));
    ASSERT_TRUE(MediaFixtures::writeVideo(lib.path("video.mp4")));
    test::VideoSpec fast;
    // The high frame rate makes this a slow-motion video; video.mp4 with the default rate has to
    // stay out of that album.
    fast.framesPerSecond = 120;
    fast.seconds = 0.5;
    ASSERT_TRUE(MediaFixtures::writeVideo(lib.path("slomo.mov"), fast));
    ASSERT_TRUE(MediaFixtures::writeLivePhoto(lib.folder, "IMG_2", {}));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("Shared Albums/Trip 2020/beach.jpg")));
    lib.open();

    // Sorts the names, so the checks depend on which photos an album holds and not on the order in
    // which they are fetched.
    auto membersOf = [](const PHAssetCollection& c) {
        QStringList names;
        for (const PHAsset& a : PHAsset::fetchAssets(c))
            names.push_back(a.originalFilename());
        names.sort();
        return names;
    };
    auto smart = PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::smartAlbum,
                                                          PHAssetCollectionSubtype::any);
    EXPECT_EQ(smart.count(), 16);
    QHash<PHAssetCollectionSubtype, QStringList> members;
    for (const PHAssetCollection& c : smart)
        members.insert(c.assetCollectionSubtype(), membersOf(c));
    using S = PHAssetCollectionSubtype;
    // Eleven photo and video files make ten assets, as the live photo's two files count once.
    // Without the shared beach.jpg nine remain.
    EXPECT_EQ(members[S::smartAlbumUserLibrary].size(), 9) << "every asset but the shared one";
    // The slow-motion video belongs to both albums: having one of its own does not take it out of
    // the videos.
    EXPECT_EQ(members[S::smartAlbumVideos], (QStringList{"slomo.mov", "video.mp4"}));
    EXPECT_EQ(members[S::smartAlbumSlomoVideos], QStringList{"slomo.mov"});
    EXPECT_EQ(members[S::smartAlbumSelfPortraits], QStringList{"selfie.jpg"});
    EXPECT_EQ(members[S::smartAlbumScreenshots], QStringList{"Screenshot_20240101_101010.png"});
    EXPECT_EQ(members[S::smartAlbumPanoramas], QStringList{"wide.jpg"});
    EXPECT_EQ(members[S::smartAlbumAnimated], QStringList{"anim.gif"});
    EXPECT_EQ(members[S::smartAlbumLivePhotos], QStringList{"IMG_2.HEIC"});
    EXPECT_EQ(members[S::smartAlbumRecentlyAdded].size(), 9);
    EXPECT_TRUE(members[S::smartAlbumFavorites].isEmpty());
    EXPECT_TRUE(members[S::smartAlbumBursts].isEmpty());

    auto albums = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumSyncedFaces);
    // The albums are read by position, so Alice has to come before Bob. group.jpg names both
    // people and alice.heic only one of them.
    ASSERT_EQ(albums.count(), 2);
    EXPECT_EQ(albums[0].localizedTitle(), QStringLiteral("Alice"));
    EXPECT_EQ(membersOf(albums[0]), (QStringList{"alice.heic", "group.jpg"}));
    EXPECT_EQ(albums[1].localizedTitle(), QStringLiteral("Bob"));
    EXPECT_FALSE(albums[0].canPerformEditOperation(PHCollectionEditOperation::addContent));

    auto shared = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::album, PHAssetCollectionSubtype::albumCloudShared);
    ASSERT_EQ(shared.count(), 1);
    EXPECT_EQ(shared[0].localizedTitle(), QStringLiteral("Trip 2020"));
    EXPECT_EQ(shared[0].estimatedAssetCount(), 1);
    EXPECT_FALSE(shared[0].canPerformEditOperation(PHCollectionEditOperation::rename));
    auto beach = TemporaryLibrary::assetNamed("beach.jpg");
    ASSERT_TRUE(beach);
    // An asset from a shared album can be looked up like the others but is read-only: neither its
    // properties may be edited nor the asset deleted.
    EXPECT_EQ(beach->sourceType(), PHAssetSourceType::cloudShared);
    EXPECT_FALSE(beach->canPerformEditOperation(PHAssetEditOperation::properties));
    EXPECT_FALSE(beach->canPerformEditOperation(PHAssetEditOperation::deleteAsset));
    EXPECT_FALSE(TemporaryLibrary::allAssets().contains(*beach))
        << "default fetch: user library only";
    PHFetchOptions all;
    // Shared assets are returned once the options ask for their source, so the default fetch above
    // filters them out rather than not knowing them.
    all.includeAssetSourceTypes = PHAssetSourceType::userLibrary | PHAssetSourceType::cloudShared |
                                  PHAssetSourceType::iTunesSynced;
    EXPECT_TRUE(PHAsset::fetchAssets(&all).contains(*beach));

    // The photo carries one face name from each field, so it lies in two person albums.
    auto containing = PHAssetCollection::fetchAssetCollectionsContaining(
        *TemporaryLibrary::assetNamed("group.jpg"), PHAssetCollectionType::album);
    EXPECT_EQ(containing.count(), 2);
}

// Neither the names nor the order of writing follow the dates: by date the photos run c (2010), b
// (2015), a (2020), so a fetch that ignored the sort would be noticed.
TEST(PhotoLibraryScan, FetchOptionsSortLimitAndAuthorization) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg"), datedSpec(utc(2015, 1, 1))));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg"), datedSpec(utc(2020, 1, 1))));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("c.jpg"), datedSpec(utc(2010, 1, 1))));
    PHPhotoLibrary& library = lib.open(false);
    EXPECT_EQ(library.status(), PHAuthorizationStatus::notDetermined);
    // Empty because access was not granted yet. It is kept so that the later change can be
    // measured against it.
    const PHFetchResult<PHAsset> unauthorized = TemporaryLibrary::allAssets();
    EXPECT_EQ(unauthorized.count(), 0);
    EXPECT_EQ(library.requestAccess(), PHAuthorizationStatus::authorized);
    // The notification has to be delivered before it is counted, so the test waits for the library
    // to finish its work first.
    ASSERT_TRUE(library.waitUntilIdle());
    ASSERT_EQ(lib.observer.count(), 1u);
    auto reset = lib.observer.last()->changeDetails(unauthorized);
    ASSERT_TRUE(reset);
    // Going from no access to the full library is no list of single insertions. The receiver has
    // to take the whole new result, here with three photos, instead of applying steps.
    EXPECT_FALSE(reset->hasIncrementalChanges);
    EXPECT_EQ(reset->fetchResultAfterChanges.count(), 3);

    PHFetchOptions byDate;
    byDate.sortDescriptors = {{QStringLiteral("creationDate"), true}};
    auto sorted = PHAsset::fetchAssets(&byDate);
    ASSERT_EQ(sorted.count(), 3);
    EXPECT_EQ(sorted[0].originalFilename(), QStringLiteral("c.jpg"));
    EXPECT_EQ(sorted[2].originalFilename(), QStringLiteral("a.jpg"));
    byDate.sortDescriptors[0].ascending = false;
    // The limit has to take effect after sorting: newest first and cut to one leaves a.jpg of
    // 2020, whereas cutting first could leave another photo.
    byDate.fetchLimit = 1;
    auto newest = PHAsset::fetchAssets(&byDate);
    ASSERT_EQ(newest.count(), 1);
    EXPECT_EQ(newest[0].originalFilename(), QStringLiteral("a.jpg"));
    // The asset comes from a different fetch, so it is found by its identity and not by its place:
    // index 0 there, index 2 here.
    EXPECT_EQ(sorted.indexOfObject(newest[0]), 2);
    EXPECT_EQ(sorted.indexOfObject(PHAsset()), PHNotFound);
    qint64 visited = 0;
    sorted.enumerateObjects([&](const PHAsset&, qint64 index, bool& stop) {
        ++visited;
        // Set during the call for index 1, which still counts itself, so the calls for 0 and 1 are
        // made and the third photo is never visited.
        stop = index == 1;
    });
    EXPECT_EQ(visited, 2);

    auto recents = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary);
    ASSERT_EQ(recents.count(), 1);
    PHFetchOptions one;
    one.fetchLimit = 1;
    // The album holds three photos, so a single key asset shows that the limit in the options is
    // respected here too.
    EXPECT_EQ(PHAsset::fetchKeyAssets(recents[0], &one).count(), 1);

    lib.close();
    // The folder goes while the library is closed. The next open() must then report denied access
    // and an empty library instead of the photos still known from the catalog.
    QDir(lib.folder).removeRecursively();
    PHPhotoLibrary& gone = lib.open();
    EXPECT_EQ(gone.status(), PHAuthorizationStatus::denied);
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 0);
}

}  // namespace
}  // namespace vorla
