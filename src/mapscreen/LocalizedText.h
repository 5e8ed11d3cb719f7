#pragma once
// The map screen's texts: looked up in the program's localisation tables
// ("Main") with the English text as the key. Without an entry the text is
// `value` when given, else the key itself ("Got It-2" has the value "Got It").
// Safe from any thread once the tables are installed.

#include <QString>

namespace vorla {

QString localizedText(const char* key, const char* value = nullptr);

}  // namespace vorla
