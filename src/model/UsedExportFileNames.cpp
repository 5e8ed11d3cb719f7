#include "model/UsedExportFileNames.h"

#include <mutex>

namespace vorla::UsedExportFileNames {

namespace {

struct Store {
    std::mutex mutex;
    QSet<QString> names;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

QSet<QString> snapshot() {
    std::lock_guard lock(store().mutex);
    return store().names;
}

bool contains(const QString& fileName) {
    std::lock_guard lock(store().mutex);
    return store().names.contains(fileName);
}

void clear() {
    std::lock_guard lock(store().mutex);
    store().names.clear();
}

QString reserve(const ProposedExportName& name) {
    std::lock_guard lock(store().mutex);
    QString fileName = freeExportFileName(name, store().names);
    store().names.insert(fileName);
    return fileName;
}

void release(const QString& fileName) {
    std::lock_guard lock(store().mutex);
    store().names.remove(fileName);
}

}  // namespace vorla::UsedExportFileNames
