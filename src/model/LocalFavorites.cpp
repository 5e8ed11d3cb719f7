/*
 * Forwards each call to one process-wide GuardedSet, which does the locking, so nothing here locks
 * for itself.
 */
#include "model/LocalFavorites.h"

#include "model/GuardedSet.h"

namespace vorla::LocalFavorites {

namespace {

GuardedSet<QString>& identifiers() {
    // Built on the first call, which C++ makes safe between threads, so no start-up order matters.
    static GuardedSet<QString> set;
    return set;
}

}  // namespace

QSet<QString> snapshot() {
    return identifiers().snapshot();
}

bool contains(const QString& localIdentifier) {
    return identifiers().contains(localIdentifier);
}

void insert(const QString& localIdentifier) {
    identifiers().insert(localIdentifier);
}

void remove(const QString& localIdentifier) {
    identifiers().remove(localIdentifier);
}

void replace(QSet<QString> localIdentifiers) {
    identifiers().replace(std::move(localIdentifiers));
}

}  // namespace vorla::LocalFavorites
