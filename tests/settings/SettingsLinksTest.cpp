// The credits line and the addresses of the review page and the privacy
// policy.

#include "platform/ui/URLOpening.h"
#include "settings/SettingsLinks.h"

#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace vorla {
namespace {

// The version line needs both parts. If either one is missing the whole line is left out, line
// break included, so no half-filled version is shown.
TEST(SettingsLinks, TheCreditsBeginWithTheVersionWhenBothPartsAreKnown) {
    EXPECT_EQ(creditsText(QStringLiteral("1.2"), QStringLiteral("34"), QStringLiteral("Credits")),
              QStringLiteral("Vorla Version 1.2 (34)\nCredits"));
    EXPECT_EQ(creditsText(std::nullopt, QStringLiteral("34"), QStringLiteral("Credits")),
              QStringLiteral("Credits"));
    EXPECT_EQ(creditsText(QStringLiteral("1.2"), std::nullopt, QStringLiteral("Credits")),
              QStringLiteral("Credits"));
}

// An empty, blank or malformed address gives no URL at all. A valid one keeps its host and gains
// the query item action=write-review.
TEST(SettingsLinks, TheReviewPageNeedsAValidAddress) {
    EXPECT_FALSE(reviewPageURL(QString()));
    EXPECT_FALSE(reviewPageURL(QStringLiteral("   ")));
    // Malformed twice over: a space inside the host, and a percent sign that is not followed by
    // two hexadecimal digits.
    EXPECT_FALSE(reviewPageURL(QStringLiteral("http://exa mple.org/%zz")));
    const std::optional<QUrl> url =
        reviewPageURL(QStringLiteral("https://store.example.org/app/7"));
    // Must be fatal, because the optional is dereferenced right below.
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host(), QStringLiteral("store.example.org"));
    EXPECT_EQ(QUrlQuery(*url).queryItemValue(QStringLiteral("action")),
              QStringLiteral("write-review"));
    EXPECT_TRUE(storeReviewAddress().isEmpty()) << "no store by default";
}

// A relative address is resolved against the resource directory and becomes a local file, while a
// web address is used as it is.
TEST(SettingsLinks, ThePrivacyPolicyIsAResourceFileOrAnAddress) {
    // Deleted with its contents when the case ends.
    QTemporaryDir resources;
    ASSERT_TRUE(QDir(resources.path()).mkpath(QStringLiteral("privacy")));
    QFile statement(resources.filePath(QStringLiteral("privacy/privacy.html")));
    ASSERT_TRUE(statement.open(QIODevice::WriteOnly));
    statement.write("<p>Privacy</p>");
    statement.close();

    EXPECT_EQ(privacyPolicyAddress(), QStringLiteral("privacy/privacy.html"));
    const std::optional<QUrl> file = privacyPolicyURL(privacyPolicyAddress(), resources.path());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isLocalFile());
    EXPECT_TRUE(isOpenableURL(*file, resources.path()));

    const std::optional<QUrl> web =
        privacyPolicyURL(QStringLiteral("https://example.org/privacy"), resources.path());
    ASSERT_TRUE(web);
    EXPECT_TRUE(isOpenableURL(*web, resources.path()));

    // An empty address names no statement, so there is no URL to open.
    EXPECT_FALSE(privacyPolicyURL(QString(), resources.path()));
    // A table may hold any text: what it names is opened only when it is a
    // web page or one of the program's own files.
    for (const char* hostile : {"javascript:alert(1)", "file:///etc/passwd", "../../etc/passwd",
                                "privacy/missing.html"}) {
        const std::optional<QUrl> url =
            privacyPolicyURL(QString::fromLatin1(hostile), resources.path());
        // Either step may do the refusing: no URL is built, or one is built and isOpenableURL
        // turns it down. The case accepts both, so callers need both checks.
        EXPECT_FALSE(url && isOpenableURL(*url, resources.path())) << hostile;
    }
}

}  // namespace
}  // namespace vorla
