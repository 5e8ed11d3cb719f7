// Timings of the viewer's model on a fake library of 10,000 photos in one
// album, with their year record and 500 albums of 20 photos; one photo is in
// all 501 albums. Prints the median of each figure over several rounds with
// its goal:
// - the collections and photos of the photo in 501 albums (what showAsset
//   computes): under 20 ms;
// - the photos of the big album against its sorted fetch alone: at most 2x;
// - the refresh after a deletion in the big album (the viewer's position:
//   the test, the new list and the collections of the photo now shown):
//   under 30 ms;
// - a history walk back over 200 entries of which 100 are gone: under 50 ms.
//
// Usage: viewer_bench [ROUNDS]
// One core: QT_QPA_PLATFORM=offscreen taskset -c 2 viewer_bench

#include "model/ImageInfo.h"
#include "model/YearInfo.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHFetchOptions.h"
#include "viewer/ViewerCollections.h"
#include "viewer/ViewerInput.h"
#include "viewer/ViewerPosition.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace vorla;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    constexpr int photoCount = 10000;
    QVector<FakeAsset> assets;
    assets.reserve(photoCount);
    const QDateTime start(QDate(2019, 1, 1), QTime(0, 0));
    for (int i = 0; i < photoCount; ++i) {
        FakeAsset asset;
        // Not in date order, so that the sorted fetch has work to do.
        asset.creationDate = start.addSecs(qint64((i * 7919) % photoCount) * 600);
        assets.push_back(asset);
    }
    FakePhotoLibrary fake(assets);
    PHPhotoLibrary::setShared(fake.library());
    fake.waitUntilIdle();
    const QStringList ids = fake.initialIdentifiers();
    FakePhotoLibrary::Batch batch;
    const QString big = batch.insertAlbum(QStringLiteral("Everything"), ids);
    for (int a = 0; a < 500; ++a) {
        QStringList members{ids[0]};
        for (int k = 1; k < 20; ++k)
            members << ids[(a * 20 + k) % photoCount];
        batch.insertAlbum(QStringLiteral("Album %1").arg(a), members);
    }
    fake.apply(std::move(batch));
    fake.waitUntilIdle();

    ViewerSources sources;
    sources.hasDelegate = true;
    std::vector<std::shared_ptr<ImageInfo>> yearRecords;
    const PHFetchResult<PHAsset> all = PHAsset::fetchAssets();
    for (qint64 i = 0; i < all.count(); ++i) {
        auto record = std::make_shared<ImageInfo>(all[i], all[i].creationDate(), std::nullopt);
        sources.imageInfos.insert(all[i].localIdentifier(), record);
        yearRecords.push_back(record);
    }
    auto year = std::make_shared<YearInfo>(2019);
    year->setImageInfos(yearRecords);
    sources.yearInfos.insert(2019, year);
    const PHAsset shown = PHAsset::fetchAssets(QStringList{ids[0]}).objectAtIndex(0);
    // The photo the refresh finds deleted, shown in the big album.
    const PHAsset deleted = PHAsset::fetchAssets(QStringList{ids[5000]}).objectAtIndex(0);
    ViewerPosition onDeleted;
    onDeleted.setInitialCollectionIdentifier(big);
    onDeleted.buildCollections(deleted, sources);
    if (!onDeleted.loadPhotos(deleted, sources))
        std::abort();
    fake.removeAssets({ids[5000]});
    fake.waitUntilIdle();

    std::vector<double> show, load, fetch, refresh, history;
    for (int round = 0; round < rounds; ++round) {
        CollectionChoice choice;
        show.push_back(timeMs([&] {
            choice = buildCollections(shown, sources, big);
            loadPhotos(choice.collections[std::size_t(*choice.currentIndex)], shown, sources);
        }));
        const ViewerCollection& everything = choice.collections[std::size_t(*choice.currentIndex)];
        load.push_back(timeMs([&] { loadPhotos(everything, shown, sources); }));
        fetch.push_back(timeMs([&] {
            PHFetchOptions options;
            options.sortDescriptors.push_back({QStringLiteral("creationDate"), true});
            PHAsset::fetchAssets(*everything.collection, &options);
        }));
        ViewerPosition position = onDeleted;
        refresh.push_back(timeMs([&] {
            if (position.refresh(sources).outcome != ViewerPosition::Refresh::moved)
                std::abort();
        }));
        History<QString> walk;
        for (int i = 0; i < 200; ++i)
            walk.items.push_back(i % 2 ? ids[i] : QStringLiteral("gone %1").arg(i));
        walk.nextIndex = walk.count();
        history.push_back(timeMs([&] {
            const auto hasImage = [&](const QString& id) {
                return sources.imageInfos.contains(id);
            };
            while (historyBackStep(walk, hasImage)) {
            }
        }));
    }
    std::printf("viewer_bench: %d photos, 501 albums, %d rounds, medians\n", photoCount, rounds);
    std::printf("  collections and photos of a photo in 501 albums: %8.2f ms (goal < 20 ms)\n",
                median(show));
    std::printf(
        "  photos of the big album: %8.2f ms, its sorted fetch alone %8.2f ms: %.2fx "
        "(goal <= 2x)\n",
        median(load), median(fetch), median(load) / median(fetch));
    std::printf("  refresh after a deletion in the big album: %8.2f ms (goal < 30 ms)\n",
                median(refresh));
    std::printf("  history back over 200 entries, 100 gone: %8.2f ms (goal < 50 ms)\n",
                median(history));
    PHPhotoLibrary::setShared(nullptr);
    return 0;
}
