/*
 * Builds the credits text and the addresses that the settings screens open, answering with no URL
 * where an address cannot be used.
 */
#include "settings/SettingsLinks.h"

#include <QDir>
#include <QUrlQuery>

namespace vorla {

QString creditsText(const std::optional<QString>& shortVersion,
                    const std::optional<QString>& buildVersion, const QString& credits) {
    if (!shortVersion || !buildVersion)
        return credits;
    return QStringLiteral("Vorla Version ") + *shortVersion + QStringLiteral(" (") + *buildVersion +
           QStringLiteral(")\n") + credits;
}

std::optional<QUrl> reviewPageURL(const QString& base) {
    const QString trimmed = base.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    // A text such as "store/app" is a valid relative URL, so the scheme is tested separately.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // Starting from the existing query keeps it: "id=7" becomes "id=7&action=write-review".
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("write-review"));
    url.setQuery(query);
    return url;
}

std::optional<QUrl> privacyPolicyURL(const QString& address, const QString& resourceDirectory) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (!url.scheme().isEmpty())
        return url;
    if (resourceDirectory.isEmpty())
        return std::nullopt;
    // path() is decoded and leaves out any query or fragment, so "a%20b.html#top" in "/res" names
    // the file "/res/a b.html".
    return QUrl::fromLocalFile(QDir(resourceDirectory).filePath(url.path()));
}

QString storeReviewAddress() {
    return QStringLiteral(VORLA_STORE_REVIEW_URL);
}

QString privacyPolicyAddress() {
    return QStringLiteral(VORLA_PRIVACY_POLICY_URL);
}

}  // namespace vorla
