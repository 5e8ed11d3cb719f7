#include "mapscreen/LocalizedText.h"

#include <QCoreApplication>

namespace vorla {

QString localizedText(const char* key, const char* value) {
    QString text = QCoreApplication::translate("Main", key);
    // translate() answers with the key itself when no table has it.
    if (value != nullptr && text == QString::fromUtf8(key))
        return QString::fromUtf8(value);
    return text;
}

}  // namespace vorla
