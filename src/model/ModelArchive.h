#pragma once
// Reading and writing the program's two keyed archives. The reader allows
// exactly the model's classes (and "SSM.Map", an older name of the sorted
// map). Safe from any thread; each call uses its own unarchiver.

#include "model/ImageInfoStorage.h"
#include "model/ImageSelectionStorage.h"

#include <QString>

#include <memory>

namespace vorla::ModelArchive {

// The root of "images.archive" at `path`; none when the file is missing,
// unreadable, corrupt or of another root class. Clears and then sets
// ImageInfo::legacyFeaturesDecoded as the records decode.
std::shared_ptr<ImageInfoStorage> readImageInfoStorage(const QString& path);
std::shared_ptr<ImageSelectionStorage> readImageSelectionStorage(const QString& path);

// Atomic writes (a temporary file in the same folder, then a rename); false
// when the file could not be written, and an existing file is then untouched.
bool write(const std::shared_ptr<KeyedCodable>& root, const QString& path);

}  // namespace vorla::ModelArchive
