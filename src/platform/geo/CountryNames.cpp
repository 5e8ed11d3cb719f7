/*
 * Builds a table from ISO numeric codes to translated country names and answers lookups in it. The
 * JSON list gives the English texts by code and the gettext catalogue gives translations by
 * English text, so forLanguage joins the two through that text. A missing or damaged file ends in
 * an empty table and a country without a translation in a missing entry; name() then gives back
 * the English name its caller passes.
 */
#include "platform/geo/CountryNames.h"

#include "platform/geo/GettextCatalog.h"
#include "platform/system/DebugLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace vorla {

namespace {

// Both files are a few dozen kilobytes; anything far larger is not theirs.
constexpr qint64 maximumFileBytes = 16 << 20;

std::optional<QByteArray> readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileBytes)
        return std::nullopt;
    // The read is capped again because the file can grow after its size was asked. A failed read
    // can still hand back some bytes, so error() decides.
    QByteArray bytes = file.read(maximumFileBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Reads a decimal code from 1 to 999. Base 10 is fixed so that leading zeros mean nothing: "076"
// gives 76. An empty text, which a missing field yields, gives none.
std::optional<std::uint16_t> numericCode(const QString& text) {
    bool ok = false;
    const uint code = text.toUInt(&ok, 10);
    if (!ok || code < 1 || code > 999)
        return std::nullopt;
    return static_cast<std::uint16_t>(code);
}

}  // namespace

CountryNames::Sources CountryNames::systemSources() {
    return {QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"),
            QStringLiteral("/usr/share/locale")};
}

CountryNames CountryNames::forLanguage(const QString& languageCode, const Sources& sources) {
    CountryNames names;
    // The map's names are English already; a code that could climb out of
    // the locale folder is no language.
    if (languageCode.isEmpty() || languageCode == QLatin1String("en") ||
        languageCode.contains(QLatin1Char('/')) || languageCode.startsWith(QLatin1Char('.')))
        return names;
    const QString catalogPath = sources.locales + QLatin1Char('/') + languageCode +
                                QStringLiteral("/LC_MESSAGES/iso_3166-1.mo");
    const std::optional<QByteArray> catalogBytes = readSmallFile(catalogPath);
    const std::optional<QByteArray> codeBytes = readSmallFile(sources.codes);
    if (!catalogBytes || !codeBytes) {
        debugLog(QStringLiteral("CountryNames: no names for \"%1\" (%2, %3)")
                     .arg(languageCode, catalogPath, sources.codes));
        return names;
    }
    const std::optional<GettextCatalog> catalog = readGettextCatalog(*catalogBytes);
    const QJsonDocument codes = QJsonDocument::fromJson(*codeBytes);
    if (!catalog || !codes.isObject()) {
        debugLog(
            QStringLiteral("CountryNames: %1 or %2 is damaged").arg(catalogPath, sources.codes));
        return names;
    }
    const QJsonArray countries = codes.object().value(QStringLiteral("3166-1")).toArray();
    for (const QJsonValue& value : countries) {
        const QJsonObject country = value.toObject();
        const std::optional<std::uint16_t> code =
            numericCode(country.value(QStringLiteral("numeric")).toString());
        if (!code)
            continue;
        // The short name is tried first. A missing field reads as an empty string, which the
        // catalogue never holds as a key, so the loop goes on to the full name.
        for (const QString& key : {QStringLiteral("common_name"), QStringLiteral("name")}) {
            const QString translated = catalog->value(country.value(key).toString());
            if (!translated.isEmpty()) {
                names.names_.insert(*code, translated);
                break;
            }
        }
    }
    return names;
}

QString CountryNames::name(std::uint16_t code, const QString& english) const {
    return names_.value(code, english);
}

}  // namespace vorla
