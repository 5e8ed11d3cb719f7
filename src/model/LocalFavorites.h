#pragma once
// The program-wide set of local identifiers of the images that carry the
// program's own favourite mark (for assets whose properties the program may
// not edit). Written by the image record's favourite setter and by archive
// decoding, read by library loading and the screens. One lock guards the set;
// every call is safe from any thread.

#include <QSet>
#include <QString>

namespace vorla::LocalFavorites {

QSet<QString> snapshot();
bool contains(const QString& localIdentifier);
void insert(const QString& localIdentifier);
void remove(const QString& localIdentifier);
// Replaces the whole set.
void replace(QSet<QString> localIdentifiers);

}  // namespace vorla::LocalFavorites
