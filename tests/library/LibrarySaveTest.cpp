// Saves running all the time against the two library steps that replace the
// image records, the library pass and the change analysis: every save must
// hold the dictionary and the sorted map of one moment, never a map cell
// whose record the dictionary no longer holds (the next start would put a
// photo on the map that has no record).

#include "LibraryTestSupport.h"
#include "model/ModelArchive.h"
#include "platform/archive/KeyedArchiver.h"

#include <thread>

namespace vorla {
namespace {

using test::utc;

constexpr int photoCount = 24;

QString photoName(int i) {
    return QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
}

// Cells that are neither a record of the dictionary (the same object), a
// filler copy of one, nor an empty filler.
int cellsWithoutTheirRecord(const ImageInfoStorage::Contents& contents) {
    if (!contents.sortedMap)
        return 0;
    const QList<std::shared_ptr<ImageInfo>> records = contents.imageInfos.values();
    int without = 0;
    for (const Map::Row& row : contents.sortedMap->places) {
        for (const auto& cell : row) {
            const auto info = std::dynamic_pointer_cast<ImageInfo>(cell);
            const auto source = info ? info->isCloneOfLocalIdentifier() : std::nullopt;
            if (!info || (source ? !contents.imageInfos.contains(*source)
                                 : !records.contains(info) && info->creationDate()))
                ++without;
        }
    }
    return without;
}

class LibrarySave : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        for (int i = 0; i < photoCount; ++i)
            write(photoName(i), Qt::red);
        library.open();
        pass();
    }
    void TearDown() override {
        stopSaver();
        LibraryFixture::TearDown();
    }
    void write(const QString& name, QColor colour) {
        test::PhotoSpec spec;
        spec.dateTaken = utc(2001, 1 + qHash(name) % 12, 1);
        spec.color = colour;
        ASSERT_TRUE(writePhoto(name, spec));
    }

    // The store as map building leaves it: `records` and a map of them, with
    // a filler copy.
    void storeWithMap(const ImageInfoDictionary& records) {
        auto map = std::make_shared<Map>();
        Map::Row row(records.begin(), records.end());
        row.push_back(records.begin().value()->clone());
        map->places.push_back(std::move(row));
        processor.store()->setContents(records, map);
    }
    // The current records as copies dated a second earlier, each a new
    // object: the pass finds every photo changed and makes new records.
    ImageInfoDictionary olderCopies() {
        ImageInfoDictionary copies;
        const ImageInfoDictionary records = processor.store()->imageInfos();
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            const ImageInfo& record = *it.value();
            auto copy = std::make_shared<ImageInfo>(
                record.asset(), record.creationDate()->addSecs(-1), record.modificationDate());
            copy->setFeatures(record.featuresSnapshot());
            copy->setFeatureVectorValid(true);
            copies.insert(it.key(), copy);
        }
        return copies;
    }

    // A save, as often as it can: what the archive of the store holds, read
    // back, and the dictionary and map that encoding takes.
    void startSaver() {
        saver = std::thread([this] {
            const std::shared_ptr<ImageInfoStorage> storage = processor.store();
            while (!stopSaving) {
                torn += cellsWithoutTheirRecord(storage->contents());
                const auto back = ModelArchive::decodeImageInfoStorage(
                    KeyedArchiver::archivedData(ArchiveValue::object(storage)));
                if (!back || back->decodingDamage().any())
                    ++tornSaves;
                ++saves;
            }
        });
    }
    void stopSaver() {
        stopSaving = true;
        if (saver.joinable())
            saver.join();
    }

    std::thread saver;
    std::atomic<bool> stopSaving{false};
    std::atomic<int> saves{0};
    std::atomic<int> torn{0};
    std::atomic<int> tornSaves{0};
};

TEST_F(LibrarySave, SavesNeverHoldAMapCellWithoutItsRecord) {
    startSaver();
    constexpr int rounds = 12;
    // The pass: every record replaced, so the stored map must go with them.
    for (int round = 0; round < rounds; ++round) {
        storeWithMap(olderCopies());
        pass();
        ASSERT_EQ(processor.store()->imageInfos().size(), photoCount);
        EXPECT_FALSE(processor.store()->sortedMap());
    }
    // The change analysis: a photo on the map changed, its record replaced.
    observe();
    for (int round = 0; round < rounds; ++round) {
        storeWithMap(processor.store()->imageInfos());
        const QString name = photoName(round % photoCount);
        const std::shared_ptr<ImageInfo> before = recordOf(name);
        write(name, round % 2 ? Qt::red : Qt::blue);
        library.library->rescan();
        settleProcessor();
        ASSERT_NE(recordOf(name), before);
        EXPECT_FALSE(processor.store()->sortedMap());
    }
    stopSaver();
    EXPECT_GT(saves.load(), 2 * rounds);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(tornSaves.load(), 0);
}

}  // namespace
}  // namespace vorla
