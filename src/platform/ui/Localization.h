#pragma once
// Localised texts. The key of every text is its English wording; a table is a
// translation context ("Main" unless told). The tables are the .qm files
// compiled from resources/translations: "vorla_de.qm" for German and
// "vorla_en.qm" for the English texts whose key differs from what is shown
// ("Got It-2" shows "Got It").
//
// - installTranslations: loads the tables for the desktop's language (and the
//   English one) into the application, and Qt's own table for that language
//   ("qt_de.qm" of Qt's translations folder), so that Qt's dialogs, context
//   menus and key names speak it too; call once at start.
// - NSLocalizedString: the entry of `key` in `table`; without one, `value`
//   when given, else the key itself.
// - localizedStringEntry: the entry, or none when the tables have none.
// - formatLocalized: fills each "%@" and "%d" of `format` with the next of
//   `arguments`, in order, literally: an argument that holds "%1", "%@" or
//   "%d" shows as it is, and is never filled again. "%%" is one "%". A
//   placeholder without an argument left stays as written; arguments left
//   over are dropped. (QString::arg would read a "%1" inside a title as its
//   own placeholder.)
// - preferredLanguageCode: "de", "en", ... as QLocale reports it; the screens
//   check it for their few language-specific layouts.
//
// Main thread only for installTranslations; the lookups are safe on any
// thread, also while another install replaces the tables (they then answer
// from the old tables or the new ones, never from a half-built set).

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace vorla {

bool installTranslations(const QString& languageCode = QString());
QString NSLocalizedString(const QString& key, const QString& table = QStringLiteral("Main"),
                          const QString& value = QString());
std::optional<QString> localizedStringEntry(const QString& key,
                                            const QString& table = QStringLiteral("Main"));
// One argument of formatLocalized: a text, or an integer (shown in decimal).
using FormatArgument = std::variant<QString, long long>;
QString formatLocalized(const QString& format, const std::vector<FormatArgument>& arguments);
QString preferredLanguageCode();

}  // namespace vorla
