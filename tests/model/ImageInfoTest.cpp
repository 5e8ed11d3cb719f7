// The image record: its archived form (dates, vectors, filler copies, the old
// vector key, year fallbacks), favourites with the local fallback, dates and
// years.

#include "ModelFixtures.h"

#include "model/ImageInfo.h"
#include "model/LocalFavorites.h"
#include "model/ModelArchive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

namespace vorla {
namespace {

using test::makeAsset;
using test::raw;
using test::utc;

std::shared_ptr<ImageInfo> roundTrip(const ArchiveValue& value) {
    KeyedUnarchiver u;
    u.setClass(ImageInfo::className, ImageInfo::decode);
    return u.decodeRoot(KeyedArchiver::archivedData(value)).objectAs<ImageInfo>();
}

std::vector<float> vector117() {
    std::vector<float> v(117);
    for (int i = 0; i < 117; ++i)
        v[i] = static_cast<float>(i) * 0.37f - 20.0f;
    v[3] = -0.0f;
    v[114] = std::nextafter(1.0f, 0.0f);
    return v;
}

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
    info->setMovable(false);
    info->setMapPosition({4, 5});

    // The stored fields as written: dates as seconds since 2001, the vector
    // as 468 little-endian bytes.
    KeyedUnarchiver inspect;
    ArchiveValue createdStored, featuresStored;
    inspect.setClass(ImageInfo::className, [&](const KeyedDecoder& c) {
        createdStored = c.decodeObject("creationData");
        featuresStored = c.decodeObject("featuresData");
        return ImageInfo::decode(c);
    });
    inspect.decodeRoot(KeyedArchiver::archivedData(ArchiveValue::object(info)));
    ASSERT_TRUE(createdStored.toDate());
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
    EXPECT_EQ(std::memcmp(features.data(), vector117().data(), 117 * sizeof(float)), 0);
    EXPECT_TRUE(back->isFeatureVectorValid());
    EXPECT_TRUE(back->isLocalFavorite());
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
    ArchiveArray legacy;
    for (float f : vector117())
        legacy.push_back(ArchiveValue::real(f));
    struct Case {
        const char* what;
        ArchiveValue archived;
        std::size_t featureCount;
        bool valid;
        long long year;
        bool legacy;
    };
    std::vector<float> withNaN = vector117();
    withNaN[60] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInfinity = vector117();
    withInfinity[116] = -std::numeric_limits<float>::infinity();
    ArchiveArray legacyWithInfinity = legacy;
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
        ImageInfo::legacyFeaturesDecoded = false;
        auto info = roundTrip(c.archived);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->featuresSnapshot().size(), c.featureCount);
        EXPECT_EQ(info->isFeatureVectorValid(), c.valid);
        EXPECT_EQ(info->year(), c.year);
        EXPECT_EQ(ImageInfo::legacyFeaturesDecoded.load(), c.legacy);
    }
}

TEST(ImageInfoArchive, FillerCopiesStoreOnlyTheirOrigin) {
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
    EXPECT_EQ(copy->mapPosition(), (ImageMapPosition{-1, -1}));
    EXPECT_NE(&copy->lockSemaphore(), &original->lockSemaphore());

    KeyedUnarchiver inspect;
    std::vector<std::string> keys;
    inspect.setClass(ImageInfo::className, [&](const KeyedDecoder& c) {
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
    none.setFavorite(true);
    EXPECT_FALSE(none.isFavorite());
    EXPECT_FALSE(none.isLocalFavorite());
    EXPECT_TRUE(LocalFavorites::snapshot().isEmpty());

    // An editable asset answers with its own flag; the local mark plays no part.
    ImageInfo editable(makeAsset("E/L0/001", true, true), std::nullopt, std::nullopt);
    editable.setLocalFavorite(false);
    EXPECT_TRUE(editable.isFavorite());
    // Its filler copy reads the same flag and writes nothing anywhere.
    auto copy = editable.clone();
    EXPECT_TRUE(copy->isFavorite());
    EXPECT_FALSE(copy->isLocalFavorite());
    EXPECT_TRUE(LocalFavorites::snapshot().isEmpty());
}

TEST(ImageInfoDates, SameDatesAndYears) {
    const QDateTime a = utc("2019-12-31T23:30:00");
    const QDateTime b = utc("2020-01-01T00:30:00");
    struct Case {
        std::optional<QDateTime> c1, m1, c2, m2;
        bool same;
    };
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
    ImageInfo undated;
    undated.setYear(7);
    undated.calculateYear();
    EXPECT_EQ(undated.year(), 7);
    ImageInfo dated(std::nullopt, b, std::nullopt);
    dated.calculateYear();
    EXPECT_EQ(dated.year(), b.toLocalTime().date().year());
}

}  // namespace
}  // namespace vorla
