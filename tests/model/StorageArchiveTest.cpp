// The two archive roots: object sharing between the image dictionary and the
// sorted map, the map's grid checks and its older class name, the selection
// archive's keys and fallbacks, and the collection records' derived texts.

#include "DamagedArchives.h"
#include "ModelFixtures.h"
#include "RawKeyedArchive.h"

#include "model/ImageInfoStorage.h"
#include "model/ImageSelectionStorage.h"
#include "model/LocalFavorites.h"
#include "model/MapArchive.h"
#include "model/ModelArchive.h"
#include "platform/archive/BinaryPropertyListReader.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHFetchQuery.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>
#include <QtEndian>

#include <atomic>
#include <map>
#include <thread>

#include <gtest/gtest.h>

namespace vorla {
namespace {

using test::makeAsset;
using test::raw;

// Records made here have the same date and the same 117 features, so tests tell them apart by
// object identity, by dictionary key or by a field set afterwards.
std::shared_ptr<ImageInfo> record(const QString& id, bool localFavorite = false) {
    auto info = std::make_shared<ImageInfo>(makeAsset(id, false), test::utc("2018-08-08T08:08:08"),
                                            std::nullopt);
    info->setFeatures(std::vector<float>(117, 0.5f));
    info->setFeatureVectorValid(true);
    info->setLocalFavorite(localFavorite);
    return info;
}

// A test has a temporary directory of its own, deleted with the fixture, so the tests can reuse
// the same archive names without meeting each other's files.
class StorageArchive : public ::testing::Test {
  protected:
    QString path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// A record reachable from both the dictionary and the map must decode to one object, not to two
// equal ones. The map is 2 x 2: A and B in the first row, C and a clone of A in the second.
TEST_F(StorageArchive, MapCellsAreTheDictionaryRecordsAfterDecoding) {
    auto a = record("A", true), b = record("B"), c = record("C");
    auto fillerOfA = a->clone();
    auto storage = std::make_shared<ImageInfoStorage>();
    storage->setImageInfos({{"A", a}, {"B", b}, {"C", c}});
    auto map = std::make_shared<Map>();
    map->places = {{a, b}, {c, fillerOfA}};
    storage->setSortedMap(map);
    // An identifier that belongs to no record here: the check after decoding would notice both an
    // added A and a cleared set.
    LocalFavorites::replace({"stale"});

    ASSERT_TRUE(ModelArchive::write(storage, path("images.archive")));
    auto back = ModelArchive::readImageInfoStorage(path("images.archive"));
    ASSERT_TRUE(back);
    const ImageInfoDictionary infos = back->imageInfos();
    ASSERT_EQ(infos.size(), 3);
    const std::shared_ptr<Map> sorted = back->sortedMap();
    ASSERT_TRUE(sorted);
    ASSERT_EQ(sorted->rows(), 2);
    ASSERT_EQ(sorted->cols(), 2);
    // These compare shared pointers, so an equal record decoded a second time for the map would
    // fail.
    EXPECT_EQ(sorted->places[0][0], infos["A"]);
    EXPECT_EQ(sorted->places[0][1], infos["B"]);
    EXPECT_EQ(sorted->places[1][0], infos["C"]);
    // The clone of A lives in the map only. It comes back as an object of its own that still names
    // A, and the loop below makes sure that no dictionary value is that object.
    auto filler = std::dynamic_pointer_cast<ImageInfo>(sorted->places[1][1]);
    ASSERT_TRUE(filler);
    EXPECT_EQ(filler->isCloneOfLocalIdentifier(), "A");
    for (const auto& info : infos)
        EXPECT_NE(info, filler);
    // Decoding leaves the program's own favourites alone; the storage tells
    // which of its records carry the mark.
    EXPECT_EQ(LocalFavorites::snapshot(), QSet<QString>{"stale"});
    // Only A was made with the mark, so B and C must not appear.
    EXPECT_EQ(back->localFavoriteIdentifiers(), QSet<QString>{"A"});

    // No sorted map: the null object, decoded as none.
    storage->setSortedMap(nullptr);
    // The same storage goes over the first file, now without its map; the three records must not
    // depend on one.
    ASSERT_TRUE(ModelArchive::write(storage, path("images.archive")));
    back = ModelArchive::readImageInfoStorage(path("images.archive"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->sortedMap());
    EXPECT_EQ(back->imageInfos().size(), 3);
    EXPECT_TRUE(back->history().items.empty());
}

// One thread keeps switching the storage between four generations while this one archives it 100
// times. An archive with the dictionary of one generation and the map of another would hold cells
// that are no dictionary records. The test can only catch such a mix if a switch falls into a
// save, hence the many rounds.
TEST_F(StorageArchive, SavesTakeTheDictionaryAndTheMapFromOneMoment) {
    // Generations of records, each with its own map of them and a filler.
    struct Generation {
        ImageInfoDictionary infos;
        std::shared_ptr<Map> map;
    };
    std::vector<Generation> generations;
    for (int g = 0; g < 4; ++g) {
        Generation gen;
        gen.map = std::make_shared<Map>();
        gen.map->places.resize(2);
        // Integer division puts records 0 to 3 in the first row and 4 to 6 in the second. The
        // clone added after the loop fills the second row to four cells, since a ragged grid would
        // be dropped on decoding.
        for (int i = 0; i < 7; ++i) {
            const QString id = QStringLiteral("G%1-%2").arg(g).arg(i);
            auto info = record(id);
            gen.infos.insert(id, info);
            gen.map->places[i / 4].push_back(info);
        }
        gen.map->places[1].push_back(gen.infos.begin().value()->clone());
        generations.push_back(std::move(gen));
    }
    auto storage = std::make_shared<ImageInfoStorage>();
    // Set before the writer starts, so that even the first save finds a map.
    storage->setContents(generations[0].infos, generations[0].map);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Starts at 1 because generation 0 is already in place; the remainder then runs 1, 2, 3, 0
        // and so on, so each write changes the generation. Dictionary and map go in by one call,
        // which is what lets the storage keep them together.
        for (std::size_t g = 1; !stop; ++g) {
            const Generation& gen = generations[g % generations.size()];
            storage->setContents(gen.infos, gen.map);
        }
    });
    int torn = 0;
    for (int save = 0; save < 100; ++save) {
        // Archiving reads the storage while the writer changes it. The decoded storage is a
        // separate object that the writer never touches, so the checks below see a fixed state.
        auto back = ModelArchive::decodeImageInfoStorage(
            KeyedArchiver::archivedData(ArchiveValue::object(storage)));
        ASSERT_TRUE(back);
        const auto [infos, map] = back->contents();
        // A mixed archive may already fail here: a map with a record that the dictionary lacks is
        // dropped on decoding, as the grid test below shows.
        ASSERT_TRUE(map);
        const QList<std::shared_ptr<ImageInfo>> records = infos.values();
        for (const Map::Row& row : map->places) {
            for (const auto& cell : row) {
                auto info = std::dynamic_pointer_cast<ImageInfo>(cell);
                // Clones are fillers that the dictionary never holds, so they are passed over. For
                // other cells contains() compares pointers, which asks for the very object and not
                // an equal one.
                if (!info->isCloneOfLocalIdentifier() && !records.contains(info))
                    ++torn;
            }
        }
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}

// Puts map objects with different grids beside a dictionary of A and B. A grid is kept when its
// rows have one common length above zero and each cell is a dictionary record, a clone of one, or
// an empty record. Anything else costs the map alone: the read succeeds and both dictionary
// records remain.
TEST_F(StorageArchive, SortedMapGridsAreCheckedAndTheOlderNameIsRead) {
    // The stranger is never put in the dictionary; it serves the cases of a cell, or a clone's
    // origin, that the dictionary does not know.
    auto a = record("A"), b = record("B"), stranger = record("S");
    const ArchiveValue A = ArchiveValue::object(a), B = ArchiveValue::object(b);
    const ArchiveValue fillerOfA = ArchiveValue::object(a->clone());
    const ArchiveValue fillerOfStranger = ArchiveValue::object(stranger->clone());
    // A default record is neither in the dictionary nor marked as a clone, and is still accepted
    // as a filler.
    const ArchiveValue empty = ArchiveValue::object(std::make_shared<ImageInfo>());
    auto grid = [](ArchiveArray rows) { return ArchiveValue::array(std::move(rows)); };
    auto row = [](ArchiveArray cells) { return ArchiveValue::array(std::move(cells)); };
    struct Case {
        const char* what;
        QString className;
        ArchiveValue places;
        int rows;  // 0: no map, and the decoding tells it dropped one
    };
    // The first three grids are kept. The later ones break one rule each, so a failing case points
    // to the check that is gone.
    const Case cases[] = {
        {"a 2 x 1 grid", MapArchive::className, grid({row({A}), row({B})}), 2},
        {"the older class name", MapArchive::legacyClassName, grid({row({A, B})}), 1},
        {"a filler copy and an empty filler", MapArchive::className,
         grid({row({A, B, fillerOfA, empty})}), 1},
        {"ragged rows", MapArchive::className, grid({row({A, B}), row({A})}), 0},
        {"an empty row", MapArchive::className, grid({row({})}), 0},
        {"no rows", MapArchive::className, grid({}), 0},
        {"a cell that is no image record", MapArchive::className,
         grid({row({A, ArchiveValue::string("x")})}), 0},
        {"a null cell", MapArchive::className, grid({row({A, ArchiveValue::null()})}), 0},
        {"a cell of another archived class", MapArchive::className,
         grid({row({A, raw(MapArchive::className, {})})}), 0},
        {"a row that is no array", MapArchive::className, grid({A}), 0},
        {"places of another type", MapArchive::className, ArchiveValue::string("x"), 0},
        {"a record the dictionary lacks", MapArchive::className,
         grid({row({A, ArchiveValue::object(stranger)})}), 0},
        {"a filler copy of a record the dictionary lacks", MapArchive::className,
         grid({row({A, B, fillerOfStranger})}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The root is put together from class names and fields, because several of these grids
        // could not be held by a Map object, such as a row that is no array or a cell that is a
        // text.
        const ArchiveValue root =
            raw(ImageInfoStorage::className,
                {{"imageInfos", ArchiveValue::dictionary({{ArchiveValue::string("A"), A},
                                                          {ArchiveValue::string("B"), B}})},
                 {"sortedMap", raw(c.className, {{"places", c.places}})}});
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(root, path("images.archive")));
        auto back = ModelArchive::readImageInfoStorage(path("images.archive"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->imageInfos().size(), 2);
        // A dropped map must be reported, so that a caller can tell it from a file that never had
        // one.
        EXPECT_EQ(back->decodingDamage().mapDropped, c.rows == 0);
        if (c.rows == 0) {
            EXPECT_FALSE(back->sortedMap());
        } else {
            ASSERT_TRUE(back->sortedMap());
            EXPECT_EQ(back->sortedMap()->rows(), c.rows);
        }
    }
}

// An entry needs a text key and an image record as its value. One that fails either test is left
// out and counted, while its neighbours are kept. A field that is no dictionary at all is reported
// as lost instead, with no entries counted.
TEST_F(StorageArchive, DictionaryEntriesThatDoNotDecodeAreLeftOutAndCounted) {
    const ArchiveValue A = ArchiveValue::object(record("A"));
    const ArchiveValue B = ArchiveValue::object(record("B"));
    // count is the number of records kept and skipped the number of entries left out; lost is set
    // when the whole field could not be read as a dictionary.
    struct Case {
        const char* what;
        ArchiveValue infos;
        int count;
        long long skipped;
        bool lost;
    };
    const Case cases[] = {
        {"texts to records", ArchiveValue::dictionary({{ArchiveValue::string("A"), A}}), 1, 0,
         false},
        {"an integer key",
         ArchiveValue::dictionary({{ArchiveValue::string("A"), A}, {ArchiveValue::integer(2), B}}),
         1, 1, false},
        {"a value that is no record",
         ArchiveValue::dictionary({{ArchiveValue::string("A"), ArchiveValue::string("x")},
                                   {ArchiveValue::string("B"), B}}),
         1, 1, false},
        {"a null value",
         ArchiveValue::dictionary({{ArchiveValue::string("A"), ArchiveValue::null()}}), 0, 1,
         false},
        {"an object of another archived class",
         ArchiveValue::dictionary({{ArchiveValue::string("A"), raw(MapArchive::className, {})},
                                   {ArchiveValue::string("B"), B}}),
         1, 1, false},
        {"an array", ArchiveValue::array({A}), 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(
            raw(ImageInfoStorage::className,
                {{"imageInfos", c.infos}, {"sortedMap", ArchiveValue::null()}}),
            path("images.archive")));
        auto back = ModelArchive::readImageInfoStorage(path("images.archive"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->imageInfos().size(), c.count);
        EXPECT_FALSE(back->sortedMap());
        EXPECT_EQ(back->decodingDamage().skippedRecords, c.skipped);
        EXPECT_EQ(back->decodingDamage().dictionaryLost, c.lost);
        // The map is null in these roots, which is no damage, so any() has to follow the two
        // dictionary values alone.
        EXPECT_EQ(back->decodingDamage().any(), c.skipped > 0 || c.lost);
    }
    // Another root class, or a file that is no archive: none.
    ASSERT_TRUE(
        ModelArchive::write(std::make_shared<ImageSelectionStorage>(), path("images.archive")));
    EXPECT_FALSE(ModelArchive::readImageInfoStorage(path("images.archive")));
    EXPECT_FALSE(ModelArchive::readImageInfoStorage(path("missing.archive")));
}

// The same image records written twice: once with every key, record, date
// and vector an object of its own, once with entries that share them as
// another archiver may (one key text under two entries, ASCII and not, one
// record under two keys, one date and one vector under several records, a
// text that is a record's field and a later entry's key). Both decode to the
// same records under the same keys.
TEST_F(StorageArchive, EntriesThatShareObjectsDecodeAsEntriesThatDoNot) {
    // A record in the raw form the archive stores: dates as seconds, and the vector as an index
    // into the vectors below.
    struct Record {
        double created;
        double modified;
        long long year;
        int vector;
        bool favourite;
        const char* cloneOf;  // a text field, or none
    };
    // The values overlap so that there is something to share: the six dates have only four
    // different values (100, 200, 300 and 400), and records 0 and 1 use the same vector.
    const Record records[] = {
        {100, 200, 2001, 0, true, nullptr},
        {100, 300, 2002, 0, false, "B"},
        {400, 200, 2003, 1, false, nullptr},
    };
    struct Entry {
        const char* key;
        int record;
    };
    // Six entries with four different keys. "A" comes first with record 0 and later with record 1,
    // "Fotó-1" first with 1 and later with 0, so the expected result is A to 1, Fotó-1 to 0, and B
    // and C both to 2.
    const Entry entries[] = {{"A", 0}, {"Fotó-1", 1}, {"B", 2}, {"C", 2}, {"A", 1}, {"Fotó-1", 0}};
    const std::vector<float> vectors[] = {std::vector<float>(117, 0.25f),
                                          std::vector<float>(117, -1.5f)};

    // Writes the whole archive by hand. The tables below start empty on each call, and the flag is
    // the only difference between the two archives.
    const auto archive = [&](bool shared) {
        test::RawKeyedArchive a;
        using Index = test::RawKeyedArchive::Index;
        // These remember the object made for a value, by text, by seconds, by vector index and by
        // record index.
        std::map<QString, Index> texts;
        std::map<double, Index> dates;
        std::map<int, Index> features;
        std::map<int, Index> objects;
        // An entry of its own each time, or the first one made for the value.
        const auto once = [shared](auto& made, const auto& value, auto make) {
            // An earlier object is taken only when sharing; otherwise make() runs on every call.
            // Record 2, used under B and C, becomes one object in the shared archive and two in
            // the other.
            const auto found = made.find(value);
            if (shared && found != made.end())
                return found->second;
            const Index index = make();
            made[value] = index;
            return index;
        };
        const auto text = [&](const QString& value) {
            return once(texts, value, [&] { return a.string(value); });
        };
        const auto date = [&](double seconds) {
            return once(dates, seconds, [&] {
                return a.object(QStringLiteral("NSDate"),
                                {{"NS.time", a.writer().addReal(seconds)}});
            });
        };
        const auto vector = [&](int which) {
            return once(features, which, [&] {
                // 117 floats of 4 bytes make 468 bytes. They are stored little-endian whatever the
                // host's own order is, and the conversion fills the whole buffer, so leaving it
                // uninitialized at first does no harm.
                QByteArray bytes(117 * int(sizeof(float)), Qt::Uninitialized);
                qToLittleEndian<float>(vectors[which].data(), 117, bytes.data());
                return a.data(bytes);
            });
        };
        const auto record = [&](int which) {
            return once(objects, which, [&] {
                const Record& r = records[which];
                std::vector<std::pair<std::string, test::RawKeyedArchive::Ref>> fields = {
                    {"creationData", a.uid(date(r.created))},
                    {"modificationDate", a.uid(date(r.modified))},
                    {"year", a.writer().addInteger(r.year)},
                    {"featuresData", a.uid(vector(r.vector))},
                    {"isLocalFavorite", a.writer().addBool(r.favourite)}};
                // A record that is no clone gets no such field, and must decode to an empty
                // optional. Entry 1 writes record 1 and so makes the text "B" here, before entry 2
                // asks for "B" as its key; when sharing, that key is this same object.
                if (r.cloneOf)
                    fields.push_back({"isClone", a.uid(text(QString::fromUtf8(r.cloneOf)))});
                return a.object(ImageInfo::className, fields);
            });
        };
        std::vector<Index> keys, values;
        // Keys and values are two parallel lists joined by position, so both have to grow by one
        // for each entry.
        for (const Entry& entry : entries) {
            keys.push_back(text(QString::fromUtf8(entry.key)));
            values.push_back(record(entry.record));
        }
        const Index dictionary = a.dictionary(keys, values);
        // The archiver writes the map's field even when there is no map.
        const Index none = 0;
        // Object 0 of a keyed archive is the null object, so the map's field is present but
        // decodes as no map.
        return a.finish(a.object(ImageInfoStorage::className,
                                 {{"imageInfos", a.uid(dictionary)}, {"sortedMap", a.uid(none)}}));
    };

    // A key's record: the later entry of a key counts.
    std::map<QString, int> expected;
    for (const Entry& entry : entries)
        expected[QString::fromUtf8(entry.key)] = entry.record;
    // Both archives are held to the same expectations, which is the whole point: sharing must not
    // be visible in the result.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "sharing" : "without sharing");
        const auto back = ModelArchive::decodeImageInfoStorage(archive(shared));
        ASSERT_TRUE(back);
        // Six entries become four records, yet a repeated key is no damage and is not reported as
        // such.
        EXPECT_FALSE(back->decodingDamage().any());
        const ImageInfoDictionary infos = back->imageInfos();
        EXPECT_EQ(infos.size(), qsizetype(expected.size()));
        for (const auto& [key, which] : expected) {
            SCOPED_TRACE(key.toStdString());
            const std::shared_ptr<ImageInfo> info = infos.value(key);
            ASSERT_TRUE(info);
            const Record& r = records[which];
            // The expected dates are made from the raw seconds through ArchiveDate, so the test
            // need not spell out where the archive's time starts.
            EXPECT_EQ(info->creationDate(), ArchiveDate{r.created}.toDateTime());
            EXPECT_EQ(info->modificationDate(), ArchiveDate{r.modified}.toDateTime());
            EXPECT_EQ(info->year(), r.year);
            EXPECT_EQ(info->featuresSnapshot(), vectors[r.vector]);
            // The hand-made record has no field for this; the stored vector of 117 values alone
            // must make it valid.
            EXPECT_TRUE(info->isFeatureVectorValid());
            EXPECT_EQ(info->isLocalFavorite(), r.favourite);
            EXPECT_EQ(
                info->isCloneOfLocalIdentifier(),
                r.cloneOf ? std::optional<QString>(QString::fromUtf8(r.cloneOf)) : std::nullopt);
        }
    }
}

// The dictionary's keys are made once every record is, each from the shared
// library's own identifier where the library knows an equal one: the same
// records under the same keys as before, whatever form a key has.
TEST_F(StorageArchive, KeysTheLibraryKnowsShareItsIdentifiersAndEveryKeyFindsItsRecord) {
    // The library makes up the three identifiers itself, so the test asks for them instead of
    // naming any.
    FakePhotoLibrary library({FakeAsset{}, FakeAsset{}, FakeAsset{}});
    const QStringList ids = library.initialIdentifiers();
    ASSERT_EQ(ids.size(), 3);
    const QString& a = ids[0];
    const QString& b = ids[1];
    const QString& c = ids[2];
    // Has the form of a UUID but was not handed out by the library, so a key that merely looks
    // right is covered as well.
    const QString unknown = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString foreign = QString::fromUtf8("Fotó-7");

    // Each record is told apart by its year.
    const auto entry = [](const QVariant& key, long long year) {
        auto info = record(QStringLiteral("x"));
        info->setYear(year);
        // A text becomes a text key and anything else an integer key. QString() is still a text,
        // so its record is kept under the empty key, while 42 makes an entry that has to be left
        // out.
        const ArchiveValue k = key.typeId() == QMetaType::QString
                                   ? ArchiveValue::string(key.toString())
                                   : ArchiveValue::integer(key.toLongLong());
        return std::pair<ArchiveValue, ArchiveValue>(k, ArchiveValue::object(info));
    };
    const ArchiveValue dictionary = ArchiveValue::dictionary({
        entry(a, 1), entry(b.toLower(), 2), entry(QStringLiteral("not-an-identifier"), 3),
        entry(unknown, 4), entry(c, 5), entry(c, 6),  // the same key again: the later record counts
        entry(foreign, 7), entry(QString(), 8), entry(42, 9),  // no text: left out
    });
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(
        raw(ImageInfoStorage::className, {{"imageInfos", dictionary}}), path("images.archive")));

    struct Case {
        QString key;
        long long year;  // 0: not found
        bool shared;     // the key is the library's own text
    };
    // Equal means equal character by character. The archive has b in lower case only, so b as the
    // library writes it is not found, and the lower-case key does not take the library's text. The
    // integer 42 must not turn up as the text "42" either.
    const Case cases[] = {
        {a, 1, true},
        {b.toLower(), 2, false},
        {b, 0, false},
        {QStringLiteral("not-an-identifier"), 3, false},
        {unknown, 4, false},
        {c, 6, true},
        {foreign, 7, false},
        {QString(), 8, false},
        {QStringLiteral("42"), 0, false},
    };
    PHFetchQuery everyAsset;
    everyAsset.kind = PHFetchQuery::Kind::allAssets;
    const PHFetchResult<PHAsset> assets = library.library()->fetchAssets(everyAsset);
    // Gives the address of the library's own characters for an identifier, or null when it has no
    // equal one. Strings at the same address use one buffer, so comparing addresses shows sharing,
    // where == would only show equal text.
    const auto libraryText = [&](const QString& id) -> const QChar* {
        for (const PHAsset& asset : assets) {
            if (asset.localIdentifier() == id)
                return asset.localIdentifier().constData();
        }
        return nullptr;
    };
    // With the library shared and without one (its keys all texts of their
    // own): the same records found.
    for (const bool withLibrary : {true, false}) {
        SCOPED_TRACE(withLibrary ? "with the library" : "without a library");
        // The shared library is global state. It is set for this one read and taken away before
        // the first assertion, which could leave the test and pass it on to others.
        PHPhotoLibrary::setShared(withLibrary ? library.library() : nullptr);
        const auto back = ModelArchive::readImageInfoStorage(path("images.archive"));
        PHPhotoLibrary::setShared(nullptr);
        ASSERT_TRUE(back);
        const ImageInfoDictionary infos = back->imageInfos();
        // Nine entries went in: the integer key is skipped, which leaves eight, and the two
        // entries for c fall together, which leaves seven. Only the first of these counts as a
        // skipped record.
        EXPECT_EQ(infos.size(), 7);
        EXPECT_EQ(back->decodingDamage().skippedRecords, 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key.toStdString());
            const auto it = infos.constFind(c.key);
            // A year of 0 asks for the key to be absent; such a case ends here, since there is no
            // record to look at.
            ASSERT_EQ(it != infos.constEnd(), c.year != 0);
            if (it == infos.constEnd())
                continue;
            EXPECT_EQ(it.value()->year(), c.year);
            // Without a library even a and c must have text of their own, so the addresses may
            // agree only when the library was set and the case expects it.
            EXPECT_EQ(it.key().constData() == libraryText(c.key), withLibrary && c.shared);
        }
    }
}

// Where one entry of the key list ("NS.keys") or the value list
// ("NS.objects") of the dictionary under `field` of an archive's root lies in
// its bytes: a reference of `size` bytes at `offset`.
struct EntryBytes {
    qsizetype offset = 0;
    int size = 0;
};

// Reads a number with its most significant byte first, the order binary property lists use: the
// bytes 01 2c give 1 * 256 + 44 = 300. The cast to unsigned char keeps a byte of 0x80 or more from
// turning negative. The caller must keep the range inside the data, and a size above 8 would push
// out the first bytes.
std::uint64_t bigEndian(const QByteArray& bytes, qsizetype at, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Follows root, field and list through the reader to the list's object number, then works out the
// byte position itself from the trailer and the offset table. None of the optional results is
// checked on the way, so the archive must be intact and must have the field; the tests pass the
// undamaged bytes for that reason.
EntryBytes dictionaryEntry(const QByteArray& bytes, std::string_view field, const char* list,
                           std::uint64_t index) {
    const BinaryPropertyListReader reader(bytes);
    const auto top = reader.dictionary(reader.topObject());
    const auto objects = reader.array(*reader.dictionaryValue(*top, "$objects"));
    const auto topDict = reader.dictionary(*reader.dictionaryValue(*top, "$top"));
    // A UID is an index into the "$objects" array, so each step from one archived object to the
    // next goes through here.
    const auto entry = [&](std::uint64_t uid) { return *objects->item(uid); };
    const auto root =
        reader.dictionary(entry(*reader.uid(*reader.dictionaryValue(*topDict, "root"))));
    const auto dictionary =
        reader.dictionary(entry(*reader.uid(*reader.dictionaryValue(*root, field))));
    // The number of the list's own object in the property list, which is an index into the offset
    // table and no byte position.
    const std::uint64_t array = *reader.dictionaryValue(*dictionary, list);
    // The trailer: offset size, reference size, counts, the offset table.
    const int offsetSize = static_cast<unsigned char>(bytes[bytes.size() - 26]);
    // The trailer is the last 32 bytes. The two sizes are its bytes 6 and 7, hence 26 and 25 from
    // the end, and its last 8 bytes tell where the offset table starts.
    const int refSize = static_cast<unsigned char>(bytes[bytes.size() - 25]);
    const auto table = static_cast<qsizetype>(bigEndian(bytes, bytes.size() - 8, 8));
    // Entry n of the offset table is offsetSize bytes wide and tells where object n begins.
    qsizetype at = static_cast<qsizetype>(
        bigEndian(bytes, table + static_cast<qsizetype>(array) * offsetSize, offsetSize));
    // The array's marker, then its count as an integer object when it is 15
    // or more.
    if ((static_cast<unsigned char>(bytes[at]) & 0x0f) == 0x0f)
        at += 1 + (qsizetype(1) << (static_cast<unsigned char>(bytes[at + 1]) & 0x0f));
    return {at + 1 + static_cast<qsizetype>(index) * refSize, refSize};
}

// Makes the reference point past the last object of the list.
void pointNowhere(QByteArray& bytes, EntryBytes entry) {
    // With all bits set, the reference is the largest number its width can hold: 255 for one byte,
    // 65535 for two.
    for (int i = 0; i < entry.size; ++i)
        bytes[entry.offset + i] = '\xff';
}

// Damages single references in an otherwise good archive. The rule for the dictionaries is that a
// broken key or value costs the entry it belongs to, while the entries after it still pair up
// correctly.
TEST_F(StorageArchive, AnEntryWhoseReferencePointsNowhereCostsOnlyItsRecord) {
    namespace damaged = test::damaged;
    const auto records = damaged::libraryRecordsOf(damaged::libraryRecords);
    auto storage = std::make_shared<ImageInfoStorage>();
    ImageInfoDictionary infos;
    // Record i goes under recordId(i), and the map below is made from the same records, so both
    // name the same objects when archived.
    for (int i = 0; i < damaged::libraryRecords; ++i)
        infos.insert(damaged::recordId(i), records[static_cast<std::size_t>(i)]);
    storage->setImageInfos(infos);
    storage->setSortedMap(damaged::mapOf(records));
    const QByteArray good = KeyedArchiver::archivedData(ArchiveValue::object(storage));
    // The untouched archive must decode in full; only then can a loss below be put down to the
    // broken reference.
    ASSERT_EQ(ModelArchive::decodeImageInfoStorage(good)->imageInfos().size(),
              damaged::libraryRecords);

    // Two entries far from each other and from the start of the list. Key and value of one entry
    // have the same index in their lists.
    constexpr std::uint64_t first = 17;
    constexpr std::uint64_t second = 120;
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::uint64_t>> entries;
        int lost;
    };
    // Losses count by entry and not by broken reference: two breaks in entry 17 cost one record,
    // while one break each in 17 and 120 cost two.
    const Case cases[] = {
        {"a key", {{"NS.keys", first}}, 1},
        {"a value", {{"NS.objects", first}}, 1},
        {"the key and the value of one entry", {{"NS.keys", first}, {"NS.objects", first}}, 1},
        {"a key and the value of another entry", {{"NS.keys", first}, {"NS.objects", second}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bad = good;
        // The position is looked up in the good archive each time, because the walk needs
        // references that resolve. The damage does not change the length, so the offsets fit the
        // copy too.
        for (const auto& [list, index] : c.entries)
            pointNowhere(bad, dictionaryEntry(good, "imageInfos", list, index));
        const auto back = ModelArchive::decodeImageInfoStorage(bad);
        ASSERT_TRUE(back);
        const ImageInfoDictionary decoded = back->imageInfos();
        EXPECT_EQ(decoded.size(), damaged::libraryRecords - c.lost);
        EXPECT_EQ(back->decodingDamage().skippedRecords, c.lost);
        // Every record kept is whole, under its own name.
        for (auto it = decoded.cbegin(); it != decoded.cend(); ++it) {
            // Had the reader closed the gap in one list only, later keys would stand beside the
            // wrong values. Looking up the original by the decoded key and comparing features
            // guards against that.
            ASSERT_TRUE(infos.contains(it.key()));
            EXPECT_EQ(it.value()->featuresSnapshot(), infos.value(it.key())->featuresSnapshot());
            EXPECT_TRUE(it.value()->isFeatureVectorValid());
        }
        // Its record is still a cell: a map beside a dictionary that lost
        // it is sorted again.
        EXPECT_FALSE(back->sortedMap());
    }

    // Any flip of a byte of one entry loses that entry's record at most.
    for (const char* list : {"NS.keys", "NS.objects"}) {
        const EntryBytes entry = dictionaryEntry(good, "imageInfos", list, first);
        for (int i = 0; i < entry.size; ++i) {
            // The masks flip the lowest bit, a middle one, the highest, or all eight, which moves
            // the reference by a little or by a lot.
            for (char mask : {'\x01', '\x10', '\x80', '\xff'}) {
                QByteArray bad = good;
                bad[entry.offset + i] = static_cast<char>(bad[entry.offset + i] ^ mask);
                const auto back = ModelArchive::decodeImageInfoStorage(bad);
                ASSERT_TRUE(back) << list << " byte " << i << " mask " << int(mask);
                // At least, and not exactly, one fewer: a changed reference may land on another
                // object that fits, such as some other record, and then the entry still decodes
                // and nothing is lost.
                EXPECT_GE(back->imageInfos().size(), damaged::libraryRecords - 1)
                    << list << " byte " << i << " mask " << int(mask);
            }
        }
    }

    // The selection's dictionaries are read by the same rule.
    auto selection = std::make_shared<ImageSelectionStorage>();
    // The albums are made disabled, unlike a default CollectionInfo, so that a default put in
    // place of a broken one would show below.
    for (const char* id : {"album-1", "album-2", "album-3"})
        selection->collectionInfos.insert(
            id, std::make_shared<CollectionInfo>(PHAssetCollection(), false, QString(id),
                                                 std::nullopt, std::nullopt));
    const QByteArray albums = KeyedArchiver::archivedData(ArchiveValue::object(selection));
    for (const char* list : {"NS.keys", "NS.objects"}) {
        SCOPED_TRACE(list);
        QByteArray bad = albums;
        // Breaks the second entry of the list. Which album that is does not matter here; the test
        // asks only that two are left and that both are still disabled.
        pointNowhere(bad, dictionaryEntry(albums, "collectionInfos", list, 1));
        const auto back = ModelArchive::decodeImageSelectionStorage(bad);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->collectionInfos.size(), 2);
        for (const auto& album : back->collectionInfos)
            EXPECT_FALSE(album->isEnabled());
    }
}

// A class that belongs to the other file must be treated like any wrong value, even though the
// program has a type for it. As the root it makes the whole read fail; further in, it costs only
// the entry or the field it stands in.
TEST_F(StorageArchive, EachReaderKnowsOnlyTheClassesOfItsOwnFile) {
    // Record A below carries the favourite mark. The last check of the test makes sure that
    // reading it into either storage left this set as it is.
    LocalFavorites::replace({"kept"});
    const ArchiveValue image = ArchiveValue::object(record("A", true));
    const ArchiveValue year = ArchiveValue::object(std::make_shared<YearInfo>(2019));
    const ArchiveValue album = ArchiveValue::object(std::make_shared<CollectionInfo>());
    // A proper image storage, used below only where it does not belong: as the root of a selection
    // file and as a value among the years.
    const ArchiveValue storage =
        raw(ImageInfoStorage::className,
            {{"imageInfos", ArchiveValue::dictionary({{ArchiveValue::string("A"), image}})}});
    // A map of one row and one cell.
    auto grid = [](ArchiveValue cell) {
        return raw(MapArchive::className,
                   {{"places", ArchiveValue::array({ArchiveValue::array({cell})})}});
    };

    struct ImagesCase {
        const char* what;
        ArchiveValue root;
        int records;
        bool map;
    };
    // The second and third roots still decode to a storage: a wrong value leaves the dictionary
    // empty or the map absent, and does not fail the read.
    const ImagesCase images[] = {
        {"its own classes",
         raw(ImageInfoStorage::className,
             {{"imageInfos", ArchiveValue::dictionary({{ArchiveValue::string("A"), image}})},
              {"sortedMap", grid(image)}}),
         1, true},
        {"an album record in place of an image record",
         raw(ImageInfoStorage::className,
             {{"imageInfos", ArchiveValue::dictionary({{ArchiveValue::string("A"), album}})}}),
         0, false},
        {"a year record in place of the map",
         raw(ImageInfoStorage::className, {{"sortedMap", year}}), 0, false},
    };
    for (const ImagesCase& c : images) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(c.root, path("images.archive")));
        auto back = ModelArchive::readImageInfoStorage(path("images.archive"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->imageInfos().size(), c.records);
        EXPECT_EQ(static_cast<bool>(back->sortedMap()), c.map);
    }

    struct SelectionCase {
        const char* what;
        ArchiveValue root;
        bool decodes;
        int years;
    };
    // The last case has two entries with proper integer keys, so it is the class of the values
    // alone that leaves no year.
    const SelectionCase selections[] = {
        {"its own classes",
         raw(ImageSelectionStorage::className,
             {{"yearInfos", ArchiveValue::dictionary({{ArchiveValue::integer(2019), year}})}}),
         true, 1},
        {"an image storage as the root", storage, false, 0},
        {"an image storage and a record among the years",
         raw(ImageSelectionStorage::className,
             {{"yearInfos", ArchiveValue::dictionary({{ArchiveValue::integer(2019), storage},
                                                      {ArchiveValue::integer(2020), image}})}}),
         true, 0},
    };
    for (const SelectionCase& c : selections) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(c.root, path("selection.archive")));
        auto back = ModelArchive::readImageSelectionStorage(path("selection.archive"));
        ASSERT_EQ(static_cast<bool>(back), c.decodes);
        if (back) {
            EXPECT_EQ(back->yearInfos.size(), c.years);
        }
    }
    EXPECT_EQ(LocalFavorites::snapshot(), QSet<QString>{"kept"});
}

// The first half writes values that mostly differ from the defaults and expects them back, so a
// field that was not stored would show. The second half reads a root with missing and mistyped
// fields, which must give fallbacks and not a failed read.
TEST_F(StorageArchive, SelectionRoundTripAndFallbacks) {
    auto selection = std::make_shared<ImageSelectionStorage>();
    auto album = std::make_shared<CollectionInfo>(
        PHAssetCollection(), false, QString("2019-05-12 Trip"), std::nullopt, std::nullopt);
    auto untitled = std::make_shared<CollectionInfo>();
    auto search =
        std::make_shared<SmartCollectionInfo>(SmartCollectionType::tempSimilaritySearch, 3);
    // P1 comes twice on purpose: the list has to keep the order and the repetition, while the set
    // made from it has two members.
    search->setPhotos({"P1", "P2", "P1"});
    search->setKeyAssetLocalizedIdentifier("P2");
    search->setEnabled(false);
    auto year = std::make_shared<YearInfo>(2019);
    year->setEnabled(false);
    selection->collectionInfos = {{"album-1", album}, {"album-2", untitled}};
    // 1 is the raw value of tempSimilaritySearch, so the key agrees with the type of the record
    // under it.
    selection->smartCollectionInfos = {{1, search}};
    // Year 0 is a key like any other and must not be taken for a missing one; it stays enabled, so
    // the two years also differ in that field.
    selection->yearInfos = {{2019, year}, {0, std::make_shared<YearInfo>(0)}};
    selection->selectedCollectionTypeRawValue = 2;
    selection->localIdentifierShownInMapCenter = "P2";

    ASSERT_TRUE(ModelArchive::write(selection, path("selection.archive")));
    auto back = ModelArchive::readImageSelectionStorage(path("selection.archive"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->collectionInfos.size(), 2);
    EXPECT_FALSE(back->collectionInfos["album-1"]->isEnabled());
    EXPECT_EQ(back->collectionInfos["album-1"]->title(), "2019-05-12 Trip");
    // The title starts with a date, but the album was made without one and decoding does not
    // derive it; updateTitleDate does that when it is called.
    EXPECT_FALSE(back->collectionInfos["album-1"]->titleDate());
    EXPECT_TRUE(back->collectionInfos["album-1"]->asset().localIdentifier().isEmpty());
    EXPECT_FALSE(back->collectionInfos["album-2"]->title());
    EXPECT_TRUE(back->collectionInfos["album-2"]->isEnabled());
    auto search2 = back->smartCollectionInfos[1];
    ASSERT_TRUE(search2);
    EXPECT_EQ(search2->type(), SmartCollectionType::tempSimilaritySearch);
    // The 3 given above does not come back. A decoded search has the count 1, and its title
    // therefore has no number.
    EXPECT_EQ(search2->tempCount(), 1);
    EXPECT_EQ(search2->title(), "Similar Images");
    EXPECT_EQ(search2->photos(), (QStringList{"P1", "P2", "P1"}));
    EXPECT_EQ(search2->photoSet(), (QSet<QString>{"P1", "P2"}));
    EXPECT_EQ(search2->keyAssetLocalizedIdentifier(), "P2");
    EXPECT_FALSE(search2->isEnabled());
    EXPECT_FALSE(back->yearInfos[2019]->isEnabled());
    EXPECT_EQ(back->yearInfos[2019]->year(), 2019);
    EXPECT_TRUE(back->yearInfos[0]->isEnabled());
    EXPECT_EQ(back->selectedCollectionTypeRawValue, 2);
    EXPECT_EQ(back->localIdentifierShownInMapCenter, "P2");

    // Missing and mistyped keys.
    const ArchiveValue oddSearch =
        raw(SmartCollectionInfo::className,
            {{"type", ArchiveValue::integer(5)},
             {"photos", ArchiveValue::array({ArchiveValue::integer(1)})}});
    const ArchiveValue root = raw(
        ImageSelectionStorage::className,
        {{"collectionInfos", ArchiveValue::dictionary({{ArchiveValue::string("c"),
                                                        raw(CollectionInfo::className, {})}})},
         {"smartCollectionInfos",
          ArchiveValue::dictionary({{ArchiveValue::integer(0), oddSearch}})},
         {"yearInfos",
          ArchiveValue::dictionary({{ArchiveValue::string("2019"), ArchiveValue::object(year)}})},
         {"localIdentifierShownInMapCenter", ArchiveValue::integer(3)}});
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(root, path("selection.archive")));
    back = ModelArchive::readImageSelectionStorage(path("selection.archive"));
    ASSERT_TRUE(back);
    // The fallback is not the default of the type: a CollectionInfo made in the program starts
    // enabled, as album-2 shows above, but one read without the field does not.
    EXPECT_FALSE(back->collectionInfos["c"]->isEnabled());  // no "isEnabled": disabled
    auto odd = back->smartCollectionInfos[0];
    ASSERT_TRUE(odd);
    // The stored type was 5, which is not accepted, so the type falls back to this one and the
    // title follows it. The integer among the photos is left out and not turned into a text.
    EXPECT_EQ(odd->type(), SmartCollectionType::lastSimilaritySearchResult);
    EXPECT_EQ(odd->title(), "Recently Searched");
    EXPECT_TRUE(odd->photos().isEmpty());
    EXPECT_FALSE(odd->isEnabled());
    EXPECT_TRUE(back->yearInfos.isEmpty());  // text keys where integers belong
    // This field was left out of the root and the next one held an integer; both end up at their
    // empty values.
    EXPECT_EQ(back->selectedCollectionTypeRawValue, 0);
    EXPECT_TRUE(back->localIdentifierShownInMapCenter.isEmpty());
}

// The identifier is fixed, so collections made here differ only in the subtype, which decides
// whether a title is searched for a date.
PHAssetCollection collection(PHAssetCollectionSubtype subtype) {
    auto data = std::make_shared<PHAssetCollectionData>();
    data->localIdentifier = "C/L0/040";
    data->assetCollectionSubtype = subtype;
    return PHAssetCollection(data);
}

// A date is the first ten characters of a title when they are four, two and two digits joined by
// hyphens; what follows is free and may be missing. The form is what the cases test.
TEST(CollectionRecords, TitleDatePrefix) {
    struct Case {
        QString title;
        std::optional<QString> date;
    };
    // "2019-5-12 Trip" fails because its month has one digit, the slashes are no hyphens, and nine
    // digits are too short for the ten characters.
    const Case cases[] = {
        {"2019-05-12 Trip", "2019-05-12"},
        {"2019-05-12", "2019-05-12"},
        {"2019-5-12 Trip", std::nullopt},
        {"2019/05/12 Trip", std::nullopt},
        {"123456789", std::nullopt},
        {QString::fromUtf8("\xd9\xa2\xd9\xa0\xd9\xa1\xd9\xa9-\xd9\xa0\xd9\xa5-\xd9\xa1\xd9\xa2 x"),
         QString::fromUtf8("\xd9\xa2\xd9\xa0\xd9\xa1\xd9\xa9-\xd9\xa0\xd9\xa5-\xd9\xa1\xd9\xa2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        CollectionInfo info(collection(PHAssetCollectionSubtype::albumRegular), true, c.title,
                            std::nullopt, std::nullopt);
        // The constructor was given no date, so whatever titleDate() returns next was found by
        // this call.
        info.updateTitleDate();
        EXPECT_EQ(info.titleDate(), c.date);
    }
    // The same form of title that gives a date in a regular album gives none here, because of the
    // subtype alone.
    CollectionInfo people(collection(PHAssetCollectionSubtype::albumSyncedFaces), true,
                          QString("2019-05-12 Anna"), std::nullopt, std::nullopt);
    people.updateTitleDate();
    EXPECT_FALSE(people.titleDate());

    // A date once found stays when the title loses it.
    CollectionInfo renamed(collection(PHAssetCollectionSubtype::albumRegular), true,
                           QString("2019-05-12 Trip"), std::nullopt, std::nullopt);
    renamed.updateTitleDate();
    renamed.setTitle(QString("Trip"));
    renamed.updateTitleDate();
    EXPECT_EQ(renamed.titleDate(), "2019-05-12");
}

// A year's title is the bare number, 0 included. A temporary search shows its count only when it
// is above 1 in these cases, and the last search result has a fixed text even with a count of 3.
TEST(CollectionRecords, TitlesOfYearsAndSearches) {
    EXPECT_EQ(YearInfo(2019).title(), "2019");
    EXPECT_EQ(YearInfo(0).title(), "0");
    EXPECT_EQ(SmartCollectionInfo(SmartCollectionType::tempSimilaritySearch, 1).title(),
              "Similar Images");
    EXPECT_EQ(SmartCollectionInfo(SmartCollectionType::tempSimilaritySearch, 3).title(),
              "Similar Images 3");
    EXPECT_EQ(SmartCollectionInfo(SmartCollectionType::lastSimilaritySearchResult, 3).identifier(),
              "Recently Searched");
    // Raw values come from files, so a number without a type, such as 2, must give an empty result
    // and not some type.
    EXPECT_FALSE(smartCollectionType(2));
    EXPECT_EQ(smartCollectionType(1), SmartCollectionType::tempSimilaritySearch);
}

}  // namespace
}  // namespace vorla
