#pragma once
// Localised texts. The key of every text is its English wording; a table is a
// translation context ("Main" unless told). The tables are the .qm files
// compiled from resources/translations: "vorla_de.qm" for German and
// "vorla_en.qm" for the English texts whose key differs from what is shown
// ("Got It-2" shows "Got It").
//
// - installTranslations: loads the tables for the desktop's language (and the
//   English one) into the application; call once at start.
// - NSLocalizedString: the entry of `key` in `table`; without one, `value`
//   when given, else the key itself.
// - localizedStringEntry: the entry, or none when the tables have none.
// - preferredLanguageCode: "de", "en", ... as QLocale reports it; the screens
//   check it for their few language-specific layouts.
//
// Main thread only for installTranslations; the lookups are safe anywhere
// once it ran.

#include <QString>

#include <optional>

namespace vorla {

bool installTranslations(const QString& languageCode = QString());
QString NSLocalizedString(const QString& key, const QString& table = QStringLiteral("Main"),
                          const QString& value = QString());
std::optional<QString> localizedStringEntry(const QString& key,
                                            const QString& table = QStringLiteral("Main"));
QString preferredLanguageCode();

}  // namespace vorla
