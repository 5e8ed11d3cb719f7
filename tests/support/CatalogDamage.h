#pragma once
// Damage done to a closed photo-library catalog, as a failing disk or a crash
// might leave it, for the tests of the catalog's checks.

#include <QString>

namespace vorla::test {

// Overwrites the page of the catalog's asset index with garbage: the rows
// still read, and the quick check fails. False when the file could not be
// damaged so.
bool damageAssetIndex(const QString& catalog);

}  // namespace vorla::test
