#pragma once
// The texts and addresses of the settings screens that come from the build
// and the localisation tables. Plain functions; main thread only for the
// lookups in the tables.
//
// - creditsText: "Vorla Version S (B)", a line break and `credits`, when both
//   the short version S and the build B are known; else `credits` alone.
// - reviewPageURL: the store's write-review page, `base` with the query
//   "action=write-review"; none for an empty or malformed base (the build
//   sets VORLA_STORE_REVIEW_URL, empty by default: there is no store).
// - privacyPolicyURL: the privacy-policy address `address` (VORLA_PRIVACY_
//   POLICY_URL, looked up in the tables with itself as key so a language may
//   name its own page). An address with a scheme stands as it is; one without
//   is a file relative to `resourceDirectory`. None when empty or malformed.
//   Whether an address may be opened at all is UIApplication::open's
//   decision (web pages and the program's own files only).

#include <QString>
#include <QUrl>

#include <optional>

namespace vorla {

QString creditsText(const std::optional<QString>& shortVersion,
                    const std::optional<QString>& buildVersion, const QString& credits);
std::optional<QUrl> reviewPageURL(const QString& base);
std::optional<QUrl> privacyPolicyURL(const QString& address, const QString& resourceDirectory);

// The build's values.
QString storeReviewAddress();
QString privacyPolicyAddress();

}  // namespace vorla
