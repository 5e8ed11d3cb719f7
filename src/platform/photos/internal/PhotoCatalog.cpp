#include "platform/photos/internal/PhotoCatalog.h"

#include "platform/system/DebugLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

namespace vorla {

namespace {

constexpr const char* applicationName = "vorla-photo-catalog";

// The asset table's columns. Loading and saving address them by these names
// only; the SQL is made from the table below, so the two cannot disagree.
enum AssetColumn : int {
    cId,
    cSeq,
    cPath,
    cInode,
    cSize,
    cMtime,
    cMediaType,
    cSubtypes,
    cWidth,
    cHeight,
    cDuration,
    cFrameRate,
    cCreationMs,
    cLatitude,
    cLongitude,
    cAltitude,
    cSelfie,
    cAnimated,
    cPeople,
    cVideoPath,
    cVideoInode,
    cVideoSize,
    cVideoMtime,
    cVideoWidth,
    cVideoHeight,
    cVideoDuration,
    cVideoFrameRate,
    cVideoCreationMs,
    cFavorite,
    cHidden,
    cAddedMs,
    cModificationMs,
    cSharedAlbum,
    assetColumnCount
};

struct ColumnDefinition {
    AssetColumn column;
    const char* name;
    const char* type;
};

constexpr ColumnDefinition assetColumns[] = {
    {cId, "id", "TEXT PRIMARY KEY"},
    {cSeq, "seq", "INTEGER NOT NULL"},
    {cPath, "path", "BLOB NOT NULL"},
    {cInode, "inode", "INTEGER"},
    {cSize, "size", "INTEGER"},
    {cMtime, "mtime", "INTEGER"},
    {cMediaType, "media_type", "INTEGER"},
    {cSubtypes, "subtypes", "INTEGER"},
    {cWidth, "width", "INTEGER"},
    {cHeight, "height", "INTEGER"},
    {cDuration, "duration", "REAL"},
    {cFrameRate, "frame_rate", "REAL"},
    {cCreationMs, "creation_ms", "INTEGER"},
    {cLatitude, "latitude", "REAL"},
    {cLongitude, "longitude", "REAL"},
    {cAltitude, "altitude", "REAL"},
    {cSelfie, "selfie", "INTEGER"},
    {cAnimated, "animated", "INTEGER"},
    {cPeople, "people", "TEXT"},
    {cVideoPath, "video_path", "BLOB"},
    {cVideoInode, "video_inode", "INTEGER"},
    {cVideoSize, "video_size", "INTEGER"},
    {cVideoMtime, "video_mtime", "INTEGER"},
    {cVideoWidth, "video_width", "INTEGER"},
    {cVideoHeight, "video_height", "INTEGER"},
    {cVideoDuration, "video_duration", "REAL"},
    {cVideoFrameRate, "video_frame_rate", "REAL"},
    {cVideoCreationMs, "video_creation_ms", "INTEGER"},
    {cFavorite, "favorite", "INTEGER"},
    {cHidden, "hidden", "INTEGER"},
    {cAddedMs, "added_ms", "INTEGER"},
    {cModificationMs, "modification_ms", "INTEGER"},
    {cSharedAlbum, "shared_album", "TEXT"},
};
static_assert(std::size(assetColumns) == assetColumnCount);

constexpr bool columnsInOrder() {
    for (int i = 0; i < assetColumnCount; ++i)
        if (assetColumns[i].column != i)
            return false;
    return true;
}
static_assert(columnsInOrder(), "assetColumns lists the columns in their enum order");

QByteArray assetColumnList() {
    QByteArray list;
    for (const ColumnDefinition& c : assetColumns) {
        if (!list.isEmpty())
            list += ", ";
        list += c.name;
    }
    return list;
}

QByteArray assetTableSql(const char* table) {
    QByteArray sql = QByteArray("CREATE TABLE IF NOT EXISTS ") + table + "(";
    for (int i = 0; i < assetColumnCount; ++i)
        sql += QByteArray(i ? ", " : "") + assetColumns[i].name + " " + assetColumns[i].type;
    return sql + ");";
}

QByteArray schemaSql() {
    return "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);" +
           assetTableSql("assets") +
           "CREATE TABLE IF NOT EXISTS albums(id TEXT PRIMARY KEY, seq INTEGER, title TEXT, "
           "created_ms INTEGER);"
           "CREATE TABLE IF NOT EXISTS album_assets(album_id TEXT, position INTEGER, "
           "asset_id TEXT);"
           "CREATE INDEX IF NOT EXISTS album_assets_album ON album_assets(album_id);"
           "CREATE TABLE IF NOT EXISTS bad_files(path BLOB PRIMARY KEY, size INTEGER, "
           "mtime INTEGER);";
}

// Version 1 kept paths as text decoded lossily from the file names; version
// 2 keeps their bytes. The text of a version-1 path is its UTF-8 bytes, so a
// cast carries every path that could be opened across unchanged.
QByteArray migrationFrom1Sql() {
    QByteArray select;
    for (const ColumnDefinition& c : assetColumns) {
        if (!select.isEmpty())
            select += ", ";
        const bool path = c.column == cPath || c.column == cVideoPath;
        select += path ? QByteArray("CAST(") + c.name + " AS BLOB)" : QByteArray(c.name);
    }
    return "ALTER TABLE assets RENAME TO assets_v1;" + assetTableSql("assets") +
           "INSERT INTO assets(" + assetColumnList() + ") SELECT " + select +
           " FROM assets_v1; DROP TABLE assets_v1;"
           "ALTER TABLE bad_files RENAME TO bad_files_v1;"
           "CREATE TABLE bad_files(path BLOB PRIMARY KEY, size INTEGER, mtime INTEGER);"
           "INSERT OR IGNORE INTO bad_files SELECT CAST(path AS BLOB), size, mtime "
           "FROM bad_files_v1; DROP TABLE bad_files_v1;";
}

bool isCorruption(int code) {
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// A prepared statement that finalises itself.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(s_); }
    bool ok() const { return ok_; }
    void bind(int i, const QString& v) {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(s_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const FilePath& v) {
        sqlite3_bind_blob(s_, i, v.bytes().constData(), int(v.bytes().size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(s_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(s_, i, v); }
    void bindNull(int i) { sqlite3_bind_null(s_, i); }
    void bind(int i, const std::optional<double>& v) { v ? bind(i, *v) : bindNull(i); }
    void bind(int i, const std::optional<QDateTime>& v) {
        v ? bind(i, qint64(v->toMSecsSinceEpoch())) : bindNull(i);
    }
    // Binds to the placeholder of an asset column.
    template <class T>
    void put(AssetColumn c, const T& v) {
        bind(int(c) + 1, v);
    }
    void putNull(AssetColumn c) { bindNull(int(c) + 1); }
    int step() { return sqlite3_step(s_); }
    bool run() {
        const int rc = sqlite3_step(s_);
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        return rc == SQLITE_DONE;
    }
    QString text(int c) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(s_, c)) : QString();
    }
    FilePath path(int c) const {
        const auto* b = static_cast<const char*>(sqlite3_column_blob(s_, c));
        return b ? FilePath::fromBytes(QByteArray(b, sqlite3_column_bytes(s_, c))) : FilePath();
    }
    qint64 integer(int c) const { return sqlite3_column_int64(s_, c); }
    double real(int c) const { return sqlite3_column_double(s_, c); }
    bool isNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::optional<double> optionalReal(int c) const {
        return isNull(c) ? std::nullopt : std::optional<double>(real(c));
    }
    std::optional<QDateTime> date(int c) const {
        if (isNull(c))
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(integer(c), Qt::UTC);
    }

  private:
    sqlite3_stmt* s_ = nullptr;
    bool ok_ = false;
};

QString joinPeople(const QStringList& people) {
    return people.join(QChar(0x1f));
}
QStringList splitPeople(const QString& text) {
    return text.isEmpty() ? QStringList() : text.split(QChar(0x1f));
}

// Rows come back in the order they were written, not the library's. A
// sort of the records themselves would move each of them many times; the
// order is found on their sequence numbers and each record moves once.
void putInSequence(QVector<PhotoRecord>& records) {
    // A catalog written in the library's order (the common case) gives its
    // rows in that order already: one look over the numbers instead of a sort.
    const auto bySequence = [](const PhotoRecord& a, const PhotoRecord& b) {
        return a.sequence < b.sequence;
    };
    if (std::is_sorted(records.cbegin(), records.cend(), bySequence))
        return;
    const int n = int(records.size());
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return records[a].sequence < records[b].sequence; });
    // order[k] is the record that belongs at k; follow each cycle once.
    for (int start = 0; start < n; ++start) {
        if (order[start] == start)
            continue;
        PhotoRecord first = std::move(records[start]);
        int k = start;
        for (;;) {
            const int from = order[k];
            order[k] = k;
            if (from == start) {
                records[k] = std::move(first);
                break;
            }
            records[k] = std::move(records[from]);
            k = from;
        }
    }
}

// Fills a fresh record in place: moving 100,000 of them into the list
// afterwards costs as much as reading them.
void readRecord(const Statement& s, PhotoRecord& r) {
    PhotoFileMetadata& p = r.primary;
    p.file = {s.path(cPath), s.integer(cInode), s.integer(cSize), s.integer(cMtime)};
    p.mediaType = PHAssetMediaType(s.integer(cMediaType));
    p.mediaSubtypes = quint32(s.integer(cSubtypes));
    p.pixelWidth = s.integer(cWidth);
    p.pixelHeight = s.integer(cHeight);
    p.duration = s.real(cDuration);
    p.frameRate = s.real(cFrameRate);
    p.creationDate = s.date(cCreationMs);
    if (!s.isNull(cLatitude) && !s.isNull(cLongitude))
        p.location = GeoLocation{s.real(cLatitude), s.real(cLongitude), s.optionalReal(cAltitude)};
    p.selfie = s.integer(cSelfie) != 0;
    p.animated = s.integer(cAnimated) != 0;
    p.people = splitPeople(s.text(cPeople));
    if (!s.isNull(cVideoPath)) {
        PhotoFileMetadata v;
        v.file = {s.path(cVideoPath), s.integer(cVideoInode), s.integer(cVideoSize),
                  s.integer(cVideoMtime)};
        v.mediaType = PHAssetMediaType::video;
        v.pixelWidth = s.integer(cVideoWidth);
        v.pixelHeight = s.integer(cVideoHeight);
        v.duration = s.real(cVideoDuration);
        v.frameRate = s.real(cVideoFrameRate);
        v.creationDate = s.date(cVideoCreationMs);
        r.paired = std::move(v);
    }
    r.addedMs = s.integer(cAddedMs);
    r.sharedAlbum = s.text(cSharedAlbum);
    r.sequence = s.integer(cSeq);
    r.asset = makePhotoAsset(r, s.text(cId), s.integer(cFavorite) != 0, s.integer(cHidden) != 0,
                             s.date(cModificationMs));
}

void bindRecord(Statement& put, const QString& id, const PhotoRecord& r) {
    const PhotoFileMetadata& p = r.primary;
    const PHAssetData& a = r.asset.data();
    put.put(cId, id);
    put.put(cSeq, r.sequence);
    put.put(cPath, p.file.path);
    put.put(cInode, p.file.inode);
    put.put(cSize, p.file.size);
    put.put(cMtime, p.file.mtimeNs);
    put.put(cMediaType, qint64(p.mediaType));
    put.put(cSubtypes, qint64(p.mediaSubtypes));
    put.put(cWidth, p.pixelWidth);
    put.put(cHeight, p.pixelHeight);
    put.put(cDuration, p.duration);
    put.put(cFrameRate, p.frameRate);
    put.put(cCreationMs, p.creationDate);
    put.put(cLatitude, p.location ? std::optional<double>(p.location->latitude) : std::nullopt);
    put.put(cLongitude, p.location ? std::optional<double>(p.location->longitude) : std::nullopt);
    put.put(cAltitude, p.location ? p.location->altitude : std::nullopt);
    put.put(cSelfie, qint64(p.selfie));
    put.put(cAnimated, qint64(p.animated));
    put.put(cPeople, joinPeople(p.people));
    if (r.paired) {
        const PhotoFileMetadata& v = *r.paired;
        put.put(cVideoPath, v.file.path);
        put.put(cVideoInode, v.file.inode);
        put.put(cVideoSize, v.file.size);
        put.put(cVideoMtime, v.file.mtimeNs);
        put.put(cVideoWidth, v.pixelWidth);
        put.put(cVideoHeight, v.pixelHeight);
        put.put(cVideoDuration, v.duration);
        put.put(cVideoFrameRate, v.frameRate);
        put.put(cVideoCreationMs, v.creationDate);
    } else {
        for (AssetColumn c : {cVideoPath, cVideoInode, cVideoSize, cVideoMtime, cVideoWidth,
                              cVideoHeight, cVideoDuration, cVideoFrameRate, cVideoCreationMs})
            put.putNull(c);
    }
    put.put(cFavorite, qint64(a.isFavorite));
    put.put(cHidden, qint64(a.isHidden));
    put.put(cAddedMs, r.addedMs);
    put.put(cModificationMs, a.modificationDate);
    put.put(cSharedAlbum, r.sharedAlbum);
}

// Settings that belong to the file itself and are never carried into a new one.
bool isFileMeta(const QString& key) {
    return key == QLatin1String("application") || key == QLatin1String("schema") ||
           key == QLatin1String("folder");
}

}  // namespace

PhotoCatalog::~PhotoCatalog() {
    close();
}

void PhotoCatalog::close() {
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
    wholePageCache_.reset();
}

bool PhotoCatalog::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        debugLog(QStringLiteral("PhotoCatalog: %1").arg(QString::fromUtf8(message)));
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

void PhotoCatalog::usePassingPageCache() {
    // The file's pages stay in the system's cache after a read anyway;
    // SQLite's own (2 MB by default) would be filled by a pass over every
    // page for nothing and then kept while the library runs, where the
    // rescan that follows needs the room. Writes and the full check, which
    // come back to the same pages, have the whole cache.
    if (!db_ || wholePageCache_)
        return;
    Statement s(db_, "PRAGMA cache_size");
    if (!s.ok() || s.step() != SQLITE_ROW)
        return;
    wholePageCache_ = s.integer(0);
    exec("PRAGMA cache_size=-256");
}

void PhotoCatalog::restorePageCache() {
    if (!wholePageCache_)
        return;
    if (db_)
        exec(QByteArray("PRAGMA cache_size=" + QByteArray::number(*wholePageCache_)).constData());
    wholePageCache_.reset();
}

PhotoCatalog::Outcome PhotoCatalog::outcomeOfLastError() const {
    if (!db_)
        return Outcome::failed;
    const int code = sqlite3_errcode(db_);
    if (isCorruption(code))
        return Outcome::corrupt;
    return (code & 0xff) == SQLITE_CONSTRAINT ? Outcome::constraint : Outcome::failed;
}

PhotoCatalog::OpenResult PhotoCatalog::resultOfLastError() const {
    return db_ && isCorruption(sqlite3_errcode(db_)) ? OpenResult::damaged
                                                     : OpenResult::unavailable;
}

PhotoCatalog::OpenResult PhotoCatalog::openFile(bool forReading) {
    close();
    if (sqlite3_open_v2(FilePath(path_).c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        return resultOfLastError();
    sqlite3_busy_timeout(db_, 2000);
    if (forReading) {
        // A full disk cannot size the shared-memory index a WAL catalog is
        // read through; in exclusive locking mode SQLite keeps that index on
        // the heap instead, and without the checkpoint at close nothing is
        // written into the file.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (!exec("PRAGMA locking_mode=EXCLUSIVE"))
            return resultOfLastError();
    } else if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;")) {
        return resultOfLastError();
    }
    // A file that already holds tables must be a catalog of ours for this
    // folder; anything else is foreign and is not touched.
    bool hasTables = false;
    {
        Statement s(db_, "SELECT count(*) FROM sqlite_master");
        if (!s.ok() || s.step() != SQLITE_ROW)
            return resultOfLastError();
        hasTables = s.integer(0) > 0;
    }
    QHash<QString, QString> stored;
    if (hasTables) {
        Statement s(db_, "SELECT key, value FROM meta");
        if (!s.ok())
            return resultOfLastError();
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            stored.insert(s.text(0), s.text(1));
        if (rc != SQLITE_DONE)
            return resultOfLastError();
        const int version = stored.value(QStringLiteral("schema")).toInt();
        if (stored.value(QStringLiteral("application")) != QLatin1String(applicationName) ||
            version < 1 || version > schemaVersion ||
            stored.value(QStringLiteral("folder")) != libraryFolder_)
            return OpenResult::damaged;
        // A catalog only read is read in the version it has: the reading
        // addresses the columns both versions share.
        if (!forReading) {
            if (version < schemaVersion && !migrate(version))
                return resultOfLastError();
            if (!exec(schemaSql().constData()))
                return resultOfLastError();
        }
    } else if (forReading) {
        // Nothing to read: the library starts empty, and the file is made a
        // catalog by the first write that succeeds.
        close();
        return OpenResult::ok;
    } else {
        if (!exec(schemaSql().constData()))
            return resultOfLastError();
        stored.insert(QStringLiteral("application"), QString::fromLatin1(applicationName));
        stored.insert(QStringLiteral("schema"), QString::number(schemaVersion));
        stored.insert(QStringLiteral("folder"), libraryFolder_);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            if (!writeMeta(it.key(), *it))
                return resultOfLastError();
    }
    // Settings set before (a catalog that had to be replaced, or one that
    // could not be opened for writing until now) carry over.
    for (auto it = meta_.begin(); it != meta_.end(); ++it) {
        if (isFileMeta(it.key()) || stored.value(it.key()) == *it)
            continue;
        if (forReading || !writeMeta(it.key(), *it))
            pendingMeta_.insert(it.key());
    }
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (!meta_.contains(it.key()))
            meta_.insert(it.key(), *it);
    meta_[QStringLiteral("schema")] = QString::number(schemaVersion);
    return OpenResult::ok;
}

bool PhotoCatalog::migrate(int fromVersion) {
    debugLog(
        QStringLiteral("PhotoCatalog: migrating %1 from schema %2").arg(path_).arg(fromVersion));
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    const bool ok = exec(migrationFrom1Sql().constData()) &&
                    writeMeta(QStringLiteral("schema"), QString::number(schemaVersion));
    if (!ok) {
        exec("ROLLBACK");
        return false;
    }
    return exec("COMMIT");
}

bool PhotoCatalog::open(const QString& path, const QString& libraryFolder) {
    path_ = path;
    libraryFolder_ = libraryFolder;
    setAsidePath_.clear();
    rebuilt_ = false;
    meta_.clear();
    pendingMeta_.clear();
    reopenPending_ = false;
    writable_ = true;
    readingOnly_ = false;
    switch (openFile(false)) {
        case OpenResult::ok:
            return true;
        case OpenResult::damaged:
            return startAfresh();
        case OpenResult::unavailable:
            break;
    }
    // Not damaged, only not writable now (a full disk, a read-only folder):
    // the file keeps everything it holds, the library runs on what can be
    // read of it, and the next save opens it again.
    debugLog(QStringLiteral("PhotoCatalog: cannot open %1 for writing (%2); reading it only, "
                            "writes wait until it opens")
                 .arg(path_, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString()));
    reopenPending_ = true;
    switch (openFile(true)) {
        case OpenResult::ok:
            readingOnly_ = db_ != nullptr;
            return true;
        case OpenResult::damaged:
            return startAfresh();
        case OpenResult::unavailable:
            break;
    }
    // Nothing could be read: a library that starts empty would write its
    // files under new identifiers beside the ones the file keeps, so this
    // run never writes to it.
    debugLog(QStringLiteral("PhotoCatalog: cannot read %1 either (%2); it is left as it is")
                 .arg(path_, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString()));
    close();
    writable_ = false;
    return true;
}

bool PhotoCatalog::reopenIfPending() {
    if (!reopenPending_ || !writable_)
        return db_ != nullptr;
    switch (openFile(false)) {
        case OpenResult::ok:
            reopenPending_ = false;
            debugLog(QStringLiteral("PhotoCatalog: %1 is writable again").arg(path_));
            return true;
        case OpenResult::damaged:
        case OpenResult::unavailable:
            break;
    }
    close();
    return false;
}

bool PhotoCatalog::startAfresh() {
    close();
    if (QFileInfo::exists(path_)) {
        const QString base =
            path_ + QStringLiteral(".unreadable-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = base;
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = base + QStringLiteral("~%1").arg(n);
        if (!QFile::rename(path_, aside))
            return false;
        QFile::rename(path_ + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
        QFile::remove(path_ + QStringLiteral("-shm"));
        setAsidePath_ = aside;
        debugLog(QStringLiteral("PhotoCatalog: set aside %1 as %2").arg(path_, aside));
    }
    reopenPending_ = false;
    readingOnly_ = false;
    return openFile(false) == OpenResult::ok;
}

PhotoCatalog::OpenResult PhotoCatalog::check() {
    // quick_check reads every page and checks its structure (an overwritten
    // index page is found) without comparing indexes with their tables,
    // which is what makes integrity_check several times slower.
    return runCheck("PRAGMA quick_check", "check");
}

PhotoCatalog::OpenResult PhotoCatalog::fullCheck() {
    return runCheck("PRAGMA integrity_check", "full check");
}

PhotoCatalog::OpenResult PhotoCatalog::runCheck(const char* pragma, const char* name) {
    Statement s(db_, pragma);
    if (!s.ok())
        return resultOfLastError();
    QStringList problems;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        problems.push_back(s.text(0));
    if (rc == SQLITE_DONE && problems == QStringList{QStringLiteral("ok")})
        return OpenResult::ok;
    // A check that could not finish (the disk, not the file) says nothing
    // about the file.
    if (rc != SQLITE_DONE && !isCorruption(rc))
        return OpenResult::unavailable;
    debugLog(QStringLiteral("PhotoCatalog: %1 failed its %2: %3")
                 .arg(path_, QLatin1String(name), problems.mid(0, 5).join(QStringLiteral("; "))));
    return OpenResult::damaged;
}

bool PhotoCatalog::verify(const PhotoLibraryState& state, const PhotoBadFiles& badFiles) {
    if (!db_ || readingOnly_ || !writable_ || fullCheck() != OpenResult::damaged)
        return true;
    return replaceWith(state, badFiles);
}

bool PhotoCatalog::replaceWith(const PhotoLibraryState& state, const PhotoBadFiles& badFiles) {
    // An index that disagrees with its table has misled earlier writes:
    // deletes that found nothing left rows behind, replacements added second
    // rows. Neither the index nor the table is the truth, the library in
    // memory is: a new file with all of it loses nothing, where REINDEX would
    // keep those rows, or fail on the second ones.
    debugLog(QStringLiteral("PhotoCatalog: writing the library into a new catalog in place of %1")
                 .arg(path_));
    return startAfresh() && writeEverything(state, badFiles);
}

bool PhotoCatalog::load(PhotoLibraryContent& content, PhotoBadFiles& badFiles) {
    rebuilt_ = false;
    checkPending_ = false;
    content = {};
    badFiles.clear();
    if (!db_ && (reopenPending_ || !writable_))
        return true;
    // The check reads every page once more, which for a large catalog costs
    // about as much as its rows; the start waits for the rows only. A
    // catalog only read keeps its handle no longer than this call, so it is
    // checked now, as it is rarely and only while the disk is full.
    usePassingPageCache();
    const OpenResult checked = !db_ ? OpenResult::damaged : readingOnly_ ? check() : OpenResult::ok;
    if (checked != OpenResult::damaged) {
        const bool complete = readRows(content, badFiles);
        if (complete || !readCorrupt_) {
            if (!complete) {
                // Rows the disk did not give are no damage of the file, but
                // writing beside them would give their files second records.
                debugLog(QStringLiteral("PhotoCatalog: %1 could not be read whole (%2); it is "
                                        "not written in this run")
                             .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_))));
                writable_ = false;
            }
            checkPending_ = !readingOnly_;
            if (readingOnly_) {
                // Its exclusive lock would keep the next save from opening it.
                close();
                readingOnly_ = false;
            }
            restorePageCache();
            return true;
        }
    }
    // Damaged: keep what the file still gives (the rows its pages allow) in a
    // new catalog, so that identifiers, favourites and albums survive. The
    // bad-file list is left behind: those files are simply tried again.
    if (db_ && checked == OpenResult::damaged)
        readRows(content, badFiles);
    badFiles.clear();
    debugLog(QStringLiteral("PhotoCatalog: rebuilding %1 with the %2 records and %3 albums it kept")
                 .arg(path_)
                 .arg(content.records.size())
                 .arg(content.albums.size()));
    rebuilt_ = true;
    if (!startAfresh())
        return false;
    const PhotoLibraryState state(content);
    return writeEverything(state, badFiles);
}

bool PhotoCatalog::checkLoaded(const PhotoLibraryState& state) {
    if (!std::exchange(checkPending_, false) || !db_ || readingOnly_ || !writable_)
        return false;
    usePassingPageCache();
    const OpenResult checked = check();
    restorePageCache();
    if (checked != OpenResult::damaged)
        return false;
    // The rows load() read are what a rebuild at the load would have kept:
    // the same reading of the same file, which nothing has written since.
    debugLog(QStringLiteral("PhotoCatalog: rebuilding %1 with the %2 records and %3 albums it kept")
                 .arg(path_)
                 .arg(state.content().records.size())
                 .arg(state.content().albums.size()));
    rebuilt_ = true;
    if (!startAfresh() || !writeEverything(state, {}))
        debugLog(QStringLiteral("PhotoCatalog: the new catalog could not be written"));
    return true;
}

bool PhotoCatalog::readRows(PhotoLibraryContent& content, PhotoBadFiles& badFiles) {
    readCorrupt_ = false;
    const auto finished = [this](int rc) {
        readCorrupt_ = readCorrupt_ || isCorruption(rc);
        return rc == SQLITE_DONE;
    };
    content.records.clear();
    content.albums.clear();
    // In storage order rather than sorted: a sort needs every row before it
    // gives the first, so one damaged page would cost all of them.
    const QByteArray select = "SELECT " + assetColumnList() + " FROM assets";
    bool complete = true;
    {
        // Room for every row at once: growing a list of 100,000 records
        // step by step moves them several times and costs more than reading.
        Statement count(db_, "SELECT count(*) FROM assets");
        if (count.ok() && count.step() == SQLITE_ROW)
            content.records.reserve(std::clamp<qint64>(count.integer(0), 0, 10000000));
        Statement s(db_, select.constData());
        if (!s.ok())
            return finished(sqlite3_errcode(db_));
        // The connection serialises every call on its own (recursive) mutex:
        // taken once for the whole read, each of the 30-odd column reads of
        // a row finds it held instead of locking and unlocking it again.
        sqlite3_mutex* connection = sqlite3_db_mutex(db_);
        sqlite3_mutex_enter(connection);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            PhotoRecord& r = content.records.emplace_back();
            readRecord(s, r);
            if (r.primary.file.path.isEmpty() || r.primary.mediaType == PHAssetMediaType::unknown)
                content.records.removeLast();
        }
        sqlite3_mutex_leave(connection);
        complete = finished(rc);
    }
    putInSequence(content.records);

    Statement albums(db_, "SELECT id, title, created_ms FROM albums ORDER BY seq");
    Statement members(db_,
                      "SELECT asset_id FROM album_assets WHERE album_id = ?1 ORDER BY position");
    if (!albums.ok() || !members.ok())
        return finished(sqlite3_errcode(db_));
    int rc;
    while ((rc = albums.step()) == SQLITE_ROW) {
        PhotoUserAlbum album{albums.text(0), albums.text(1), {}, albums.integer(2)};
        members.bind(1, album.localIdentifier);
        int memberRc;
        while ((memberRc = members.step()) == SQLITE_ROW)
            album.members.push_back(members.text(0));
        complete = finished(memberRc) && complete;
        members.run();
        content.albums.push_back(std::move(album));
    }
    complete = finished(rc) && complete;

    Statement bad(db_, "SELECT path, size, mtime FROM bad_files");
    if (!bad.ok())
        return finished(sqlite3_errcode(db_));
    while ((rc = bad.step()) == SQLITE_ROW)
        badFiles.insert(bad.path(0), {bad.integer(1), bad.integer(2)});
    return finished(rc) && complete;
}

QString PhotoCatalog::meta(const QString& key) const {
    return meta_.value(key);
}

bool PhotoCatalog::writeMeta(const QString& key, const QString& value) {
    if (!db_ || readingOnly_)
        return false;
    Statement s(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    if (!s.ok())
        return false;
    s.bind(1, key);
    s.bind(2, value);
    return s.run();
}

bool PhotoCatalog::setMeta(const QString& key, const QString& value) {
    meta_.insert(key, value);
    if (writeMeta(key, value)) {
        pendingMeta_.remove(key);
        return true;
    }
    pendingMeta_.insert(key);
    debugLog(QStringLiteral("PhotoCatalog: could not write %1 (kept for the next save): %2")
                 .arg(key, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString()));
    if (outcomeOfLastError() == Outcome::corrupt)
        debugLog(QStringLiteral("PhotoCatalog: %1 is corrupt; it is replaced at the next save")
                     .arg(path_));
    return false;
}

bool PhotoCatalog::hasPendingWrites() const {
    return !pendingMeta_.isEmpty() || !pendingAssets_.isEmpty() || !pendingAlbums_.isEmpty() ||
           pendingBadFiles_;
}

bool PhotoCatalog::save(const PhotoLibraryState& state, const QSet<QString>& assets,
                        const QSet<QString>& albums, const PhotoBadFiles& badFiles,
                        const QSet<FilePath>& badFilesChanged) {
    if (!writable_) {
        debugLog(QStringLiteral("PhotoCatalog: %1 is not written in this run").arg(path_));
        return false;
    }
    reopenIfPending();
    const QSet<QString> allAssets = assets + pendingAssets_;
    const QSet<QString> allAlbums = albums + pendingAlbums_;
    const Outcome outcome =
        write(state, allAssets, allAlbums, badFiles, badFilesChanged, pendingBadFiles_);
    if (outcome == Outcome::done) {
        pendingAssets_.clear();
        pendingAlbums_.clear();
        pendingBadFiles_ = false;
        return true;
    }
    // A constraint no write of ours breaks on a sound file (every row is
    // written by its key) points at an index out of step with its table.
    const bool damaged = outcome == Outcome::corrupt ||
                         (outcome == Outcome::constraint && fullCheck() == OpenResult::damaged);
    if (damaged) {
        // Everything the catalog should hold is in `state`: a new file with
        // all of it loses nothing, where repairing the old one might.
        debugLog(QStringLiteral("PhotoCatalog: %1 is damaged").arg(path_));
        if (replaceWith(state, badFiles))
            return true;
    }
    debugLog(QStringLiteral("PhotoCatalog: save failed (kept for the next save): %1")
                 .arg(db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("no catalog")));
    pendingAssets_ = allAssets;
    pendingAlbums_ = allAlbums;
    pendingBadFiles_ = pendingBadFiles_ || !badFilesChanged.isEmpty();
    return false;
}

bool PhotoCatalog::writeEverything(const PhotoLibraryState& state, const PhotoBadFiles& badFiles) {
    QSet<QString> assets;
    for (const PhotoRecord& r : state.content().records)
        assets.insert(r.asset.localIdentifier());
    QSet<QString> albums;
    for (const PhotoUserAlbum& a : state.content().albums)
        albums.insert(a.localIdentifier);
    if (write(state, assets, albums, badFiles, {}, true) != Outcome::done)
        return false;
    pendingAssets_.clear();
    pendingAlbums_.clear();
    pendingBadFiles_ = false;
    return true;
}

PhotoCatalog::Outcome PhotoCatalog::write(const PhotoLibraryState& state,
                                          const QSet<QString>& assets, const QSet<QString>& albums,
                                          const PhotoBadFiles& badFiles,
                                          const QSet<FilePath>& badFilesChanged, bool allBadFiles) {
    if (!db_ || readingOnly_)
        return Outcome::failed;
    if (!exec("BEGIN IMMEDIATE"))
        return outcomeOfLastError();
    bool ok = writeAssets(state, assets) && writeAlbums(state, albums) &&
              writeBadFiles(badFiles, badFilesChanged, allBadFiles);
    for (auto it = pendingMeta_.begin(); ok && it != pendingMeta_.end(); ++it)
        ok = writeMeta(*it, meta_.value(*it));
    if (ok && exec("COMMIT")) {
        pendingMeta_.clear();
        return Outcome::done;
    }
    const Outcome outcome = outcomeOfLastError();
    exec("ROLLBACK");
    return outcome;
}

bool PhotoCatalog::writeAssets(const PhotoLibraryState& state, const QSet<QString>& assets) {
    if (assets.isEmpty())
        return true;
    QByteArray placeholders;
    for (int i = 1; i <= assetColumnCount; ++i)
        placeholders += (i > 1 ? ", ?" : "?") + QByteArray::number(i);
    const QByteArray insert =
        "INSERT OR REPLACE INTO assets(" + assetColumnList() + ") VALUES(" + placeholders + ")";
    Statement put(db_, insert.constData());
    Statement remove(db_, "DELETE FROM assets WHERE id = ?1");
    Statement removeMember(db_, "DELETE FROM album_assets WHERE asset_id = ?1");
    if (!put.ok() || !remove.ok() || !removeMember.ok())
        return false;
    std::vector<const PhotoRecord*> present;
    present.reserve(assets.size());
    for (const QString& id : assets) {
        if (const PhotoRecord* r = state.record(id)) {
            present.push_back(r);
            continue;
        }
        remove.bind(1, id);
        removeMember.bind(1, id);
        if (!remove.run() || !removeMember.run())
            return false;
    }
    // In the library's order, so that the next start reads the rows nearly
    // in the order it keeps them.
    std::sort(present.begin(), present.end(),
              [](const PhotoRecord* a, const PhotoRecord* b) { return a->sequence < b->sequence; });
    for (const PhotoRecord* r : present) {
        bindRecord(put, r->asset.localIdentifier(), *r);
        if (!put.run())
            return false;
    }
    return true;
}

bool PhotoCatalog::writeAlbums(const PhotoLibraryState& state, const QSet<QString>& albums) {
    if (albums.isEmpty())
        return true;
    Statement put(
        db_, "INSERT OR REPLACE INTO albums(id, seq, title, created_ms) VALUES(?1, ?2, ?3, ?4)");
    Statement remove(db_, "DELETE FROM albums WHERE id = ?1");
    Statement clear(db_, "DELETE FROM album_assets WHERE album_id = ?1");
    Statement member(db_,
                     "INSERT INTO album_assets(album_id, position, asset_id) VALUES(?1, ?2, ?3)");
    if (!put.ok() || !remove.ok() || !clear.ok() || !member.ok())
        return false;
    const QVector<PhotoUserAlbum>& all = state.content().albums;
    for (const QString& id : albums) {
        clear.bind(1, id);
        if (!clear.run())
            return false;
        const auto found = std::find_if(all.begin(), all.end(), [&](const PhotoUserAlbum& a) {
            return a.localIdentifier == id;
        });
        if (found == all.end()) {
            remove.bind(1, id);
            if (!remove.run())
                return false;
            continue;
        }
        put.bind(1, id);
        put.bind(2, qint64(found - all.begin()));
        put.bind(3, found->title);
        put.bind(4, found->createdMs);
        if (!put.run())
            return false;
        for (int i = 0; i < found->members.size(); ++i) {
            member.bind(1, id);
            member.bind(2, qint64(i));
            member.bind(3, found->members[i]);
            if (!member.run())
                return false;
        }
    }
    return true;
}

bool PhotoCatalog::writeBadFiles(const PhotoBadFiles& badFiles, const QSet<FilePath>& changed,
                                 bool all) {
    if (all && !exec("DELETE FROM bad_files"))
        return false;
    Statement put(db_, "INSERT OR REPLACE INTO bad_files(path, size, mtime) VALUES(?1, ?2, ?3)");
    Statement remove(db_, "DELETE FROM bad_files WHERE path = ?1");
    if (!put.ok() || !remove.ok())
        return false;
    auto store = [&](const FilePath& path, const PhotoBadFile& file) {
        put.bind(1, path);
        put.bind(2, file.size);
        put.bind(3, file.mtimeNs);
        return put.run();
    };
    if (all) {
        for (auto it = badFiles.begin(); it != badFiles.end(); ++it)
            if (!store(it.key(), *it))
                return false;
        return true;
    }
    for (const FilePath& path : changed) {
        auto it = badFiles.constFind(path);
        if (it != badFiles.constEnd()) {
            if (!store(path, *it))
                return false;
        } else {
            remove.bind(1, path);
            if (!remove.run())
                return false;
        }
    }
    return true;
}

}  // namespace vorla
