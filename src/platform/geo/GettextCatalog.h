#pragma once
// Reads a compiled gettext catalogue (a ".mo" file, as Debian's packages
// install under /usr/share/locale/LANGUAGE/LC_MESSAGES/DOMAIN.mo) into its
// translations: original text to translated text, both UTF-8.
//
// The file comes from outside the program: both byte orders are read, every
// table and string must lie inside the file, and a file that does not hold
// what it says gives no catalogue. Entries with a context, the header (the
// empty original), untranslated entries and entries that are not valid
// UTF-8 are left out; of a plural entry only the singular and its first
// translation are kept.
//
// A pure function, safe on any thread.

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

namespace vorla {

using GettextCatalog = QHash<QString, QString>;

std::optional<GettextCatalog> readGettextCatalog(QByteArrayView bytes);

}  // namespace vorla
