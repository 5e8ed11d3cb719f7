#include "CatalogDamage.h"

#include <QFile>

#include <sqlite3.h>

namespace vorla::test {

namespace {

// The first column of the first row `sql` gives, as an integer (0 when none).
qint64 valueOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
}

}  // namespace

bool damageAssetIndex(const QString& catalog) {
    sqlite3* db = nullptr;
    qint64 page = 0;
    qint64 pageSize = 0;
    bool checkpointed = false;
    if (sqlite3_open(QFile::encodeName(catalog).constData(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        page = valueOf(db,
                       "SELECT rootpage FROM sqlite_master WHERE name = "
                       "'sqlite_autoindex_assets_1'");
        pageSize = valueOf(db, "PRAGMA page_size");
        // Everything in the file itself, so that the page written below is
        // the one SQLite reads.
        checkpointed = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr,
                                    nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    QFile file(catalog);
    return checkpointed && page > 1 && pageSize > 0 && file.open(QIODevice::ReadWrite) &&
           file.seek((page - 1) * pageSize) && file.write(QByteArray(pageSize, '\xab')) == pageSize;
}

}  // namespace vorla::test
