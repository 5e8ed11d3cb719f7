#pragma once
// A photo library on a temporary folder for the tests of any folder that
// works on the library (link vorla_platform_photos and vorla_test_fixtures),
// and an observer that keeps what it was told.

#include "MediaFixtures.h"
#include "TestSupport.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PHPhotoLibraryChangeObserver.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace vorla::test {

class RecordingObserver : public PHPhotoLibraryChangeObserver {
  public:
    void photoLibraryDidChange(const PHChange& change) override {
        if (onChange)
            onChange(change);
        std::lock_guard lock(mutex);
        changes.push_back(change);
        threads.push_back(std::this_thread::get_id());
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return changes.size();
    }
    std::optional<PHChange> last() {
        std::lock_guard lock(mutex);
        if (changes.empty())
            return std::nullopt;
        return changes.back();
    }
    std::function<void(const PHChange&)> onChange;
    std::mutex mutex;
    std::vector<PHChange> changes;
    std::vector<std::thread::id> threads;
};

class TemporaryLibrary {
  public:
    TemporaryLibrary() : folder(dir.path() + QStringLiteral("/Pictures")) {
        QDir().mkpath(folder);
        catalog = dir.path() + QStringLiteral("/data/catalog.sqlite");
    }
    ~TemporaryLibrary() { close(); }

    // Opens (or reopens) the library on the folder, asks for access and
    // waits until the first scan is done.
    PHPhotoLibrary& open(bool requestAccess = true) {
        close();
        PHPhotoLibraryConfiguration configuration{folder, catalog, watch};
        configuration.mounts = mounts;
        library = std::make_shared<PHPhotoLibrary>(configuration);
        library->registerChangeObserver(&observer);
        PHPhotoLibrary::setShared(library);
        if (requestAccess)
            library->requestAccess();
        EXPECT_TRUE(library->waitUntilIdle());
        std::lock_guard lock(observer.mutex);
        observer.changes.clear();
        observer.threads.clear();
        return *library;
    }
    void close() {
        if (!library)
            return;
        library->unregisterChangeObserver(&observer);
        PHPhotoLibrary::setShared(nullptr);
        library.reset();
    }
    // Rescans and waits until the observers have seen the result.
    void settle() {
        library->rescan();
        EXPECT_TRUE(library->waitUntilIdle());
    }
    // Runs the change block and waits for its completion.
    std::pair<bool, QString> change(const PHPhotoLibrary::ChangeBlock& block) {
        std::mutex m;
        std::optional<std::pair<bool, QString>> result;
        library->performChanges(block, [&](bool ok, const QString& error) {
            std::lock_guard lock(m);
            result.emplace(ok, error);
        });
        EXPECT_TRUE(library->waitUntilIdle());
        std::lock_guard lock(m);
        return result.value_or(std::pair<bool, QString>{false, QStringLiteral("no completion")});
    }
    QString path(const QString& relative) const { return folder + QLatin1Char('/') + relative; }

    static PHFetchResult<PHAsset> allAssets() { return PHAsset::fetchAssets(); }
    static std::optional<PHAsset> assetNamed(const QString& fileName) {
        PHFetchOptions options;
        options.includeHiddenAssets = true;
        options.includeAssetSourceTypes =
            PHAssetSourceType::userLibrary | PHAssetSourceType::cloudShared;
        for (const PHAsset& a : PHAsset::fetchAssets(&options))
            if (a.originalFilename() == fileName)
                return a;
        return std::nullopt;
    }

    QTemporaryDir dir;
    QString folder;
    QString catalog;
    bool watch = true;                   // whether the library watches its folder
    std::shared_ptr<MountTable> mounts;  // none: the system's
    RecordingObserver observer;
    std::shared_ptr<PHPhotoLibrary> library;
};

// The file names of the assets, sorted.
inline QStringList sortedNamesOf(const PHFetchResult<PHAsset>& assets) {
    QStringList names;
    for (const PHAsset& a : assets)
        names.push_back(a.originalFilename());
    names.sort();
    return names;
}

inline QDateTime utc(int y, int mo, int d, int h = 12) {
    return QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::UTC);
}

}  // namespace vorla::test
