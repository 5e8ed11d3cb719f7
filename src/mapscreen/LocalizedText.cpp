/*
 * Decodes both C strings as UTF-8 and hands a missing `value` on as a null QString.
 */
#include "mapscreen/LocalizedText.h"

#include "platform/ui/Localization.h"

namespace vorla {

QString localizedText(const char* key, const char* value) {
    return NSLocalizedString(QString::fromUtf8(key), QStringLiteral("Main"),
                             value ? QString::fromUtf8(value) : QString());
}

}  // namespace vorla
