// One library change applied to the records step by step: the selection and
// the snapshot of the open screens first, then the album and image sections
// (their own files), then the consequences for the model and the screens.

#include "library/ChangeAnalysis.h"

#include "library/LibraryProcessor.h"
#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/DebugLog.h"

namespace vorla {

void LibraryProcessor::takeSelection(LibraryChangeAnalysis& a) {
    AppDelegate& d = *appDelegate_;
    const SelectedCollections selected =
        selectedCollections(CollectionSelection::selectedCollectionType(), d.yearInfos.get(),
                            d.collectionInfos.get(), d.smartCollectionInfos.get());
    a.selectedAll = selected.all;
    for (const std::shared_ptr<YearInfo>& year : selected.years)
        a.selectedIds.insert(year->title());
    for (const std::shared_ptr<CollectionInfo>& album : selected.albums)
        a.selectedIds.insert(album->asset().localIdentifier());
    for (const std::shared_ptr<SmartCollectionInfo>& search : selected.searches)
        a.selectedIds.insert(search->title());
    debugLog(QStringLiteral("processLibraryChange: selectedAll %1, %2 selected")
                 .arg(a.selectedAll)
                 .arg(a.selectedIds.size()));
}

void LibraryProcessor::processLibraryChange(const PHChange& change, bool processNow) {
    debugLog(QStringLiteral("processLibraryChange: processNow %1").arg(processNow));
    const double start = now();
    if (!appDelegate_)
        return;
    LibraryChangeAnalysis a;
    takeSelection(a);
    const double requested = now();
    DispatchQueue::main().sync(
        [&] { takeDisplayedItemsSnapshot(a.viewedImageIds, a.shownCollectionIds, requested); });
    // Each section timed, for the debug log: a change in a large library
    // must stay quick, and this names the section that is not.
    QStringList times;
    auto timed = [&](const char* name,
                     bool (LibraryProcessor::*section)(const PHChange&, LibraryChangeAnalysis&)) {
        const double begin = now();
        const bool done = (this->*section)(change, a);
        times.push_back(QStringLiteral("%1 %2")
                            .arg(QLatin1String(name))
                            .arg((now() - begin) * 1000, 0, 'f', 1));
        return done;
    };
    if (!timed("albums", &LibraryProcessor::analyseAlbums) ||
        !timed("smart albums", &LibraryProcessor::analyseSmartAlbums) ||
        !timed("contents", &LibraryProcessor::analyseAlbumContents) ||
        !timed("key photos", &LibraryProcessor::analyseKeyPhotos) ||
        !timed("images", &LibraryProcessor::analyseImages) ||
        !timed("photo stream", &LibraryProcessor::analysePhotoStream))
        return;
    const double publish = now();
    // The records and the map that no longer fits them go together: a save
    // between the two would write the new records beside the old map.
    if (a.recordsChanged || a.mapChanges()) {
        store()->updateContents([&](ImageInfoStorage::Contents& contents) {
            if (a.recordsChanged)
                contents.imageInfos = a.records;
            if (a.mapChanges())
                contents.sortedMap = nullptr;
        });
    }
    times.push_back(QStringLiteral("publish %1").arg((now() - publish) * 1000, 0, 'f', 1));
    debugLog(QStringLiteral("processLibraryChange: %1 ms").arg(times.join(QStringLiteral(", "))));

    if (a.imagesRemovedOrReanalysed) {
        a.hasSmartCollectionViewChanges = true;
        const QString recentlySearched =
            SmartCollectionInfo(SmartCollectionType::lastSimilaritySearchResult, 1).title();
        if (a.shown(recentlySearched))
            a.hasCollectionViewChanges = true;
    } else {
        a.hasSmartCollectionViewChanges = false;
    }
    debugLog(QStringLiteral("processLibraryChange: map %1 redraw %2 filter %3 keys %4 viewer %5 "
                            "viewed %6 grids %7 searches %8 years %9, %10 to analyse, %11 ms")
                 .arg(a.mapChanges())
                 .arg(a.forceMapViewRedraw)
                 .arg(a.hasFilterViewChanges)
                 .arg(bool(*a.hasKeyAssetChanges))
                 .arg(a.hasImageViewChanges)
                 .arg(a.hasImageViewViewedImageChanges)
                 .arg(a.hasCollectionViewChanges)
                 .arg(a.hasSmartCollectionViewChanges)
                 .arg(a.hasYearChanges)
                 .arg(a.imagesToAnalyse)
                 .arg(qRound((now() - start) * 1000)));
    applyConsequences(a, processNow);
}

void LibraryProcessor::applyConsequences(LibraryChangeAnalysis& a, bool processNow) {
    if (a.hasYearChanges)
        createYearInfos();
    if (a.mapChanges())
        pruneSmartCollectionInfos();
    runQueued(DispatchQueue::main(), [this, changes = static_cast<const LibraryViewChanges&>(a)] {
        notifyViewsOfLibraryChange(changes);
    });
    if (a.imagesToAnalyse > 0 || a.mapChanges()) {
        calculateMissingFeatureVectors(a.imagesToAnalyse);
        // A replay inside a pass leaves the map to the pass, which rebuilds
        // it after its replay.
        if (processNow) {
            if (a.mapChanges()) {
                forceResortingOfMap = a.forceMapViewRedraw;
                screen_.updateGlobalMap(true);
            } else {
                screen_.messageBox().dismiss(false, false);
            }
        }
    }
}

}  // namespace vorla
