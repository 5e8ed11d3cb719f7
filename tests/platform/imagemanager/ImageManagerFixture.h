#pragma once
// A temporary photo folder with generated files and image managers that use
// a private thumbnail cache, plus a recorder of delivered results.

#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"
#include "platform/imagemanager/PHImageManager.h"

#include "MediaFixtures.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace vorla::test {

// Every result a handler got, with the thread it came on. Thread-safe.
struct ImageResults {
    struct Entry {
        QImage image;
        QVariantMap info;
        QThread* thread = nullptr;
    };

    PHImageManager::ImageResultHandler handler() {
        return [this](const QImage& image, const QVariantMap& info) {
            std::lock_guard lock(mutex);
            entries.push_back({image, info, QThread::currentThread()});
        };
    }
    std::vector<Entry> snapshot() const {
        std::lock_guard lock(mutex);
        return entries;
    }
    int finals() const;
    // Waits (running the main loop) until a final result has come.
    bool waitForFinal(int timeoutMs = 10000) const;

    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

bool isFinal(const QVariantMap& info);

class ImageManagerTest : public ::testing::Test {
  protected:
    void SetUp() override;

    QString file(const QString& name) const { return dir_.filePath(name); }
    PHImageManagerConfiguration configuration() const;
    ImageRequestSource photo(const QString& path, const QString& id = "photo") const;
    // A 1200 x 900 quadrant JPEG stored turned, with EXIF orientation 6.
    const QString& turnedJpeg() const { return turnedJpeg_; }

    QTemporaryDir dir_;
    QString turnedJpeg_;
    std::shared_ptr<FakeRemoteOriginalsProvider> remote_ =
        std::make_shared<FakeRemoteOriginalsProvider>();
};

}  // namespace vorla::test
