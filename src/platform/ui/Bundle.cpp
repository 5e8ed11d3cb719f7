/*
 * Answers two fixed keys with strings compiled in through macros.
 */
#include "platform/ui/Bundle.h"

#ifndef VORLA_BUNDLE_SHORT_VERSION
// Used when the build defines none; a defined value must be a quoted literal for QStringLiteral.
#define VORLA_BUNDLE_SHORT_VERSION "0"
#endif
#ifndef VORLA_BUNDLE_VERSION
#define VORLA_BUNDLE_VERSION "0"
#endif

namespace vorla::Bundle {

std::optional<QString> infoString(const QString& key) {
    if (key == QLatin1String("CFBundleShortVersionString"))
        return QStringLiteral(VORLA_BUNDLE_SHORT_VERSION);
    if (key == QLatin1String("CFBundleVersion"))
        return QStringLiteral(VORLA_BUNDLE_VERSION);
    return std::nullopt;
}

}  // namespace vorla::Bundle
