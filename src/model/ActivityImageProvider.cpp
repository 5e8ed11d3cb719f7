/*
 * State moves one way, from bytes to path: the constructor may fill data_, writeExportFile needs
 * it and sets url_ last, and item picks its answer by which of the two is set.
 */
#include "model/ActivityImageProvider.h"

#include "platform/system/DebugLog.h"

#include <QDir>
#include <QUrl>

namespace vorla {

ActivityImageProvider::ActivityImageProvider(QVariant placeholderItem)
    : UIActivityItemProvider(placeholderItem) {
    if (placeholderItem.typeId() == QMetaType::QByteArray)
        data_ = placeholderItem.toByteArray();
}

QVariant ActivityImageProvider::item() const {
    // The bytes stay in data_ after a write, so the path has to be tested first.
    if (url_)
        return QUrl::fromLocalFile(*url_);
    if (data_)
        return *data_;
    return QString(QLatin1String(""));
}

ExportFailure ActivityImageProvider::writeExportFile(const QString& fileName,
                                                     const QString& exportFolder) {
    if (!data_)
        return ExportFailure::unreadable;
    // Stands as the logged reason when the folder is empty, since writeExportBytes is then not
    // called.
    QString error = QStringLiteral("no export folder");
    const ExportFailure failure = exportFolder.isEmpty()
                                      ? ExportFailure::unwritable
                                      : writeExportBytes(exportFolder, fileName, *data_, &error);
    if (failure != ExportFailure::none) {
        debugLog(QStringLiteral("export: cannot write %1: %2").arg(fileName, error));
        return failure;
    }
    url_ = QDir(exportFolder).filePath(fileName);
    return ExportFailure::none;
}

}  // namespace vorla
