// The small Foundation pieces: which addresses the application opens, the
// bundle's version strings and the literal filler of localised formats.
#include "platform/ui/Bundle.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/URLOpening.h"

#include "SteppingAnimationDriver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla {
namespace {

// Builds a temporary tree for the file cases: one page inside the resources folder, and around it
// files that must stay out of reach by a parent path, a link or a similar folder name.
class Openable : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("resources/help")));
        resources = root.filePath(QStringLiteral("resources"));
        write(resources + QStringLiteral("/help/notice.html"));
        write(root.filePath(QStringLiteral("secret.txt")));
        // The link's own path lies inside resources but its target doesn't, so a check that
        // compares paths without resolving links would accept it.
        ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("secret.txt")),
                                resources + QStringLiteral("/outside.txt")));
        // A sibling whose name starts like the resources folder.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("resources-other")));
        write(root.filePath(QStringLiteral("resources-other/a.html")));
    }
    static void write(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QUrl file(const QString& path) const { return QUrl::fromLocalFile(path); }

    QTemporaryDir root;
    QString resources;
};

TEST_F(Openable, WebPagesAndOwnResourcesOnly) {
    struct Case {
        QUrl url;
        bool openable;
    };
    // Web addresses need http or https, in either letter case, and a host. A file must exist, be
    // no folder and lie under resources once its path is resolved: "/help/../../secret.txt" climbs
    // two levels from help to the root and is refused. A file address naming another host is
    // refused even when its path matches a real page.
    const std::vector<Case> cases = {
        {QUrl(QStringLiteral("https://example.org/privacy")), true},
        {QUrl(QStringLiteral("http://example.org")), true},
        {QUrl(QStringLiteral("HTTPS://example.org/?action=write-review")), true},
        {QUrl(QStringLiteral("https:///no-host")), false},
        {QUrl(QStringLiteral("ftp://example.org/file")), false},
        {QUrl(QStringLiteral("mailto:someone@example.org")), false},
        {QUrl(QStringLiteral("javascript:alert(1)")), false},
        {QUrl(QStringLiteral("vorla-settings://open")), false},
        {QUrl(QStringLiteral("notice.html")), false},
        {QUrl(), false},
        {file(resources + QStringLiteral("/help/notice.html")), true},
        {file(resources + QStringLiteral("/help/missing.html")), false},
        {file(resources + QStringLiteral("/help/../../secret.txt")), false},
        {file(resources + QStringLiteral("/outside.txt")), false},
        {file(resources), false},
        {file(root.filePath(QStringLiteral("resources-other/a.html"))), false},
        {file(QStringLiteral("/etc/passwd")), false},
        {QUrl(QStringLiteral("file://otherhost") + resources + QStringLiteral("/help/notice.html")),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpenableURL(c.url, resources), c.openable) << c.url.toString().toStdString();
    // With no resources folder given, the very page accepted in the table is refused.
    EXPECT_FALSE(isOpenableURL(file(resources + QStringLiteral("/help/notice.html")), QString()));
}

TEST(ApplicationOpen, HandsOnlyOpenableAddressesToTheHandler) {
    std::vector<QUrl> handed;
    // The handler stands in for the real opening and records what gets through, so the smb address
    // must be turned down before it is called.
    UIApplication::shared().setOpenURLHandler([&](const QUrl& url) {
        handed.push_back(url);
        return true;
    });
    std::vector<bool> results;
    auto record = [&](bool success) { results.push_back(success); };
    EXPECT_TRUE(UIApplication::shared().open(QUrl(QStringLiteral("https://example.org")), record));
    EXPECT_FALSE(UIApplication::shared().open(QUrl(QStringLiteral("smb://server/share")), record));
    EXPECT_TRUE(results.empty()) << "completions run queued";
    test::turn();
    // Removed before the assertions below, since a failing one leaves the test while the handler
    // still refers to the local vector.
    UIApplication::shared().setOpenURLHandler({});
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], QUrl(QStringLiteral("https://example.org")));
    // The refused address gets its completion too, with false, and the completions keep the order
    // of the calls.
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

TEST(Bundle, VersionStringsFromTheBuild) {
    auto version = Bundle::infoString(QStringLiteral("CFBundleShortVersionString"));
    auto build = Bundle::infoString(QStringLiteral("CFBundleVersion"));
    // Both values are optional and are dereferenced below, so a missing one has to end the test
    // here.
    ASSERT_TRUE(version && build);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)*$")).match(*version).hasMatch())
        << version->toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(*build).hasMatch())
        << build->toStdString();
    // Other keys, even a familiar bundle key, give no value rather than an empty text.
    EXPECT_FALSE(Bundle::infoString(QStringLiteral("CFBundleName")));
    EXPECT_FALSE(Bundle::infoString(QString()));
}

TEST(FormatLocalized, FillsPlaceholdersLiterallyInOrder) {
    struct Case {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* result;
    };
    // Arguments are taken from left to right and inserted text is never scanned again, so an album
    // called "100% %1 %@ %d" comes out unchanged. A placeholder without an argument stays as
    // written, a surplus argument is dropped, and "%%" becomes one "%". Anything else after a
    // percent sign, or a percent sign at the very end, is kept. The argument's own type decides
    // how it is written, so "%d" accepts text.
    const std::vector<Case> cases = {
        {"Delete album \"%@\"?", {QStringLiteral("Holidays")}, "Delete album \"Holidays\"?"},
        {"Delete album \"%@\"?",
         {QStringLiteral("100% %1 %@ %d")},
         "Delete album \"100% %1 %@ %d\"?"},
        {"%d of %d", {3LL, 10LL}, "3 of 10"},
        {"%@ has %d photos", {QStringLiteral("%2"), -4LL}, "%2 has -4 photos"},
        {"Please select at least one %@!", {}, "Please select at least one %@!"},
        {"%@ and %@", {QStringLiteral("one")}, "one and %@"},
        {"100%% sure, %@", {QStringLiteral("x"), QStringLiteral("unused")}, "100% sure, x"},
        {"%1 stays, %", {QStringLiteral("x")}, "%1 stays, %"},
        {"%d", {QStringLiteral("text")}, "text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatLocalized(QString::fromUtf8(c.format), c.arguments).toStdString(),
                  std::string(c.result))
            << c.format;
}

}  // namespace
}  // namespace vorla
