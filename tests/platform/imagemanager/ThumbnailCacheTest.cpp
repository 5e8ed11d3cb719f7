/*
 * Checks how thumbnails are named, stored, validated and found again in an on-disk cache shared
 * with other programs, and how the renderer uses that cache. The fixture writes a photo and opens
 * a cache in one temporary folder; tests then store through the cache or plant a PNG as another
 * program would, change the photo or its description, and look again. An entry counts as valid
 * when its recorded URI and modification time match the source, so most cases turn on the file's
 * time.
 */
#include "platform/imagemanager/internal/ImageRequestRenderer.h"
#include "platform/imagemanager/internal/ThumbnailCache.h"

#include "MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorla {
namespace {

class ThumbnailCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The space and the non-ASCII letter force the URI to be percent-encoded in each test that
        // uses this photo.
        photo_ = dir_.filePath("photos/a b/Ürlaub.jpg");
        QDir().mkpath(QFileInfo(photo_).path());
        ASSERT_TRUE(test::writeJpeg(photo_, test::quadrantImage({800, 600})));
    }

    // Describes the photo afresh at each call, so the result follows changes of its time and size.
    // The photo must exist, as the result is dereferenced unchecked.
    ThumbnailCache::Source source() const { return *ThumbnailCache::describe(photo_); }

    // A thumbnail as another program would write it.
    void writeForeign(ThumbnailSize size, const QImage& image, const QString& mtime) {
        QImage png = image.convertToFormat(QImage::Format_ARGB32);
        png.setText("Thumb::URI", QString::fromUtf8(ThumbnailCache::uriForPath(photo_)));
        // Taken as text so that a test can write a fractional or wrong time. No Thumb::Size is
        // written, which a later check relies on.
        png.setText("Thumb::MTime", mtime);
        png.setText("Software", "another viewer");
        const QString path = cache_.thumbnailPath(photo_, size);
        // The folder of this size class may not exist yet if the cache has stored nothing in it.
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(png.save(path, "PNG"));
    }

    // Must be declared before cache_, whose initializer takes its path from this folder.
    QTemporaryDir dir_;
    ThumbnailCache cache_{dir_.filePath("thumbnails")};
    QString photo_;
};

TEST_F(ThumbnailCacheTest, NamesFollowTheUriAndTheSizeClasses) {
    // URIs and names as GLib's g_filename_to_uri and MD5 make them (computed
    // with GLib itself), so that thumbnails are shared with GLib desktops.
    const struct {
        QByteArray path;
        QByteArray uri;
        QByteArray md5;
    } names[] = {
        {"/tmp/a b/%\xc3\xbc.jpg", "file:///tmp/a%20b/%25%C3%BC.jpg",
         "7072e7a8b255fac6c1332398d2e77e25"},
        {"/home/u/Pictures/x;y[1].jpg", "file:///home/u/Pictures/x%3By%5B1%5D.jpg",
         "6b4f4b4eb93b4aa92432bdaafc001295"},
        {"/photos/caf\xe9 #2?.jpg", "file:///photos/caf%E9%20%232%3F.jpg",
         "76885f95f62ec3c038eed3860a4096ed"},
        {"/p/!$&'()*+,-.:=@_~.jpg", "file:///p/!$&'()*+,-.:=@_~.jpg",
         "6252c605bc91918960d88bba5bd90236"},
        {"/p/tab\tnew\nline\"<>^`{|}\\.png",
         "file:///p/tab%09new%0Aline%22%3C%3E%5E%60%7B%7C%7D%5C.png",
         "7489bbc72ecefd3b373314a0708c182c"},
    };
    for (const auto& name : names) {
        // Built from raw bytes because one path holds a lone 0xE9, which is not valid UTF-8 and
        // must still come out as %E9.
        const FilePath path = FilePath::fromBytes(name.path);
        EXPECT_EQ(ThumbnailCache::uriForPath(path), name.uri);
        // The file name is the MD5 of the URI, not of the path, so a difference in escaping would
        // give another name and the thumbnail would not be shared.
        EXPECT_EQ(cache_.thumbnailPath(path, ThumbnailSize::large),
                  cache_.rootDirectory() + "/large/" + name.md5 + ".png");
    }
    // Each class includes its upper bound: 128 is still normal, 129 already large, and 1025 is
    // beyond the largest class.
    const std::pair<int, std::optional<ThumbnailSize>> sizes[] = {
        {1, ThumbnailSize::normal},   {128, ThumbnailSize::normal},  {129, ThumbnailSize::large},
        {512, ThumbnailSize::xLarge}, {513, ThumbnailSize::xxLarge}, {1024, ThumbnailSize::xxLarge},
        {1025, std::nullopt}};
    for (const auto& [side, expected] : sizes)
        EXPECT_EQ(ThumbnailCache::sizeFor(side), expected) << side;
    EXPECT_STREQ(ThumbnailCache::folderName(ThumbnailSize::xxLarge), "xx-large");
}

TEST_F(ThumbnailCacheTest, StoredThumbnailIsPrivateAtomicAndValid) {
    const QImage thumb = test::quadrantImage({128, 96});
    ASSERT_TRUE(cache_.store(source(), ThumbnailSize::normal, thumb, {800, 600}, "image/jpeg"));
    const QString path = cache_.thumbnailPath(photo_, ThumbnailSize::normal);
    // Group and others get nothing (0600 files, 0700 folders).
    const QFileDevice::Permissions groupOrOther = QFile::ReadGroup | QFile::WriteGroup |
                                                  QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::WriteOther | QFile::ExeOther;
    for (const QString& p : {path, QFileInfo(path).path(), cache_.rootDirectory()}) {
        EXPECT_FALSE(QFileInfo(p).permissions() & groupOrOther) << qPrintable(p);
        EXPECT_TRUE(QFileInfo(p).permissions() & QFile::WriteOwner) << qPrintable(p);
    }
    // Nothing but the renamed file is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    QImage png(path);
    EXPECT_EQ(png.text("Thumb::URI").toUtf8(), ThumbnailCache::uriForPath(photo_));
    // The time is recorded in whole seconds since the epoch, so changes within one second cannot
    // be told apart by it.
    EXPECT_EQ(png.text("Thumb::MTime").toLongLong(),
              QFileInfo(photo_).lastModified().toSecsSinceEpoch());
    EXPECT_EQ(png.text("Thumb::Size").toLongLong(), QFileInfo(photo_).size());
    EXPECT_EQ(png.text("Thumb::Mimetype"), "image/jpeg");
    EXPECT_TRUE(png.hasAlphaChannel());

    const QImage found = cache_.find(source(), ThumbnailSize::normal);
    EXPECT_EQ(found.size(), QSize(128, 96));
    EXPECT_TRUE(found == png);
    // QImage equality also compares the pixel format, so the input is converted to the format of
    // the stored PNG first.
    EXPECT_TRUE(found == thumb.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(test::showsQuadrantsUpright(found));
    // A lookup is for one class only: the normal thumbnail does not answer for large.
    EXPECT_TRUE(cache_.find(source(), ThumbnailSize::large).isNull());
    // Larger than its class, or a file inside the cache itself: not stored.
    EXPECT_FALSE(cache_.store(source(), ThumbnailSize::normal, test::quadrantImage({200, 100})));
    // Only the path changes, to the thumbnail just stored. Without this refusal the cache would
    // make thumbnails of its own thumbnails.
    auto inside = source();
    inside.path = path;
    EXPECT_FALSE(cache_.store(inside, ThumbnailSize::normal, thumb));
}

TEST_F(ThumbnailCacheTest, StaleOrForeignEntriesAreCheckedLikeOurOwn) {
    ASSERT_TRUE(cache_.store(source(), ThumbnailSize::normal, test::quadrantImage({128, 96})));
    // The file changed: a different modification time makes the thumbnail stale.
    QFile file(photo_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Only the time moves, by an hour; content and size stay the same, so the time alone must make
    // the entry stale. Qt needs the file open to set it.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(cache_.find(source(), ThumbnailSize::normal).isNull());

    // Another program's thumbnail with a fractional time and no size key is valid.
    const qint64 mtime = source().mtime;
    QImage green(128, 96, QImage::Format_RGB32);
    green.fill(Qt::green);
    // Replaces the stale entry under the same name. With a time of 1000 the key would read
    // "1000.25", which still matches 1000 as whole seconds are compared.
    writeForeign(ThumbnailSize::normal, green, QString::number(mtime) + ".25");
    EXPECT_EQ(cache_.find(source(), ThumbnailSize::normal).pixelColor(5, 5), QColor(Qt::green));
    // ... but not one for another file, or with a time that does not match.
    writeForeign(ThumbnailSize::large, green, QString::number(mtime + 1));
    // One second off is enough to reject an entry, even though its URI is right.
    EXPECT_TRUE(cache_.find(source(), ThumbnailSize::large).isNull());
    auto other = source();
    // Time and size still match, but another path gives another URI and thus another file name.
    other.path = dir_.filePath("other.jpg");
    EXPECT_TRUE(cache_.find(other, ThumbnailSize::normal).isNull());
    auto resized = source();
    resized.size += 1;
    EXPECT_FALSE(cache_.find(resized, ThumbnailSize::normal).isNull());  // no size key: not checked
}

TEST_F(ThumbnailCacheTest, RendererServesForeignThumbnailsAndRemakesStaleOnes) {
    // A second cache object on the same root, so files planted through the fixture's cache are
    // visible to the renderer.
    auto cache = std::make_shared<ThumbnailCache>(cache_.rootDirectory());
    ImageRequestRenderer renderer(cache, 100'000'000);
    ImageRenderSpec spec;
    spec.targetSize = {80, 80};
    spec.resizeMode = PHImageRequestOptionsResizeMode::exact;

    QImage green(128, 96, QImage::Format_RGB32);
    green.fill(Qt::green);
    writeForeign(ThumbnailSize::normal, green, QString::number(source().mtime));
    const ImageRenderResult fromForeign = renderer.render(photo_, {}, spec);
    ASSERT_EQ(fromForeign.status, DecodeStatus::ok);
    // The 128 by 96 thumbnail is scaled to fit 80 by 80: 96 * 80 / 128 = 60.
    EXPECT_EQ(fromForeign.image.size(), QSize(80, 60));
    EXPECT_EQ(fromForeign.image.pixelColor(40, 30), QColor(Qt::green));

    // The photo is rewritten: the old thumbnail is stale, a new one is made from the file.
    ASSERT_TRUE(test::writeJpeg(photo_, test::quadrantImage({800, 600})));
    QFile file(photo_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The rewrite may fall into the same second as the first one, which would leave the green
    // thumbnail valid. Moving the time back a minute rules that out.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime));
    file.close();
    const ImageRenderResult remade = renderer.render(photo_, {}, spec);
    ASSERT_EQ(remade.status, DecodeStatus::ok);
    // The planted thumbnail is plain green, so upright quadrants can only come from the photo
    // itself.
    EXPECT_TRUE(test::showsQuadrantsUpright(remade.image));
    const QImage stored = cache_.find(source(), ThumbnailSize::normal);
    // The stored thumbnail fills its class, not the request: 800 by 600 becomes 128 by 96 although
    // only 80 by 80 was asked for.
    EXPECT_EQ(stored.size(), QSize(128, 96));
    EXPECT_TRUE(test::showsQuadrantsUpright(stored));
}

TEST_F(ThumbnailCacheTest, HeifThumbnailServesASmallResultWithoutAFullDecode) {
    const QString heic = dir_.filePath("photo.heic");
    // The primary image has 1024 * 768 = 786,432 pixels, above the renderer's limit of 100,000,
    // while the embedded 240 by 180 thumbnail has 43,200.
    ASSERT_TRUE(test::writeHeic(heic, test::quadrantImage({1024, 768}), 240));
    // The limit forbids decoding the primary image, so only the embedded thumbnail can serve.
    ImageRequestRenderer renderer(std::make_shared<ThumbnailCache>(cache_.rootDirectory()),
                                  100'000);
    ImageRenderSpec spec;
    spec.targetSize = {200, 200};
    spec.resizeMode = PHImageRequestOptionsResizeMode::exact;
    const ImageRenderResult result = renderer.render(heic, {}, spec);
    ASSERT_EQ(result.status, DecodeStatus::ok);
    EXPECT_EQ(result.image.size(), QSize(200, 150));
    EXPECT_TRUE(test::showsQuadrantsUpright(result.image));
    // A 256-pixel class thumbnail cannot be made from 240 pixels: none is kept.
    EXPECT_FALSE(QFile::exists(cache_.thumbnailPath(heic, ThumbnailSize::large)));
    // A side of 100 falls into the normal class, and 240 pixels are enough to make its 128, so
    // this time a thumbnail is kept.
    spec.targetSize = {100, 100};
    EXPECT_EQ(renderer.render(heic, {}, spec).status, DecodeStatus::ok);
    EXPECT_TRUE(QFile::exists(cache_.thumbnailPath(heic, ThumbnailSize::normal)));
}

}  // namespace
}  // namespace vorla
