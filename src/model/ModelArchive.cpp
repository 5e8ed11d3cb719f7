#include "model/ModelArchive.h"

#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/MapArchive.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/archive/KeyedArchiver.h"

namespace vorla::ModelArchive {

namespace {

ArchiveValue readRoot(const QString& path) {
    KeyedUnarchiver unarchiver;
    unarchiver.setClass(ImageInfoStorage::className, ImageInfoStorage::decode);
    unarchiver.setClass(ImageInfo::className, ImageInfo::decode);
    unarchiver.setClass(MapArchive::className, MapArchive::decode);
    unarchiver.setClass(MapArchive::legacyClassName, MapArchive::decode);
    unarchiver.setClass(ImageSelectionStorage::className, ImageSelectionStorage::decode);
    unarchiver.setClass(CollectionInfo::className, CollectionInfo::decode);
    unarchiver.setClass(SmartCollectionInfo::className, SmartCollectionInfo::decode);
    unarchiver.setClass(YearInfo::className, YearInfo::decode);
    return unarchiver.decodeRootFromFile(path);
}

}  // namespace

std::shared_ptr<ImageInfoStorage> readImageInfoStorage(const QString& path) {
    ImageInfo::legacyFeaturesDecoded.store(false);
    return readRoot(path).objectAs<ImageInfoStorage>();
}

std::shared_ptr<ImageSelectionStorage> readImageSelectionStorage(const QString& path) {
    return readRoot(path).objectAs<ImageSelectionStorage>();
}

bool write(const std::shared_ptr<KeyedCodable>& root, const QString& path) {
    return KeyedArchiver::archiveRootObject(ArchiveValue::object(root), path);
}

}  // namespace vorla::ModelArchive
