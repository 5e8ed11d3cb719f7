#pragma once
// The map's country names in the user's language. The world map names each
// country in English with its ISO 3166-1 numeric code; Debian's iso-codes
// package lists the ISO names by that code (iso_3166-1.json) and translates
// them (the gettext domain "iso_3166-1"). A country's name is the
// translation of its short ISO name ("Bolivia") where there is one, else of
// its full one ("Bolivia, Plurinational State of"), else the map's own
// English name: so with the package, the language's catalogue or the
// country's entry missing, and for English, the map stays as it is.
//
// Immutable once made: safe to read from any thread.

#include <QHash>
#include <QString>

#include <cstdint>

namespace vorla {

class CountryNames {
  public:
    // The iso-codes package's list and the folder of its catalogues.
    struct Sources {
        QString codes;
        QString locales;
    };
    // Where Debian installs them.
    static Sources systemSources();

    // English: the map's own names.
    CountryNames() = default;
    // The names in `languageCode` (a language as QLocale names it, "de"),
    // read from `sources`.
    static CountryNames forLanguage(const QString& languageCode,
                                    const Sources& sources = systemSources());

    // The name of the country of `code`, `english` where none is known.
    QString name(std::uint16_t code, const QString& english) const;
    bool isEmpty() const { return names_.isEmpty(); }

  private:
    QHash<std::uint16_t, QString> names_;
};

}  // namespace vorla
