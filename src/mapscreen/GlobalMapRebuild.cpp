/*
 * Takes one rebuild through its stages on a background thread: the request is taken, the selection
 * and grid are settled, a sorted map is found or made, and the window is put on it and drawn. A
 * `Rebuild` value carries the results from stage to stage, while the identifiers on the map and
 * the stored sorted map live in the library and its store. The first two stages can stop the
 * rebuild; the later ones rely on what those checked, namely a delegate, at least one record and a
 * grid that is not empty. Work that belongs to the main thread is either waited for, when the next
 * step needs its result, or queued.
 */
#include "mapscreen/GlobalMapRebuild.h"

#include "mapscreen/GlobalMapCells.h"
#include "mapscreen/GlobalMapSelection.h"

#include "library/LibraryProcessor.h"
#include "mapview/MapView.h"
#include "model/AppDelegate.h"
#include "model/MapViewSettings.h"
#include "model/Settings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/DebugLog.h"
#include "platform/ui/Localization.h"

#include <QElapsedTimer>

namespace vorla {

namespace {

using Button = LibraryMessageBox::ButtonMode;
using Background = LibraryMessageBox::BackgroundMode;

}  // namespace

GlobalMapRebuild::GlobalMapRebuild(AppDelegate* delegate, LibraryProcessor& library, MapView& view,
                                   MapWindow& window, Screen screen)
    : delegate_(delegate),
      library_(library),
      view_(view),
      window_(window),
      screen_(std::move(screen)) {}

// A rebuild that stops early queues its presentation here, a complete one in `end`, so each run
// queues exactly one.
void GlobalMapRebuild::run(bool animated) {
    debugLog("updateGlobalMap");
    std::optional<Rebuild> rebuild = begin(animated);
    if (!rebuild || !chooseSelection(*rebuild)) {
        present(false);
        return;
    }
    const std::shared_ptr<Map> map = sortedMap(*rebuild);
    show(map, *rebuild);
    end();
}

void GlobalMapRebuild::present(bool drawn) {
    // Both callbacks are copied into one block: it does not reach back into this object when it
    // runs later, and nothing else on the main queue can come between the two calls.
    DispatchQueue::main().async(
        [show = screen_.showIntroOrUsage, presented = screen_.presented, drawn] {
            if (drawn)
                show();
            presented();
        });
}

void GlobalMapRebuild::showEmptyLibrary() {
    if (PHPhotoLibrary::authorizationStatus() != PHAuthorizationStatus::authorized)
        return;
    library_.accessIsDenied.store(true);
    screen_.messageBox().show(
        NSLocalizedString(QStringLiteral(
            "Please add photos or videos to your photo folder and open Vorla again.")),
        Button::none, Background::automatic, NSLocalizedString(QStringLiteral("No Images")), true,
        true);
}

std::optional<GlobalMapRebuild::Rebuild> GlobalMapRebuild::begin(bool animated) {
    // The records of a library whose folder went away are kept for its
    // return, not shown: their files are gone. What this rebuild was asked
    // for waits for the next one.
    if (library_.libraryIsMissing()) {
        // Queued before `run` queues the presentation, so on the serial main queue the report
        // comes first.
        DispatchQueue::main().async([show = screen_.showLibraryMissing] { show(); });
        return std::nullopt;
    }
    Rebuild rebuild;
    // Kept in the rebuild because the shared flag is cleared below, while chooseSelection still
    // has to know that the rebuild was forced.
    rebuild.forced = library_.forceResortingOfMap.load();
    rebuild.animated = animated;
    // Both marks go together, so that neither waits for another rebuild.
    const bool selectionChanged = screen_.takeSelectionChanged();
    // The mark was taken in a statement of its own: as the right side of this `||` it would be
    // skipped in a forced rebuild and stay set.
    if (rebuild.forced || selectionChanged) {
        library_.store()->setSortedMap(nullptr);
        library_.forceResortingOfMap.store(false);
    }
    // Checked only after the marks are taken, so the request is used up even without a delegate.
    // The later stages use `delegate_` without another check.
    if (!delegate_)
        return std::nullopt;
    rebuild.storage = library_.store();
    rebuild.imageInfos = rebuild.storage->imageInfos();
    if (rebuild.imageInfos.isEmpty()) {
        showEmptyLibrary();
        return std::nullopt;
    }
    // The selected position and the record under it belong to the main thread.
    DispatchQueue::main().sync([this] { screen_.storeImageShownInMapCenter(); });
    rebuild.tails = library_.infoTextRemainingMessage.get() + library_.infoTextExtraSpace.get();
    LibraryMessageBox& box = screen_.messageBox();
    box.show(NSLocalizedString(QStringLiteral("Processing images...")) + rebuild.tails,
             box.buttonMode(), Background::automatic,
             NSLocalizedString(QStringLiteral("Map Update")), true, animated);
    return rebuild;
}

bool GlobalMapRebuild::chooseSelection(Rebuild& rebuild) {
    LibraryMessageBox& box = screen_.messageBox();
    const bool all = screen_.selectedAll();
    QElapsedTimer timer;
    timer.start();
    // Called before `forced` is looked at, so that a forced rebuild brings the identifiers up to
    // date as well.
    const bool changed = screen_.updateGlobalMapLocalIdentifiers(all);
    if (!rebuild.forced && !changed) {
        // The second argument is true only for a rebuild without animation that got here quickly:
        // 150 ms without animation gives true, while 250 ms, or any animated rebuild, gives false.
        box.dismiss(false, !rebuild.animated && timer.elapsed() < 200);
        return false;
    }
    const GlobalMapRecords from = globalMapRecords(*delegate_, rebuild.imageInfos);
    // The identifiers are read after the update above, as globalMapSource expects them in the
    // state that step left.
    const GlobalMapSource source =
        globalMapSource(from, all, library_.globalMapLocalIdentifiers.get());
    if (source.type != from.type) {
        debugLog("updateGlobalMap: no faces with images, falling back to the years");
        // The kind in memory only: the user's choice stays stored.
        CollectionSelection::setSelectedCollectionType(source.type);
    }
    if (source.widened) {
        // The filter screens on the stack show the widened selection and
        // take it as their snapshot, as after a change of the map.
        LibraryViewChanges widened;
        widened.hasFilterViewChanges = true;
        *widened.hasMapViewChanges = true;
        LibraryProcessor& library = library_;
        // The block copies the changes but holds the library by reference, so the library has to
        // outlive the queued call.
        DispatchQueue::main().async(
            [&library, widened] { library.notifyViewsOfLibraryChange(widened); });
    }
    // With all records taking part this stores an empty set, the sign for "all"; otherwise
    // sortedMap reads the set back as its selection.
    library_.globalMapLocalIdentifiers.set(source.shown);
    rebuild.sourceIsAll = source.all;
    rebuild.count = source.count;
    // Only the progress text carries the count: the tails may hold a "%".
    QString arranging = NSLocalizedString(QStringLiteral("Arranging %d images..."));
    arranging.replace(QStringLiteral("%d"), QString::number(rebuild.count));
    box.setMessage(arranging + rebuild.tails, false);
    debugLog(QStringLiteral("updateGlobalMap: %1 fetched, %2 on the map, %3 ms")
                 .arg(delegate_->fetchedImages.get().count())
                 .arg(rebuild.count)
                 .arg(timer.elapsed()));
    // The grid follows from the count alone. An empty one ends the rebuild here, so the stages
    // after this can rely on at least one cell.
    rebuild.grid = globalMapGridSize(rebuild.count);
    if (rebuild.grid.isEmpty()) {
        box.dismiss(false, false);
        return false;
    }
    return true;
}

std::shared_ptr<Map> GlobalMapRebuild::sortedMap(const Rebuild& rebuild) {
    const GridSize grid = rebuild.grid;
    std::shared_ptr<Map> stored = rebuild.storage->sortedMap();
    // Only the size is compared. A forced rebuild or a marked change of selection has already
    // dropped the stored map in `begin`, so a map found here comes from neither case.
    if (stored && (stored->rows() != grid.height || stored->cols() != grid.width)) {
        debugLog(QStringLiteral("updateGlobalMap: warning: the stored map of %1 x %2 does not fit")
                     .arg(stored->cols())
                     .arg(stored->rows()));
        rebuild.storage->setSortedMap(nullptr);
        stored.reset();
    }
    if (stored) {
        debugLog("updateGlobalMap: the stored sorted map is used");
        return stored;
    }
    QElapsedTimer phase;
    phase.start();
    std::optional<QSet<QString>> selection;
    // Left unset when all records take part, which makes unsortedGlobalMap walk the whole
    // dictionary instead of looking up identifiers.
    if (!rebuild.sourceIsAll)
        selection = library_.globalMapLocalIdentifiers.get();
    auto map = std::make_shared<Map>(unsortedGlobalMap(grid, rebuild.imageInfos, selection));
    // `restart` returns the time so far and starts again from zero, so the later message gives the
    // sorting time alone.
    debugLog(QStringLiteral("updateGlobalMap: cells prepared, %1 ms").arg(phase.restart()));
    AppDelegate& d = *delegate_;
    debugLog("updateGlobalMap: sorting");
    // Sorts the map in place. A failure does not stop the rebuild: the grid is still returned,
    // drawn and stored in its unsorted order.
    if (!d.ssm.sort(*map, true, static_cast<int>(Settings::featureType.value()),
                    static_cast<int>(Settings::ssmVersion.value()),
                    Settings::featureWeigthing.value()))
        debugLog("updateGlobalMap: warning: the sorter failed; the grid stays unsorted");
    // Set only for a newly made map; the return for a stored map above leaves the mark as it was.
    d.imageInfosAndSortedMapNeedSave = true;
    debugLog(QStringLiteral("updateGlobalMap: sorted with %1, %2 ms")
                 .arg(QString::fromStdString(d.ssm.version))
                 .arg(phase.restart()));
    return map;
}

void GlobalMapRebuild::show(const std::shared_ptr<Map>& map, const Rebuild& rebuild) {
    view_.dropBackingImage();
    QElapsedTimer drawing;
    drawing.start();
    {
        // The enclosing braces set the life of this Edit: it lasts through the drawing and the
        // storing of the map and ends before the closing message.
        MapWindow::Edit window = window_.edit();
        window.setGlobalMap(map);
        // The identifier is the one `begin` had the main thread record, before anything of the old
        // map was replaced.
        window.setCentre(
            placeRecordsAndChooseCentre(*map, delegate_->localIdentifierShownInMapCenter.get()));
        // Published once its records know their places and the centre is the
        // new map's: a reader of the window never sees the new map with the
        // old centre or with records still unplaced.
        window.publish();
        // A raised zoom may fall into another band, whose factor then rescales the view; a factor
        // of 1 needs no trip to the main thread. The window's size depends on the zoom, so it is
        // set only after the scale is settled.
        if (view_.raiseZoomToFloor()) {
            const MapResolutionSizes sizes = MapViewSettings::sizes();
            const ZoomBand band = zoomBand(view_.zoom(), sizes.lowZoom, sizes.highZoom);
            if (band.factor != 1) {
                MapView* view = &view_;
                DispatchQueue::main().sync(
                    [view, band] { view->adjustScale(band.factor, band.zoom); });
            }
            window.setMaxSize(screen_.viewMapSizeForScreen());
        }
        screen_.fillViewMap(window);
        // Published a second time because the size and the cut for the view were changed after the
        // first.
        window.publish();
        debugLog(QStringLiteral("updateGlobalMap: window filled, %1 ms").arg(drawing.elapsed()));
        // Waited for, so that the layout is reset before the drawing starts.
        DispatchQueue::main().sync([this] { screen_.resetMapViewLayout(); });
        view_.drawMap();
        // Stored once the map has been drawn. For a reused map this puts the same object back.
        rebuild.storage->setSortedMap(map);
    }
    debugLog(QStringLiteral("updateGlobalMap: %1 x %2 (%3 cells), drawn in %4 ms")
                 .arg(map->cols())
                 .arg(map->rows())
                 .arg(static_cast<long long>(map->cols()) * map->rows())
                 .arg(drawing.elapsed()));
}

void GlobalMapRebuild::end() {
    QElapsedTimer rest;
    rest.start();
    LibraryMessageBox& box = screen_.messageBox();
    // `begin` copies these tails into the progress text, so they are cleared to keep them out of
    // the next rebuild's box.
    library_.infoTextRemainingMessage.set(QString());
    library_.infoTextExtraSpace.set(QString());
    present(true);
    box.dismiss(false, false);
    // The progress box is dismissed first, then the same box is shown again with the note and an
    // OK button.
    if (delegate_->hasMissingFeatureVectors.load()) {
        box.show(library_.networkMessage, Button::ok, Background::automatic,
                 NSLocalizedString(QStringLiteral("Could not analyze all images")), true, true);
    }
    if (!delegate_->collectionInfosHasKeyAssets.load())
        library_.queueFetchKeyAssets();
    debugLog(QStringLiteral("updateGlobalMap: finished in %1 ms").arg(rest.elapsed()));
}

}  // namespace vorla
