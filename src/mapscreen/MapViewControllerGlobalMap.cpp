// The global map's rebuild: which records take part, the grid, the stored
// map or the sorter, the centre, the zoom floor, and the hand-over of the
// window to the map view.
#include "mapscreen/MapViewController.h"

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

bool isImageOrVideo(const PHAsset& asset) {
    return asset.mediaType() == PHAssetMediaType::image ||
           asset.mediaType() == PHAssetMediaType::video;
}

// The assets of an album record, fetched and kept in the record on first use.
PHFetchResult<PHAsset> assetsOf(CollectionInfo& record) {
    if (auto result = record.assetsFetchResult())
        return *result;
    PHFetchResult<PHAsset> result = PHAsset::fetchAssets(record.asset());
    record.setAssetsFetchResult(result);
    return result;
}

// An empty cell: no asset, no dates, a vector of zeros.
std::shared_ptr<ImageInfo> emptyRecord() {
    auto record = std::make_shared<ImageInfo>();
    record->setFeatures(std::vector<float>(featureVectorLength, 0.0f));
    return record;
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

bool MapViewController::updateGlobalMapLocalIdentifiers(bool all) {
    if (!appDelegate_)
        return true;
    QSet<QString> ids;
    if (all) {
        for (const auto& record : store()->imageInfos()) {
            const auto asset = record->asset();
            ids.insert(asset ? asset->localIdentifier() : QString());
        }
    } else {
        const SelectedCollections selected = selectedCollections(
            CollectionSelection::selectedCollectionType(), appDelegate_->yearInfos.get(),
            appDelegate_->collectionInfos.get(), appDelegate_->smartCollectionInfos.get());
        for (const auto& record : selected.albums) {
            for (const PHAsset& asset : assetsOf(*record)) {
                if (isImageOrVideo(asset))
                    ids.insert(asset.localIdentifier());
            }
        }
        for (const auto& record : selected.searches) {
            for (const QString& id : record->photos())
                ids.insert(id);
        }
        for (const auto& record : selected.years) {
            for (const auto& info : record->imageInfos()) {
                if (const auto asset = info->asset())
                    ids.insert(asset->localIdentifier());
            }
        }
    }
    const bool unchanged = !ids.isEmpty() && ids == library_->globalMapLocalIdentifiers.get();
    if (!unchanged)
        library_->globalMapLocalIdentifiers.set(ids);
    debugLog(QStringLiteral("updateGlobalMapLocalIdentifiers: %1 identifiers, changed %2")
                 .arg(ids.size())
                 .arg(!unchanged));
    return !unchanged;
}

void MapViewController::widenSelection(bool& sourceIsAll) {
    AppDelegate& d = *appDelegate_;
    switch (CollectionSelection::selectedCollectionType()) {
        case CollectionType::albums:
            for (const auto& record : d.collectionInfos.get()) {
                if (!isFaceAlbum(*record))
                    record->setEnabled(true);
            }
            for (const auto& record : d.smartCollectionInfos.get())
                record->setEnabled(true);
            sourceIsAll = true;
            break;
        case CollectionType::faces: {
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
    DispatchQueue::main().async([this] { refreshFilterViewControllers(); });
}

void MapViewController::refreshFilterViewControllers() {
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
    if (PHPhotoLibrary::authorizationStatus() != PHAuthorizationStatus::authorized)
        return;
    library_->accessIsDenied.store(true);
    messageBox().show(NSLocalizedString(QStringLiteral(
                          "Please add photos or videos to your device and open Vorla again.")),
                      Button::none, Background::automatic,
                      NSLocalizedString(QStringLiteral("No Images")), true, true);
}

void MapViewController::updateGlobalMap(bool animated) {
    debugLog("updateGlobalMap");
    const bool forced = library_->forceResortingOfMap.load();
    if (forced || selectedCollectionsHasChanged.load()) {
        store()->setSortedMap(nullptr);
        library_->forceResortingOfMap.store(false);
        selectedCollectionsHasChanged.store(false);
    }
    if (!appDelegate_)
        return;
    AppDelegate& d = *appDelegate_;
    const std::shared_ptr<ImageInfoStorage> storage = store();
    const ImageInfoDictionary imageInfos = storage->imageInfos();
    if (imageInfos.isEmpty()) {
        updateGlobalMapForEmptyLibrary();
        return;
    }

    // The selected position and the record under it belong to the main thread.
    DispatchQueue::main().sync([this] { storeImageShownInMapCenter(); });

    const QString tails =
        library_->infoTextRemainingMessage.get() + library_->infoTextExtraSpace.get();
    LibraryMessageBox& box = messageBox();
    box.show(NSLocalizedString(QStringLiteral("Processing images...")) + tails, box.buttonMode(),
             Background::automatic, NSLocalizedString(QStringLiteral("Map Update")), true,
             animated);

    bool sourceIsAll = selectedAll();
    QElapsedTimer t1;
    t1.start();
    const bool changed = updateGlobalMapLocalIdentifiers(sourceIsAll);
    if (!forced && !changed) {
        box.dismiss(false, !animated && t1.elapsed() < 200);
        return;
    }

    if (!sourceIsAll && library_->globalMapLocalIdentifiers.get().isEmpty())
        widenSelection(sourceIsAll);
    if (sourceIsAll)
        library_->globalMapLocalIdentifiers.set({});

    const QSet<QString> selection = library_->globalMapLocalIdentifiers.get();
    const long long n = sourceIsAll ? imageInfos.size() : selection.size();
    // Only the progress text carries the count: the tails may hold a "%".
    QString arranging = NSLocalizedString(QStringLiteral("Arranging %d images..."));
    arranging.replace(QStringLiteral("%d"), QString::number(n));
    box.setMessage(arranging + tails, false);
    debugLog(QStringLiteral("updateGlobalMap: %1 fetched, %2 on the map, %3 ms")
                 .arg(d.fetchedImages.get().count())
                 .arg(n)
                 .arg(elapsedMs(t1)));

    const GridSize grid = globalMapGridSize(n);
    if (grid.isEmpty()) {
        box.dismiss(false, false);
        return;
    }
    std::shared_ptr<Map> stored = storage->sortedMap();
    if (stored && (stored->rows() != grid.height || stored->cols() != grid.width)) {
        debugLog(QStringLiteral("updateGlobalMap: warning: the stored map of %1 x %2 does not fit")
                     .arg(stored->cols())
                     .arg(stored->rows()));
        storage->setSortedMap(nullptr);
        stored.reset();
    }

    QElapsedTimer phase;
    phase.start();
    std::shared_ptr<Map> map = stored;
    if (!map) {
        map = std::make_shared<Map>();
        const long long cells = grid.width * grid.height;
        std::vector<std::shared_ptr<MapPlace>> list;
        list.reserve(static_cast<std::size_t>(cells));
        if (sourceIsAll) {
            std::vector<std::shared_ptr<ImageInfo>> records(imageInfos.begin(), imageInfos.end());
            for (long long k = 0; k < cells; ++k) {
                const auto& record = records[static_cast<std::size_t>(k % n)];
                list.push_back(k < n ? std::shared_ptr<MapPlace>(record) : record->clone());
            }
        } else {
            std::vector<std::shared_ptr<ImageInfo>> records;
            for (const QString& id : selection) {
                if (auto record = imageInfos.value(id))
                    records.push_back(std::move(record));
            }
            for (const auto& record : records)
                list.push_back(record);
            for (std::size_t i = 0;
                 i < records.size() && static_cast<long long>(list.size()) < cells; ++i)
                list.push_back(records[i]->clone());
            if (static_cast<long long>(list.size()) < cells)
                debugLog("updateGlobalMap: warning: empty cells fill the grid");
            while (static_cast<long long>(list.size()) < cells)
                list.push_back(emptyRecord());
        }
        map->places.resize(static_cast<std::size_t>(grid.height));
        for (long long r = 0; r < grid.height; ++r) {
            auto first = list.begin() + r * grid.width;
            map->places[static_cast<std::size_t>(r)].assign(first, first + grid.width);
        }
        debugLog(QStringLiteral("updateGlobalMap: cells prepared, %1 ms").arg(phase.restart()));

        // A record without a whole vector (never computed, or from a broken
        // archive) is sorted and drawn as zeros; it stays invalid, so the
        // feature pass still takes it up.
        for (auto& row : map->places) {
            for (auto& cell : row) {
                auto* record = dynamic_cast<ImageInfo*>(cell.get());
                if (record &&
                    record->features().size() != static_cast<std::size_t>(featureVectorLength))
                    record->setFeatures(std::vector<float>(featureVectorLength, 0.0f));
            }
        }
        debugLog("updateGlobalMap: sorting");
        if (!d.ssm.sort(*map, true, static_cast<int>(Settings::featureType.value()),
                        static_cast<int>(Settings::ssmVersion.value()),
                        Settings::featureWeigthing.value()))
            debugLog("updateGlobalMap: warning: the sorter failed; the grid stays unsorted");
        d.imageInfosAndSortedMapNeedSave = true;
        debugLog(QStringLiteral("updateGlobalMap: sorted with %1, %2 ms")
                     .arg(QString::fromStdString(d.ssm.version))
                     .arg(phase.restart()));
    } else {
        debugLog("updateGlobalMap: the stored sorted map is used");
    }

    mapView_->dropBackingImage();

    QElapsedTimer drawing;
    drawing.start();
    {
        MapWindow::Edit window = mapWindow_.edit();
        window.setGlobalMap(map);
        window.setCentre(
            placeRecordsAndChooseCentre(*map, d.localIdentifierShownInMapCenter.get()));
        // Published once its records know their places and the centre is the
        // new map's: a reader of the window never sees the new map with the
        // old centre or with records still unplaced.
        window.publish();
        debugLog(
            QStringLiteral("updateGlobalMap: positions and centre, %1 ms").arg(phase.restart()));

        if (raiseZoomToFloor()) {
            const MapResolutionSizes sizes = MapViewSettings::sizes();
            const ZoomBand band = zoomBand(mapView_->zoom(), sizes.lowZoom, sizes.highZoom);
            if (band.factor != 1) {
                MapView* view = mapView_;
                DispatchQueue::main().sync(
                    [view, band] { view->adjustScale(band.factor, band.zoom); });
            }
            window.setMaxSize(viewMapSizeForScreen());
        }
        fillViewMap(window);
        window.publish();
        debugLog(QStringLiteral("updateGlobalMap: window filled, %1 ms").arg(phase.restart()));

        DispatchQueue::main().sync([this] { resetMapViewLayout(); });
        mapView_->drawMap();
        storage->setSortedMap(map);
    }
    debugLog(QStringLiteral("updateGlobalMap: %1 x %2 (%3 cells), drawn in %4 ms")
                 .arg(map->cols())
                 .arg(map->rows())
                 .arg(static_cast<long long>(map->cols()) * map->rows())
                 .arg(drawing.elapsed()));

    QElapsedTimer rest;
    rest.start();
    library_->infoTextRemainingMessage.set(QString());
    library_->infoTextExtraSpace.set(QString());
    DispatchQueue::main().async([this] { showIntroOrUsage(); });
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
    if (!Settings::userHasSeenIntro.read()) {
        Settings::userHasSeenIntro.write(true);
        Settings::userHasSeenUsage.write(false);
        usageOverlayView_->show(UsageOverlayView::GestureInfo::intro, true);
    } else if (!Settings::userHasSeenUsage.read()) {
        usageOverlayView_->show(usageOverlayView_->currentInfo);
    }
}

}  // namespace vorla
