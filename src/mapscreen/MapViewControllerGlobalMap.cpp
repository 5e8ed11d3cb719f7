// The global map's rebuild: which records take part, the grid, the stored
// map or the sorter, the centre, the zoom floor, and the hand-over of the
// window to the map view.
#include "mapscreen/MapViewController.h"

#include "mapscreen/GlobalMapCells.h"

#include "features/FeatureVector.h"
#include "library/LibraryChangeScreens.h"
#include "mapscreen/UsageOverlayView.h"
#include "mapview/MapView.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/CollectionSelection.h"
#include "model/ImageInfo.h"
#include "model/ImageInfoStorage.h"
#include "model/MapViewSettings.h"
#include "model/Settings.h"
#include "model/SmartCollectionInfo.h"
#include "model/YearInfo.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIView.h"

#include <QElapsedTimer>

namespace vorla {

namespace {

using Button = LibraryMessageBox::ButtonMode;
using Background = LibraryMessageBox::BackgroundMode;

// Media of other kinds stays out of the identifier set for albums and faces, so it neither takes a
// cell nor counts towards the grid size.
bool isImageOrVideo(const PHAsset& asset) {
    return asset.mediaType() == PHAssetMediaType::image ||
           asset.mediaType() == PHAssetMediaType::video;
}

// The assets of an album record, fetched and kept in the record on first use.
PHFetchResult<PHAsset> assetsOf(CollectionInfo& record) {
    // A kept result is returned as it is, so later rebuilds do not fetch again and see the album
    // as it was at the first fetch, until the record's result is replaced.
    if (auto result = record.assetsFetchResult())
        return *result;
    PHFetchResult<PHAsset> result = PHAsset::fetchAssets(record.asset());
    record.setAssetsFetchResult(result);
    return result;
}

long long elapsedMs(const QElapsedTimer& timer) {
    return timer.elapsed();
}

}  // namespace

bool MapViewController::selectedAll() const {
    if (!appDelegate_)
        return false;
    return selectedCollections(CollectionSelection::selectedCollectionType(),
                               appDelegate_->yearInfos.get(), appDelegate_->collectionInfos.get(),
                               appDelegate_->smartCollectionInfos.get())
        .all;
}

// Builds the identifier set of the current selection, compares it with the stored one and returns
// whether the map has to be rebuilt. The stored set is written only on a change, and the later
// stages read the selection from there. With no app delegate there is nothing to compare, and the
// answer is true.
bool MapViewController::updateGlobalMapLocalIdentifiers(bool all) {
    if (!appDelegate_)
        return true;
    QSet<QString> ids;
    if (all) {
        // A map of all records leaves the set empty (the caller clears it),
        // and an empty set never equals the records' identifiers: after such
        // a map, or before the first, the map has changed without a look at
        // the records.
        if (library_->globalMapLocalIdentifiers.read(
                [](const QSet<QString>& shown) { return shown.isEmpty(); })) {
            debugLog("updateGlobalMapLocalIdentifiers: all records, changed 1");
            return true;
        }
        for (const auto& record : store()->imageInfos()) {
            // A record without an asset adds an empty identifier, so several such records end up
            // as one entry of the set.
            const auto asset = record->asset();
            ids.insert(asset ? asset->localIdentifier() : QString());
        }
    } else {
        // The three loops add to one set, so an asset that sits in several selected records counts
        // once: two albums of 10 and 8 images that share 3 give 15 identifiers.
        const SelectedCollections selected = selectedCollections(
            CollectionSelection::selectedCollectionType(), appDelegate_->yearInfos.get(),
            appDelegate_->collectionInfos.get(), appDelegate_->smartCollectionInfos.get());
        for (const auto& record : selected.albums) {
            for (const PHAsset& asset : assetsOf(*record)) {
                if (isImageOrVideo(asset))
                    ids.insert(asset.localIdentifier());
            }
        }
        // Searches already hold identifiers, so these are taken over without a fetch and without
        // the check for the media type.
        for (const auto& record : selected.searches) {
            for (const QString& id : record->photos())
                ids.insert(id);
        }
        for (const auto& record : selected.years) {
            for (const auto& info : record->imageInfos()) {
                // Unlike the branch for all records, a year skips records without an asset, so no
                // empty identifier gets in here.
                if (const auto asset = info->asset())
                    ids.insert(asset->localIdentifier());
            }
        }
    }
    // An empty set counts as changed even when the stored set is empty too. The caller must go on
    // in that case, because it then widens the selection instead of stopping.
    const bool unchanged = !ids.isEmpty() && ids == library_->globalMapLocalIdentifiers.get();
    if (!unchanged)
        library_->globalMapLocalIdentifiers.set(ids);
    debugLog(QStringLiteral("updateGlobalMapLocalIdentifiers: %1 identifiers, changed %2")
                 .arg(ids.size())
                 .arg(!unchanged));
    return !unchanged;
}

// Called when the selection yields no identifiers: switches on the records of the current kind so
// that the map has something to show. Afterwards either sourceIsAll is true or the stored
// identifier set is filled. The app delegate must exist.
void MapViewController::widenSelection(bool& sourceIsAll) {
    AppDelegate& d = *appDelegate_;
    switch (CollectionSelection::selectedCollectionType()) {
        case CollectionType::albums:
            for (const auto& record : d.collectionInfos.get()) {
                // Face albums live in the same list as the ordinary albums; they belong to the
                // faces case and keep their state here.
                if (!isFaceAlbum(*record))
                    record->setEnabled(true);
            }
            for (const auto& record : d.smartCollectionInfos.get())
                record->setEnabled(true);
            // With this set, the caller clears the identifier set and lets all records take part,
            // not just those found in the albums.
            sourceIsAll = true;
            break;
        case CollectionType::faces: {
            // The faces together need not cover all records, so this case collects explicit
            // identifiers instead of declaring the source to be everything.
            QSet<QString> ids = library_->globalMapLocalIdentifiers.get();
            for (const auto& record : d.collectionInfos.get()) {
                if (!isFaceAlbum(*record))
                    continue;
                record->setEnabled(true);
                for (const PHAsset& asset : PHAsset::fetchAssets(record->asset())) {
                    if (isImageOrVideo(asset))
                        ids.insert(asset.localIdentifier());
                }
            }
            library_->globalMapLocalIdentifiers.set(ids);
            // Enabled face albums can still hold no image or video; an empty set here would leave
            // the map without a single cell, hence the step to the years.
            if (!ids.isEmpty()) {
                sourceIsAll = false;
            } else {
                debugLog("updateGlobalMap: no faces with images, falling back to the years");
                // The kind in memory only: the user's choice stays stored.
                CollectionSelection::setSelectedCollectionType(CollectionType::years);
                for (const auto& record : d.yearInfos.get())
                    record->setEnabled(true);
                sourceIsAll = true;
            }
            break;
        }
        case CollectionType::years:
            for (const auto& record : d.yearInfos.get())
                record->setEnabled(true);
            sourceIsAll = true;
            break;
    }
    // The filter screens are brought in line with the new enabled states on the main thread. The
    // rebuild does not wait for them, as none of its later stages needs their result.
    DispatchQueue::main().async([this] { refreshFilterViewControllers(); });
}

void MapViewController::refreshFilterViewControllers() {
    // Filter screens may sit anywhere in the navigation stack, so the whole stack is walked and
    // other screens are passed over. The table is reloaded last, after the sorted infos and the
    // header have been renewed.
    for (QObject* object : navigationStack()) {
        if (auto* filter = dynamic_cast<LibraryFilterScreen*>(object)) {
            filter->updateSortedInfos();
            filter->saveOriginalSelection();
            filter->updateFilterHeader();
            filter->reloadTableData();
        }
    }
}

void MapViewController::updateGlobalMapForEmptyLibrary() {
    // Without full authorisation an empty library may only mean that access is lacking, so the
    // advice to add photos is held back.
    if (PHPhotoLibrary::authorizationStatus() != PHAuthorizationStatus::authorized)
        return;
    library_->accessIsDenied.store(true);
    messageBox().show(
        NSLocalizedString(QStringLiteral(
            "Please add photos or videos to your photo folder and open Vorla again.")),
        Button::none, Background::automatic, NSLocalizedString(QStringLiteral("No Images")), true,
        true);
}

// What the stages of one rebuild hand on.
struct MapViewController::Rebuild {
    // Copy of the force flag taken before the flag is cleared. It lets the rebuild go on even when
    // the identifiers are unchanged.
    bool forced = false;
    bool animated = false;
    // Fetched once at the start: the records come from this storage and the finished map goes back
    // into the same one.
    std::shared_ptr<ImageInfoStorage> storage;
    ImageInfoDictionary imageInfos;
    // The progress box's tails (remaining time, extra space).
    QString tails;
    // True when all records take part; the stored identifier set is then empty and must not be
    // read as a selection. Widening the selection can change the value during the rebuild.
    bool sourceIsAll = false;
    long long count = 0;
    GridSize grid;
};

// Meant to run off the main thread, since its stages hand work to the main queue and wait for it
// there.
void MapViewController::updateGlobalMap(bool animated) {
    debugLog("updateGlobalMap");
    std::optional<Rebuild> rebuild = beginRebuild(animated);
    // An early return skips endRebuild, so a stage that stops the rebuild after the progress box
    // was shown has to dismiss the box itself.
    if (!rebuild || !chooseRebuildSelection(*rebuild))
        return;
    const std::shared_ptr<Map> map = sortedGlobalMap(*rebuild);
    showGlobalMap(map, *rebuild);
    endRebuild();
}

std::optional<MapViewController::Rebuild> MapViewController::beginRebuild(bool animated) {
    // The records of a library whose folder went away are kept for its
    // return, not shown: their files are gone. What this rebuild was asked
    // for waits for the next one.
    if (library_->libraryIsMissing()) {
        DispatchQueue::main().async([this] { showLibraryMissing(); });
        return std::nullopt;
    }
    Rebuild rebuild;
    // Must be read before the block below resets the flag, or the request to sort again would be
    // lost for the later stages.
    rebuild.forced = library_->forceResortingOfMap.load();
    rebuild.animated = animated;
    // Either flag drops the stored map, so sortedGlobalMap cannot reuse it. Only the force flag
    // also overrides the test for unchanged identifiers in chooseRebuildSelection.
    if (rebuild.forced || selectedCollectionsHasChanged.load()) {
        store()->setSortedMap(nullptr);
        library_->forceResortingOfMap.store(false);
        selectedCollectionsHasChanged.store(false);
    }
    if (!appDelegate_)
        return std::nullopt;
    rebuild.storage = store();
    rebuild.imageInfos = rebuild.storage->imageInfos();
    if (rebuild.imageInfos.isEmpty()) {
        updateGlobalMapForEmptyLibrary();
        return std::nullopt;
    }
    // The selected position and the record under it belong to the main thread.
    DispatchQueue::main().sync([this] { storeImageShownInMapCenter(); });
    // Taken once and appended to both progress texts, so the remaining time does not vanish when
    // the message changes from processing to arranging.
    rebuild.tails = library_->infoTextRemainingMessage.get() + library_->infoTextExtraSpace.get();
    LibraryMessageBox& box = messageBox();
    box.show(NSLocalizedString(QStringLiteral("Processing images...")) + rebuild.tails,
             box.buttonMode(), Background::automatic,
             NSLocalizedString(QStringLiteral("Map Update")), true, animated);
    return rebuild;
}

// Settles which records take part and how large the grid is. False means that there is nothing to
// draw, and the progress box is already dismissed by then.
bool MapViewController::chooseRebuildSelection(Rebuild& rebuild) {
    LibraryMessageBox& box = messageBox();
    rebuild.sourceIsAll = selectedAll();
    QElapsedTimer timer;
    timer.start();
    const bool changed = updateGlobalMapLocalIdentifiers(rebuild.sourceIsAll);
    if (!rebuild.forced && !changed) {
        // The second argument is true only for an unanimated rebuild whose check was quick: 150 ms
        // gives true, 250 ms gives false.
        box.dismiss(false, !rebuild.animated && timer.elapsed() < 200);
        return false;
    }
    // Nothing selected, or only empty records selected, would give a map without cells, so the
    // selection is widened before anything is counted.
    if (!rebuild.sourceIsAll && library_->globalMapLocalIdentifiers.get().isEmpty())
        widenSelection(rebuild.sourceIsAll);
    // Has to follow the widening, which can turn the source into all records. The empty set is
    // also the mark by which the next check recognises a map of all records.
    if (rebuild.sourceIsAll)
        library_->globalMapLocalIdentifiers.set({});
    rebuild.count = rebuild.sourceIsAll ? rebuild.imageInfos.size()
                                        : library_->globalMapLocalIdentifiers.get().size();
    // Only the progress text carries the count: the tails may hold a "%".
    QString arranging = NSLocalizedString(QStringLiteral("Arranging %d images..."));
    arranging.replace(QStringLiteral("%d"), QString::number(rebuild.count));
    box.setMessage(arranging + rebuild.tails, false);
    debugLog(QStringLiteral("updateGlobalMap: %1 fetched, %2 on the map, %3 ms")
                 .arg(appDelegate_->fetchedImages.get().count())
                 .arg(rebuild.count)
                 .arg(elapsedMs(timer)));
    rebuild.grid = globalMapGridSize(rebuild.count);
    // No grid can be laid out for this count, so the rebuild ends here and the map shown so far
    // stays.
    if (rebuild.grid.isEmpty()) {
        box.dismiss(false, false);
        return false;
    }
    return true;
}

// Returns the stored map if it fits the grid, otherwise a newly filled and sorted one. A new map
// is not stored here; showGlobalMap does that once it has been drawn.
std::shared_ptr<Map> MapViewController::sortedGlobalMap(const Rebuild& rebuild) {
    const GridSize grid = rebuild.grid;
    std::shared_ptr<Map> stored = rebuild.storage->sortedMap();
    // Rows go with the height and columns with the width: a grid 40 wide and 30 high needs a map
    // of 30 rows and 40 columns.
    if (stored && (stored->rows() != grid.height || stored->cols() != grid.width)) {
        debugLog(QStringLiteral("updateGlobalMap: warning: the stored map of %1 x %2 does not fit")
                     .arg(stored->cols())
                     .arg(stored->rows()));
        // Removed from the storage as well as from the local pointer, so nobody else picks up a
        // map of the wrong size in the meantime.
        rebuild.storage->setSortedMap(nullptr);
        stored.reset();
    }
    if (stored) {
        debugLog("updateGlobalMap: the stored sorted map is used");
        return stored;
    }
    QElapsedTimer phase;
    phase.start();
    // Left without a value when all records take part; an empty set would instead mean a selection
    // of nothing.
    std::optional<QSet<QString>> selection;
    if (!rebuild.sourceIsAll)
        selection = library_->globalMapLocalIdentifiers.get();
    auto map = std::make_shared<Map>(unsortedGlobalMap(grid, rebuild.imageInfos, selection));
    // The restart returns the time so far and begins anew, so the later message with the sorter's
    // version measures the sorting alone.
    debugLog(QStringLiteral("updateGlobalMap: cells prepared, %1 ms").arg(phase.restart()));
    AppDelegate& d = *appDelegate_;
    debugLog("updateGlobalMap: sorting");
    // The sorter rearranges the map in place. If it fails, the prepared grid is still returned and
    // shown.
    if (!d.ssm.sort(*map, true, static_cast<int>(Settings::featureType.value()),
                    static_cast<int>(Settings::ssmVersion.value()),
                    Settings::featureWeigthing.value()))
        debugLog("updateGlobalMap: warning: the sorter failed; the grid stays unsorted");
    d.imageInfosAndSortedMapNeedSave = true;
    debugLog(QStringLiteral("updateGlobalMap: sorted with %1, %2 ms")
                 .arg(QString::fromStdString(d.ssm.version))
                 .arg(phase.restart()));
    return map;
}

// Hands the map to the window in two steps: first map and centre, then the filled cells. Zoom and
// maximum size are settled in between, because the filling depends on them.
void MapViewController::showGlobalMap(const std::shared_ptr<Map>& map, const Rebuild& rebuild) {
    mapView_->dropBackingImage();
    QElapsedTimer drawing;
    drawing.start();
    {
        MapWindow::Edit window = mapWindow_.edit();
        window.setGlobalMap(map);
        window.setCentre(
            placeRecordsAndChooseCentre(*map, appDelegate_->localIdentifierShownInMapCenter.get()));
        // Published once its records know their places and the centre is the
        // new map's: a reader of the window never sees the new map with the
        // old centre or with records still unplaced.
        window.publish();
        if (raiseZoomToFloor()) {
            const MapResolutionSizes sizes = MapViewSettings::sizes();
            const ZoomBand band = zoomBand(mapView_->zoom(), sizes.lowZoom, sizes.highZoom);
            // A factor of 1 leaves the scale as it is. Otherwise the scale is adjusted on the main
            // thread, and waiting for it keeps the size worked out below from using the old zoom.
            if (band.factor != 1) {
                MapView* view = mapView_;
                DispatchQueue::main().sync(
                    [view, band] { view->adjustScale(band.factor, band.zoom); });
            }
            window.setMaxSize(viewMapSizeForScreen());
        }
        fillViewMap(window);
        window.publish();
        debugLog(QStringLiteral("updateGlobalMap: window filled, %1 ms").arg(drawing.elapsed()));
        // The view takes over its new size and position before drawMap runs, so this call waits
        // for the main thread.
        DispatchQueue::main().sync([this] { resetMapViewLayout(); });
        mapView_->drawMap();
        rebuild.storage->setSortedMap(map);
    }
    // The cells are multiplied as long long: 50000 x 50000 is 2500000000, more than a 32-bit int
    // can hold.
    debugLog(QStringLiteral("updateGlobalMap: %1 x %2 (%3 cells), drawn in %4 ms")
                 .arg(map->cols())
                 .arg(map->rows())
                 .arg(static_cast<long long>(map->cols()) * map->rows())
                 .arg(drawing.elapsed()));
}

void MapViewController::endRebuild() {
    QElapsedTimer rest;
    rest.start();
    AppDelegate& d = *appDelegate_;
    LibraryMessageBox& box = messageBox();
    // The tails are emptied only after a completed rebuild; one that stopped early leaves them for
    // the next.
    library_->infoTextRemainingMessage.set(QString());
    library_->infoTextExtraSpace.set(QString());
    DispatchQueue::main().async([this] { showIntroOrUsage(); });
    // The progress box goes first, because the message about images without features uses the same
    // box and would otherwise be dismissed with it.
    box.dismiss(false, false);
    if (d.hasMissingFeatureVectors.load()) {
        box.show(library_->networkMessage, Button::ok, Background::automatic,
                 NSLocalizedString(QStringLiteral("Could not analyze all images")), true, true);
    }
    if (!d.collectionInfosHasKeyAssets.load())
        library_->queueFetchKeyAssets();
    debugLog(QStringLiteral("updateGlobalMap: finished in %1 ms").arg(rest.elapsed()));
}

void MapViewController::resetMapViewLayout() {
    const QSizeF size = mapView_->mapSize();
    mapView_->setBounds({0, 0, size.width(), size.height()});
    mapView_->setCenter(mapViewCenter());
    mapView_->setOffset({0, 0});
    mapView_->drawBackground();
}

void MapViewController::showIntroOrUsage() {
    if (launchView_)
        launchView_->setHidden(true);
    // The first map shows the intro and marks the usage hints as unseen, so a later call takes the
    // second branch and shows the hints until they are marked as seen.
    if (!Settings::userHasSeenIntro.read()) {
        Settings::userHasSeenIntro.write(true);
        Settings::userHasSeenUsage.write(false);
        usageOverlayView_->show(UsageOverlayView::GestureInfo::intro, true);
    } else if (!Settings::userHasSeenUsage.read()) {
        usageOverlayView_->show(usageOverlayView_->currentInfo);
    }
}

}  // namespace vorla
