#include "model/ActivityImageProvider.h"

#include "model/AppDelegate.h"
#include "model/ExportFileNaming.h"
#include "model/UsedExportFileNames.h"
#include "platform/media/CIContext.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FilePath.h"

#include <QDir>
#include <QRandomGenerator>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace vorla {

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// Writes `bytes` as `fileName` in `folder`: into a new file of a random name
// there first, renamed over the name once complete, so that a full disk or a
// vanished folder never leaves a cut-short file under the name. rename(2)
// replaces a link in the folder rather than writing where it points. The
// temporary file is visible, so a crash's leftover goes with the folder's
// next emptying. Mode 0666 less the umask, as for any file the user saves.
bool writeReplacing(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    const FilePath target(QDir(folder).filePath(fileName));
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString temporaryName =
            QStringLiteral("vorla-export-%1.part")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const FilePath temporary(QDir(folder).filePath(temporaryName));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        const bool written = writeAll(fd, bytes);
        const bool closed = ::close(fd) == 0;
        if (written && closed && std::rename(temporary.c_str(), target.c_str()) == 0)
            return true;
        ::unlink(temporary.c_str());
        return false;
    }
    return false;
}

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
    if (exportFolder.isEmpty() || !writeReplacing(exportFolder, fileName, *data_)) {
        UsedExportFileNames::release(fileName);
        debugLog(QStringLiteral("export: cannot write %1").arg(fileName));
        return;
    }
    url_ = QDir(exportFolder).filePath(fileName);
}

}  // namespace vorla
