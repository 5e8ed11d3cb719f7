#include "model/ExpertAccess.h"

#include "model/Settings.h"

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
    const std::optional<QString> stored = Settings::serviceKey.stored(defaults);
    return stored && *stored == accessCode();
}

}  // namespace vorla::ExpertAccess
