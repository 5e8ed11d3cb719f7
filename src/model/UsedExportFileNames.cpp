/*
 * Holds one set of taken names for the whole process; reserve searches and inserts within a single
 * update, so no other caller can take the name in between.
 */
#include "model/UsedExportFileNames.h"

#include "model/GuardedSet.h"

namespace vorla::UsedExportFileNames {

namespace {

GuardedSet<QString>& names() {
    // Built on the first call, which C++ makes thread-safe.
    static GuardedSet<QString> set;
    return set;
}

}  // namespace

QSet<QString> snapshot() {
    return names().snapshot();
}

bool contains(const QString& fileName) {
    return names().contains(fileName);
}

void clear() {
    names().clear();
}

QString reserve(const ProposedExportName& name) {
    return names().update([&](QSet<QString>& used) {
        QString fileName = freeExportFileName(name, used);
        used.insert(fileName);
        return fileName;
    });
}

void release(const QString& fileName) {
    names().remove(fileName);
}

}  // namespace vorla::UsedExportFileNames
