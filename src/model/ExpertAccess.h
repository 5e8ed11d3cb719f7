#pragma once
// The hidden expert settings are shown while the user-defaults text
// "ServiceKey" equals the access code. The program only reads that key, never
// writes it. The code is a build-time setting (CMake VORLA_EXPERT_ACCESS_CODE,
// ten characters) that the binary does not hold in one piece: it is assembled
// when asked for. Safe from any thread.

#include <QString>

namespace vorla {

class UserDefaults;

namespace ExpertAccess {

QString accessCode();
// True when "ServiceKey" holds a text equal to the access code.
bool isGranted(const UserDefaults& defaults);

}  // namespace ExpertAccess
}  // namespace vorla
