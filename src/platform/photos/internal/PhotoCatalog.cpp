#include "platform/photos/internal/PhotoCatalog.h"

#include "platform/system/DebugLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace vorla {

namespace {

constexpr const char* applicationName = "vorla-photo-catalog";
constexpr const char* schemaVersion = "1";

constexpr const char* schema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS assets(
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
CREATE TABLE IF NOT EXISTS albums(id TEXT PRIMARY KEY, seq INTEGER, title TEXT, created_ms INTEGER);
CREATE TABLE IF NOT EXISTS album_assets(album_id TEXT, position INTEGER, asset_id TEXT);
CREATE INDEX IF NOT EXISTS album_assets_album ON album_assets(album_id);
CREATE TABLE IF NOT EXISTS bad_files(path TEXT PRIMARY KEY, size INTEGER, mtime INTEGER);
)SQL";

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
        sqlite3_bind_text(s_, i, u.constData(), u.size(), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(s_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(s_, i, v); }
    void bindNull(int i) { sqlite3_bind_null(s_, i); }
    void bind(int i, const std::optional<double>& v) { v ? bind(i, *v) : bindNull(i); }
    void bind(int i, const std::optional<QDateTime>& v) {
        v ? bind(i, qint64(v->toMSecsSinceEpoch())) : bindNull(i);
    }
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
    qint64 integer(int c) const { return sqlite3_column_int64(s_, c); }
    double real(int c) const { return sqlite3_column_double(s_, c); }
    bool isNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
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

}  // namespace

PhotoCatalog::~PhotoCatalog() {
    close();
}

void PhotoCatalog::close() {
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

bool PhotoCatalog::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        debugLog(QStringLiteral("PhotoCatalog: %1").arg(QString::fromUtf8(message)));
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

bool PhotoCatalog::openFile(const QString& path, const QString& libraryFolder) {
    close();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 2000);
    if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"))
        return false;
    // A file that already holds tables must be a catalog of ours for this
    // folder; anything else is foreign and is not touched.
    bool hasTables = false;
    {
        Statement s(db_, "SELECT count(*) FROM sqlite_master");
        if (!s.ok() || s.step() != SQLITE_ROW)
            return false;
        hasTables = s.integer(0) > 0;
    }
    if (hasTables) {
        if (meta(QStringLiteral("application")) != QLatin1String(applicationName) ||
            meta(QStringLiteral("schema")) != QLatin1String(schemaVersion) ||
            meta(QStringLiteral("folder")) != libraryFolder)
            return false;
        return exec(schema);
    }
    if (!exec(schema))
        return false;
    setMeta(QStringLiteral("application"), QString::fromLatin1(applicationName));
    setMeta(QStringLiteral("schema"), QString::fromLatin1(schemaVersion));
    setMeta(QStringLiteral("folder"), libraryFolder);
    return meta(QStringLiteral("folder")) == libraryFolder;
}

bool PhotoCatalog::open(const QString& path, const QString& libraryFolder) {
    path_ = path;
    libraryFolder_ = libraryFolder;
    setAsidePath_.clear();
    return openFile(path, libraryFolder) || startAfresh();
}

bool PhotoCatalog::startAfresh() {
    close();
    if (QFileInfo::exists(path_)) {
        QString aside = path_ + QStringLiteral(".unreadable-") +
                        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = aside.section(QLatin1Char('~'), 0, 0) + QStringLiteral("~%1").arg(n);
        if (!QFile::rename(path_, aside))
            return false;
        QFile::rename(path_ + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
        QFile::remove(path_ + QStringLiteral("-shm"));
        setAsidePath_ = aside;
        debugLog(QStringLiteral("PhotoCatalog: set aside %1 as %2").arg(path_, aside));
    }
    return openFile(path_, libraryFolder_);
}

bool PhotoCatalog::load(PhotoLibraryContent& content, QHash<QString, PhotoBadFile>& badFiles) {
    if (db_ && readRows(content, badFiles))
        return true;
    content = {};
    badFiles.clear();
    return startAfresh() && readRows(content, badFiles);
}

bool PhotoCatalog::readRows(PhotoLibraryContent& content, QHash<QString, PhotoBadFile>& badFiles) {
    content.records.clear();
    content.albums.clear();
    Statement s(
        db_,
        "SELECT id, seq, path, inode, size, mtime, media_type, subtypes, width, height, "
        "duration, frame_rate, creation_ms, latitude, longitude, altitude, selfie, animated, "
        "people, video_path, video_inode, video_size, video_mtime, video_width, "
        "video_height, video_duration, video_frame_rate, video_creation_ms, favorite, "
        "hidden, added_ms, modification_ms, shared_album FROM assets ORDER BY seq");
    if (!s.ok())
        return false;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        PhotoRecord r;
        PhotoFileMetadata& p = r.primary;
        p.file = {s.text(2), s.integer(3), s.integer(4), s.integer(5)};
        p.mediaType = PHAssetMediaType(s.integer(6));
        p.mediaSubtypes = quint32(s.integer(7));
        p.pixelWidth = s.integer(8);
        p.pixelHeight = s.integer(9);
        p.duration = s.real(10);
        p.frameRate = s.real(11);
        p.creationDate = s.date(12);
        if (!s.isNull(13) && !s.isNull(14)) {
            p.location = GeoLocation{s.real(13), s.real(14), std::nullopt};
            if (!s.isNull(15))
                p.location->altitude = s.real(15);
        }
        p.selfie = s.integer(16) != 0;
        p.animated = s.integer(17) != 0;
        p.people = splitPeople(s.text(18));
        if (!s.isNull(19)) {
            PhotoFileMetadata v;
            v.file = {s.text(19), s.integer(20), s.integer(21), s.integer(22)};
            v.mediaType = PHAssetMediaType::video;
            v.pixelWidth = s.integer(23);
            v.pixelHeight = s.integer(24);
            v.duration = s.real(25);
            v.frameRate = s.real(26);
            v.creationDate = s.date(27);
            r.paired = v;
        }
        r.addedMs = s.integer(30);
        r.sharedAlbum = s.text(32);
        r.sequence = s.integer(1);
        r.asset = makePhotoAsset(r, s.text(0), s.integer(28) != 0, s.integer(29) != 0, s.date(31));
        if (p.file.path.isEmpty() || p.mediaType == PHAssetMediaType::unknown)
            continue;
        content.records.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE)
        return false;

    Statement albums(db_, "SELECT id, title, created_ms FROM albums ORDER BY seq");
    Statement members(db_,
                      "SELECT asset_id FROM album_assets WHERE album_id = ?1 ORDER BY position");
    if (!albums.ok() || !members.ok())
        return false;
    while ((rc = albums.step()) == SQLITE_ROW) {
        PhotoUserAlbum album{albums.text(0), albums.text(1), {}, albums.integer(2)};
        members.bind(1, album.localIdentifier);
        while (members.step() == SQLITE_ROW)
            album.members.push_back(members.text(0));
        members.run();
        content.albums.push_back(std::move(album));
    }
    if (rc != SQLITE_DONE)
        return false;

    Statement bad(db_, "SELECT path, size, mtime FROM bad_files");
    if (!bad.ok())
        return false;
    while ((rc = bad.step()) == SQLITE_ROW)
        badFiles.insert(bad.text(0), {bad.integer(1), bad.integer(2)});
    return rc == SQLITE_DONE;
}

QString PhotoCatalog::meta(const QString& key) const {
    if (!db_)
        return {};
    Statement s(db_, "SELECT value FROM meta WHERE key = ?1");
    if (!s.ok())
        return {};
    s.bind(1, key);
    return s.step() == SQLITE_ROW ? s.text(0) : QString();
}

void PhotoCatalog::setMeta(const QString& key, const QString& value) {
    if (!db_)
        return;
    Statement s(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    if (!s.ok())
        return;
    s.bind(1, key);
    s.bind(2, value);
    s.run();
}

bool PhotoCatalog::save(const PhotoLibraryState& state, const QSet<QString>& assets,
                        const QSet<QString>& albums,
                        const QHash<QString, PhotoBadFile>& badFilesAdded,
                        const QSet<QString>& badFilesRemoved) {
    if (!db_ || !exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    {
        Statement put(
            db_,
            "INSERT OR REPLACE INTO assets(id, seq, path, inode, size, mtime, media_type, "
            "subtypes, width, height, duration, frame_rate, creation_ms, latitude, "
            "longitude, altitude, selfie, animated, people, video_path, video_inode, "
            "video_size, video_mtime, video_width, video_height, video_duration, "
            "video_frame_rate, video_creation_ms, favorite, hidden, added_ms, "
            "modification_ms, shared_album) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
            "?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, "
            "?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33)");
        Statement remove(db_, "DELETE FROM assets WHERE id = ?1");
        Statement removeMember(db_, "DELETE FROM album_assets WHERE asset_id = ?1");
        ok = put.ok() && remove.ok() && removeMember.ok();
        for (const QString& id : assets) {
            if (!ok)
                break;
            const PhotoRecord* r = state.record(id);
            if (!r) {
                remove.bind(1, id);
                removeMember.bind(1, id);
                ok = remove.run() && removeMember.run();
                continue;
            }
            const PhotoFileMetadata& p = r->primary;
            const PHAssetData& a = r->asset.data();
            put.bind(1, id);
            put.bind(2, r->sequence);
            put.bind(3, p.file.path);
            put.bind(4, p.file.inode);
            put.bind(5, p.file.size);
            put.bind(6, p.file.mtimeNs);
            put.bind(7, qint64(p.mediaType));
            put.bind(8, qint64(p.mediaSubtypes));
            put.bind(9, p.pixelWidth);
            put.bind(10, p.pixelHeight);
            put.bind(11, p.duration);
            put.bind(12, p.frameRate);
            put.bind(13, p.creationDate);
            put.bind(14, p.location ? std::optional<double>(p.location->latitude) : std::nullopt);
            put.bind(15, p.location ? std::optional<double>(p.location->longitude) : std::nullopt);
            put.bind(16, p.location ? p.location->altitude : std::nullopt);
            put.bind(17, qint64(p.selfie));
            put.bind(18, qint64(p.animated));
            put.bind(19, joinPeople(p.people));
            if (r->paired) {
                const PhotoFileMetadata& v = *r->paired;
                put.bind(20, v.file.path);
                put.bind(21, v.file.inode);
                put.bind(22, v.file.size);
                put.bind(23, v.file.mtimeNs);
                put.bind(24, v.pixelWidth);
                put.bind(25, v.pixelHeight);
                put.bind(26, v.duration);
                put.bind(27, v.frameRate);
                put.bind(28, v.creationDate);
            } else {
                for (int i = 20; i <= 28; ++i)
                    put.bindNull(i);
            }
            put.bind(29, qint64(a.isFavorite));
            put.bind(30, qint64(a.isHidden));
            put.bind(31, r->addedMs);
            put.bind(32, a.modificationDate);
            put.bind(33, r->sharedAlbum);
            ok = put.run();
        }
    }
    if (ok && !albums.isEmpty()) {
        Statement put(
            db_,
            "INSERT OR REPLACE INTO albums(id, seq, title, created_ms) VALUES(?1, ?2, ?3, ?4)");
        Statement remove(db_, "DELETE FROM albums WHERE id = ?1");
        Statement clear(db_, "DELETE FROM album_assets WHERE album_id = ?1");
        Statement member(
            db_, "INSERT INTO album_assets(album_id, position, asset_id) VALUES(?1, ?2, ?3)");
        ok = put.ok() && remove.ok() && clear.ok() && member.ok();
        const QVector<PhotoUserAlbum>& all = state.content().albums;
        for (const QString& id : albums) {
            if (!ok)
                break;
            clear.bind(1, id);
            ok = clear.run();
            int index = -1;
            for (int i = 0; i < all.size(); ++i)
                if (all[i].localIdentifier == id)
                    index = i;
            if (index < 0) {
                remove.bind(1, id);
                ok = ok && remove.run();
                continue;
            }
            const PhotoUserAlbum& album = all[index];
            put.bind(1, id);
            put.bind(2, qint64(index));
            put.bind(3, album.title);
            put.bind(4, album.createdMs);
            ok = ok && put.run();
            for (int i = 0; ok && i < album.members.size(); ++i) {
                member.bind(1, id);
                member.bind(2, qint64(i));
                member.bind(3, album.members[i]);
                ok = member.run();
            }
        }
    }
    if (ok) {
        Statement put(db_,
                      "INSERT OR REPLACE INTO bad_files(path, size, mtime) VALUES(?1, ?2, ?3)");
        Statement remove(db_, "DELETE FROM bad_files WHERE path = ?1");
        ok = put.ok() && remove.ok();
        for (auto it = badFilesAdded.begin(); ok && it != badFilesAdded.end(); ++it) {
            put.bind(1, it.key());
            put.bind(2, it->size);
            put.bind(3, it->mtimeNs);
            ok = put.run();
        }
        for (const QString& path : badFilesRemoved) {
            if (!ok)
                break;
            remove.bind(1, path);
            ok = remove.run();
        }
    }
    if (!ok) {
        debugLog(QStringLiteral("PhotoCatalog: save failed: %1")
                     .arg(QString::fromUtf8(sqlite3_errmsg(db_))));
        exec("ROLLBACK");
        return false;
    }
    return exec("COMMIT");
}

}  // namespace vorla
