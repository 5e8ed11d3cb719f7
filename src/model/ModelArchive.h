#pragma once
// Reading and writing the program's two keyed archives, and reading the
// history of viewed images: the readers of the start-up load. Each reader allows
// only the classes its root can contain: "images.archive" the image storage,
// its records and the sorted map (also under its older name "SSM.Map");
// "selection.archive" the selection storage and its album, search and year
// records. An object of any other class decodes as absent. Decoding changes
// nothing outside the decoded objects (besides
// ImageInfo::legacyFeaturesDecoded, which the images reader reports through).
// Safe from any thread; each call uses its own unarchiver.

#include "model/History.h"
#include "model/ImageInfoStorage.h"
#include "model/ImageSelectionStorage.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vorla::ModelArchive {

// The root of "images.archive" at `path` (or in `data`); none when the file is
// missing, unreadable, corrupt or of another root class. Clears and then sets
// ImageInfo::legacyFeaturesDecoded as the records decode.
std::shared_ptr<ImageInfoStorage> readImageInfoStorage(const QString& path);
std::shared_ptr<ImageInfoStorage> decodeImageInfoStorage(const QByteArray& data);
// The root of "selection.archive" at `path` (or in `data`), or none.
std::shared_ptr<ImageSelectionStorage> readImageSelectionStorage(const QString& path);
std::shared_ptr<ImageSelectionStorage> decodeImageSelectionStorage(const QByteArray& data);

// The history in "history.plist" at `path` (or in `data`); none when the
// file is missing, unreadable or not the property list of a history of texts.
std::optional<History<QString>> readHistory(const QString& path);
std::optional<History<QString>> decodeHistory(const QByteArray& data);

// Through the state-file writer (platform/system/StateFile.h): false when the
// file could not be written whole, and an existing file is then untouched.
bool write(const std::shared_ptr<KeyedCodable>& root, const QString& path);

}  // namespace vorla::ModelArchive
