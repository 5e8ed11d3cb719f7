// The image record: its archived form (dates, vectors, filler copies, the old
// vector key, year fallbacks), favourites with the local fallback, dates and
// years, and what a changed photo's record carries over.

#include "ModelFixtures.h"
#include "RawKeyedArchive.h"

#include "model/ImageInfo.h"
#include "model/LocalFavorites.h"
#include "model/ModelArchive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace vorla {
namespace {

using test::makeAsset;
using test::raw;
using test::utc;

// Archives the value and decodes it with the real record decoder. The value may be a record or a
// hand-made raw object of the same class name, so the fallback tests can store fields that a
// record would not write itself. Callers check the pointer before they use it.
std::shared_ptr<ImageInfo> roundTrip(const ArchiveValue& value) {
    KeyedUnarchiver u;
    u.setClass(ImageInfo::className, ImageInfo::decode);
    return u.decodeRoot(KeyedArchiver::archivedData(value)).objectAs<ImageInfo>();
}

// Values chosen to show any loss on the way through an archive. They run from -20 in steps of
// 0.37, which has no exact binary form. Entry 3 is negative zero, which compares equal to zero and
// differs only in its sign bit. Entry 114 is the largest float below 1, which rounding would turn
// into 1.
std::vector<float> vector117() {
    std::vector<float> v(117);
    for (int i = 0; i < 117; ++i)
        v[i] = static_cast<float>(i) * 0.37f - 20.0f;
    v[3] = -0.0f;
    v[114] = std::nextafter(1.0f, 0.0f);
    return v;
}

// Shifting the bit pattern gives the low byte first whatever the byte order of the machine, so the
// expected bytes do not depend on where the test runs. 1.0f has the bits 0x3f800000 and becomes 00
// 00 80 3f. 117 values make 468 bytes.
QByteArray littleEndian(const std::vector<float>& v) {
    QByteArray bytes;
    for (float f : v) {
        const auto bits = std::bit_cast<std::uint32_t>(f);
        for (int s = 0; s < 32; s += 8)
            bytes.push_back(static_cast<char>(bits >> s));
    }
    return bytes;
}

TEST(ImageInfoArchive, RecordRoundTripKeepsDatesAndVectorBitExact) {
    const QDateTime created = utc("2019-05-12T10:11:12.345");
    const QDateTime modified = utc("2021-01-02T03:04:05.006");
    auto info = std::make_shared<ImageInfo>(makeAsset("A/L0/001", true), created, modified);
    info->calculateYear();
    info->setFeatures(vector117());
    info->setFeatureVectorValid(true);
    info->setLocalFavorite(true);
    // Neither this flag nor the map position below is stored. Both are set away from their
    // defaults, so that finding true and {-1, -1} after decoding proves they were left out.
    info->setMovable(false);
    info->setMapPosition({4, 5});

    // The stored fields as written: dates as seconds since 2001, the vector
    // as 468 little-endian bytes.
    KeyedUnarchiver inspect;
    ArchiveValue createdStored, featuresStored;
    // Takes the two stored fields aside and then passes the same decoder on to the real decode
    // function, so the fields can be inspected without a second reader for the format.
    inspect.setClass(ImageInfo::className, [&](const KeyedDecoder& c) {
        createdStored = c.decodeObject("creationData");
        featuresStored = c.decodeObject("featuresData");
        return ImageInfo::decode(c);
    });
    inspect.decodeRoot(KeyedArchiver::archivedData(ArchiveValue::object(info)));
    ASSERT_TRUE(createdStored.toDate());
    // 978307200 is the Unix time of the start of 2001 in UTC. Subtracting in whole milliseconds
    // first means that only the division rounds: the creation date here gives 579348672.345
    // seconds. The bits are compared, so a difference in the last place fails too.
    EXPECT_EQ(
        std::bit_cast<std::uint64_t>(createdStored.toDate()->secondsSinceReferenceDate),
        std::bit_cast<std::uint64_t>((created.toMSecsSinceEpoch() - 978307200000LL) / 1000.0));
    ASSERT_TRUE(featuresStored.toData());
    EXPECT_EQ(*featuresStored.toData(), littleEndian(vector117()));

    auto back = roundTrip(ArchiveValue::object(info));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->creationDate(), created);
    EXPECT_EQ(back->modificationDate(), modified);
    EXPECT_TRUE(back->hasSameDates(*info));
    const std::vector<float> features = back->featuresSnapshot();
    ASSERT_EQ(features.size(), 117u);
    // Comparing bytes is stricter than comparing floats: with == a lost sign on the negative zero
    // in entry 3 would go unnoticed.
    EXPECT_EQ(std::memcmp(features.data(), vector117().data(), 117 * sizeof(float)), 0);
    EXPECT_TRUE(back->isFeatureVectorValid());
    EXPECT_TRUE(back->isLocalFavorite());
    // The year is taken in local time. A date in May keeps this expectation the same in every time
    // zone.
    EXPECT_EQ(back->year(), 2019);
    // Never archived: the asset, the movable flag, the map position.
    EXPECT_FALSE(back->asset());
    EXPECT_TRUE(back->movable());
    EXPECT_EQ(back->mapPosition(), (ImageMapPosition{-1, -1}));
    EXPECT_FALSE(back->isCloneOfLocalIdentifier());
}

TEST(ImageInfoArchive, StoredFormsAndTheirFallbacks) {
    const QString cls = ImageInfo::className;
    const ArchiveValue created =
        ArchiveValue::date(ArchiveDate::fromDateTime(utc("2016-07-01T12:00:00")));
    // The old form holds one number object for each value, stored as a double. Every float fits a
    // double exactly, so the way back loses nothing.
    ArchiveArray legacy;
    for (float f : vector117())
        legacy.push_back(ArchiveValue::real(f));
    // What is stored, and what the decoded record must then show. A year of 0 means that none is
    // known, and legacy says whether the old key was read as an array of numbers.
    struct Case {
        const char* what;
        ArchiveValue archived;
        std::size_t featureCount;
        bool valid;
        long long year;
        bool legacy;
    };
    // One bad number spoils the whole vector: the count becomes 0, not 116. The NaN sits in the
    // middle and the infinity in the last place, so a check that looked only at the first values
    // would be caught.
    std::vector<float> withNaN = vector117();
    withNaN[60] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInfinity = vector117();
    withInfinity[116] = -std::numeric_limits<float>::infinity();
    ArchiveArray legacyWithInfinity = legacy;
    // The old key still counts as read in this case, although its numbers are then dropped. That
    // is why its row expects no vector but a set legacy flag.
    legacyWithInfinity[7] = ArchiveValue::real(std::numeric_limits<double>::infinity());
    const Case cases[] = {
        {"468 bytes of features",
         raw(cls, {{"featuresData", ArchiveValue::data(littleEndian(vector117()))}}), 117, true, 0,
         false},
        {"10 bytes: two values, the rest ignored",
         raw(cls, {{"featuresData", ArchiveValue::data(QByteArray(10, '\0'))}}), 2, true, 0, false},
        {"no bytes", raw(cls, {{"featuresData", ArchiveValue::data(QByteArray())}}), 0, false, 0,
         false},
        {"3 bytes: not one whole value",
         raw(cls, {{"featuresData", ArchiveValue::data(QByteArray(3, '\1'))}}), 0, false, 0, false},
        {"no vector at all", raw(cls, {}), 0, false, 0, false},
        {"a NaN among the bytes: no valid vector",
         raw(cls, {{"featuresData", ArchiveValue::data(littleEndian(withNaN))}}), 0, false, 0,
         false},
        {"an infinity among the bytes: no valid vector",
         raw(cls, {{"featuresData", ArchiveValue::data(littleEndian(withInfinity))}}), 0, false, 0,
         false},
        {"the old key with an infinity: no valid vector",
         raw(cls, {{"features", ArchiveValue::array(legacyWithInfinity)}}), 0, false, 0, true},
        {"the old key as an array of numbers",
         raw(cls, {{"features", ArchiveValue::array(legacy)}}), 117, true, 0, true},
        {"the old key with something else",
         raw(cls, {{"features", ArchiveValue::array({ArchiveValue::string("x")})}}), 0, false, 0,
         false},
        {"featuresData of another type", raw(cls, {{"featuresData", ArchiveValue::string("x")}}), 0,
         false, 0, false},
        {"stored year wins over the creation date",
         raw(cls, {{"year", ArchiveValue::integer(1999)}, {"creationData", created}}), 0, false,
         1999, false},
        {"year from the creation date", raw(cls, {{"creationData", created}}), 0, false, 2016,
         false},
        {"year of another type",
         raw(cls, {{"year", ArchiveValue::string("1999")}, {"creationData", created}}), 0, false,
         2016, false},
        {"a creation date that is not a date",
         raw(cls, {{"creationData", ArchiveValue::real(3.0)}}), 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is static and so shared by all records. Without this reset the row with a good
        // old-style array would leave it set, and the next row, which expects false, would fail.
        ImageInfo::legacyFeaturesDecoded = false;
        auto info = roundTrip(c.archived);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->featuresSnapshot().size(), c.featureCount);
        EXPECT_EQ(info->isFeatureVectorValid(), c.valid);
        EXPECT_EQ(info->year(), c.year);
        EXPECT_EQ(ImageInfo::legacyFeaturesDecoded.load(), c.legacy);
    }
}

// A record's vector bytes are read where they lie in the file. Whatever the
// field refers to, that gives what a decoded copy gives (bytes or none), and
// leaves the rest of the archive decoding as the copy does: an object behind
// the field is still made once and shared.
TEST(ImageInfoArchive, VectorBytesReadInPlaceAreWhatACopyGives) {
    // An empty class is enough here. The files are built by hand, so encode is never needed, and
    // what the decoders see is noted in Seen and not in the object.
    struct Probe : KeyedCodable {
        QString archiveClassName() const override { return QStringLiteral("Test.Probe"); }
        void encode(KeyedEncoder&) const override {}
    };
    using Layout = std::function<test::RawKeyedArchive::Index(test::RawKeyedArchive&)>;
    // A probe reads its "bytes", then its "other".
    const auto probeOf = [](test::RawKeyedArchive& a, test::RawKeyedArchive::Ref bytes,
                            test::RawKeyedArchive::Ref other) {
        return a.object(QStringLiteral("Test.Probe"), {{"bytes", bytes}, {"other", other}});
    };
    // Wraps the common layout: makeEntry adds one entry to the table, "bytes" refers to it, and
    // "other" is a plain 0. The captures are by value because the returned function is called long
    // after this call has ended.
    const auto viaEntry = [probeOf](auto makeEntry) {
        return Layout([probeOf, makeEntry](test::RawKeyedArchive& a) {
            return probeOf(a, a.uid(makeEntry(a)), a.writer().addInteger(0));
        });
    };
    const QByteArray bytes = littleEndian(vector117());
    struct Case {
        const char* what;
        Layout layout;
    };
    const Case cases[] = {
        {"data", viaEntry([&](test::RawKeyedArchive& a) { return a.data(bytes); })},
        {"empty data", viaEntry([](test::RawKeyedArchive& a) { return a.data(QByteArray()); })},
        {"a text", viaEntry([](test::RawKeyedArchive& a) { return a.string("x"); })},
        {"an object of a known class",
         viaEntry([](test::RawKeyedArchive& a) { return a.object("Test.Inner", {}); })},
        {"an object of an unknown class",
         viaEntry([](test::RawKeyedArchive& a) { return a.object("Test.Unknown", {}); })},
        {"an array", viaEntry([&](test::RawKeyedArchive& a) {
             return a.array({a.data(bytes), a.object("Test.Inner", {})});
         })},
        {"the null entry",
         Layout([&](test::RawKeyedArchive& a) { return probeOf(a, a.uid(0), a.uid(0)); })},
        {"an entry beyond the table", Layout([&](test::RawKeyedArchive& a) {
             // The table of such a small file has a handful of entries, so this reference points
             // at nothing. Both ways of reading must treat it alike, for "bytes" as well as for
             // "other".
             return probeOf(a, a.uid(100000), a.uid(100000));
         })},
        {"an inline integer", Layout([&](test::RawKeyedArchive& a) {
             return probeOf(a, a.writer().addInteger(7), a.writer().addInteger(7));
         })},
        {"an inline text", Layout([&](test::RawKeyedArchive& a) {
             return probeOf(a, a.writer().addAsciiString("x"), a.writer().addInteger(7));
         })},
        {"an object that two records also refer to elsewhere",
         Layout([&](test::RawKeyedArchive& a) {
             // One entry is referred to four times, twice from each probe. If it is made once and
             // shared, its decoder runs once and the second probe finds the same object as the
             // first, whether or not "bytes" was read in place.
             const auto inner = a.object("Test.Inner", {});
             const auto first = probeOf(a, a.uid(inner), a.uid(inner));
             const auto second = probeOf(a, a.uid(inner), a.uid(inner));
             return a.array({first, second});
         })},
        {"data shared by two records", Layout([&](test::RawKeyedArchive& a) {
             const auto shared = a.data(bytes);
             const auto first = probeOf(a, a.uid(shared), a.writer().addInteger(0));
             const auto second = probeOf(a, a.uid(shared), a.uid(shared));
             return a.array({first, second});
         })},
    };
    // What one reading of a file showed. There is one entry in bytes for each probe, in decoding
    // order, with none kept apart from empty data. innerObjects counts runs of the inner decoder,
    // so an object made twice shows as a higher number.
    struct Seen {
        std::vector<std::optional<QByteArray>> bytes;
        int innerObjects = 0;
        int sharedOthers = 0;
        bool rootDecoded = false;
    };
    // Each call has its own unarchiver. Nothing decoded in one way can be handed to the other, so
    // the two results are independent.
    const auto decode = [](const QByteArray& file, bool inPlace) {
        Seen seen;
        KeyedUnarchiver u;
        // Each probe overwrites this with its own object, so a probe is compared with the one
        // before it. Holding a shared pointer keeps that object alive, so a new one cannot appear
        // at the same address and pass for it.
        std::shared_ptr<KeyedCodable> firstOther;
        u.setClass(QStringLiteral("Test.Inner"), [&](const KeyedDecoder&) {
            ++seen.innerObjects;
            return std::make_shared<Probe>();
        });
        u.setClass(QStringLiteral("Test.Probe"), [&](const KeyedDecoder& c) {
            if (inPlace) {
                const auto view = c.decodeDataInPlace("bytes");
                // The view points at bytes that belong to the file, so they are copied before they
                // go into the result. A field that gives no bytes is noted as none, which does not
                // compare equal to empty data.
                seen.bytes.push_back(view ? std::optional(view->toByteArray()) : std::nullopt);
            } else {
                const ArchiveValue value = c.decodeObject("bytes");
                seen.bytes.push_back(value.toData() ? std::optional(*value.toData())
                                                    : std::nullopt);
            }
            // Read after "bytes" on purpose: if reading in place had disturbed what the unarchiver
            // keeps about the entry, this second reference to it would show the damage.
            const ArchiveValue otherValue = c.decodeObject("other");
            if (const auto* other = otherValue.toObject()) {
                if (firstOther && *other == firstOther)
                    ++seen.sharedOthers;
                firstOther = *other;
            }
            return std::make_shared<Probe>();
        });
        seen.rootDecoded = !u.decodeRoot(file).isAbsent();
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RawKeyedArchive a;
        const QByteArray file = a.finish(c.layout(a));
        const Seen copied = decode(file, false);
        const Seen inPlace = decode(file, true);
        // Makes sure that a probe was read at all. Two readings that both saw nothing would agree
        // in each check below.
        ASSERT_FALSE(copied.bytes.empty());
        EXPECT_EQ(inPlace.bytes, copied.bytes);
        EXPECT_EQ(inPlace.innerObjects, copied.innerObjects);
        EXPECT_EQ(inPlace.sharedOthers, copied.sharedOthers);
        EXPECT_EQ(inPlace.rootDecoded, copied.rootDecoded);
    }
    // The main case gives the vector's bytes, and a shared one gives them to
    // each record.
    test::RawKeyedArchive a;
    // This picks the last row by position, so the layout with data shared by two records has to
    // stay at the end of the table. It is laid out again in a new archive, because its indices
    // belong to the archive in which they were made.
    const QByteArray file = a.finish(cases[std::size(cases) - 1].layout(a));
    const Seen shared = decode(file, true);
    ASSERT_EQ(shared.bytes.size(), 2u);
    EXPECT_EQ(shared.bytes[0], bytes);
    EXPECT_EQ(shared.bytes[1], bytes);
}

TEST(ImageInfoArchive, FillerCopiesStoreOnlyTheirOrigin) {
    // The asset is not editable, so the favourite set below becomes the local mark, one of the two
    // fields that the archived copy must keep.
    auto original = std::make_shared<ImageInfo>(
        makeAsset("B/L0/001", false), utc("2020-02-02T02:02:02"), utc("2020-03-03T03:03:03"));
    original->calculateYear();
    original->setFeatures(vector117());
    original->setFeatureVectorValid(true);
    original->setMovable(false);
    original->setMapPosition({1, 2});
    original->setFavorite(true);  // not editable: the program's own mark

    auto copy = original->clone();
    EXPECT_EQ(copy->isCloneOfLocalIdentifier(), "B/L0/001");
    EXPECT_EQ(copy->featuresSnapshot(), original->featuresSnapshot());
    EXPECT_TRUE(copy->isFeatureVectorValid());
    EXPECT_FALSE(copy->movable());
    EXPECT_EQ(copy->year(), 2020);
    EXPECT_TRUE(copy->isLocalFavorite());
    EXPECT_TRUE(copy->hasSameDates(*original));
    // The copy takes over the vector, the dates and the movable flag, but not the place on the
    // map: it stands elsewhere. It also has a lock of its own, so holding the original's does not
    // block it.
    EXPECT_EQ(copy->mapPosition(), (ImageMapPosition{-1, -1}));
    EXPECT_NE(&copy->lockSemaphore(), &original->lockSemaphore());

    KeyedUnarchiver inspect;
    std::vector<std::string> keys;
    inspect.setClass(ImageInfo::className, [&](const KeyedDecoder& c) {
        // The keys are collected in the order of this list and not in that of the archive, so the
        // expected vector below must follow the list.
        for (const char* k : {"isClone", "creationData", "year", "modificationDate", "featuresData",
                              "isLocalFavorite"}) {
            if (c.containsValue(k))
                keys.push_back(k);
        }
        return ImageInfo::decode(c);
    });
    auto back = inspect.decodeRoot(KeyedArchiver::archivedData(ArchiveValue::object(copy)))
                    .objectAs<ImageInfo>();
    EXPECT_EQ(keys, (std::vector<std::string>{"isClone", "isLocalFavorite"}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->isCloneOfLocalIdentifier(), "B/L0/001");
    // What the copy had from its original in memory is gone after decoding: no date, no vector,
    // not valid, year 0. The identifier of the original is what remains to find those values by.
    EXPECT_FALSE(back->creationDate());
    EXPECT_TRUE(back->featuresSnapshot().empty());
    EXPECT_FALSE(back->isFeatureVectorValid());
    EXPECT_EQ(back->year(), 0);

    // A record marked valid with an empty vector stores an empty vector, which
    // reads back as none.
    auto empty = std::make_shared<ImageInfo>();
    empty->setFeatureVectorValid(true);
    auto emptyBack = roundTrip(ArchiveValue::object(empty));
    ASSERT_TRUE(emptyBack);
    EXPECT_FALSE(emptyBack->isFeatureVectorValid());

    // A record that is no copy stores the null object under "isClone".
    auto plain = roundTrip(ArchiveValue::object(std::make_shared<ImageInfo>()));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isCloneOfLocalIdentifier());
}

TEST(ImageInfoFavorites, LocalFallbackAndAssetFlag) {
    // The favourites are one set for the whole process. Marking an asset that is not editable adds
    // its identifier to it, so a test that ran earlier may have left one behind.
    LocalFavorites::replace({});
    ImageInfo shared(makeAsset("S/L0/001", false), std::nullopt, std::nullopt);
    EXPECT_FALSE(shared.isFavorite());
    shared.setFavorite(true);
    EXPECT_TRUE(shared.isLocalFavorite());
    EXPECT_TRUE(shared.isFavorite());
    EXPECT_TRUE(LocalFavorites::contains("S/L0/001"));
    shared.setFavorite(false);
    EXPECT_FALSE(shared.isFavorite());
    EXPECT_FALSE(LocalFavorites::contains("S/L0/001"));

    ImageInfo none;
    // Without an asset there is no identifier to store, so the call changes neither the record nor
    // the set.
    none.setFavorite(true);
    EXPECT_FALSE(none.isFavorite());
    EXPECT_FALSE(none.isLocalFavorite());
    EXPECT_TRUE(LocalFavorites::snapshot().isEmpty());

    // An editable asset answers with its own flag; the local mark plays no part.
    ImageInfo editable(makeAsset("E/L0/001", true, true), std::nullopt, std::nullopt);
    // With the local mark surely off, the true below can come only from the asset's own flag.
    editable.setLocalFavorite(false);
    EXPECT_TRUE(editable.isFavorite());
    // Its filler copy reads the same flag and writes nothing anywhere.
    auto copy = editable.clone();
    EXPECT_TRUE(copy->isFavorite());
    EXPECT_FALSE(copy->isLocalFavorite());
    EXPECT_TRUE(LocalFavorites::snapshot().isEmpty());
}

// The stored record is given a value unlike the default in each field that must start anew. A
// field wrongly carried over therefore shows up as a difference from a fresh record.
TEST(ImageInfoReplacement, AChangedPhotosRecordCarriesOnlyTheFavouriteMark) {
    LocalFavorites::replace({});
    auto stored = std::make_shared<ImageInfo>(
        makeAsset("R/L0/001", false), utc("2019-06-01T12:00:00"), utc("2019-06-02T12:00:00"));
    stored->calculateYear();
    stored->setFeatures(vector117());
    stored->setFeatureVectorValid(true);
    stored->setMovable(false);
    stored->setMapPosition({4, 5});
    stored->setCloneOfLocalIdentifier(QStringLiteral("R/L0/000"));
    stored->setLocalFavorite(true);

    struct Case {
        const char* name;
        std::optional<QDateTime> created;
        long long year;
    };
    const std::vector<Case> cases = {
        {"edited and redated", utc("2021-03-04T05:06:07"), 2021},
        {"its creation date removed", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the asset's data under the same identifier, changed before the asset is made
        // from it. The pointer is kept so that the check below can tell this very data from data
        // that merely looks the same.
        auto data = std::make_shared<PHAssetData>(makeAsset("R/L0/001", false).data());
        data->creationDate = c.created;
        data->modificationDate = utc("2022-01-01T00:00:00");
        const PHAsset changed(data);
        const std::shared_ptr<ImageInfo> record = stored->replacementFor(changed);
        // The replacement must be another object: the stored one may still be in use and is
        // checked for being unchanged at the end. The test stops here if they are the same, as the
        // field checks would mean nothing.
        ASSERT_NE(record, stored);

        struct Field {
            const char* name;
            bool holds;
        };
        // The answers are worked out first and checked in one loop, so a failure names its field
        // and the others are still checked. In the row without a creation date the year must be 0:
        // keeping 2019 would show that the old year had been carried over.
        const std::vector<Field> fields = {
            // From the changed photo.
            {"its asset", record->asset() && &record->asset()->data() == data.get()},
            {"its creation date", record->creationDate() == c.created},
            {"its modification date", record->modificationDate() == utc("2022-01-01T00:00:00")},
            {"the year of its date", record->year() == c.year},
            // Carried over from the record it replaces.
            {"the favourite mark", record->isLocalFavorite()},
            // Started anew: the change may have made them wrong.
            {"no vector", record->featuresSnapshot().empty()},
            {"not valid", !record->isFeatureVectorValid()},
            {"movable", record->movable()},
            {"no map place", record->mapPosition() == ImageMapPosition{-1, -1}},
            {"no filler copy", !record->isCloneOfLocalIdentifier()},
            {"another lock", &record->lockSemaphore() != &stored->lockSemaphore()},
        };
        for (const Field& field : fields)
            EXPECT_TRUE(field.holds) << field.name;
    }
    // The replaced record stays as it was, and nothing went to the favourites.
    EXPECT_EQ(stored->year(), 2019);
    EXPECT_TRUE(stored->isFeatureVectorValid());
    EXPECT_EQ(stored->mapPosition(), (ImageMapPosition{4, 5}));
    EXPECT_TRUE(LocalFavorites::snapshot().isEmpty());
}

TEST(ImageInfoDates, SameDatesAndYears) {
    // Half an hour before and after New Year in UTC. The local year of either depends on the time
    // zone: five hours behind UTC, the second is still 19:30 on 31 December 2019.
    const QDateTime a = utc("2019-12-31T23:30:00");
    const QDateTime b = utc("2020-01-01T00:30:00");
    struct Case {
        std::optional<QDateTime> c1, m1, c2, m2;
        bool same;
    };
    // Two missing dates count as equal, and a missing one differs from any that is present. Both
    // pairs must match: the fourth row differs in its modification date alone.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
        {a, std::nullopt, std::nullopt, std::nullopt, false},
        {a, b, a, b, true},
        {a, b, a, a, false},
        {std::nullopt, b, std::nullopt, b, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ImageInfo(std::nullopt, c.c1, c.m1).hasSameDates(ImageInfo(std::nullopt, c.c2, c.m2)),
            c.same);
    }
    // Without a creation date calculateYear leaves the year as it was, here 7, and does not reset
    // it to 0.
    ImageInfo undated;
    undated.setYear(7);
    undated.calculateYear();
    EXPECT_EQ(undated.year(), 7);
    ImageInfo dated(std::nullopt, b, std::nullopt);
    dated.calculateYear();
    // The expected year is worked out in local time as well, since a fixed 2020 would fail west of
    // UTC.
    EXPECT_EQ(dated.year(), b.toLocalTime().date().year());
}

// The record's lock is made at its first use: threads that race to that use
// all get the one semaphore, and it counts as the record's lock does.
TEST(ImageInfoLock, ThreadsRacingToTheFirstUseShareOneSemaphore) {
    // Whether the threads really meet at the first use is chance. Each round takes a new record,
    // whose lock has not been made yet, and so gives the race another try.
    for (int round = 0; round < 20; ++round) {
        ImageInfo info;
        // There is one slot for each thread, all made before the first thread starts, so no two
        // threads write to the same place and the vector does not move. The slots are read only
        // after every thread has been joined.
        std::vector<DispatchSemaphore*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] { seen[t] = &info.lockSemaphore(); });
        for (auto& thread : threads)
            thread.join();
        for (DispatchSemaphore* semaphore : seen)
            EXPECT_EQ(semaphore, seen.front());
        // A lock made twice could have lost a unit or gained one. Exactly one wait succeeds, and
        // the signal gives the unit back before the record goes away.
        EXPECT_TRUE(info.lockSemaphore().wait(0.0));
        EXPECT_FALSE(info.lockSemaphore().wait(0.0));
        info.lockSemaphore().signal();
    }
}

}  // namespace
}  // namespace vorla
