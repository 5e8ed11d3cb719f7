// model_startup_corpus_tests DIR: writes the seeds of the start-up load's fuzz
// corpus into DIR: state files as the program writes them (a small library
// with a sorted map and a filler copy, records of the old vector form, a
// selection, a history), the hostile files that once broke the load, and
// archives of a larger library with one part damaged.
// The corpus in tests/model/fuzz/corpus was made with it; the fuzzer adds
// what it finds beside them.

#include "DamagedArchives.h"
#include "HostileArchives.h"
#include "ModelFixtures.h"

#include "features/FeatureVector.h"
#include "model/ModelArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace vorla;

namespace {

// Three records in a map of two rows, archived as one storage object. The dictionary and the map
// hold the same shared pointers, so a record and its cell are one object; only the clone added at
// the end is in the map alone.
QByteArray images() {
    auto storage = std::make_shared<ImageInfoStorage>();
    ImageInfoDictionary infos;
    auto map = std::make_shared<Map>();
    map->places.resize(2);
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("I%1/L0/001").arg(i);
        auto info = std::make_shared<ImageInfo>(test::makeAsset(id, false),
                                                test::utc("2019-05-12T10:11:12.345"),
                                                test::utc("2020-01-01T00:00:00.001"));
        info->calculateYear();
        std::vector<float> features(featureVectorLength);
        // The values are multiples of a quarter, which a float holds exactly, and they differ
        // between records: at k = 4 the first record gets -9 and the third -7.
        for (int k = 0; k < featureVectorLength; ++k)
            features[k] = static_cast<float>(k * (i + 1)) * 0.25f - 10.0f;
        info->setFeatures(features);
        // The middle record keeps its features but has them marked as not valid, so the seed
        // covers both states of the flag.
        info->setFeatureVectorValid(i != 1);
        info->setLocalFavorite(i == 2);
        infos.insert(id, info);
        // Integer division puts records 0 and 1 into row 0 and record 2 into row 1.
        map->places[i / 2].push_back(info);
    }
    // The clone brings row 1 to two cells. It has to wait until the loop has filled the
    // dictionary, because it copies the entry that begin() gives.
    map->places[1].push_back(infos.begin().value()->clone());
    storage->setContents(infos, map);
    return KeyedArchiver::archivedData(ArchiveValue::object(storage));
}

// Assembled from raw archive values, since here the features are an array of real numbers and the
// map goes under its legacy class name. The one record is used twice: under the key A and as the
// only cell of a one by one grid.
QByteArray imagesOfTheOldForm() {
    ArchiveArray legacy;
    for (int k = 0; k < featureVectorLength; ++k)
        legacy.push_back(ArchiveValue::real(k * 0.5));
    const ArchiveValue record = test::raw(
        ImageInfo::className,
        {{"features", ArchiveValue::array(legacy)}, {"year", ArchiveValue::integer(2011)}});
    const ArchiveValue grid =
        test::raw(MapArchive::legacyClassName,
                  {{"places", ArchiveValue::array({ArchiveValue::array({record})})}});
    return KeyedArchiver::archivedData(
        test::raw(ImageInfoStorage::className,
                  {{"imageInfos", ArchiveValue::dictionary({{ArchiveValue::string("A"), record}})},
                   {"sortedMap", grid}}));
}

// A selection with two albums, one search result and two years, among them year 0. The photo
// identifiers are spelled as in images(), so they name records of that seed.
QByteArray selection() {
    auto selection = std::make_shared<ImageSelectionStorage>();
    selection->collectionInfos = {
        {"C1/L0/040",
         std::make_shared<CollectionInfo>(PHAssetCollection(), false, QString("2019-05-12 Trip"),
                                          std::nullopt, std::nullopt)},
        {"C2/L0/040", std::make_shared<CollectionInfo>()}};
    auto search =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::lastSimilaritySearchResult, 1);
    search->setPhotos({"I0/L0/001", "I2/L0/001"});
    // The key photo is also one of the two photos in the list set just above.
    search->setKeyAssetLocalizedIdentifier("I2/L0/001");
    selection->smartCollectionInfos = {{0, search}};
    selection->yearInfos = {{2019, std::make_shared<YearInfo>(2019)},
                            {0, std::make_shared<YearInfo>(0)}};
    selection->selectedCollectionTypeRawValue = 1;
    selection->localIdentifierShownInMapCenter = "I0/L0/001";
    return KeyedArchiver::archivedData(ArchiveValue::object(selection));
}

// The history is saved through its own property list and not through KeyedArchiver. I0 is added
// twice with another item between, so the repeat is not a neighbour of the first.
QByteArray history() {
    History<QString> history;
    for (const char* id : {"I0/L0/001", "I1/L0/001", "I0/L0/001", "I2/L0/001"})
        history.addItem(QString::fromLatin1(id));
    // Stepping back after the additions saves a history that has been walked, not just filled.
    history.goBack();
    return history.propertyList().binaryData();
}

}  // namespace

// Returns 2 for a wrong argument count, 1 as soon as a file cannot be written, and 0 once the
// whole list is on disk. Files written before a failure stay there.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: model_startup_corpus_tests DIR\n");
        return 2;
    }
    // The directory has to exist already: nothing here creates it, and opening a file for writing
    // does not create missing parents.
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Every archive is built in memory before the first file is opened. The short vectors cover an
    // empty one and one of 3 bytes, less than a single four-byte float.
    const std::pair<const char*, QByteArray> files[] = {
        {"seed-images.archive", images()},
        {"seed-images-old-vector-form.archive", imagesOfTheOldForm()},
        {"seed-selection.archive", selection()},
        {"seed-history.plist", history()},
        {"hostile-vector-of-0-bytes.archive", test::hostile::shortVectorRecord(0)},
        {"hostile-vector-of-3-bytes.archive", test::hostile::shortVectorRecord(3)},
        {"hostile-map-rows-sharing-one-row.archive", test::hostile::sharedRowMap(2500, 2500)},
        {"hostile-records-sharing-one-vector.archive",
         test::hostile::sharedVectorRecords(1500, 2500, false)},
        {"hostile-records-sharing-one-old-vector.archive",
         test::hostile::sharedVectorRecords(2500, 2500, true)},
        {"hostile-searches-sharing-one-photo-list.archive",
         test::hostile::sharedPhotoSearches(2000, 2000)},
        {"hostile-selections-sharing-one-album-dictionary.archive",
         test::hostile::sharedAlbumSelections(1000, 1000)},
        {"hostile-selection-holding-an-image-storage.archive",
         test::hostile::selectionWithImageStorage()},
        {"hostile-history-sharing-one-long-text.plist",
         test::hostile::sharedTextHistory(2000, 10000)},
        {"damaged-images-one-record-of-an-unknown-class.archive",
         test::damaged::damagedArchive(test::damaged::Damage::unknownClass, 40).bytes},
        {"damaged-images-one-integer-key.archive",
         test::damaged::damagedArchive(test::damaged::Damage::integerKey, 40).bytes},
        {"damaged-images-map-cells-of-missing-records.archive",
         test::damaged::damagedArchive(test::damaged::Damage::cellsOfOtherRecords, 40).bytes},
        {"damaged-images-one-truncated-vector.archive",
         test::damaged::damagedArchive(test::damaged::Damage::truncatedVector, 40).bytes},
        {"damaged-images-dictionary-of-another-type.archive",
         test::damaged::damagedArchive(test::damaged::Damage::dictionaryOfOtherType, 40).bytes},
        {"damaged-images-dictionary-key.archive",
         test::damaged::damagedArchive(test::damaged::Damage::dictionaryKey, 40).bytes},
        {"damaged-images-map-key.archive",
         test::damaged::damagedArchive(test::damaged::Damage::mapKey, 40).bytes},
    };
    for (const auto& [name, bytes] : files) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // Opening with WriteOnly truncates, so a second run replaces files of the same name. A
        // count other than the full size, including the -1 of an error, ends the run.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
