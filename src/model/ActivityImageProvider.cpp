#include "model/ActivityImageProvider.h"

#include "model/AppDelegate.h"
#include "model/ExportFileNaming.h"
#include "model/ExportFolderWrites.h"
#include "model/UsedExportFileNames.h"
#include "platform/media/CIContext.h"
#include "platform/system/DebugLog.h"

#include <QDir>
#include <QUrl>

namespace vorla {

namespace {

bool isHeif(const QString& ext) {
    const QString lower = ext.toLower();
    return lower == QLatin1String("heic") || lower == QLatin1String("heif");
}

}  // namespace

ActivityImageProvider::ActivityImageProvider(QVariant placeholderItem)
    : UIActivityItemProvider(placeholderItem) {
    if (placeholderItem.typeId() == QMetaType::QByteArray)
        data_ = placeholderItem.toByteArray();
}

QVariant ActivityImageProvider::item() const {
    if (url_)
        return QUrl::fromLocalFile(*url_);
    if (data_)
        return *data_;
    return QString(QLatin1String(""));
}

void ActivityImageProvider::writeExportFile(const std::optional<QString>& name) {
    const AppDelegate* delegate = AppDelegate::shared();
    if (delegate == nullptr || !name || !data_)
        return;
    writeExportFile(name, delegate->exportDirURL.get());
}

void ActivityImageProvider::writeExportFile(const std::optional<QString>& name,
                                            const QString& exportFolder) {
    if (!name || !data_)
        return;
    ProposedExportName proposed = proposeExportName(*name, number);
    if (isHeif(proposed.ext)) {
        const qsizetype before = data_->size();
        if (std::optional<QByteArray> jpeg = CIContext().jpegRepresentation(*data_, jpegQuality)) {
            data_ = std::move(*jpeg);
            proposed.ext = QStringLiteral("JPG");
            debugLog(QStringLiteral("export: %1 converted, %2 -> %3 bytes")
                         .arg(*name)
                         .arg(before)
                         .arg(data_->size()));
        } else {
            debugLog(QStringLiteral("export: %1 not converted, written as it is").arg(*name));
        }
    }
    const QString fileName = UsedExportFileNames::reserve(proposed);
    if (exportFolder.isEmpty() || !writeExportBytes(exportFolder, fileName, *data_)) {
        UsedExportFileNames::release(fileName);
        debugLog(QStringLiteral("export: cannot write %1").arg(fileName));
        return;
    }
    url_ = QDir(exportFolder).filePath(fileName);
}

}  // namespace vorla
