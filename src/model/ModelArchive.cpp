/*
 * Reads the two keyed archives and the history property list, and writes archives. Each archive
 * reader makes a fresh unarchiver, registers the classes for its kind of file, decodes the root
 * and casts it to the expected storage type. The variants taking a path and those taking bytes
 * differ only in where the data comes from, so a class registered in the shared helper reaches
 * both.
 */
#include "model/ModelArchive.h"

#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/MapArchive.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/archive/KeyedArchiver.h"

#include <QFile>

namespace vorla::ModelArchive {

namespace {

// A class outside its file's table would decode with whatever effects its
// decoder has wherever a hostile file puts it; so each reader knows only the
// classes its own root holds.
void allowImageClasses(KeyedUnarchiver& unarchiver) {
    unarchiver.setClass(ImageInfoStorage::className, ImageInfoStorage::decode);
    unarchiver.setClass(ImageInfo::className, ImageInfo::decode);
    // Both class names lead to the same decoder, so a map stored under either one loads alike;
    // encoding uses only the first.
    unarchiver.setClass(MapArchive::className, MapArchive::decode);
    unarchiver.setClass(MapArchive::legacyClassName, MapArchive::decode);
}

void allowSelectionClasses(KeyedUnarchiver& unarchiver) {
    unarchiver.setClass(ImageSelectionStorage::className, ImageSelectionStorage::decode);
    unarchiver.setClass(CollectionInfo::className, CollectionInfo::decode);
    unarchiver.setClass(SmartCollectionInfo::className, SmartCollectionInfo::decode);
    unarchiver.setClass(YearInfo::className, YearInfo::decode);
}

}  // namespace

std::shared_ptr<ImageInfoStorage> readImageInfoStorage(const QString& path) {
    // Cleared before decoding starts, because the records report through this flag while they
    // decode and an earlier read may have left it set.
    ImageInfo::legacyFeaturesDecoded.store(false);
    KeyedUnarchiver unarchiver;
    allowImageClasses(unarchiver);
    return unarchiver.decodeRootFromFile(path).objectAs<ImageInfoStorage>();
}

std::shared_ptr<ImageInfoStorage> decodeImageInfoStorage(const QByteArray& data) {
    ImageInfo::legacyFeaturesDecoded.store(false);
    KeyedUnarchiver unarchiver;
    allowImageClasses(unarchiver);
    return unarchiver.decodeRoot(data).objectAs<ImageInfoStorage>();
}

std::shared_ptr<ImageSelectionStorage> readImageSelectionStorage(const QString& path) {
    KeyedUnarchiver unarchiver;
    allowSelectionClasses(unarchiver);
    // A root of another type fails the cast and comes back as null, just like a file that does not
    // decode.
    return unarchiver.decodeRootFromFile(path).objectAs<ImageSelectionStorage>();
}

std::shared_ptr<ImageSelectionStorage> decodeImageSelectionStorage(const QByteArray& data) {
    KeyedUnarchiver unarchiver;
    allowSelectionClasses(unarchiver);
    return unarchiver.decodeRoot(data).objectAs<ImageSelectionStorage>();
}

std::optional<History<QString>> readHistory(const QString& path) {
    QFile file(path);
    // The size is checked before reading, so that an oversized file is turned down without being
    // loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > KeyedUnarchiver::maximumFileSize)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so only the error state tells a cut-off
    // read from a complete one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeHistory(bytes);
}

std::optional<History<QString>> decodeHistory(const QByteArray& data) {
    const auto plist = PropertyList::fromBinaryData(data);
    // Two steps can fail: parsing the bytes as a binary property list, and then matching that list
    // to a history of texts. Either gives none.
    return plist ? History<QString>::fromPropertyList(*plist) : std::nullopt;
}

bool write(const std::shared_ptr<KeyedCodable>& root, const QString& path) {
    return KeyedArchiver::archiveRootObject(ArchiveValue::object(root), path);
}

}  // namespace vorla::ModelArchive
