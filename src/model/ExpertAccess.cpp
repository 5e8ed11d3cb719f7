#include "model/ExpertAccess.h"

#include "platform/system/UserDefaults.h"

#include <QByteArray>

namespace vorla::ExpertAccess {

QString accessCode() {
    // The build gives the code's UTF-8 bytes in hexadecimal, split in two
    // halves that are stored in reverse order, so no piece of the binary
    // reads as the code.
    const QByteArray hex =
        QByteArray(VORLA_EXPERT_ACCESS_CODE_HEX_B) + QByteArray(VORLA_EXPERT_ACCESS_CODE_HEX_A);
    return QString::fromUtf8(QByteArray::fromHex(hex));
}

bool isGranted(const UserDefaults& defaults) {
    const QString key = QStringLiteral("ServiceKey");
    const QVariant stored = defaults.objectForKey(key);
    return stored.typeId() == QMetaType::QString && stored.toString() == accessCode();
}

}  // namespace vorla::ExpertAccess
