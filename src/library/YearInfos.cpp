// The year records and the pruning of the search collections, after every
// rebuild or change of the image records.

#include "library/LibraryProcessor.h"

#include "model/AppDelegate.h"
#include "platform/system/DateOrder.h"
#include "platform/system/DebugLog.h"

#include <algorithm>

namespace vorla {

void LibraryProcessor::sortImageInfosByCreationDate(
    std::vector<std::shared_ptr<ImageInfo>>& infos) {
    // Each record's date is converted once for the sort.
    struct KeyedRecord {
        CreationOrderKey key;
        std::shared_ptr<ImageInfo> record;
    };
    std::vector<KeyedRecord> keyed;
    keyed.reserve(infos.size());
    // The braces evaluate left to right, so the key is read from the record before the pointer is
    // moved out. The entries of infos stay null until the last loop writes the sorted pointers
    // back.
    for (std::shared_ptr<ImageInfo>& info : infos)
        keyed.push_back({CreationOrderKey(info->creationDate()), std::move(info)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const KeyedRecord& a, const KeyedRecord& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        infos[i] = std::move(keyed[i].record);
}

// Groups the image records by year and builds new year records beside the old dictionary, which is
// replaced in one step at the end, so a reader never meets a half-filled set of years. A year
// without photos gets no record.
void LibraryProcessor::createYearInfos() {
    if (!appDelegate_)
        return;
    const double start = now();
    const ImageInfoDictionary infos = store()->imageInfos();
    const YearInfoDictionary previous = appDelegate_->yearInfos.get();
    YearInfoDictionary years;
    QHash<long long, std::vector<std::shared_ptr<ImageInfo>>> lists;
    for (auto it = infos.constBegin(); it != infos.constEnd(); ++it) {
        const long long year = (*it)->year();
        // Compared unsigned, so negative years are skipped too.
        if (static_cast<unsigned long long>(year) >= 10000)
            continue;
        auto list = lists.find(year);
        if (list == lists.end()) {
            auto record = std::make_shared<YearInfo>(year);
            // A year that was there before keeps its enabled state, although its record is new.
            if (const std::shared_ptr<YearInfo> old = previous.value(year))
                record->setEnabled(old->isEnabled());
            years.insert(year, record);
            list = lists.insert(year, {});
        }
        list->push_back(*it);
    }
    for (auto it = years.begin(); it != years.end(); ++it) {
        std::vector<std::shared_ptr<ImageInfo>>& list = lists[it.key()];
        sortImageInfosByCreationDate(list);
        // The list is sorted oldest first, so the key photo is the year's earliest; it is read
        // before the list is moved into the record.
        if (!list.empty())
            (*it)->setKeyAsset(list.front()->asset());
        (*it)->setImageInfos(std::move(list));
    }
    appDelegate_->yearInfos.set(years);
    debugLog(QStringLiteral("createYearInfos: %1 years, %2 ms")
                 .arg(years.size())
                 .arg(qRound((now() - start) * 1000)));
}

// Drops from each search collection the photo ids that no longer have an image record, keeping the
// order of the rest. The records are changed in place, not replaced.
void LibraryProcessor::pruneSmartCollectionInfos() {
    if (!appDelegate_)
        return;
    const ImageInfoDictionary infos = store()->imageInfos();
    for (const std::shared_ptr<SmartCollectionInfo>& record :
         appDelegate_->smartCollectionInfos.get()) {
        QStringList kept;
        for (const QString& id : record->photos())
            if (infos.contains(id))
                kept.push_back(id);
        const QString first = kept.isEmpty() ? QString() : kept.first();
        record->setPhotos(std::move(kept));
        // A key photo that still has an image record stays. Otherwise the first remaining photo
        // takes over: with photos A, B, C and key A, losing A makes B the key; with none left the
        // key becomes empty.
        if (!infos.contains(record->keyAssetLocalizedIdentifier()))
            record->setKeyAssetLocalizedIdentifier(first);
    }
}

}  // namespace vorla
