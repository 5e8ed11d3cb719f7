// What the metadata reader finds in generated files of every kind.

#include "MediaFixtures.h"
#include "platform/media/ExifOrientation.h"
#include "platform/photos/internal/PhotoMetadataReader.h"
#include "platform/photos/internal/XmpPacketProbe.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::PhotoSpec;
using test::VideoSpec;

std::optional<PhotoFileMetadata> readFile(const QString& path, QString* error = nullptr) {
    QFileInfo info(path);
    // Only the path and the size come from the file on disk; the two other values are fixed, so
    // they are the same for every read in these tests. QFileInfo gives size 0 for a file that does
    // not exist.
    PhotoFileIdentity identity{path, 1, info.size(), 0};
    QString message;
    // The reader is handed a usable string even when the caller passes none. The message is then
    // dropped, so a caller that wants to print the reason for a failed read has to pass its own
    // string.
    return PhotoMetadataReader::read(identity, error ? error : &message);
}

// 10:30 at two hours east of UTC is the instant 08:30 UTC. QDateTime compares instants, so the
// checks against toUTC() fail if the reader drops or misapplies the offset, even when the clock
// time looks right.
const QDateTime taken(QDate(2019, 5, 12), QTime(10, 30), QTimeZone(2 * 3600));

// One row of the table: write gets the full path and returns whether it made the file, and check
// runs only after a successful read. An ASSERT that fails inside check leaves just that lambda, so
// the later rows still run.
struct StillCase {
    const char* name;
    const char* file;
    std::function<bool(const QString&)> write;
    std::function<void(const PhotoFileMetadata&)> check;
};

TEST(PhotoMetadataReader, ReadsStillsOfEveryKind) {
    QTemporaryDir dir;
    PhotoSpec dated;
    dated.dateTaken = taken;
    // The negative longitude matters: EXIF keeps coordinates as magnitudes with a separate letter
    // for the hemisphere, so a reader that ignores the letter would give +13.405 and fail.
    dated.location = test::FixtureLocation{52.52, -13.405};
    PhotoSpec rotated;
    rotated.width = 80;
    rotated.height = 50;
    // Orientation 6 is a quarter turn, so the stored 80 by 50 must be reported as 50 by 80. The
    // longer side is only 1.6 times the shorter, which must not count as a panorama.
    rotated.orientation = 6;
    PhotoSpec faces;
    // The ampersand has to be escaped in XMP, which is XML, so this name also shows that it comes
    // back unescaped. The expected list puts these names before the one from the second form.
    faces.faces = {QStringLiteral("Alice"), QStringLiteral("Bob & Co")};
    faces.microsoftFaces = {QStringLiteral("Carol")};
    PhotoSpec selfie;
    selfie.lensModel = QStringLiteral("Phone front camera 2.2mm f/2.4");
    PhotoSpec wide;
    // 200 by 50 is a ratio of 4, well past the 2 in the case's name, and no projection is set, so
    // the shape alone has to mark the panorama.
    wide.width = 200;
    wide.height = 50;
    PhotoSpec projected;
    // No size is set here, so the picture keeps the fixture's default shape and the mark can come
    // only from the projection metadata.
    projected.panoramaProjection = true;

    const StillCase cases[] = {
        {"jpeg date and gps", "a.jpg", [&](auto p) { return MediaFixtures::writeJpeg(p, dated); },
         [](const PhotoFileMetadata& m) {
             EXPECT_EQ(m.mediaType, PHAssetMediaType::image);
             ASSERT_TRUE(m.creationDate);
             EXPECT_EQ(*m.creationDate, taken.toUTC());
             ASSERT_TRUE(m.location);
             EXPECT_NEAR(m.location->latitude, 52.52, 1e-4);
             EXPECT_NEAR(m.location->longitude, -13.405, 1e-4);
             EXPECT_EQ(m.pixelWidth, 64);
             EXPECT_EQ(m.pixelHeight, 48);
         }},
        {"jpeg without metadata", "plain.jpg", [&](auto p) { return MediaFixtures::writeJpeg(p); },
         [](const PhotoFileMetadata& m) {
             // The file does have a modification time, yet the reader must leave the date empty
             // instead of filling it in from there.
             EXPECT_FALSE(m.creationDate);
             EXPECT_FALSE(m.location);
             EXPECT_TRUE(m.people.isEmpty());
         }},
        {"orientation swaps the displayed size", "r.jpg",
         [&](auto p) { return MediaFixtures::writeJpeg(p, rotated); },
         [](const PhotoFileMetadata& m) {
             EXPECT_EQ(m.pixelWidth, 50);
             EXPECT_EQ(m.pixelHeight, 80);
             EXPECT_FALSE(m.mediaSubtypes & PHAssetMediaSubtype::photoPanorama);
         }},
        {"face regions of both forms", "f.jpg",
         [&](auto p) { return MediaFixtures::writeJpeg(p, faces); },
         [](const PhotoFileMetadata& m) {
             EXPECT_EQ(m.people, (QStringList{"Alice", "Bob & Co", "Carol"}));
         }},
        {"front lens is a selfie", "s.jpg",
         [&](auto p) { return MediaFixtures::writeJpeg(p, selfie); },
         [](const PhotoFileMetadata& m) { EXPECT_TRUE(m.selfie); }},
        {"2:1 is a panorama", "w.jpg", [&](auto p) { return MediaFixtures::writeJpeg(p, wide); },
         [](const PhotoFileMetadata& m) {
             EXPECT_TRUE(m.mediaSubtypes & PHAssetMediaSubtype::photoPanorama);
         }},
        {"projection metadata is a panorama", "p.jpg",
         [&](auto p) { return MediaFixtures::writeJpeg(p, projected); },
         [](const PhotoFileMetadata& m) {
             EXPECT_TRUE(m.mediaSubtypes & PHAssetMediaSubtype::photoPanorama);
         }},
        {"png named as a screenshot", "Screenshot from 2024-01-02 10-11-12.png",
         [&](auto p) { return MediaFixtures::writePng(p); },
         [](const PhotoFileMetadata& m) {
             // Nothing but the file name hints at a screenshot here, since the PNG is written with
             // the default spec. The next case is the counterpart, a PNG whose name says nothing.
             EXPECT_TRUE(m.mediaSubtypes & PHAssetMediaSubtype::photoScreenshot);
         }},
        {"other png", "drawing.png", [&](auto p) { return MediaFixtures::writePng(p, dated); },
         [](const PhotoFileMetadata& m) {
             EXPECT_FALSE(m.mediaSubtypes & PHAssetMediaSubtype::photoScreenshot);
             EXPECT_TRUE(m.creationDate);
         }},
        {"heic with date, gps and faces", "h.heic",
         [&](auto p) {
             // A copy, because dated is captured by reference and shared with other rows; adding a
             // face to it directly would change whatever is written from it afterwards.
             PhotoSpec s = dated;
             s.faces = {QStringLiteral("Dora")};
             return MediaFixtures::writeHeic(p, s);
         },
         [](const PhotoFileMetadata& m) {
             EXPECT_EQ(m.pixelWidth, 64);
             EXPECT_EQ(m.pixelHeight, 48);
             ASSERT_TRUE(m.creationDate);
             EXPECT_EQ(*m.creationDate, taken.toUTC());
             ASSERT_TRUE(m.location);
             EXPECT_NEAR(m.location->latitude, 52.52, 1e-4);
             EXPECT_EQ(m.people, QStringList{"Dora"});
         }},
        {"animated gif", "anim.gif", [&](auto p) { return MediaFixtures::writeAnimatedGif(p, 3); },
         [](const PhotoFileMetadata& m) { EXPECT_TRUE(m.animated); }},
    };
    for (const StillCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QLatin1Char('/') + QString::fromUtf8(c.file);
        // A file that cannot be written or read ends the whole test here, unlike a failed check
        // further down, which ends only its own case.
        ASSERT_TRUE(c.write(path));
        QString error;
        auto meta = readFile(path, &error);
        ASSERT_TRUE(meta) << error.toStdString();
        c.check(*meta);
    }
}

// Names repeat in a cycle: namesFrom(5, 3) gives Person 0, 1, 2, 0, 1. A shorter list of distinct
// names is the start of a longer one, so namesFrom(people, people) is what must remain when one
// person too many is written. distinct must not be 0 when count is above 0.
QStringList namesFrom(int count, int distinct) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Person %1").arg(i % distinct);
    return names;
}

// Face regions from none to a hostile many: each name once, no more than the
// bounds, and a packet past its bound is not parsed at all (the file still
// reads, with its size), in each format whose packet can be that large.
TEST(PhotoMetadataReader, FaceRegionsAreBounded) {
    QTemporaryDir dir;
    // Both limits are taken from the reader, so the cases at and just past them move along when a
    // limit is changed.
    constexpr int people = PhotoMetadataReader::maxPeoplePerFile;
    constexpr int regions = PhotoMetadataReader::maxRegionNamesPerFile;
    struct Case {
        const char* what;
        const char* file;
        QStringList faces;
        QStringList expected;
    };
    const QStringList hostile = namesFrom(40'000, 40'000);
    // Enough for a packet past the bound in every other container.
    const QStringList pastTheBound = namesFrom(3'000, 3'000);
    const Case cases[] = {
        {"none", "n0.png", {}, {}},
        {"one", "n1.png", {"Alice"}, {"Alice"}},
        {"one, twice", "n1x2.png", {"Alice", "Alice"}, {"Alice"}},
        {"as many people as a file may name", "people.png", namesFrom(people, people),
         namesFrom(people, people)},
        {"one person more", "people1.png", namesFrom(people + 1, people + 1),
         namesFrom(people, people)},
        // Three people in more regions than a file may give: all three are
        // in the first ones.
        {"few people in many regions", "regions.png", namesFrom(regions + 100, 3), namesFrom(3, 3)},
        {"40,000 regions", "hostile.png", hostile, {}},
        {"a packet past the bound in WebP", "large.webp", pastTheBound, {}},
        {"a packet past the bound in TIFF", "large.tif", pastTheBound, {}},
        {"a packet past the bound in HEIC", "large.heic", pastTheBound, {}},
        {"a packet past the bound in a PNG named .webp", "disguised.webp", pastTheBound, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + QLatin1Char('/') + QString::fromUtf8(c.file);
        PhotoSpec spec;
        spec.faces = c.faces;
        const QString name = QString::fromUtf8(c.file);
        bool written = false;
        // The order of the branches matters: disguised.webp has to be caught before the general
        // writer, which would otherwise get a .webp name. It is written as a PNG under a .png name
        // and renamed afterwards, so that content and extension disagree.
        if (name.endsWith(".heic"))
            written = MediaFixtures::writeHeic(path, spec);
        else if (name.startsWith("disguised"))
            written =
                MediaFixtures::writePng(path + ".png", spec) && QFile::rename(path + ".png", path);
        else
            written = MediaFixtures::writeStill(path, spec);
        ASSERT_TRUE(written);
        // Guards the premise of the large cases, those with 3,000 or 40,000 names: if the packet
        // were within the bound, an empty list of people would not show that the bound works. For
        // HEIC only the file's size is compared, as the probe is not asked about that format.
        if (c.faces.size() > 1000) {
            ASSERT_GT(QFileInfo(path).size(), PhotoMetadataReader::maxXmpPacketBytes);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            if (!name.endsWith(".heic"))
                ASSERT_GT(XmpPacketProbe::packetSize(file), PhotoMetadataReader::maxXmpPacketBytes);
        }
        QString error;
        const auto meta = readFile(path, &error);
        ASSERT_TRUE(meta) << error.toStdString();
        // For a packet past the bound the expected list is empty, not cut short, while the read
        // still succeeds and the size below is still right.
        EXPECT_EQ(meta->people, c.expected);
        EXPECT_EQ(meta->pixelWidth, 64);
        EXPECT_EQ(meta->pixelHeight, 48);
    }
}

TEST(PhotoMetadataReader, ReadsVideos) {
    QTemporaryDir dir;
    VideoSpec normal;
    normal.seconds = 2;
    normal.creationTime = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    normal.location = test::FixtureLocation{48.8566, 2.3522};
    const QString mov = dir.path() + QStringLiteral("/clip.mov");
    ASSERT_TRUE(MediaFixtures::writeVideo(mov, normal));
    auto meta = readFile(mov);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->mediaType, PHAssetMediaType::video);
    // The length is compared with a tolerance because a video consists of whole frames and its
    // container may round times; the creation time below must match exactly.
    EXPECT_NEAR(meta->duration, 2.0, 0.2);
    EXPECT_EQ(meta->pixelWidth, 64);
    ASSERT_TRUE(meta->creationDate);
    EXPECT_EQ(*meta->creationDate, *normal.creationTime);
    ASSERT_TRUE(meta->location);
    EXPECT_NEAR(meta->location->latitude, 48.8566, 1e-3);
    EXPECT_NEAR(meta->location->longitude, 2.3522, 1e-3);
    EXPECT_FALSE(meta->mediaSubtypes & PHAssetMediaSubtype::videoHighFrameRate);

    VideoSpec fast;
    // Half a second at 120 frames per second is about 60 frames, enough to show the rate while the
    // file stays small. No creation time is set, so the date must stay empty for this video.
    fast.framesPerSecond = 120;
    fast.seconds = 0.5;
    const QString slomo = dir.path() + QStringLiteral("/slomo.mp4");
    ASSERT_TRUE(MediaFixtures::writeVideo(slomo, fast));
    meta = readFile(slomo);
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->mediaSubtypes & PHAssetMediaSubtype::videoHighFrameRate);
    EXPECT_FALSE(meta->creationDate);
}

TEST(PhotoMetadataReader, RefusesDamagedAndForeignFiles) {
    QTemporaryDir dir;
    const QString good = dir.path() + QStringLiteral("/good.jpg");
    ASSERT_TRUE(MediaFixtures::writeJpeg(good));
    const QString good2 = dir.path() + QStringLiteral("/good.png");
    ASSERT_TRUE(MediaFixtures::writePng(good2));
    // The rows fail at different stages: damaged data behind a right name, no data at all, foreign
    // data behind a media name, and a name that is not a media name.
    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const QString&)> write;
    } cases[] = {
        {"truncated jpeg", "t.jpg",
         [&](auto p) { return MediaFixtures::writeTruncatedCopy(good, p, 300); }},
        {"truncated png", "t.png",
         [&](auto p) { return MediaFixtures::writeTruncatedCopy(good2, p, 60); }},
        {"empty file", "e.jpg", [](auto p) { return MediaFixtures::writeBytes(p, {}); }},
        {"text named as heic", "x.heic",
         [](auto p) { return MediaFixtures::writeBytes(p, "hello world, no image"); }},
        {"text named as video", "x.mp4",
         [](auto p) { return MediaFixtures::writeBytes(p, QByteArray(4096, 'v')); }},
        {"not a media name", "notes.txt",
         [](auto p) { return MediaFixtures::writeBytes(p, "text"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QLatin1Char('/') + QString::fromUtf8(c.file);
        ASSERT_TRUE(c.write(path));
        // Fresh for each case, so a reason left by an earlier refusal cannot satisfy the check
        // that this one gave its own.
        QString error;
        EXPECT_FALSE(readFile(path, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PhotoMetadataReader, ParsesIso6709) {
    // The signs separate the fields: +52.5200 is the latitude, -013.4050 the longitude and +034.5
    // the altitude, with the slash as the end.
    auto l = PhotoMetadataReader::parseIso6709(QStringLiteral("+52.5200-013.4050+034.5/"));
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->latitude, 52.52);
    EXPECT_DOUBLE_EQ(l->longitude, -13.405);
    // A missing altitude becomes 0 here and fails the comparison with 34.5, instead of an empty
    // optional being read.
    EXPECT_DOUBLE_EQ(l->altitude.value_or(0), 34.5);
    // Well formed, but a latitude of 95 lies beyond the pole at 90, so the range has to be checked
    // as well as the syntax.
    EXPECT_FALSE(PhotoMetadataReader::parseIso6709(QStringLiteral("+95.0+010.0/")));
    EXPECT_FALSE(PhotoMetadataReader::parseIso6709(QStringLiteral("somewhere")));
}

// The library reads metadata on several threads, and the image manager reads
// EXIF orientations on others: exiv2's XMP toolkit is shared by all of them
// (the ThreadSanitizer run of this test checks that nothing races).
TEST(PhotoMetadataReader, ReadsFromManyThreadsAtOnce) {
    QTemporaryDir dir;
    PhotoSpec spec;
    spec.faces = {QStringLiteral("Alice")};
    spec.orientation = 6;
    std::vector<QString> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(dir.filePath(QStringLiteral("f%1.jpg").arg(i)));
        ASSERT_TRUE(MediaFixtures::writeJpeg(paths.back(), spec));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // rest is shared by reference, which works because the paths are complete before the first
        // thread starts and the threads are joined before anything goes out of scope.
        readers.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                // Eight threads over four files: threads 0 and 4 both start with file 0 and then
                // move on in step, so the same file is read by several threads as well as
                // different files side by side.
                const QString& path = paths[(t + round) % paths.size()];
                QString error;
                const auto meta = readFile(path, &error);
                // The order keeps an empty result from being dereferenced. The orientation is read
                // only when the names were right, and failures are counted instead of asserted, so
                // a thread finishes its ten rounds whatever happens.
                if (!meta || meta->people != QStringList{"Alice"} ||
                    ExifOrientation::read(path) != 6)
                    ++wrong;
            }
        });
    }
    // Joining comes before the count is read, since it would otherwise miss late failures, and a
    // std::thread destroyed while still joinable ends the program.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vorla
