// The countries' names in the user's language: gettext catalogues written
// here in both byte orders and read back, damaged ones refused without a
// crash; the names looked up by ISO code through a small generated package
// and through the system's iso-codes (German, and a language it does not
// translate); the world map named with them.
#include "platform/geo/CountryNames.h"
#include "platform/geo/GettextCatalog.h"
#include "platform/geo/WorldMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace vorla {
namespace {

using Entries = std::vector<std::pair<QByteArray, QByteArray>>;

// A catalogue as msgfmt lays it out: the header, the two tables of length and
// offset, then the strings, each followed by a NUL.
QByteArray catalogBytes(const Entries& entries, bool bigEndian = false) {
    const auto u32 = [bigEndian](QByteArray& out, std::uint32_t value) {
        char bytes[4];
        if (bigEndian)
            qToBigEndian(value, bytes);
        else
            qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    };
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t at = translations + 8 * count;
    QByteArray tables, strings;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> placed;
    for (bool translated : {false, true})
        for (const auto& [original, translation] : entries) {
            const QByteArray& text = translated ? translation : original;
            placed.emplace_back(static_cast<std::uint32_t>(text.size()), at);
            strings += text + '\0';
            at += static_cast<std::uint32_t>(text.size()) + 1;
        }
    QByteArray out;
    u32(out, 0x950412de);
    u32(out, 0);
    u32(out, count);
    u32(out, originals);
    u32(out, translations);
    u32(out, 0);
    u32(out, at);
    for (const auto& [length, offset] : placed) {
        u32(out, length);
        u32(out, offset);
    }
    return out + strings;
}

const Entries germanEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Greenland", "Gr\xc3\xb6nland"},
    {"Bolivia, Plurinational State of", "Bolivien, Plurinationaler Staat"},
    {"Bolivia", "Bolivien"},
    {"Egypt", ""},
    {"menu\x04Germany", "Men\xc3\xbc"},
    {"Germany\0Germanies", QByteArray("Deutschland\0Deutschlande", 24)},
};

TEST(GettextCatalog, ReadsBothByteOrdersAndLeavesOutWhatIsNoTranslation) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Entries entries = germanEntries;
        // A plural entry's original holds both forms.
        entries.back().first = QByteArray("Germany\0Germanies", 17);
        const std::optional<GettextCatalog> catalog =
            readGettextCatalog(catalogBytes(entries, bigEndian));
        ASSERT_TRUE(catalog);
        EXPECT_EQ(catalog->value(QStringLiteral("Greenland")), QStringLiteral("Grönland"));
        EXPECT_EQ(catalog->value(QStringLiteral("Bolivia")), QStringLiteral("Bolivien"));
        EXPECT_EQ(catalog->value(QStringLiteral("Germany")), QStringLiteral("Deutschland"));
        // The header, an untranslated entry and one with a context.
        EXPECT_FALSE(catalog->contains(QString()));
        EXPECT_FALSE(catalog->contains(QStringLiteral("Egypt")));
        EXPECT_FALSE(catalog->contains(QStringLiteral("menu\x04Germany")));
        EXPECT_EQ(catalog->size(), 4);
    }
}

void putU32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    qToLittleEndian(value, bytes.data() + at);
}

TEST(GettextCatalog, DamagedCataloguesAreRefusedAndChangedBytesNeverCrash) {
    const QByteArray good = catalogBytes(germanEntries);
    // The first original's table entry is at 28, the first translation's at
    // 28 + 8 x 7.
    const qsizetype translationsAt = 28 + 8 * 7;
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
    } rows[] = {
        {"no magic", [](QByteArray& b) { b[0] = 'X'; }},
        {"revision 2", [](QByteArray& b) { putU32(b, 4, 2u << 16); }},
        {"more entries than the file holds", [](QByteArray& b) { putU32(b, 8, 0x10000000); }},
        {"originals past the end", [](QByteArray& b) { putU32(b, 12, 0xfffffff0u); }},
        {"translations past the end", [&](QByteArray& b) { putU32(b, 16, b.size() - 4); }},
        {"a string past the end", [](QByteArray& b) { putU32(b, 28 + 12, 0xfffffff0u); }},
        {"a length past the end", [&](QByteArray& b) { putU32(b, translationsAt + 8, 1 << 20); }},
        {"a header cut short", [](QByteArray& b) { b.truncate(19); }},
    };
    for (const auto& row : rows) {
        QByteArray bytes = good;
        row.damage(bytes);
        EXPECT_FALSE(readGettextCatalog(bytes)) << row.what;
    }
    // An entry that is not UTF-8 is left out, the rest still read.
    Entries latin1 = germanEntries;
    latin1[1].second = "Gr\xf6nland";
    const std::optional<GettextCatalog> partly = readGettextCatalog(catalogBytes(latin1));
    ASSERT_TRUE(partly);
    EXPECT_FALSE(partly->contains(QStringLiteral("Greenland")));
    EXPECT_TRUE(partly->contains(QStringLiteral("Bolivia")));

    // Every cut and random changes: refused or read, never a crash (the
    // sanitizers of the test build watch).
    for (qsizetype length = 0; length < good.size(); ++length)
        (void)readGettextCatalog(QByteArrayView(good).first(length));
    std::mt19937 random(20261218);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        for (int i = 0, changes = 1 + int(random() % 4); i < changes; ++i)
            bytes[qsizetype(random() % bytes.size())] = char(random() % 256);
        (void)readGettextCatalog(bytes);
    }
}

// A package of three countries, German only.
class CountryNamesPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        sources = {folder.filePath(QStringLiteral("iso_3166-1.json")),
                   folder.filePath(QStringLiteral("locale"))};
        write(sources.codes, R"({"3166-1": [
            {"alpha_2": "GL", "name": "Greenland", "numeric": "304"},
            {"alpha_2": "BO", "common_name": "Bolivia",
             "name": "Bolivia, Plurinational State of", "numeric": "068"},
            {"alpha_2": "EG", "name": "Egypt", "numeric": "818"},
            {"alpha_2": "XX", "name": "Greenland", "numeric": "not a number"}]})");
        ASSERT_TRUE(QDir().mkpath(sources.locales + QStringLiteral("/de/LC_MESSAGES")));
        write(sources.locales + QStringLiteral("/de/LC_MESSAGES/iso_3166-1.mo"),
              catalogBytes(germanEntries));
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir folder;
    CountryNames::Sources sources;
};

TEST_F(CountryNamesPackage, TranslatedByCodeAndEnglishWhereThereIsNoTranslation) {
    const CountryNames german = CountryNames::forLanguage(QStringLiteral("de"), sources);
    EXPECT_EQ(german.name(304, QStringLiteral("Greenland")), QStringLiteral("Grönland"));
    // The short name's translation before the full one's.
    EXPECT_EQ(german.name(68, QStringLiteral("Bolivia")), QStringLiteral("Bolivien"));
    // Untranslated, unlisted, and a country without a code: the map's name.
    EXPECT_EQ(german.name(818, QStringLiteral("Egypt")), QStringLiteral("Egypt"));
    EXPECT_EQ(german.name(250, QStringLiteral("France")), QStringLiteral("France"));
    EXPECT_EQ(german.name(0, QStringLiteral("Kosovo")), QStringLiteral("Kosovo"));

    // English, a language without a catalogue, names that are no language,
    // and a package without its list: the map's own names.
    const CountryNames::Sources withoutList{folder.filePath(QStringLiteral("absent.json")),
                                            sources.locales};
    const struct {
        const char* what;
        QString language;
        CountryNames::Sources sources;
    } english[] = {
        {"English", QStringLiteral("en"), sources},
        {"French", QStringLiteral("fr"), sources},
        {"no language", QString(), sources},
        {"a path", QStringLiteral("../locale/de"), sources},
        {"no list", QStringLiteral("de"), withoutList},
    };
    for (const auto& row : english) {
        const CountryNames names = CountryNames::forLanguage(row.language, row.sources);
        EXPECT_TRUE(names.isEmpty()) << row.what;
        EXPECT_EQ(names.name(304, QStringLiteral("Greenland")), QStringLiteral("Greenland"))
            << row.what;
    }
}

TEST_F(CountryNamesPackage, TheWorldMapNamesItsCountriesWithThem) {
    WorldMapData data;
    WorldMapLevelData level;
    level.resolution = 110;
    level.names = {{QByteArray("Greenland"), {-400'000'000, 720'000'000}, 300, 304},
                   {QByteArray("Kosovo"), {210'000'000, 426'000'000}, 200, 0},
                   {QByteArray("Egypt"), {300'000'000, 260'000'000}, 100, 818}};
    data.levels.push_back(level);
    const auto texts = [&](const CountryNames& names) {
        QStringList shown;
        const std::shared_ptr<const WorldMap> map = WorldMap::fromData(data, names);
        for (const WorldMap::Name& name : map->finestLevel().names)
            shown << name.text;
        return shown;
    };
    EXPECT_EQ(texts(CountryNames::forLanguage(QStringLiteral("de"), sources)),
              (QStringList{"Grönland", "Kosovo", "Egypt"}));
    EXPECT_EQ(texts(CountryNames()), (QStringList{"Greenland", "Kosovo", "Egypt"}));
}

// The package the program is installed with (scripts/deps.txt).
TEST(CountryNamesOfTheSystem, GermanFromIsoCodesAndEnglishWithoutACatalogue) {
    const CountryNames::Sources system = CountryNames::systemSources();
    ASSERT_TRUE(QFile::exists(system.codes)) << "iso-codes is not installed";
    const CountryNames german = CountryNames::forLanguage(QStringLiteral("de"));
    const struct {
        std::uint16_t code;
        const char* english;
        const char* german;
    } rows[] = {
        {304, "Greenland", "Grönland"},
        {643, "Russia", "Russische Föderation"},
        {818, "Egypt", "Ägypten"},
        {410, "South Korea", "Südkorea"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(german.name(row.code, QString::fromUtf8(row.english)),
                  QString::fromUtf8(row.german));
    }
    // A language the package has no catalogue for.
    const CountryNames none = CountryNames::forLanguage(QStringLiteral("tlh"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.name(304, QStringLiteral("Greenland")), QStringLiteral("Greenland"));
}

}  // namespace
}  // namespace vorla
