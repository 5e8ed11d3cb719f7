// Files that another program adds, changes or removes while the library is
// open reach the observers on their own.

#include "PhotoLibraryTestSupport.h"
#include "platform/photos/internal/PhotoLibraryEngine.h"

#include <QDir>
#include <QFile>

#include <atomic>

namespace vorla {
namespace {

using test::MediaFixtures;
using test::TemporaryLibrary;
using test::utc;

bool hasAsset(const QString& name) {
    return TemporaryLibrary::assetNamed(name).has_value();
}

TEST(PhotoLibraryWatch, FollowsFilesChangedByOtherPrograms) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    lib.open();
    const PHAsset a = *TemporaryLibrary::assetNamed("a.jpg");

    struct Step {
        const char* name;
        std::function<bool()> act;
        std::function<bool()> done;
    } steps[] = {
        {"file added", [&] { return MediaFixtures::writeJpeg(lib.path("b.jpg")); },
         [] { return hasAsset("b.jpg"); }},
        {"folder with a file added",
         [&] { return MediaFixtures::writeVideo(lib.path("2024/trip/clip.mp4")); },
         [] { return hasAsset("clip.mp4"); }},
        {"file in a new folder added later",
         [&] { return MediaFixtures::writePng(lib.path("2024/trip/map.png")); },
         [] { return hasAsset("map.png"); }},
        {"file rewritten in place",
         [&] {
             test::PhotoSpec spec;
             spec.dateTaken = utc(2001, 2, 3);
             return MediaFixtures::writeJpeg(lib.path("a.jpg"), spec);
         },
         [&] {
             auto now = TemporaryLibrary::assetNamed("a.jpg");
             return now && now->creationDate() == utc(2001, 2, 3) &&
                    now->localIdentifier() == a.localIdentifier();
         }},
        {"file removed", [&] { return QFile::remove(lib.path("b.jpg")); },
         [] { return !hasAsset("b.jpg"); }},
        {"folder removed", [&] { return QDir(lib.path("2024")).removeRecursively(); },
         [] { return !hasAsset("clip.mp4") && !hasAsset("map.png"); }},
    };
    // The first video read loads the video reader with its libraries, on the
    // library's thread at background priority: on a busy machine that alone
    // has taken more than five seconds.
    constexpr int waitMs = 30000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t before = lib.observer.count();
        ASSERT_TRUE(step.act());
        EXPECT_TRUE(test::waitUntil(step.done, waitMs));
        EXPECT_TRUE(test::waitUntil([&] { return lib.observer.count() > before; }, waitMs));
    }
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 1);
}

// A new folder is watched before it is read: a file written into it after the
// scan listed it, while that scan still runs, is found without anything else
// changing there.
TEST(PhotoLibraryWatch, FindsAFileWrittenIntoANewFolderWhileItIsScanned) {
    TemporaryLibrary lib;
    ASSERT_TRUE(MediaFixtures::writeJpeg(lib.path("a.jpg")));
    lib.open();  // asks for access once, which the catalog then keeps
    lib.close();
    std::atomic<bool> armed{false};
    std::atomic<bool> written{false};
    PhotoLibraryEngineHooks hooks;
    hooks.afterWalk = [&] {
        if (armed.exchange(false))
            written = MediaFixtures::writeJpeg(lib.path("new/late.jpg"));
    };
    auto library = PhotoLibraryEngine::makeLibrary({lib.folder, lib.catalog, true}, hooks);
    ASSERT_TRUE(library->waitUntilIdle());
    armed = true;
    ASSERT_TRUE(QDir().mkpath(lib.path("new")));
    ASSERT_TRUE(test::waitUntil([&] { return written.load(); }, 30000));
    const auto names = [&] {
        return test::sortedNamesOf(
            library->fetchAssets({PHFetchQuery::Kind::allAssets, {}, {}, {}, {}, {}, {}}));
    };
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return names() == QStringList{QStringLiteral("a.jpg"), QStringLiteral("late.jpg")};
        },
        30000))
        << names().join(u' ').toStdString();
}

}  // namespace
}  // namespace vorla
