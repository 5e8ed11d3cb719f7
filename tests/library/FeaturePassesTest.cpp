// The missing-feature passes in fake time: progress texts, the remaining
// time, saves, repeated passes, network errors, and files that cannot be
// decoded (with the real image manager).

#include "LibraryTestSupport.h"
#include "features/FeatureGenerator.h"
#include "features/MobileNetFeatures.h"
#include "library/RemainingTime.h"
#include "platform/imagemanager/PHImageManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace vorla {
namespace {

using Button = LibraryMessageBox::ButtonMode;
using test::MediaFixtures;
using test::TemporaryLibrary;

TEST(RemainingTime, LinesFollowTheEstimate) {
    const struct {
        double seconds;
        const char* line;
    } cases[] = {
        {0.5, "\n1 seconds remaining"},
        {4.2, "\n5 seconds remaining"},
        {5.0, "\n5 seconds remaining"},
        {5.01, "\n10 seconds remaining"},
        {48.0, "\n50 seconds remaining"},
        {49.9, "\n50 seconds remaining"},
        {50.0, "\n1 minute remaining"},
        {60.0, "\n1 minute remaining"},
        {61.0, "\n2 minutes remaining"},
        {298.0, "\n5 minutes remaining"},
        {7200.0, "\n120 minutes remaining"},
        {7201.0, "\n"},
        {3 * 3600.0, "\n"},
        {-3.0, "\n"},
        {std::nan(""), "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remainingTimeLine(c.seconds), QString::fromLatin1(c.line)) << c.seconds;
    EXPECT_EQ(formatCounts("Processing %d/%d images...", {20, 3000}),
              QStringLiteral("Processing 20/3000 images..."));
    EXPECT_EQ(formatCounts("%d %s %d", {1}), QStringLiteral("1 %s %d"));  // no more numbers
}

class FeaturePasses : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        library.open();
    }
    // Records of assets made in code, without vectors.
    void addRecords(int count, const QString& prefix = QStringLiteral("r")) {
        ImageInfoDictionary records = processor.store()->imageInfos();
        for (int i = 0; i < count; ++i) {
            auto data = std::make_shared<PHAssetData>();
            data->localIdentifier = QStringLiteral("%1%2").arg(prefix).arg(i);
            data->mediaType = PHAssetMediaType::image;
            records.insert(data->localIdentifier,
                           std::make_shared<ImageInfo>(PHAsset(data), std::nullopt, std::nullopt));
        }
        processor.store()->setImageInfos(records);
    }
    void calculate() {
        ASSERT_TRUE(test::runOffMain([&] { processor.calculateMissingFeatureVectors(0); }));
        settleProcessor();
    }
    std::shared_ptr<ImageInfo> record(const QString& id) {
        return processor.store()->imageInfos().value(id);
    }
    // Photos of varied sizes, colours and orientations, p0.jpg and on.
    void writeVariedPhotos(int count) {
        for (int i = 0; i < count; ++i) {
            test::PhotoSpec spec;
            spec.width = 200 + 150 * i;
            spec.height = 150 + 90 * i;
            spec.color = QColor::fromHsv(i * 50 % 360, 180, 120 + 15 * (i % 8));
            spec.orientation = i % 3 == 2 ? 6 : 1;
            ASSERT_TRUE(
                MediaFixtures::writeJpeg(library.path(QStringLiteral("p%1.jpg").arg(i)), spec));
        }
        library.settle();
    }
    // A pass from a cold thumbnail cache; the vector of every record.
    std::map<QString, std::vector<float>> passVectors() {
        QDir(PHImageManager::defaultManager().configuration().thumbnailDirectory)
            .removeRecursively();
        processor.store()->setImageInfos({});
        pass();
        std::map<QString, std::vector<float>> result;
        for (const auto& record : processor.store()->imageInfos()) {
            EXPECT_TRUE(record->isFeatureVectorValid());
            result[record->asset()->localIdentifier()] = record->featuresSnapshot();
        }
        return result;
    }
};

void expectSameBytes(const std::map<QString, std::vector<float>>& expected,
                     const std::map<QString, std::vector<float>>& actual, const char* label) {
    ASSERT_EQ(expected.size(), actual.size()) << label;
    for (const auto& [id, vector] : expected) {
        ASSERT_TRUE(actual.count(id)) << label << " " << id.toStdString();
        const std::vector<float>& other = actual.at(id);
        ASSERT_EQ(vector.size(), other.size()) << label;
        EXPECT_EQ(std::memcmp(vector.data(), other.data(), vector.size() * sizeof(float)), 0)
            << label << " " << id.toStdString();
    }
}

TEST_F(FeaturePasses, ThreeThousandImagesShowProgressEstimatesAndSaveEveryMinute) {
    delegate.loadData();
    processor.setStore(delegate.store.get());
    addRecords(3000);
    calculate();
    EXPECT_EQ(computedTotal(), 3000);
    EXPECT_TRUE(delegate.imageInfosAndSortedMapNeedSave);

    const auto shows = screen.box.showsCopy();
    ASSERT_FALSE(shows.empty());
    EXPECT_EQ(shows[0].message, QStringLiteral("Processing images..."));
    EXPECT_EQ(shows[0].title, QStringLiteral("Map Update"));
    EXPECT_EQ(shows[0].button, Button::none);

    const auto messages = screen.box.messagesCopy();
    ASSERT_EQ(messages.size(), 300u);  // one a second for 300 s
    // The first update restarts the rate; the next one estimates.
    EXPECT_EQ(messages[0], QStringLiteral("Processing 10/3000 images...\n"));
    EXPECT_EQ(messages[1], QStringLiteral("Processing 20/3000 images...\n5 minutes remaining"));
    // Each save (every 60 s) restarts the rate once more.
    int restarts = 0;
    for (const QString& m : messages)
        restarts += m.endsWith("images...\n");
    EXPECT_EQ(restarts, 5);
    EXPECT_TRUE(messages.at(60).startsWith("Processing 610/3000 images...\n"));
    EXPECT_TRUE(std::count(messages.begin(), messages.end(),
                           QStringLiteral("Processing 2520/3000 images...\n50 seconds remaining")));
    EXPECT_TRUE(std::count(messages.begin(), messages.end(),
                           QStringLiteral("Processing 2950/3000 images...\n5 seconds remaining")));
    EXPECT_TRUE(QFileInfo::exists(delegate.imageInfoArchivePath.get()));
    EXPECT_EQ(processor.infoTextRemainingMessage.get(), QStringLiteral("\n"));
    EXPECT_EQ(screen.box.button, Button::waitingInfo);  // set on the main queue
    EXPECT_EQ(screen.idleTimerCalls, 2);
    EXPECT_FALSE(screen.idleTimerDisabled);
}

TEST_F(FeaturePasses, NothingMissingShowsTheBoxOnceAndComputesNothing) {
    addRecords(2);
    for (const auto& r : processor.store()->imageInfos()) {
        r->setFeatures(test::fakeVector("x"));
        r->setFeatureVectorValid(true);
    }
    // Left by an earlier pass: one that finds nothing missing clears it.
    delegate.hasMissingFeatureVectors = true;
    calculate();
    EXPECT_EQ(computedTotal(), 0);
    ASSERT_EQ(screen.box.showsCopy().size(), 1u);
    EXPECT_TRUE(screen.box.messagesCopy().empty());
    EXPECT_FALSE(delegate.imageInfosAndSortedMapNeedSave);
    EXPECT_FALSE(delegate.hasMissingFeatureVectors);

    // An empty store shows nothing at all.
    processor.store()->setImageInfos({});
    calculate();
    EXPECT_EQ(screen.box.showsCopy().size(), 1u);
}

TEST_F(FeaturePasses, FailuresRepeatForTenPasses) {
    addRecords(3);
    failing = {"r0", "r1"};
    calculate();
    std::lock_guard lock(computedMutex);
    EXPECT_EQ(computed["r0"], 10);
    EXPECT_EQ(computed["r1"], 10);
    EXPECT_EQ(computed["r2"], 1);
    EXPECT_TRUE(delegate.hasMissingFeatureVectors);
}

TEST_F(FeaturePasses, ANetworkErrorOnTheFirstImageShowsTheNetworkMessage) {
    addRecords(4);
    failing = {"r0", "r1", "r2", "r3"};
    processor.setFeatureComputation([this](ImageInfo& r, const PHAsset& asset, bool opportunistic,
                                           std::atomic<bool>& requestError) {
        std::lock_guard lock(computedMutex);
        ++computed[asset.localIdentifier()];
        if (computed.size() == 1)
            EXPECT_TRUE(opportunistic);  // only the first image of the call
        else
            EXPECT_FALSE(opportunistic);
        requestError = true;
        r.setFeatureVectorValid(false);
    });
    calculate();
    EXPECT_EQ(computedTotal(), 4);  // the pass went through all records; no second pass
    const auto shows = screen.box.showsCopy();
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[1].message, processor.networkMessage);
    EXPECT_EQ(shows[1].button, Button::ok);
    EXPECT_EQ(shows[1].title, QStringLiteral("Some images could not be read"));
}

TEST_F(FeaturePasses, WrongLengthVectorsAreComputedButNeverShownBeyondTheTotal) {
    addRecords(2);
    record("r1")->setFeatures(std::vector<float>(116, 1.0f));
    record("r1")->setFeatureVectorValid(true);
    computeMs = 1000;  // a progress update after each image
    calculate();
    EXPECT_EQ(computedTotal(), 2);
    EXPECT_EQ(record("r1")->featuresSnapshot().size(), 117u);
    for (const QString& m : screen.box.messagesCopy())
        EXPECT_TRUE(m.startsWith("Processing 0/1") || m.startsWith("Processing 1/1"))
            << m.toStdString();
}

// Every record counts as having its vector, and one of them is too short:
// nothing is counted as missing, yet that one is computed.
TEST_F(FeaturePasses, AWrongLengthVectorAmongValidOnesIsStillComputed) {
    addRecords(3);
    for (const auto& r : processor.store()->imageInfos()) {
        r->setFeatures(test::fakeVector("x"));
        r->setFeatureVectorValid(true);
    }
    record("r2")->setFeatures(std::vector<float>(116, 1.0f));
    calculate();
    std::lock_guard lock(computedMutex);
    EXPECT_EQ(computed, (std::map<QString, int>{{QStringLiteral("r2"), 1}}));
    EXPECT_EQ(record("r2")->featuresSnapshot().size(), 117u);
    EXPECT_TRUE(record("r2")->isFeatureVectorValid());
}

TEST_F(FeaturePasses, UndecodableFilesFailOnceAndForGood) {
    ASSERT_TRUE(MediaFixtures::writeJpeg(library.path("good.jpg")));
    ASSERT_TRUE(MediaFixtures::writeUndecodablePng(library.path("broken.png")));
    library.settle();
    // The real computation through the image manager, with a stand-in classifier.
    FeatureGenerator generator([](const QImage&, std::vector<float>& features, int start, int end) {
        std::fill(features.begin() + start, features.begin() + end, 0.5f);
        return true;
    });
    processor.setFeatureComputation([&](ImageInfo& r, const PHAsset& asset, bool opportunistic,
                                        std::atomic<bool>& requestError) {
        {
            std::lock_guard lock(computedMutex);
            ++computed[asset.localIdentifier()];
        }
        if (opportunistic)
            r.calculateFeaturesOpportunistic(asset, requestError, generator, delegate);
        else
            r.calculateFeatures(asset, requestError, generator, delegate);
    });
    pass();
    ASSERT_TRUE(recordOf("good.jpg") && recordOf("broken.png"));
    EXPECT_TRUE(recordOf("good.jpg")->isFeatureVectorValid());
    EXPECT_FALSE(recordOf("broken.png")->isFeatureVectorValid());
    EXPECT_EQ(computedCount("broken.png"), 1);  // one pass, not ten
    EXPECT_TRUE(library.library->isUndecodable(*TemporaryLibrary::assetNamed("broken.png")));
    EXPECT_FALSE(delegate.hasMissingFeatureVectors);  // no "Could not analyze" message for it

    // The next pass does not try it again and keeps the stored map.
    auto map = std::make_shared<Map>();
    map->places.push_back({recordOf("good.jpg"), recordOf("broken.png")});
    processor.store()->setSortedMap(map);
    pass();
    EXPECT_EQ(computedCount("broken.png"), 1);
    EXPECT_TRUE(processor.store()->sortedMap());

    // Once the file changes it is tried again.
    test::PhotoSpec fixed;
    fixed.width = 90;
    ASSERT_TRUE(MediaFixtures::writePng(library.path("broken.png"), fixed));
    library.settle();
    pass();
    EXPECT_EQ(computedCount("broken.png"), 2);
    EXPECT_TRUE(recordOf("broken.png")->isFeatureVectorValid());
}

// Decoding the next photos ahead on another thread gives the very vectors of
// the plain one-at-a-time pass.
TEST_F(FeaturePasses, DecodingAheadGivesTheSameVectorsByteForByte) {
    for (int i = 0; i < 7; ++i) {
        test::PhotoSpec spec;
        spec.width = 200 + 150 * i;
        spec.height = 150 + 90 * i;
        spec.color = QColor::fromHsv(i * 50, 180, 120 + 15 * i);
        spec.orientation = i % 3 == 2 ? 6 : 1;
        ASSERT_TRUE(MediaFixtures::writeJpeg(library.path(QStringLiteral("p%1.jpg").arg(i)), spec));
    }
    library.settle();
    // A classifier stand-in that depends on the pixels it is given.
    FeatureGenerator generator(
        [](const QImage& image, std::vector<float>& features, int start, int end) {
            for (int i = start; i < end; ++i) {
                const int x = (i * 37) % image.width();
                const int y = (i * 53) % image.height();
                features[i] = float(qGray(image.pixel(x, y))) + image.width() * 0.001f;
            }
            return true;
        });
    auto realComputation = [&](ImageInfo& r, const PHAsset& asset, bool opportunistic,
                               std::atomic<bool>& requestError) {
        if (opportunistic)
            r.calculateFeaturesOpportunistic(asset, requestError, generator, delegate);
        else
            r.calculateFeatures(asset, requestError, generator, delegate);
    };
    auto vectors = [&](bool decodeAhead) {
        QDir(PHImageManager::defaultManager().configuration().thumbnailDirectory)
            .removeRecursively();
        processor.store()->setImageInfos({});
        processor.setFeatureComputation(realComputation);
        processor.setDecodeAhead(decodeAhead);
        pass();
        std::map<QString, std::vector<float>> result;
        for (const auto& record : processor.store()->imageInfos()) {
            EXPECT_TRUE(record->isFeatureVectorValid());
            result[record->asset()->localIdentifier()] = record->featuresSnapshot();
        }
        return result;
    };
    const auto plain = vectors(false);
    const auto ahead = vectors(true);
    ASSERT_EQ(plain.size(), 7u);
    ASSERT_EQ(ahead.size(), 7u);
    for (const auto& [id, vector] : plain) {
        const std::vector<float>& other = ahead.at(id);
        ASSERT_EQ(vector.size(), other.size());
        EXPECT_EQ(std::memcmp(vector.data(), other.data(), vector.size() * sizeof(float)), 0)
            << id.toStdString();
    }
}

// Several workers, each with a network of its own, give the very vectors of
// the pass on one thread: the real image manager, the real network and the
// committed projection.
TEST_F(FeaturePasses, SeveralWorkersGiveTheVectorsOfOneThreadByteForByte) {
    writeVariedPhotos(9);
    processor.setFeatureComputation([&](ImageInfo& r, const PHAsset& asset, bool opportunistic,
                                        std::atomic<bool>& requestError) {
        if (opportunistic)
            r.calculateFeaturesOpportunistic(asset, requestError, delegate.featureGenerator,
                                             delegate);
        else
            r.calculateFeatures(asset, requestError, delegate.featureGenerator, delegate);
    });
    processor.setFeatureWorkers(1);
    const auto one = passVectors();
    ASSERT_EQ(one.size(), 9u);
    std::set<std::vector<float>> distinct;
    for (const auto& [id, vector] : one)
        distinct.insert(vector);
    EXPECT_EQ(distinct.size(), 9u);  // the photos really differ to the network
    for (const std::size_t workers : {2, 4}) {
        processor.setFeatureWorkers(workers);
        const std::string label = std::to_string(workers) + " workers";
        expectSameBytes(one, passVectors(), label.c_str());
    }
}

// The classifier's networks stay from photo to photo while a call's passes
// run, whichever worker computes, and are gone once the call has returned:
// the first computation of a call finds none and makes one, every later one
// finds them kept, and the next call starts from none again.
TEST_F(FeaturePasses, TheNetworksStayWhileThePassesRunAndGoWhenTheyEnd) {
    MobileNetFeatures::releaseNetworks();
    std::mutex mutex;
    std::vector<std::size_t> laterCounts;
    std::vector<std::size_t> firstCounts;
    processor.setFeatureComputation(
        [&](ImageInfo& r, const PHAsset& asset, bool first, std::atomic<bool>&) {
            const std::size_t networks = MobileNetFeatures::networkCount();
            std::vector<float> features(featureVectorLength, 0.0f);
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(int(qHash(asset.localIdentifier()) % 360), 200, 200));
            EXPECT_TRUE(MobileNetFeatures::computeFeatures(image, features, descriptorLength,
                                                           featureVectorLength));
            {
                std::lock_guard lock(mutex);
                (first ? firstCounts : laterCounts).push_back(networks);
            }
            r.setFeatures(test::fakeVector(asset.localIdentifier()));
            r.setFeatureVectorValid(true);
        });
    processor.setFeatureWorkers(3);
    for (const char* prefix : {"a", "b"}) {
        SCOPED_TRACE(prefix);
        firstCounts.clear();
        laterCounts.clear();
        addRecords(7, QString::fromLatin1(prefix));
        calculate();
        EXPECT_EQ(firstCounts, std::vector<std::size_t>{0});
        ASSERT_EQ(laterCounts.size(), 6u);
        for (std::size_t networks : laterCounts)
            EXPECT_GE(networks, 1u);
        EXPECT_EQ(MobileNetFeatures::networkCount(), 0u);
    }
}

// A pass with workers runs that many computations at once and never more; the
// first of the call runs alone and is the only opportunistic one, and every
// record is counted once.
TEST_F(FeaturePasses, WorkersComputeUpToTheirNumberAtOnce) {
    addRecords(13);
    constexpr int workers = 3;
    std::mutex mutex;
    std::condition_variable changed;
    int active = 0, most = 0, opportunistic = 0;
    bool reached = false;
    processor.setFeatureComputation([&](ImageInfo& r, const PHAsset& asset, bool first,
                                        std::atomic<bool>&) {
        std::unique_lock lock(mutex);
        if (first) {
            ++opportunistic;
            EXPECT_EQ(active, 0);
        }
        most = std::max(most, ++active);
        reached = reached || active == workers;
        changed.notify_all();
        // Each waits until the workers were all busy once, so that the
        // test sees them overlap whatever the scheduling.
        if (!first)
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return reached; }));
        --active;
        r.setFeatures(test::fakeVector(asset.localIdentifier()));
        r.setFeatureVectorValid(true);
    });
    processor.setFeatureWorkers(workers);
    calculate();
    EXPECT_EQ(most, workers);
    EXPECT_EQ(opportunistic, 1);
    for (const auto& r : processor.store()->imageInfos())
        EXPECT_TRUE(r->isFeatureVectorValid());
    EXPECT_FALSE(delegate.hasMissingFeatureVectors);
}

// The minute's save writes whole records: it waits for the computations
// under way, so no save lands while a photo is being computed. Each
// computation before the first save holds on until the archive appears (or a
// second has passed, which is what a waiting save needs): a save that did not
// wait lands during one of them.
TEST_F(FeaturePasses, TheMinutesSaveWaitsForTheComputationsUnderWay) {
    delegate.loadData();
    processor.setStore(delegate.store.get());
    addRecords(8);
    const QString archive = delegate.imageInfoArchivePath.get();
    QFile::remove(archive);  // an earlier case's save
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<int> savedDuringComputation{0};
    std::atomic<int> computations{0};
    // The pass reads the clock after each hand-over and after a save: a
    // chance for the held computations to look again.
    processor.setClock([&] {
        changed.notify_all();
        return clock.now();
    });
    processor.setFeatureComputation(
        [&](ImageInfo& r, const PHAsset& asset, bool first, std::atomic<bool>&) {
            ++computations;
            const bool savedBefore = QFileInfo::exists(archive);
            if (!first && !savedBefore) {
                // Three of these past the minute: the loop's next look at the
                // clock is due to save.
                clock.advance(20'000);
                std::unique_lock lock(mutex);
                changed.wait_for(lock, std::chrono::seconds(1),
                                 [&] { return QFileInfo::exists(archive); });
            }
            if (!savedBefore && QFileInfo::exists(archive))
                ++savedDuringComputation;
            r.setFeatures(test::fakeVector(asset.localIdentifier()));
            r.setFeatureVectorValid(true);
        });
    processor.setFeatureWorkers(3);
    calculate();
    EXPECT_EQ(computations.load(), 8);
    EXPECT_TRUE(QFileInfo::exists(archive));  // the minute's save ran
    EXPECT_EQ(savedDuringComputation.load(), 0);
}

}  // namespace
}  // namespace vorla
