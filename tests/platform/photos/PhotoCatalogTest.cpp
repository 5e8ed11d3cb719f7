// The catalog: every stored field read back, damaged, stale and locked catalogs,
// the names damaged catalogs are set aside under, a catalog on a full disk,
// and the migration of a version-1 catalog.

#include "CatalogDamage.h"
#include "PhotoLibraryTestSupport.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/photos/internal/PhotoCatalog.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;
using test::utc;

// A connection of the test's own to a catalog file.
class Sql {
  public:
    explicit Sql(const QString& path) {
        // SQLite creates the file if it does not exist, which the version-1 test uses to build a
        // catalog from nothing. The folder must exist already.
        sqlite3_open(FilePath(path).c_str(), &db_);
        // Waits up to 5 seconds for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Sql() { sqlite3_close(db_); }
    bool exec(const char* sql) {
        // A string of several statements is run in order and stops at the first that fails; what
        // ran before it stays done unless a transaction surrounds it.
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Returns the first column of the first row as text. A statement that fails or yields no row
    // gives an empty string, which becomes 0 through toLongLong, so callers compare with an
    // expected value instead of testing for errors.
    QString value(const char* sql) {
        sqlite3_stmt* s = nullptr;
        QString result;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        // Finalizing a null statement does nothing, so this also covers a failed prepare. An
        // unfinalized statement would keep sqlite3_close from closing the connection.
        sqlite3_finalize(s);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Derives the varying numbers from the sequence, so two records never agree by accident: sequence
// 2 gives 102 beside the path, a time ending in 2 and an added time of 1002.
PhotoRecord record(const QString& id, qint64 sequence) {
    PhotoRecord r;
    r.primary.file = {FilePath(QStringLiteral("/library/%1.jpg").arg(id)), 100 + sequence, 2000,
                      1'600'000'000'000'000'000LL + sequence};
    r.primary.mediaType = PHAssetMediaType::image;
    r.primary.pixelWidth = 64;
    r.primary.pixelHeight = 48;
    r.sequence = sequence;
    r.addedMs = 1000 + sequence;
    // Built last, since the asset is made from the fields already in the record. Code that changes
    // those fields afterwards has to build the asset again.
    r.asset = makePhotoAsset(r, id, false, false, utc(2020, 1, 1));
    return r;
}

// A record with every stored field set, each to a value of its own.
PhotoRecord fullRecord() {
    PhotoRecord r;
    PhotoFileMetadata& p = r.primary;
    // The byte e9 alone is not valid UTF-8, so the path survives only if it is stored as bytes and
    // not as text. The time needs all 64 bits: passed through a double it would lose its last
    // digits.
    p.file = {FilePath::fromBytes("/library/caf\xe9.HEIC"), 11, 12345, 1'600'000'000'123'456'789LL};
    p.mediaType = PHAssetMediaType::image;
    p.mediaSubtypes = PHAssetMediaSubtype::photoHDR | PHAssetMediaSubtype::photoDepthEffect;
    p.creationDate = utc(2019, 5, 12).addMSecs(123);
    p.location = GeoLocation{52.52, 13.405, 34.5};
    p.pixelWidth = 4032;
    p.pixelHeight = 3024;
    p.duration = 0.25;
    p.frameRate = 1.5;
    p.selfie = true;
    p.animated = true;
    p.people = {QStringLiteral("Alice"), QStringLiteral("Bob Ünal")};
    PhotoFileMetadata v;
    v.file = {FilePath::fromBytes("/library/caf\xe9.MOV"), 12, 999, 1'600'000'000'999'000'000LL};
    v.mediaType = PHAssetMediaType::video;
    v.pixelWidth = 1920;
    v.pixelHeight = 1080;
    v.duration = 2.5;
    v.frameRate = 29.97;
    v.creationDate = utc(2019, 5, 12, 13);
    r.paired = v;
    r.addedMs = 1'234'567;
    r.sharedAlbum = QStringLiteral("Trip 2020");
    r.sequence = 7;
    r.asset = makePhotoAsset(r, QStringLiteral("FULL"), true, true, utc(2021, 2, 3).addMSecs(45));
    return r;
}

// Passed to save as the set of changed records, this names every record, so that the whole content
// is written.
QSet<QString> idsOf(const PhotoLibraryContent& content) {
    QSet<QString> ids;
    for (const PhotoRecord& r : content.records)
        ids.insert(r.asset.localIdentifier());
    return ids;
}

QSet<QString> albumIdsOf(const PhotoLibraryContent& content) {
    QSet<QString> ids;
    for (const PhotoUserAlbum& a : content.albums)
        ids.insert(a.localIdentifier);
    return ids;
}

// Compares position by position, so the order of the loaded records counts too. A wrong size ends
// this helper only; the calling test goes on, already marked as failed.
void expectSameRecords(const QVector<PhotoRecord>& loaded, const QVector<PhotoRecord>& saved) {
    ASSERT_EQ(loaded.size(), saved.size());
    for (int i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].asset.localIdentifier().toStdString());
        EXPECT_EQ(loaded[i].primary, saved[i].primary);
        EXPECT_EQ(loaded[i].paired, saved[i].paired);
        EXPECT_EQ(loaded[i].addedMs, saved[i].addedMs);
        EXPECT_EQ(loaded[i].sharedAlbum, saved[i].sharedAlbum);
        EXPECT_EQ(loaded[i].sequence, saved[i].sequence);
        EXPECT_TRUE(sameAssetContent(loaded[i].asset.data(), saved[i].asset.data()));
        EXPECT_EQ(loaded[i].asset.modificationDate(), saved[i].asset.modificationDate());
    }
}

TEST(PhotoCatalog, ReadsBackEveryFieldItStores) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/catalog.sqlite");
    PhotoLibraryContent content;
    // The records are listed by rising sequence, 0, 7 and then 9 for the video, because the
    // comparison after loading goes by position.
    content.records = {record(QStringLiteral("A"), 0), fullRecord()};
    PhotoRecord video = record(QStringLiteral("V"), 9);
    video.primary.mediaType = PHAssetMediaType::video;
    video.primary.duration = 3;
    video.primary.location = GeoLocation{-33.9, 151.2, std::nullopt};
    // The media type, duration and location were changed after record() had built the asset, so it
    // is built again. It also gets no date here, which covers the empty value.
    video.asset = makePhotoAsset(video, QStringLiteral("V"), false, false, std::nullopt);
    content.records.push_back(video);
    // The first album lists V before A, against the order of the records, so the members' own
    // order has to be stored. The second has no members and must still come back.
    content.albums = {{QStringLiteral("album/1"),
                       QStringLiteral("Second"),
                       {QStringLiteral("V"), QStringLiteral("A")},
                       111},
                      {QStringLiteral("album/2"), QStringLiteral("First"), {}, 222}};
    const PhotoBadFiles bad = {{FilePath::fromBytes("/library/bro\xebn.jpg"), {5, 6}}};
    {
        // The block ends this catalog's life before the next one opens the path, so what is
        // compared below comes from the file.
        PhotoCatalog catalog;
        ASSERT_TRUE(catalog.open(path, QStringLiteral("/library")));
        PhotoLibraryContent empty;
        PhotoBadFiles none;
        ASSERT_TRUE(catalog.load(empty, none));
        EXPECT_TRUE(catalog.setMeta(QStringLiteral("accessRequested"), QStringLiteral("1")));
        ASSERT_TRUE(catalog.save(PhotoLibraryState(content), idsOf(content), albumIdsOf(content),
                                 bad, {bad.begin().key()}));
    }
    PhotoCatalog catalog;
    ASSERT_TRUE(catalog.open(path, QStringLiteral("/library")));
    EXPECT_EQ(catalog.meta(QStringLiteral("accessRequested")), QStringLiteral("1"));
    PhotoLibraryContent loaded;
    PhotoBadFiles loadedBad;
    ASSERT_TRUE(catalog.load(loaded, loadedBad));
    // Guards against a pass for the wrong reason: the content has to come from the catalog as
    // stored, not from a rebuild.
    EXPECT_FALSE(catalog.wasRebuilt());
    expectSameRecords(loaded.records, content.records);
    EXPECT_EQ(loaded.albums, content.albums);
    EXPECT_EQ(loadedBad, bad);
}

TEST(PhotoCatalog, ADamagedIndexIsFoundAtTheStartAndTheCatalogRebuiltWithWhatItHeld) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg")));
    lib.open();
    const PHAsset a = *TemporaryLibrary::assetNamed("a.jpg");
    const PHAsset b = *TemporaryLibrary::assetNamed("b.jpg");
    // Filled inside the change block: the placeholder already knows the identifier of an album
    // that does not exist until the change is made.
    std::optional<QString> albumId;
    lib.change([&] {
        PHAssetChangeRequest::changeRequestForAsset(a)->setFavorite(true);
        auto album = PHAssetCollectionChangeRequest::creationRequestForAssetCollection(
            QStringLiteral("Trip"));
        album->addAssets({b});
        albumId = album->placeholderForCreatedAssetCollection()->localIdentifier();
    });
    // Closed first, so that the library does not have the catalog open while its file is damaged.
    lib.close();
    ASSERT_TRUE(test::damageAssetIndex(lib.catalog));
    // A file the catalog does not know yet, so the next start has something to write despite the
    // damaged index.
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("c.jpg")));

    lib.open();
    ASSERT_TRUE(TemporaryLibrary::assetNamed("c.jpg")) << "new files reach the library again";
    EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), a.localIdentifier());
    EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isFavorite());
    EXPECT_EQ(TemporaryLibrary::assetNamed("b.jpg")->localIdentifier(), b.localIdentifier());
    // The album is recorded in the catalog and not in the image files; finding it under its old
    // identifier shows that the content was carried over and not just scanned anew.
    const auto album = PHAssetCollection::fetchAssetCollections(QStringList{*albumId});
    ASSERT_EQ(album.count(), 1);
    EXPECT_EQ(PHAsset::fetchAssets(album[0]).objects(), QVector<PHAsset>{b});
    const QStringList aside = QDir(QFileInfo(lib.catalog).absolutePath())
                                  .entryList({QStringLiteral("catalog.sqlite.unreadable-*")});
    EXPECT_EQ(aside.size(), 1);

    auto [ok, error] = lib.change([&] {
        PHAssetChangeRequest::changeRequestForAsset(*TemporaryLibrary::assetNamed("c.jpg"))
            ->setFavorite(true);
    });
    EXPECT_TRUE(ok) << error.toStdString();
    // Opened again so that the favourite has to come from the new catalog file and not from the
    // running library.
    lib.open();
    EXPECT_TRUE(TemporaryLibrary::assetNamed("c.jpg")->isFavorite());
    Sql sql(lib.catalog);
    EXPECT_EQ(sql.value("PRAGMA quick_check"), QStringLiteral("ok"));
}

// An unreadable file gives the same result as an empty one; the comparisons below are against a
// copy known to hold data.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A library that holds its background work reads its catalog unchecked, so
// that the start waits for the rows alone. The check still comes before
// anything is written into the file, when the work is released or, first
// thing, when a change is asked for before that: it finds the damage, the
// file goes aside exactly as it was, what it held lives on in a new catalog,
// and the rescan that reads every file again reaches the observers as a
// change without details before any change with details: an observer is
// never told details of the records that the reset replaces.
TEST(PhotoCatalog, AHeldCheckStillFindsADamagedCatalogBeforeAnythingIsWritten) {
    for (const bool releasedByAChange : {false, true}) {
        SCOPED_TRACE(releasedByAChange ? "released by a change" : "released");
        TemporaryLibrary lib;
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg")));
        lib.open();
        const PHAsset a = *TemporaryLibrary::assetNamed("a.jpg");
        lib.change([&] { PHAssetChangeRequest::changeRequestForAsset(a)->setFavorite(true); });
        lib.close();
        // The observer also served the first opening; emptied, its first entry later on is the
        // first change of the held library.
        lib.observer.changes.clear();
        ASSERT_TRUE(test::damageAssetIndex(lib.catalog));
        // Taken after the damage and before the library starts: the reference for both the
        // untouched catalog and the file set aside.
        const QByteArray damaged = contentsOf(lib.catalog);
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("c.jpg")));
        const QDir data = QFileInfo(lib.catalog).absoluteDir();
        const QStringList asideName{QStringLiteral("catalog.sqlite.unreadable-*")};

        // The library is made by hand here, because holding the work must be in the configuration
        // before the library is constructed.
        PHPhotoLibraryConfiguration configuration{lib.folder, lib.catalog, true};
        configuration.holdBackgroundWork = true;
        lib.library = std::make_shared<PHPhotoLibrary>(configuration);
        lib.library->registerChangeObserver(&lib.observer);
        PHPhotoLibrary::setShared(lib.library);
        // The catalog as read: its rows, nothing of the folder yet, and
        // nothing checked or written.
        const PHFetchResult<PHAsset> asRead = TemporaryLibrary::allAssets();
        // The folder holds three files by now; a count of 2 shows that the rows were read and
        // c.jpg was not yet looked for.
        EXPECT_EQ(asRead.count(), 2);
        EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isFavorite());
        EXPECT_FALSE(lib.library->hasScanned());
        EXPECT_EQ(contentsOf(lib.catalog), damaged);
        EXPECT_TRUE(data.entryList(asideName).isEmpty());

        if (releasedByAChange) {
            const PHAsset b = *TemporaryLibrary::assetNamed("b.jpg");
            auto [ok, error] = lib.change(
                [&] { PHAssetChangeRequest::changeRequestForAsset(b)->setFavorite(true); });
            EXPECT_TRUE(ok) << error.toStdString();
        } else {
            // Releasing only starts the work, hence the wait; in the other branch the change
            // request is what sets it off.
            lib.library->releaseBackgroundWork();
            EXPECT_TRUE(lib.library->waitUntilIdle());
        }
        const QStringList aside = data.entryList(asideName);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(contentsOf(data.filePath(aside[0])), damaged)
            << "the damaged catalog was written into before its check";
        // The rows of a.jpg and b.jpg come from the damaged catalog, and c.jpg from the scan that
        // follows.
        EXPECT_EQ(TemporaryLibrary::allAssets().count(), 3);
        EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), a.localIdentifier());
        EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isFavorite());
        EXPECT_EQ(TemporaryLibrary::assetNamed("b.jpg")->isFavorite(), releasedByAChange);
        {
            // What an observer that fetched the catalog as read was told:
            // first the reset, then (for the change asked for before the
            // check) b's favourite, with its details.
            std::lock_guard lock(lib.observer.mutex);
            // Stops here on an empty list, since front() on it would be undefined.
            ASSERT_FALSE(lib.observer.changes.empty());
            EXPECT_TRUE(lib.observer.changes.front().isReset())
                << "a change with details came before the reset";
            // Replays the changes as a screen would: each change is asked for details against the
            // result left by the one before, starting from the two assets read at first. The
            // result must end at 3 in both passes.
            PHFetchResult<PHAsset> held = asRead;
            bool favouriteOfB = false;
            for (const PHChange& change : lib.observer.changes) {
                const auto details = change.changeDetails(held);
                if (!details)
                    continue;
                for (const PHAsset& changed : details->changedObjects)
                    favouriteOfB = favouriteOfB ||
                                   (changed.originalFilename() == "b.jpg" && changed.isFavorite());
                held = details->fetchResultAfterChanges;
            }
            EXPECT_EQ(favouriteOfB, releasedByAChange);
            EXPECT_EQ(held.count(), 3);
        }
        lib.close();
        // Opened after the library has closed, so it reads what was left in the new catalog:
        // sound, and with one row for each of the three files.
        Sql sql(lib.catalog);
        EXPECT_EQ(sql.value("PRAGMA quick_check"), QStringLiteral("ok"));
        EXPECT_EQ(sql.value("SELECT count(*) FROM assets").toLongLong(), 3);
    }
}

// The asset index's root page as the file holds it now (after a checkpoint),
// or written back: an older copy is well-formed, passes the quick check, and
// lacks what was added since.
QByteArray assetIndexPage(const QString& catalog, const QByteArray& replacement = {}) {
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        Sql sql(catalog);
        // This is the name SQLite gives the first index it creates by itself for a key of the
        // table assets, here the one that leads from an identifier to its row.
        page = sql.value(
                      "SELECT rootpage FROM sqlite_master WHERE name = "
                      "'sqlite_autoindex_assets_1'")
                   .toLongLong();
        pageSize = sql.value("PRAGMA page_size").toLongLong();
        // Moves the write-ahead log into the main file. Without it, the bytes read below could be
        // out of date, and a page written back could be overridden by a newer copy in the log.
        if (!sql.exec("PRAGMA wal_checkpoint(TRUNCATE)"))
            return {};
    }
    QFile file(catalog);
    // Pages are numbered from 1, so page 5 of 4096 bytes starts at byte 16384. Page 1 holds the
    // header and the schema table and is no index page; a value of 0 means that the lookup failed.
    if (page < 2 || !file.open(QIODevice::ReadWrite) || !file.seek((page - 1) * pageSize))
        return {};
    // An empty result means failure when reading and when writing, which is why callers check both
    // uses the same way.
    if (replacement.isEmpty())
        return file.read(pageSize);
    return file.write(replacement) == pageSize ? replacement : QByteArray();
}

// A stale index makes a delete miss its row and a replacement add a second
// one, and the start's quick check sees nothing: the full check after the
// first scan finds it and the catalog is written anew from the library,
// with every identifier.
TEST(PhotoCatalog, AStaleIndexIsFoundAfterTheStartAndTheCatalogWrittenAnew) {
    struct Case {
        const char* name;
        bool removeC;  // else c.jpg is rewritten, so the scan replaces its row
        qint64 rows;
    };
    for (const Case& c : {Case{"a delete that misses its row", true, 2},
                          Case{"a replacement that adds a second row", false, 3}}) {
        SCOPED_TRACE(c.name);
        TemporaryLibrary lib;
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg")));
        lib.open();
        const QString a = TemporaryLibrary::assetNamed("a.jpg")->localIdentifier();
        lib.close();
        // The copy knows a.jpg and b.jpg only. Written back after c.jpg was added, it leaves a row
        // in the table that the index does not lead to.
        const QByteArray stale = assetIndexPage(lib.catalog);
        ASSERT_FALSE(stale.isEmpty());
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("c.jpg")));
        lib.open();
        const QString cId = TemporaryLibrary::assetNamed("c.jpg")->localIdentifier();
        lib.close();
        ASSERT_FALSE(assetIndexPage(lib.catalog, stale).isEmpty());
        {
            Sql sql(lib.catalog);
            // The quick check does not compare the entries of an index with the rows of its table;
            // the integrity check does. The pair proves that the setup has made exactly the damage
            // that slips past the first.
            ASSERT_EQ(sql.value("PRAGMA quick_check"), QStringLiteral("ok"));
            ASSERT_NE(sql.value("PRAGMA integrity_check"), QStringLiteral("ok"));
        }
        if (c.removeC) {
            ASSERT_TRUE(QFile::remove(lib.path("c.jpg")));
        } else {
            test::PhotoSpec other;
            // Another width makes the file differ from its stored row, and lets the end of the
            // test tell the new row from the old.
            other.width = 80;
            ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("c.jpg"), other));
        }

        // One run of the library, in which the scan writes through the stale index and the full
        // check follows; closed again so that the test reads the finished file.
        lib.open();
        lib.close();
        {
            Sql sql(lib.catalog);
            EXPECT_EQ(sql.value("PRAGMA integrity_check"), QStringLiteral("ok"));
            EXPECT_EQ(sql.value("SELECT count(*) FROM assets").toLongLong(), c.rows);
            // Both counts are needed: a replacement that missed the old row would leave a, b, c
            // and c again, 4 rows with 3 different identifiers.
            EXPECT_EQ(sql.value("SELECT count(DISTINCT id) FROM assets").toLongLong(), c.rows);
        }
        lib.open();
        EXPECT_EQ(TemporaryLibrary::allAssets().count(), c.rows);
        EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), a);
        if (!c.removeC) {
            ASSERT_TRUE(TemporaryLibrary::assetNamed("c.jpg"));
            EXPECT_EQ(TemporaryLibrary::assetNamed("c.jpg")->localIdentifier(), cId);
            // 80 is the width of the rewritten file, so the surviving row is the new one, under
            // the old identifier.
            EXPECT_EQ(TemporaryLibrary::assetNamed("c.jpg")->pixelWidth(), 80);
        }
    }
}

TEST(PhotoCatalog, AWriteThatFindsTheCatalogCorruptMovesTheWholeLibraryIntoANewOne) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/catalog.sqlite");
    PhotoLibraryContent content;
    content.records = {record(QStringLiteral("A"), 0), record(QStringLiteral("B"), 1)};
    {
        PhotoCatalog catalog;
        ASSERT_TRUE(catalog.open(path, QStringLiteral("/library")));
        PhotoLibraryContent empty;
        PhotoBadFiles none;
        ASSERT_TRUE(catalog.load(empty, none));
        catalog.setMeta(QStringLiteral("accessRequested"), QStringLiteral("1"));
        ASSERT_TRUE(catalog.save(PhotoLibraryState(content), idsOf(content), {}, {}, {}));
    }
    // The catalog object above is gone by now, so the damage is done to a file nobody has open.
    ASSERT_TRUE(test::damageAssetIndex(path));
    PhotoCatalog catalog;
    // Opened without a load, so nothing has read the rows yet and the save below is what runs into
    // the damage.
    ASSERT_TRUE(catalog.open(path, QStringLiteral("/library")));
    content.records.push_back(record(QStringLiteral("C"), 2));
    // Only C is named as changed, but the state passed along holds A and B too; that is what lets
    // a complete new catalog be written when the old one cannot take the change.
    EXPECT_TRUE(catalog.save(PhotoLibraryState(content), {QStringLiteral("C")}, {}, {}, {}));
    EXPECT_FALSE(catalog.setAsidePath().isEmpty());
    EXPECT_TRUE(QFile::exists(catalog.setAsidePath()));

    PhotoCatalog reopened;
    ASSERT_TRUE(reopened.open(path, QStringLiteral("/library")));
    // The meta values are not part of the state given to save, and they have to move to the new
    // file as well.
    EXPECT_EQ(reopened.meta(QStringLiteral("accessRequested")), QStringLiteral("1"));
    PhotoLibraryContent loaded;
    PhotoBadFiles bad;
    ASSERT_TRUE(reopened.load(loaded, bad));
    EXPECT_FALSE(reopened.wasRebuilt());
    expectSameRecords(loaded.records, content.records);
}

TEST(PhotoCatalog, AWriteThatFailsIsKeptAndGoesWithTheNextOne) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/catalog.sqlite");
    PhotoCatalog catalog;
    ASSERT_TRUE(catalog.open(path, QStringLiteral("/library")));
    PhotoLibraryContent content;
    PhotoBadFiles none;
    ASSERT_TRUE(catalog.load(content, none));
    content.records = {record(QStringLiteral("A"), 0)};
    ASSERT_TRUE(catalog.save(PhotoLibraryState(content), {QStringLiteral("A")}, {}, {}, {}));

    {
        // Another writer holds the catalog past the busy time-out.
        Sql other(path);
        // Takes the write lock at once without changing anything, and holds it until the rollback,
        // so other connections cannot write.
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
        content.records[0] = record(QStringLiteral("A"), 0);
        content.records[0].asset =
            makePhotoAsset(content.records[0], QStringLiteral("A"), true, false, utc(2022, 1, 1));
        const PhotoBadFiles bad = {{FilePath(QStringLiteral("/library/x.jpg")), {1, 2}}};
        // Fails once the catalog's own wait for the lock has run out. The new version of A and the
        // bad file are then kept as pending.
        EXPECT_FALSE(catalog.save(PhotoLibraryState(content), {QStringLiteral("A")}, {}, bad,
                                  {FilePath(QStringLiteral("/library/x.jpg"))}));
        EXPECT_FALSE(catalog.setMeta(QStringLiteral("accessRequested"), QStringLiteral("1")));
        EXPECT_TRUE(catalog.hasPendingWrites());
        // Answered from the kept value: the file does not have it yet.
        EXPECT_EQ(catalog.meta(QStringLiteral("accessRequested")), QStringLiteral("1"));
        ASSERT_TRUE(other.exec("ROLLBACK"));
        content.records.push_back(record(QStringLiteral("B"), 1));
        // Names B alone and no bad file. The new A and the entry for x.jpg reach the file because
        // the failed write goes along with this one.
        EXPECT_TRUE(catalog.save(PhotoLibraryState(content), {QStringLiteral("B")}, {}, bad, {}));
        EXPECT_FALSE(catalog.hasPendingWrites());
    }
    PhotoCatalog reopened;
    ASSERT_TRUE(reopened.open(path, QStringLiteral("/library")));
    EXPECT_EQ(reopened.meta(QStringLiteral("accessRequested")), QStringLiteral("1"));
    PhotoLibraryContent loaded;
    PhotoBadFiles bad;
    ASSERT_TRUE(reopened.load(loaded, bad));
    // Checks both parts: A in the version whose write had failed, and B, added afterwards.
    expectSameRecords(loaded.records, content.records);
    EXPECT_EQ(bad.size(), 1);
}

TEST(PhotoCatalog, AChangeMadeWhileTheCatalogIsLockedIsKeptAndWrittenLater) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg")));
    lib.open();
    const PHAsset a = *TemporaryLibrary::assetNamed("a.jpg");
    const PHAsset b = *TemporaryLibrary::assetNamed("b.jpg");
    {
        Sql other(lib.catalog);
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
        auto [ok, error] =
            lib.change([&] { PHAssetChangeRequest::changeRequestForAsset(a)->setFavorite(true); });
        // The change counts as made although the catalog could not take it: the library's state in
        // memory has moved on, and observers have been told.
        EXPECT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(lib.observer.count(), 1u);
        EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isFavorite());
        ASSERT_TRUE(other.exec("ROLLBACK"));
    }
    // A change to the other photo, made with the lock gone; its write is the chance for the
    // favourite of a.jpg to reach the file.
    lib.change([&] { PHAssetChangeRequest::changeRequestForAsset(b)->setFavorite(true); });
    // Reads the catalog anew, so both favourites must have been written.
    lib.open();
    EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isFavorite());
    EXPECT_TRUE(TemporaryLibrary::assetNamed("b.jpg")->isFavorite());
}

TEST(PhotoCatalog, DamagedCatalogsAreSetAsideBesideIt) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    // The tilde in the folder's name tests that the number, which is also added after a tilde,
    // goes to the file name and leaves the folder alone.
    lib.catalog = lib.dir.path() + QStringLiteral("/da~ta/catalog.sqlite");
    const QString folder = QFileInfo(lib.catalog).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The names the next seconds would get are taken, so a number is added.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Covers this second and the next four, so the file is set aside under a taken name as long as
    // opening gets that far within five seconds.
    for (int s = 0; s < 5; ++s)
        ASSERT_TRUE(MediaFixtures::writeBytes(
            lib.catalog + QStringLiteral(".unreadable-") +
                now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss")),
            "taken"));
    ASSERT_TRUE(MediaFixtures::writeBytes(lib.catalog, "garbage that is no database"));
    lib.open();
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 1);
    // The plain name with the time counts as the first, so the first number added is 2.
    const QStringList numbered =
        QDir(folder).entryList({QStringLiteral("catalog.sqlite.unreadable-*~2")});
    ASSERT_EQ(numbered.size(), 1);
    QFile kept(folder + QLatin1Char('/') + numbered[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The content must be the original bytes: setting a file aside neither repairs it nor
    // overwrites the files that hold the other names.
    EXPECT_EQ(kept.readAll(), "garbage that is no database");
    // No second folder has appeared beside the original one.
    EXPECT_EQ(QDir(lib.dir.path()).entryList({QStringLiteral("da~*")}), QStringList{"da~ta"});
}

// A file system of 1 MB of its own (needs root), which fill() fills to the
// last byte and free() empties again.
class SmallFileSystem {
  public:
    SmallFileSystem() {
        // Mounted over the temporary folder, so paths below it lie on the small disk. Without the
        // right to mount, this fails, and the test skips itself.
        mounted_ = ::mount("tmpfs", FilePath(dir_.path()).c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~SmallFileSystem() {
        // Detaching works even while a file on it is still open. It runs before the members are
        // destroyed, so the temporary folder is unmounted by the time it is removed.
        if (mounted_)
            ::umount2(FilePath(dir_.path()).c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString path(const QString& relative) const { return dir_.path() + '/' + relative; }
    void fill() {
        QFile filler(path(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // QFile buffers what it is given, so a full disk may show only at the flush; both have to
        // succeed for the loop to go on.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QFile last(path(QStringLiteral("filler-2")));
        ASSERT_TRUE(last.open(QIODevice::WriteOnly));
        // Single bytes take up whatever is left that was too small for a whole block.
        while (last.write("x", 1) == 1 && last.flush()) {
        }
    }
    void free() {
        QFile::remove(path(QStringLiteral("filler")));
        QFile::remove(path(QStringLiteral("filler-2")));
    }

  private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// A full disk is no damage: the catalog keeps its identifiers, favourites
// and albums, nothing is set aside, and what changed while it was full is
// written once there is room again.
TEST(PhotoCatalog, OnAFullDiskTheCatalogIsKeptAndWrittenOnceThereIsRoom) {
    struct Case {
        const char* name;
        bool catalogBefore;  // a catalog exists when the disk is full
    };
    for (const Case& c :
         {Case{"a catalog of earlier runs", true}, Case{"a first start on a full disk", false}}) {
        SCOPED_TRACE(c.name);
        // Declared before the library, so the library is destroyed first and has let go of its
        // catalog when the disk is unmounted.
        SmallFileSystem disk;
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a small file system needs root: " << std::strerror(errno);
        TemporaryLibrary lib;
        // Only the catalog lies on the small disk. The photos stay in the library's own folder, so
        // they can be written and read while the disk is full.
        lib.catalog = disk.path(QStringLiteral("data/catalog.sqlite"));
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
        ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg")));
        QString aId;
        std::optional<QString> albumId;
        if (c.catalogBefore) {
            lib.open();
            const PHAsset a = *TemporaryLibrary::assetNamed("a.jpg");
            aId = a.localIdentifier();
            lib.change([&] {
                PHAssetChangeRequest::changeRequestForAsset(a)->setFavorite(true);
                auto album = PHAssetCollectionChangeRequest::creationRequestForAssetCollection(
                    QStringLiteral("Trip"));
                album->addAssets({a});
                albumId = album->placeholderForCreatedAssetCollection()->localIdentifier();
            });
            lib.close();
        } else {
            // Made while there is still room, so that the first start fails at the catalog itself
            // and not at its folder.
            ASSERT_TRUE(QDir().mkpath(disk.path(QStringLiteral("data"))));
        }
        disk.fill();

        lib.open();
        // The library works without being able to write: on a first start, both assets exist in
        // memory alone.
        ASSERT_EQ(TemporaryLibrary::allAssets().count(), 2);
        if (c.catalogBefore) {
            EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), aId);
            EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isFavorite());
            EXPECT_EQ(PHAssetCollection::fetchAssetCollections(QStringList{*albumId}).count(), 1);
        }
        // On a first start this is where the identifier is first known; with an earlier catalog it
        // was just checked to be the same.
        aId = TemporaryLibrary::assetNamed("a.jpg")->localIdentifier();
        const QString bId = TemporaryLibrary::assetNamed("b.jpg")->localIdentifier();
        auto [ok, error] = lib.change([&] {
            PHAssetChangeRequest::changeRequestForAsset(*TemporaryLibrary::assetNamed("b.jpg"))
                ->setFavorite(true);
        });
        EXPECT_TRUE(ok) << error.toStdString();
        EXPECT_TRUE(TemporaryLibrary::assetNamed("b.jpg")->isFavorite());

        disk.free();
        // Any change would do here: its write is the first with room again, and it has to carry
        // along all that was held back, such as the favourite of b.jpg.
        lib.change([&] {
            PHAssetChangeRequest::changeRequestForAsset(*TemporaryLibrary::assetNamed("a.jpg"))
                ->setHidden(true);
        });
        lib.close();
        // A write that fails for lack of room must not be taken for damage, which would have moved
        // the catalog aside.
        EXPECT_TRUE(QDir(disk.path(QStringLiteral("data")))
                        .entryList({QStringLiteral("*.unreadable-*")})
                        .isEmpty());
        lib.open();
        ASSERT_TRUE(TemporaryLibrary::assetNamed("a.jpg"));
        ASSERT_TRUE(TemporaryLibrary::assetNamed("b.jpg"));
        EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), aId);
        // This identifier was read while the disk was full. On a first start it was in no file
        // then, so finding it again shows that the pending records were written as they were, not
        // scanned anew.
        EXPECT_EQ(TemporaryLibrary::assetNamed("b.jpg")->localIdentifier(), bId);
        EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isHidden());
        EXPECT_TRUE(TemporaryLibrary::assetNamed("b.jpg")->isFavorite());
        // a.jpg was made a favourite only in the case with an earlier catalog; in the other it
        // must not have become one.
        EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->isFavorite(), c.catalogBefore);
        lib.close();
        Sql sql(lib.catalog);
        EXPECT_EQ(sql.value("PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_EQ(sql.value("SELECT count(*) FROM assets"), QStringLiteral("2"));
    }
}

// The version-1 format, as catalogs of that version were written.
constexpr const char* versionOneSchema = R"SQL(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE assets(
  id TEXT PRIMARY KEY, seq INTEGER NOT NULL,
  path TEXT NOT NULL, inode INTEGER, size INTEGER, mtime INTEGER,
  media_type INTEGER, subtypes INTEGER, width INTEGER, height INTEGER,
  duration REAL, frame_rate REAL, creation_ms INTEGER, latitude REAL, longitude REAL,
  altitude REAL, selfie INTEGER, animated INTEGER, people TEXT,
  video_path TEXT, video_inode INTEGER, video_size INTEGER, video_mtime INTEGER,
  video_width INTEGER, video_height INTEGER, video_duration REAL, video_frame_rate REAL,
  video_creation_ms INTEGER,
  favorite INTEGER, hidden INTEGER, added_ms INTEGER, modification_ms INTEGER,
  shared_album TEXT);
CREATE TABLE albums(id TEXT PRIMARY KEY, seq INTEGER, title TEXT, created_ms INTEGER);
CREATE TABLE album_assets(album_id TEXT, position INTEGER, asset_id TEXT);
CREATE INDEX album_assets_album ON album_assets(album_id);
CREATE TABLE bad_files(path TEXT PRIMARY KEY, size INTEGER, mtime INTEGER);
)SQL";

TEST(PhotoCatalog, AVersionOneCatalogIsMigratedWithItsIdentifiersFavouritesAndAlbums) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("b.jpg")));
    // SQLite creates a missing file but no missing folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lib.catalog).absolutePath()));
    {
        Sql sql(lib.catalog);
        ASSERT_TRUE(sql.exec(versionOneSchema));
        // Each %1 becomes the library's folder. The inode, size and time given for the files are
        // invented and do not fit the real ones, so the scan sees changed files and has to keep
        // their identifiers by path.
        const QByteArray rows =
            QStringLiteral(
                "INSERT INTO meta VALUES('application', 'vorla-photo-catalog'), ('schema', '1'), "
                "('folder', '%1'), ('accessRequested', '1');"
                "INSERT INTO assets(id, seq, path, inode, size, mtime, media_type, width, height, "
                "favorite, hidden, added_ms, modification_ms) VALUES"
                "('OLD-A', 0, '%1/a.jpg', 1, 2, 3, 1, 64, 48, 1, 0, 1000, 2000),"
                "('OLD-B', 1, '%1/b.jpg', 4, 5, 6, 1, 64, 48, 0, 0, 1000, 2000);"
                "INSERT INTO albums VALUES('album/OLD', 0, 'Old album', 500);"
                "INSERT INTO album_assets VALUES('album/OLD', 0, 'OLD-B');"
                "INSERT INTO bad_files VALUES('%1/gone.jpg', 1, 2);")
                .arg(lib.folder)
                .toUtf8();
        ASSERT_TRUE(sql.exec(rows.constData()));
    }
    lib.open();
    ASSERT_TRUE(TemporaryLibrary::assetNamed("a.jpg"));
    EXPECT_EQ(TemporaryLibrary::assetNamed("a.jpg")->localIdentifier(), QStringLiteral("OLD-A"));
    EXPECT_TRUE(TemporaryLibrary::assetNamed("a.jpg")->isFavorite());
    EXPECT_EQ(TemporaryLibrary::assetNamed("b.jpg")->localIdentifier(), QStringLiteral("OLD-B"));
    const auto album = PHAssetCollection::fetchAssetCollections(QStringList{"album/OLD"});
    ASSERT_EQ(album.count(), 1);
    EXPECT_EQ(album[0].localizedTitle(), QStringLiteral("Old album"));
    // The stored album holds OLD-B alone, so its membership has survived along with its title.
    EXPECT_EQ(PHAsset::fetchAssets(album[0]).count(), 1);
    // An older format is converted in place; it does not count as damage.
    EXPECT_TRUE(QDir(QFileInfo(lib.catalog).absolutePath())
                    .entryList({QStringLiteral("*.unreadable-*")})
                    .isEmpty());
    lib.close();
    // The library is closed, so these read the migrated file itself.
    Sql sql(lib.catalog);
    EXPECT_EQ(sql.value("SELECT value FROM meta WHERE key = 'schema'"), QStringLiteral("2"));
    // Version 1 kept paths as text. As blobs they can hold names that are not valid UTF-8.
    EXPECT_EQ(sql.value("SELECT DISTINCT typeof(path) FROM assets"), QStringLiteral("blob"));
    // The old catalog had one entry, for gone.jpg, a file that does not exist in the folder; after
    // the run no such entry is left.
    EXPECT_EQ(sql.value("SELECT count(*) FROM bad_files"), QStringLiteral("0"));
}

}  // namespace
}  // namespace vorla
