#include "model/LocalFavorites.h"

#include <mutex>

namespace vorla::LocalFavorites {

namespace {

struct Store {
    std::mutex mutex;
    QSet<QString> identifiers;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

QSet<QString> snapshot() {
    std::lock_guard lock(store().mutex);
    return store().identifiers;
}

bool contains(const QString& localIdentifier) {
    std::lock_guard lock(store().mutex);
    return store().identifiers.contains(localIdentifier);
}

void insert(const QString& localIdentifier) {
    std::lock_guard lock(store().mutex);
    store().identifiers.insert(localIdentifier);
}

void remove(const QString& localIdentifier) {
    std::lock_guard lock(store().mutex);
    store().identifiers.remove(localIdentifier);
}

void replace(QSet<QString> localIdentifiers) {
    std::lock_guard lock(store().mutex);
    store().identifiers = std::move(localIdentifiers);
}

}  // namespace vorla::LocalFavorites
