// The demo library maker on generated source photographs: byte-identical
// output from two runs, the number and size of the photos, capture dates over
// several years with GPS for some, the folders per package, and the refusals
// (missing sources, an existing library, nothing readable) that leave no
// half-made library behind.
#include "DemoLibrary.h"

#include "platform/media/Exiv2Setup.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vorla::demo {
namespace {

// Each test gets its own temporary directory with twelve generated PNG sources and writes its
// libraries beside them, so no test sees another's files.
class DemoLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        // Dealt out in turn by i % 3, so each package gets four sources.
        const char* packages[] = {"plasma-workspace-wallpapers", "mate-backgrounds",
                                  "python3-skimage"};
        for (int i = 0; i < 12; ++i) {
            // Indexes 0, 3, 6 and 9 are 1600 by 480, the other eight 640 by 480. Only the wide
            // ones exceed the limit of 800 that the date test sets.
            QImage image(i % 3 == 0 ? 1600 : 640, 480, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, image.width(), image.height());
            // The hue differs for each source, from 0 to 330, so no two pictures are the same.
            gradient.setColorAt(0, QColor::fromHsv(i * 30, 200, 230));
            // The remainder keeps the hue below 360: index 11 gives 450, which becomes 90.
            gradient.setColorAt(1, QColor::fromHsv((i * 30 + 120) % 360, 160, 60));
            painter.fillRect(image.rect(), gradient);
            painter.fillRect(QRect(40, 40, 120, 90), Qt::white);
            // The painter has to let go of the image before its colour space is set and it is
            // saved.
            painter.end();
            // Some sources carry a colour profile, as packaged pictures do.
            if (i % 4 == 1)
                image.setColorSpace(QColorSpace(QColorSpace::SRgb));
            // Indexes 3, 7 and 11 are tagged Adobe RGB, and 1, 5 and 9 sRGB; the other six carry
            // no profile.
            if (i % 4 == 3)
                image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
            QString path = dir.filePath(QStringLiteral("source-%1.png").arg(i));
            ASSERT_TRUE(image.save(path));
            sources.push_back({QString::fromLatin1(packages[i % 3]), path});
        }
    }

    // Relative path -> digest of the bytes.
    static std::map<QString, QByteArray> digests(const QString& root) {
        // Sorted by path, so two libraries compare equal whatever order the directory iterator
        // visits their files in.
        std::map<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString path = it.next();
            QFile file(path);
            // The function returns a value, which rules out ASSERT_TRUE here.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            // Relative to the root, so that libraries in different folders share their keys.
            files[QDir(root).relativeFilePath(path)] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        return files;
    }

    // Deletes the directory with everything in it when the fixture is destroyed.
    QTemporaryDir dir;
    std::vector<SourcePhoto> sources;
};

// Both runs use the same sources and options and differ only in the output folder, so any
// difference between the digests comes from the maker itself.
TEST_F(DemoLibrary, TwoRunsWriteTheSameFiles) {
    DemoOptions options;
    QString first = dir.filePath(QStringLiteral("first"));
    QString second = dir.filePath(QStringLiteral("second"));
    DemoResult a = makeDemoLibrary(sources, first, options);
    DemoResult b = makeDemoLibrary(sources, second, options);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    // Every source yields the full number of photos, so none of the twelve was skipped.
    EXPECT_EQ(a.photos, 12 * options.imagesPerSource);
    EXPECT_EQ(a.sourcesUsed, 12);
    auto one = digests(first);
    // The library holds the photos and no other file.
    EXPECT_EQ(one.size(), std::size_t(a.photos));
    // Compares names as well as contents.
    EXPECT_EQ(one, digests(second));
    // A successful run leaves no folder with the .partial suffix beside the library.
    EXPECT_FALSE(QDir(first + QStringLiteral(".partial")).exists());
    // One folder per package; the nature pictures form a shared album.
    for (const char* folder : {"Wallpapers", "Shared Albums/Nature", "Samples"})
        EXPECT_TRUE(QDir(first + QLatin1Char('/') + QLatin1String(folder)).exists()) << folder;
}

// Walks the whole library and checks each file by itself; what holds only for the set, such as the
// spread of years, is counted on the way and checked after the loop.
TEST_F(DemoLibrary, PhotosAreJpegsWithDatesOverYearsAndSomePositions) {
    QString output = dir.filePath(QStringLiteral("demo"));
    DemoOptions options;
    // Half the width of the wide sources and more than that of the others, so both the scaled and
    // the unscaled case occur.
    options.maximumSide = 800;
    DemoResult result = makeDemoLibrary(sources, output, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    prepareExiv2();
    std::set<int> years;
    int withPosition = 0, total = 0, wholePictures = 0;
    QDirIterator it(output, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString path = it.next();
        ++total;
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
        // Plain sRGB, without a profile for a reader to check.
        EXPECT_FALSE(QImageReader(path).read().colorSpace().isValid()) << path.toStdString();
        // Asked of the first reader, which has not decoded the picture; the profile check above
        // used a reader of its own.
        QSize size = reader.size();
        EXPECT_LE(std::max(size.width(), size.height()), 800);
        EXPECT_GE(std::min(size.width(), size.height()), 16);
        // The whole 1600 by 480 picture halves to 800 by 240, and a 640 by 480 one already fits.
        // The count is exact, so any further photo made from a source must have another size.
        if (size == QSize(800, 240) || size == QSize(640, 480))
            ++wholePictures;
        // encodeName turns the path into the file system's own encoding, which Exiv2 opens.
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        // Fatal because the iterator is dereferenced next, and a missing key gives end().
        ASSERT_NE(date, exif.end()) << path.toStdString();
        // Exif writes dates with colons between year, month and day.
        QDateTime taken =
            QDateTime::fromString(QString::fromStdString(date->toString()), "yyyy:MM:dd HH:mm:ss");
        ASSERT_TRUE(taken.isValid());
        years.insert(taken.date().year());
        // The latitude alone stands for a position.
        if (exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")) != exif.end())
            ++withPosition;
    }
    EXPECT_EQ(total, result.photos);
    EXPECT_GE(years.size(), 3u);
    // With the next check, at least one photo has a position and at least one has none.
    EXPECT_GT(withPosition, 0);
    EXPECT_LT(withPosition, total);
    // The first photo of every source is the whole picture, scaled.
    EXPECT_EQ(wholePictures, 12);
}

// Three cases in turn: one unreadable source among good ones is only reported, an existing library
// is refused, and a list with nothing readable creates no folder.
TEST_F(DemoLibrary, RefusesWithoutLeavingAHalfLibrary) {
    auto withMissing = sources;
    // A thirteenth source whose file does not exist.
    withMissing.push_back({QStringLiteral("python3-skimage"), dir.filePath("absent.png")});
    QString output = dir.filePath(QStringLiteral("demo"));
    DemoResult result = makeDemoLibrary(withMissing, output);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.missingSources, QStringList{dir.filePath("absent.png")});

    // An existing library is never written into.
    DemoResult again = makeDemoLibrary(sources, output);
    EXPECT_FALSE(again.ok);
    // The file count is still that of the first run, so the refused one added and removed nothing.
    EXPECT_EQ(digests(output).size(), std::size_t(result.photos));

    // Nothing readable: no library at all.
    QString empty = dir.filePath(QStringLiteral("empty"));
    DemoResult none = makeDemoLibrary({{QStringLiteral("x"), dir.filePath("absent.png")}}, empty);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(QDir(empty).exists());
    // The working folder must be gone after a failure too.
    EXPECT_FALSE(QDir(empty + QStringLiteral(".partial")).exists());
}

// Uses no fixture, since only the list is parsed and the pictures it names need not exist.
TEST(DemoCorpus, ReadsPackageAndPathSkippingComments) {
    QTemporaryDir dir;
    QFile list(dir.filePath("corpus.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // A comment, an empty line, a path containing a space, and an entry with blanks at both ends.
    // The package ends at the first space after it and the rest is the path, so "a b.jpg" stays
    // whole.
    list.write("# comment\n\nmate-backgrounds /usr/share/a b.jpg\n  python3-skimage /x.png  \n");
    // Closing writes out the buffered text before readCorpus opens the file.
    list.close();
    auto sources = readCorpus(list.fileName());
    // Fatal, because the checks below index both entries.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].package, QStringLiteral("mate-backgrounds"));
    EXPECT_EQ(sources[0].path, QStringLiteral("/usr/share/a b.jpg"));
    EXPECT_EQ(sources[1].path, QStringLiteral("/x.png"));
}

}  // namespace
}  // namespace vorla::demo
