// Timing program of the filter screen; prints medians (milliseconds) beside
// their goals. Run it on one core under Xvfb at 1920 x 1080:
//   taskset -c 0 vorla_filter_bench
// Records: 5,000 albums, 300 people, 60 years, the smart albums and the two
// search collections; the screen sits above a stand-in map screen in a
// 1920 x 1080 window. The lists, keystrokes and toggles run without a photo
// library (thumbnails are the fallback image); the scrolling runs twice, once
// so, once with real key photos: a library on a temporary folder of
// VORLA_BENCH_PHOTOS photos (default 1,000; 1600 x 1200 JPEGs, hard links to
// one file, each with its own thumbnail), the image manager's disk thumbnails
// in a temporary folder, made by a first pass over the same rows and read
// back from disk by the measured second one.

#include "FakeMapScreen.h"
#include "FilterRecordsFixture.h"
#include "filter/FilterViewController.h"
#include "model/AppDelegate.h"
#include "model/CollectionSelection.h"
#include "model/FilterSettings.h"
#include "model/StableMergeSort.h"
#include "model/TextOrder.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/system/LocalizedCompare.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <unistd.h>

namespace vorla {
namespace {

using Subtype = PHAssetCollectionSubtype;

// Takes its own copy, so the caller's samples keep their order in time. With an even count it
// takes the upper of the two middle values (4 samples give index 2), and an empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The index is p times the count, rounded down: 300 frames at 0.95 give index 285, which leaves 14
// slower frames above it. The bound to the last index is needed for p = 1, which would otherwise
// read one past the end.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(p * values.size()))];
}

// Wall time, so waits for the core count too; nanoseconds divided by 1e6 keep the fraction of a
// millisecond that the short steps need.
double timeOnce(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same work runs again and again on whatever state the run before it left, so work that sorts
// or changes something has to restore its input itself.
std::vector<double> times(int runs, const std::function<void()>& work) {
    std::vector<double> taken;
    for (int i = 0; i < runs; ++i)
        taken.push_back(timeOnce(work));
    return taken;
}

// The goal is text to read beside the figure. It is not compared with the value, so a missed goal
// does not change the exit code.
void report(const char* name, double value, const char* goal) {
    std::printf("%-48s %9.3f ms   (goal %s)\n", name, value, goal);
}

long residentKilobytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field of statm is the resident set counted in pages, taken here as 4 kB each. A
    // file that cannot be opened or has too few fields gives -1.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : -1;
}

// The number makes each title unique while the ten words repeat: 12 gives "Ski 12", and every
// tenth album is a "Trip", which the typed searches look for.
QString albumTitle(int i) {
    static const char* words[] = {"Trip",  "Family", "Ski", "Garden",  "Birthday",
                                  "Beach", "Album",  "Zoo", "Wedding", "Concert"};
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(words[i % 10])).arg(i);
}

// Builds complete dictionaries and then sets them on the delegate, so a second call replaces the
// records of the first instead of adding to them.
void fill(AppDelegate& delegate, int albums, int people) {
    FilterRecords records;
    for (int i = 0; i < albums; ++i) {
        test::AlbumSpec spec(QStringLiteral("album%1").arg(i), albumTitle(i));
        // Every seventh album, from album 0 on, has no key date, so the sorts by date also meet
        // undated records. The others spread over 35 years: album 36 gets 9 January 1991. Days
        // stop at 28, which exists in every month.
        if (i % 7)
            spec.keyDate = test::day(1990 + i % 35, 1 + i % 12, 1 + i % 28);
        test::addAlbum(records, spec);
    }
    for (int i = 0; i < people; ++i)
        test::addAlbum(records, {QStringLiteral("person%1").arg(i),
                                 QStringLiteral("Person %1").arg(i), Subtype::albumSyncedFaces});
    const Subtype smart[] = {Subtype::smartAlbumUserLibrary, Subtype::smartAlbumFavorites,
                             Subtype::smartAlbumVideos,      Subtype::smartAlbumPanoramas,
                             Subtype::smartAlbumScreenshots, Subtype::smartAlbumRecentlyAdded};
    for (Subtype subtype : smart)
        test::addAlbum(records, {QStringLiteral("smart%1").arg(qint64(subtype)),
                                 QStringLiteral("Smart %1").arg(qint64(subtype)), subtype,
                                 test::day(2020, 1, 1)});
    // Has to equal one of the identifiers made from the subtype numbers in the loop above; 209 is
    // PhotoKit's number for smartAlbumUserLibrary.
    delegate.cameraRollLocalIdentifier.set(QStringLiteral("smart209"));
    delegate.collectionInfos.set(records.collectionInfos);
    YearInfoDictionary years;
    for (int year = 1965; year < 2025; ++year)
        years.insert(year, test::makeYear(year));
    delegate.yearInfos.set(years);
    SmartCollectionInfoDictionary searches;
    searches.insert(0, test::makeSearch(SmartCollectionType::lastSimilaritySearchResult, 0));
    searches.insert(1, test::makeSearch(SmartCollectionType::tempSimilaritySearch, 3));
    delegate.smartCollectionInfos.set(searches);
}

// Puts the filter screen on a shown window. The delegate must be filled before and outlive it.
// Only one may exist at a time, because the root controller is set on the shared application and
// the destructor clears it.
struct Screen {
    explicit Screen(AppDelegate& delegate) {
        map = new test::FakeMapScreen(delegate);
        navigation = new UINavigationController(map);
        window.resize(1920, 1080);
        UIApplication::shared().setRootViewController(&window, navigation);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        filter = new FilterViewController(&delegate);
        navigation->pushViewController(filter, false);
        settle();
    }
    // The body runs before the members are destroyed, so the application lets go of the window's
    // address while the window still exists.
    ~Screen() { UIApplication::shared().setRootViewController(nullptr, nullptr); }
    // Several passes, since handling one event can queue further work; the layout is then forced,
    // so that measuring does not begin with layout left over from the push.
    void settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        filter->view()->layoutIfNeeded();
        filter->tableView()->layoutIfNeeded();
    }
    // One frame: layout and a synchronous paint of the window.
    void frame() {
        filter->tableView()->layoutIfNeeded();
        window.repaint();
    }

    ApplicationWindow window;
    test::FakeMapScreen* map = nullptr;
    UINavigationController* navigation = nullptr;
    FilterViewController* filter = nullptr;
};

void sortFigures() {
    std::vector<QString> titles;
    // 7919 shares no factor with 5,000, so the products visit every number from 0 to 4,999 once,
    // in scattered order: 0, 2919, 838 and so on. The largest product, about 39.6 million, fits an
    // int.
    for (int i = 0; i < 5000; ++i)
        titles.push_back(albumTitle((i * 7919) % 5000));
    // Carries a counted pointer beside the key, so that the sorts also pay for moving a record and
    // not just a key.
    struct Entry {
        std::shared_ptr<int> record;
        LocalizedSortKey key;
    };
    std::vector<Entry> base;
    for (const QString& title : titles)
        base.push_back({std::make_shared<int>(0), LocalizedSortKey(title)});
    const auto less = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    const double merge = median(times(15, [&] {
        // Sorting is in place, so each run needs a fresh unsorted copy. The copy is timed here and
        // in the std::stable_sort run alike, from keys made beforehand.
        std::vector<Entry> items = base;
        stableMergeSort(items, less);
    }));
    const double stable = median(times(15, [&] {
        std::vector<Entry> items = base;
        std::stable_sort(items.begin(), items.end(), less);
    }));
    report("merge sort, 5,000 keyed albums", merge, "at most 1.5 x std::stable_sort");
    report("std::stable_sort, same comparator", stable, "-");
    std::printf("%-48s %9.2f x\n", "ratio", stable > 0 ? merge / stable : 0);

    // Unlike the two runs above, this one makes the keys inside the timed work, so that it
    // compares fairly with the collator, which has no preparation and pays at every comparison.
    const double keyed = median(times(9, [&] {
        std::vector<Entry> items;
        items.reserve(titles.size());
        for (const QString& title : titles)
            items.push_back({nullptr, LocalizedSortKey(title)});
        stableMergeSort(items, less);
    }));
    QCollator collator;
    // Numeric mode orders digits by value: "Trip 20" comes before "Trip 100", where plain text
    // order would put it after.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const double collated = median(times(9, [&] {
        std::vector<QString> items = titles;
        stableMergeSort(items, [&collator](const QString& a, const QString& b) {
            return collator.compare(a, b) < 0;
        });
    }));
    report("localized sort through sort keys (keys made)", keyed, "-");
    report("localized sort through QCollator::compare", collated, "-");
}

// A photo of smooth colours and soft shapes, so that its JPEG decodes like a
// photograph's.
QImage photoImage() {
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(90, 140, 200));
    sky.setColorAt(1, QColor(220, 190, 140));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    // The multipliers scatter hue and position without a random generator, so each run encodes the
    // same picture. Ellipse 10 has hue 10, its centre at (510, 970) and radii 90 and 60.
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 120, 180, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF((i * 211) % 1600, (i * 97) % 1200), 60 + i * 3, 40 + i * 2);
    }
    return image;
}

// The library of real key photos; none when it cannot be made.
struct PhotoLibrary {
    // Declared first and therefore destroyed last: the folder is removed only after the members
    // below have let go of the library and its assets.
    QTemporaryDir dir;
    std::shared_ptr<PHPhotoLibrary> library;
    std::vector<PHAsset> assets;

    // Encodes one JPEG, links the other names to it, has the library take in the folder and
    // collects the assets. Any step that fails returns false, and main then leaves out the photo
    // scroll.
    bool open(int photos) {
        const QString folder = dir.filePath(QStringLiteral("Pictures"));
        QDir().mkpath(folder);
        const QString first = folder + QStringLiteral("/photo-0.jpg");
        QImageWriter writer(first, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photoImage()))
            return false;
        for (int i = 1; i < photos; ++i) {
            const QString name = folder + QStringLiteral("/photo-%1.jpg").arg(i);
            // link returns 0 on success, so any other value is a failure, such as a file system
            // without hard links. The names share one file's data, so the disk holds a single JPEG
            // however many photos are asked for.
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()))
                return false;
        }
        library = std::make_shared<PHPhotoLibrary>(PHPhotoLibraryConfiguration{
            folder, dir.filePath(QStringLiteral("data/catalog.sqlite")), false});
        PHPhotoLibrary::setShared(library);
        library->requestAccess();
        if (!library->waitUntilIdle(600000))
            return false;
        for (const PHAsset& asset : PHAsset::fetchAssets())
            assets.push_back(asset);
        // main takes a remainder by the number of assets, so an empty library must count as a
        // failure.
        return !assets.empty();
    }
};

// 300 frames of a scroll at 40 points a frame down the table.
std::vector<double> scrollFrames(Screen& screen) {
    UITableView* table = screen.filter->tableView();
    std::vector<double> frames;
    for (int i = 0; i < 300; ++i) {
        // Wraps to the top when the content is short: at a height of 5,000 the range is 4,100, and
        // frame 103 lands at 20 instead of 4,120. The lower bound of 1 keeps the divisor positive,
        // and a table that fits then stays at 0. The last frame asks for 11,960, so tables higher
        // than 12,860 do not wrap.
        const double y = std::fmod(i * 40.0, std::max(1.0, table->contentSize().height() - 900));
        frames.push_back(timeOnce([&] {
            table->setContentOffset(QPointF(0, y));
            screen.frame();
        }));
    }
    // Back to the top outside the timing, so that the next pass does not pay for the jump.
    table->setContentOffset(QPointF(0, 0));
    screen.frame();
    return frames;
}

}  // namespace
}  // namespace vorla

int main(int argc, char** argv) {
    using namespace vorla;
    QApplication application(argc, argv);
    // The disk thumbnails of this run only, never the user's.
    QTemporaryDir thumbnails;
    PHImageManagerConfiguration imageConfiguration = PHImageManager::defaultConfiguration();
    imageConfiguration.thumbnailDirectory = thumbnails.path();
    PHImageManager::setDefaultConfiguration(imageConfiguration);
    // Set before any record, key or collator is made, so that sorting does not depend on the
    // machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppDelegate delegate;
    // Fixes the settings that the screen reads, so that the figures do not hang on earlier values.
    CollectionSelection::setSelectedCollectionType(CollectionType::albums);
    FilterSettings::setFilterSortType(FilterSortType::byName);
    FilterSettings::setSelectionIconSizeStep(1);

    fill(delegate, 50, 3);
    long small = 0;
    {
        // The inner block ends this screen before the records are replaced and the second screen
        // takes over the window root.
        Screen screen(delegate);
        screen.frame();
        small = residentKilobytes();
        std::printf("%-48s %9ld kB   (%zu live cells)\n", "resident, 50 albums", small,
                    screen.filter->tableView()->numberOfLiveCells());
    }

    fill(delegate, 5000, 300);
    Screen screen(delegate);
    screen.frame();
    std::printf("%-48s %9ld kB   (%zu live cells)\n", "resident, 5,000 albums", residentKilobytes(),
                screen.filter->tableView()->numberOfLiveCells());
    FilterViewController& filter = *screen.filter;

    // The sort type is set outside the timed work. The loop leaves newest first in force, which
    // the prefix measurement after it depends on.
    for (FilterSortType sort : {FilterSortType::byName, FilterSortType::byDateDecreasing}) {
        FilterSettings::setFilterSortType(sort);
        report(sort == FilterSortType::byName ? "updateSortedInfos, by name"
                                              : "updateSortedInfos, newest first",
               median(times(15, [&] { filter.updateSortedInfos(); })), "under 16 ms");
    }
    FilterSettings::setUsePrefixSort(true);
    report("updateSortedInfos, newest first with prefixes",
           median(times(15, [&] { filter.updateSortedInfos(); })), "under 16 ms");
    FilterSettings::setUsePrefixSort(false);
    // Back to sorting by name, with the list and table rebuilt untimed, so that the keystrokes
    // start from a settled screen.
    FilterSettings::setFilterSortType(FilterSortType::byName);
    filter.updateSortedInfos();
    filter.reloadTableData();
    screen.frame();
    sortFigures();

    // Keystrokes: the filter, the reload and the next paint.
    UISearchController* search = filter.searchController();
    search->setActive(true);
    // Typing forward and deleting back covers both narrowing and widening the result. Three rounds
    // of nine texts give 27 samples.
    const QStringList typed = {"T", "Tr", "Tri", "Trip", "Trip ", "Trip 1", "Trip", "Tr", "T"};
    std::vector<double> keys;
    for (int round = 0; round < 3; ++round)
        for (const QString& text : typed)
            keys.push_back(timeOnce([&] {
                search->searchBar()->setText(text);
                filter.filterContentForSearchText(text);
                screen.frame();
            }));
    report("keystroke (filter, reload, paint)", median(keys), "under 16 ms");
    // Ends the search before the index path below is used, so that it refers to the full list and
    // not to a filtered one.
    search->searchBar()->setText(QString());
    search->setActive(false);
    filter.reloadTableData();
    screen.frame();

    const IndexPath firstOwn = IndexPath::forRow(0, 2);
    report("row toggle (record, row, header)",
           median(times(41, [&] { filter.toggleEnabled(firstOwn); })), "under 2 ms");
    report("selectionHasChanged", median(times(41, [&] { (void)filter.selectionHasChanged(); })),
           "under 2 ms");
    report("leaving with a change (compare, snapshot)",
           median(times(21,
                        [&] {
                            filter.toggleEnabled(firstOwn);
                            // The new snapshot makes the next toggle count as a change again.
                            // Without it every second toggle would return to the original
                            // selection and skip the snapshot, and the median would mix two kinds
                            // of run.
                            if (filter.selectionHasChanged())
                                filter.saveOriginalSelection();
                        })),
           "under 5 ms");

    // Scrolling the 5,000 medium rows, with the fallback thumbnails.
    UITableView* table = filter.tableView();
    std::vector<double> frames = scrollFrames(screen);
    report("scroll frame, fallback thumbnails, median", median(frames), "at most 16.7 ms");
    report("scroll frame, fallback thumbnails, 95th pct", percentile(frames, 0.95),
           "at most 25 ms");
    std::printf("%-48s %9zu\n", "live cells while scrolling", table->numberOfLiveCells());

    // The same with real key photos, their thumbnails warm on disk.
    const int photos = qEnvironmentVariableIsSet("VORLA_BENCH_PHOTOS")
                           ? qEnvironmentVariableIntValue("VORLA_BENCH_PHOTOS")
                           : 1000;
    PhotoLibrary library;
    QElapsedTimer opening;
    opening.start();
    // A variable set to 0, or to text that is no number, gives 0 and skips this part before any
    // file is written. Leaving it out still counts as success.
    if (photos <= 0 || !library.open(photos)) {
        std::printf("no photo library: the warm-thumbnail scroll is left out\n");
        return 0;
    }
    std::printf("%-48s %9.0f ms   (%zu photos)\n", "library of key photos opened",
                double(opening.elapsed()), library.assets.size());
    std::size_t next = 0;
    // Deals the photos out in turn to the records of album type and starts over when they run out:
    // with 1,000 photos, the 1,001st such record gets the first photo again. The records change in
    // place, so the table is reloaded explicitly afterwards.
    for (const auto& record : delegate.collectionInfos.get())
        if (record->asset().assetCollectionType() == PHAssetCollectionType::album)
            record->setKeyAsset(library.assets[next++ % library.assets.size()]);
    filter.reloadTableData();
    screen.frame();
    // Has to come before the warm pass, which reads the thumbnails that this one makes.
    const std::vector<double> cold = scrollFrames(screen);
    report("scroll frame, thumbnails made (cold), median", median(cold), "-");
    frames = scrollFrames(screen);
    report("scroll frame, warm disk thumbnails, median", median(frames), "at most 16.7 ms");
    report("scroll frame, warm disk thumbnails, 95th pct", percentile(frames, 0.95),
           "at most 25 ms");
    std::printf("%-48s %9ld kB   (%zu live cells)\n", "resident after the warm scroll",
                residentKilobytes(), table->numberOfLiveCells());
    // Takes the library out of its shared place before the local object and its folder go at the
    // end of main.
    PHPhotoLibrary::setShared(nullptr);
    return 0;
}
