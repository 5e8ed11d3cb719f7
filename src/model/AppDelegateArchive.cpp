// The application delegate's Documents files: "images.archive",
// "selection.archive", "history.plist" and "featureVersion.txt", and the
// export folder in the temporary folder.

#include "features/FeatureVector.h"
#include "model/AppDelegate.h"
#include "model/ArchiveSettings.h"
#include "model/CollectionSelection.h"
#include "model/LocalFavorites.h"
#include "model/ModelArchive.h"
#include "model/Settings.h"
#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"
#include "platform/system/StateFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vorla {

namespace {

// "featureVersion.txt" holds one short line; anything longer is not ours.
constexpr qint64 maximumVersionFileSize = 4096;

std::optional<QString> readFeatureVersion(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumVersionFileSize) {
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// Through the state-file writer, also at the end of every load: written in
// place, or renamed over after a write a full disk cut short, an emptied
// "featureVersion.txt" made the next start throw away a complete, current
// "images.archive".
bool writeFeatureVersion(const QString& path) {
    return StateFile::write(path, QByteArray(featureVersion));
}

// Keeps what the archive held beside it, where the next save cannot
// overwrite it.
void setAside(const QString& archivePath) {
    const QString rejected = archivePath + QStringLiteral(".rejected");
    QFile::remove(rejected);
    if (!QFile::rename(archivePath, rejected))
        QFile::remove(archivePath);
}

// Keeps a copy of what the archive holds beside it, for an archive whose
// good part is loaded but that lost something in decoding: the next save
// writes only what was kept.
void keepRejectedCopy(const QString& archivePath) {
    const QString rejected = archivePath + QStringLiteral(".rejected");
    QFile::remove(rejected);
    if (!QFile::copy(archivePath, rejected))
        debugLog(QStringLiteral("cannot copy %1 to %2").arg(archivePath, rejected));
}

QString damageText(const ImageInfoStorage::DecodingDamage& damage) {
    QStringList parts;
    if (damage.skippedRecords > 0)
        parts << QStringLiteral("%1 records skipped").arg(damage.skippedRecords);
    if (damage.brokenVectors > 0)
        parts << QStringLiteral("%1 broken vectors").arg(damage.brokenVectors);
    if (damage.dictionaryLost)
        parts << QStringLiteral("the dictionary lost");
    if (damage.mapDropped)
        parts << QStringLiteral("the sorted map dropped");
    if (damage.dictionaryKeyLost)
        parts << QStringLiteral("the dictionary's key lost");
    if (damage.mapKeyLost)
        parts << QStringLiteral("the sorted map's key lost");
    return parts.join(QStringLiteral(", "));
}

// Removes a file, a link (never what it points to) or a folder with its
// content; a folder's links are removed as links too. False, and logged, when
// it could not.
bool removeItem(const QFileInfo& item) {
    bool removed = false;
    if (item.isSymLink() || !item.isDir()) {
        removed = QFile::remove(item.absoluteFilePath());
    } else {
        removed = QDir(item.absoluteFilePath()).removeRecursively();
    }
    if (!removed)
        debugLog(QStringLiteral("cannot remove %1").arg(item.absoluteFilePath()));
    return removed;
}

// What is removed outside the export folder itself is named in the log.
void removeAndLog(const QFileInfo& item) {
    if (removeItem(item))
        debugLog(QStringLiteral("emptyExportDirectory: removed %1").arg(item.absoluteFilePath()));
}

QFileInfoList visibleItems(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// The hidden file that each export folder the program makes holds, and that
// its emptying leaves: a folder without it is not the program's (a user may
// well keep a folder "export" in the data folder), and nothing of it is
// removed.
const QString exportFolderMark = QStringLiteral(".vorla-export-folder");

bool isMarkedExportFolder(const QFileInfo& folder) {
    return !folder.isSymLink() && folder.isDir() &&
           QFileInfo(QDir(folder.absoluteFilePath()).filePath(exportFolderMark)).isFile();
}

void markExportFolder(const QString& folder) {
    QFile mark(QDir(folder).filePath(exportFolderMark));
    if (!mark.exists() && !mark.open(QIODevice::WriteOnly))
        debugLog(QStringLiteral("cannot mark %1 as the export folder").arg(folder));
}

}  // namespace

void AppDelegate::emptyExportDirectory() {
    debugLog("emptyExportDirectory");
    const QString exportDir = exportDirURL.get();
    if (!exportDir.isEmpty()) {
        const QFileInfo folder(exportDir);
        if (folder.isSymLink()) {
            // A link in place of the folder would make the listing below
            // reach wherever it points; the link itself goes instead.
            QFile::remove(exportDir);
        } else if (folder.isDir()) {
            for (const QFileInfo& item : visibleItems(exportDir))
                removeItem(item);
        }
    }
    const QString oldExportDir = oldExportDirPath.get();
    const QFileInfo oldExport(oldExportDir);
    if (oldExportDir.isEmpty() || (!oldExport.exists() && !oldExport.isSymLink()))
        return;
    if (!isMarkedExportFolder(oldExport)) {
        debugLog(QStringLiteral("emptyExportDirectory: %1 was not made by the program, left alone")
                     .arg(oldExportDir));
        return;
    }
    // The export folder of an older layout: what its exports left, its mark,
    // and the folder once nothing else is in it.
    for (const QFileInfo& item : visibleItems(oldExportDir))
        removeAndLog(item);
    QFile::remove(QDir(oldExportDir).filePath(exportFolderMark));
    if (QDir().rmdir(oldExportDir))
        debugLog(QStringLiteral("emptyExportDirectory: removed %1").arg(oldExportDir));
    const QString temporary = FileLocations::temporaryDirectory();
    if (temporary.isEmpty())
        return;
    for (const QFileInfo& item : visibleItems(temporary)) {
        if (item.absoluteFilePath() != QFileInfo(exportDir).absoluteFilePath())
            removeAndLog(item);
    }
}

void AppDelegate::loadData() {
    const QString documents = FileLocations::documentsDirectory();
    if (documents.isEmpty())
        return;
    debugLog("loadData: start");
    QElapsedTimer timer;
    timer.start();
    const QDir folder(documents);
    imageInfoArchivePath.set(folder.filePath(QStringLiteral("images.archive")));
    historyArchivePath.set(folder.filePath(QStringLiteral("history.plist")));
    featureVersionPath.set(folder.filePath(QStringLiteral("featureVersion.txt")));
    selectionArchivePath.set(folder.filePath(QStringLiteral("selection.archive")));
    oldExportDirPath.set(folder.filePath(QStringLiteral("export")));
    // Exports hold whole videos: the runtime folder, a RAM disk limited to a
    // fraction of the memory, cannot take a large one.
    const QString temporary = FileLocations::diskTemporaryDirectory();
    exportDirURL.set(temporary.isEmpty() ? QString()
                                         : QDir(temporary).filePath(QStringLiteral("export")));

    emptyExportDirectory();
    if (!exportDirURL.get().isEmpty() && QDir().mkpath(exportDirURL.get()))
        markExportFolder(exportDirURL.get());
    {
        // Under the save lock: a save that runs now has its own temporary
        // file in the folder.
        std::lock_guard lock(saveMutex_);
        const QStringList removed = StateFile::removeLeftOverTemporaries(
            documents, {QStringLiteral("images.archive"), QStringLiteral("selection.archive"),
                        QStringLiteral("history.plist"), QStringLiteral("featureVersion.txt")});
        for (const QString& name : removed)
            debugLog(
                QStringLiteral("loadData: removed %1, left by a save that did not end").arg(name));
    }

    const QString imagesPath = imageInfoArchivePath.get();
    debugLog(
        QStringLiteral("loadData: %1, %2 bytes").arg(imagesPath).arg(QFileInfo(imagesPath).size()));
    const std::optional<QString> storedVersion = readFeatureVersion(featureVersionPath.get());
    const bool recalculate = Settings::recalculateFeatures.read();
    if (storedVersion && *storedVersion == QLatin1String(featureVersion) && !recalculate) {
        if (auto loaded = ModelArchive::readImageInfoStorage(imagesPath)) {
            const ImageInfoStorage::DecodingDamage damage = loaded->decodingDamage();
            if (damage.any()) {
                // What decoded is loaded, so that only the lost part is
                // computed again; the file as it was stays beside it, since
                // the next save writes only what was kept.
                keepRejectedCopy(imagesPath);
                debugLog(QStringLiteral("loadData: images.archive damaged (%1), a copy kept")
                             .arg(damageText(damage)));
            }
            // Only the accepted store says which images carry the program's
            // own mark; decoding itself leaves the set alone.
            LocalFavorites::replace(loaded->localFavoriteIdentifiers());
            store.set(std::move(loaded));
            // Vectors in the old form, or a damaged file, make the next save
            // rewrite it.
            imageInfosAndSortedMapNeedSave =
                ImageInfo::legacyFeaturesDecoded.load() || damage.any();
            debugLog(
                QStringLiteral("loadData: %1 image records").arg(store.get()->imageInfos().size()));
        } else if (QFileInfo::exists(imagesPath)) {
            // Corrupt, refused or of another root: the next save would
            // overwrite it, so it goes aside where what it held can still be
            // looked at.
            setAside(imagesPath);
            debugLog("loadData: images.archive unreadable, set aside");
        }
    } else if (QFileInfo::exists(imagesPath)) {
        // The archive's vectors are of another version (or must be computed
        // again). The end of this load writes the current version into
        // featureVersion.txt, so the old archive goes first: otherwise
        // quitting before the next save would leave stale vectors under the
        // current version for the next start to trust.
        setAside(imagesPath);
        debugLog("loadData: images.archive set aside, every vector is computed again");
    }
    Settings::recalculateFeatures.write(false);

    if (auto selection = ModelArchive::readImageSelectionStorage(selectionArchivePath.get())) {
        collectionInfos.set(selection->collectionInfos);
        smartCollectionInfos.set(selection->smartCollectionInfos);
        yearInfos.set(selection->yearInfos);
        localIdentifierShownInMapCenter.set(selection->localIdentifierShownInMapCenter);
        CollectionSelection::setSelectedCollectionType(
            collectionTypeFromRawValue(selection->selectedCollectionTypeRawValue));
        debugLog("loadData: selection loaded");
    }

    if (ArchiveSettings::storeHistory()) {
        if (auto history = ModelArchive::readHistory(historyArchivePath.get())) {
            store.get()->setHistory(std::move(*history));
            debugLog("loadData: history loaded");
        }
    }

    if (!writeFeatureVersion(featureVersionPath.get()))
        debugLog("loadData: featureVersion.txt could not be written");
    debugLog(QStringLiteral("loadData: %1 ms").arg(timer.elapsed()));
}

void AppDelegate::saveData(bool forced) {
    // The background entry (main thread) and a forced save of the feature
    // pass may coincide; one of them waits.
    std::lock_guard lock(saveMutex_);
    debugLog("saveData: start");
    QElapsedTimer timer;
    timer.start();
    const std::shared_ptr<ImageInfoStorage> storage = store.get();

    // The flag is taken before writing, so that a change marked while the
    // file is written is saved next time; a failed write marks it again.
    const bool needed = forced ? imageInfosAndSortedMapNeedSave.load()
                               : imageInfosAndSortedMapNeedSave.exchange(false);
    if (forced || needed) {
        if (ModelArchive::write(storage, imageInfoArchivePath.get())) {
            if (!writeFeatureVersion(featureVersionPath.get()))
                debugLog("saveData: featureVersion.txt could not be written");
            debugLog(storage->sortedMap()
                         ? "saveData: images.archive written with a sorted map"
                         : "saveData: images.archive written without a sorted map");
        } else {
            if (!forced)
                imageInfosAndSortedMapNeedSave = true;
            debugLog("saveData: images.archive could not be written");
        }
    } else {
        debugLog("saveData: images.archive needs no save");
    }

    auto selection = std::make_shared<ImageSelectionStorage>();
    selection->selectedCollectionTypeRawValue =
        static_cast<long long>(CollectionSelection::selectedCollectionType());
    selection->collectionInfos = collectionInfos.get();
    selection->smartCollectionInfos = smartCollectionInfos.get();
    selection->yearInfos = yearInfos.get();
    selection->localIdentifierShownInMapCenter = localIdentifierShownInMapCenter.get();
    debugLog(ModelArchive::write(selection, selectionArchivePath.get())
                 ? "saveData: selection.archive written"
                 : "saveData: selection.archive could not be written");

    const QString historyPath = historyArchivePath.get();
    if (ArchiveSettings::storeHistory()) {
        debugLog(StateFile::write(historyPath, storage->history().propertyList().binaryData())
                     ? "saveData: history.plist written"
                     : "saveData: history.plist could not be written");
    } else {
        QFile::remove(historyPath);
    }
    debugLog(QStringLiteral("saveData: %1 ms").arg(timer.elapsed()));
}

}  // namespace vorla
