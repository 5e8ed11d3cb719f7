/*
 * Prepares the turned sample photo and private settings for image manager tests, and counts the
 * final results recorded.
 */
#include "ImageManagerFixture.h"

#include "TestSupport.h"

namespace vorla::test {

bool isFinal(const QVariantMap& info) {
    // The degraded flag alone decides, so an answer without an image can be final too.
    return !PHImageInfoFlag(info, PHImageResultIsDegradedKey);
}

int ImageResults::finals() const {
    std::lock_guard lock(mutex);
    int count = 0;
    for (const auto& entry : entries)
        count += isFinal(entry.info) ? 1 : 0;
    return count;
}

bool ImageResults::waitForFinal(int timeoutMs) const {
    // finals() locks the mutex itself, so the caller must not hold it.
    return waitUntil([this] { return finals() > 0; }, timeoutMs);
}

void ImageManagerTest::SetUp() {
    turnedJpeg_ = file("turned.jpg");
    // Stored as 900 x 1200; orientation 6 turns it back to 1200 x 900.
    ASSERT_TRUE(writeJpeg(turnedJpeg_, storedForOrientation(quadrantImage({1200, 900}), 6)));
    ASSERT_TRUE(setExifOrientation(turnedJpeg_, 6));
}

PHImageManagerConfiguration ImageManagerTest::configuration() const {
    PHImageManagerConfiguration configuration;
    // The same folder on each call, so managers within one test share thumbnails.
    configuration.thumbnailDirectory = dir_.filePath("thumbnails");
    return configuration;
}

ImageRequestSource ImageManagerTest::photo(const QString& path, const QString& id) const {
    ImageRequestSource source;
    source.localIdentifier = id;
    source.path = path;
    return source;
}

}  // namespace vorla::test
