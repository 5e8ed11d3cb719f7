// The export's file names from proposed names anyone chose: split, counted,
// made safe and cut to a file name's 255 bytes without breaking a character.
#include "model/ExportFileNaming.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

struct NamingCase {
    const char* what;
    QString name;
    std::optional<qint64> number;
    QSet<QString> used;
    QString expected;
};

TEST(ExportFileNaming, ProposedNamesBecomeFreeFileNames) {
    const std::vector<NamingCase> cases = {
        {"plain", "image.png", {}, {}, "image.png"},
        {"taken once", "image.png", {}, {"image.png"}, "image 2.png"},
        {"taken twice", "IMG_0001.JPG", {}, {"IMG_0001.JPG", "IMG_0001 2.JPG"}, "IMG_0001 3.JPG"},
        {"a gap is taken", "a.jpg", {}, {"a.jpg", "a 3.jpg"}, "a 2.jpg"},
        {"case of the extension kept", "photo.HeIc", {}, {}, "photo.HeIc"},
        {"no extension: a lone dot", "photo", {}, {}, "photo."},
        {"an empty extension", "photo.", {}, {}, "photo."},
        {"lone dot counted", "photo", {}, {"photo."}, "photo 2."},
        {"number", "image.png", 7, {}, "image_7.png"},
        {"number and counter", "image.png", 7, {"image_7.png"}, "image_7 2.png"},
        {"last component only", "../../etc/a.b.jpg", {}, {}, "a.b.jpg"},
        {"newline and tab", "two\nlines\tand tab.jpg", {}, {}, "two_lines_and tab.jpg"},
        {"control characters in the extension",
         QString("a.mo") + QChar(0x7f) + "v",
         {},
         {},
         "a.mo_v"},
        {"line separator", QString("a") + QChar(0x2028) + "b.jpg", {}, {}, "a_b.jpg"},
        {"hidden name shown", ".hidden.jpg", {}, {}, "_hidden.jpg"},
        {"the folder itself", ".", {}, {}, "_."},
        {"nothing", "", {}, {}, "_"},
        {"a folder's path", "some/folder/", {}, {}, "_"},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(freeExportFileName(proposeExportName(c.name, c.number), c.used), c.expected);
    }
}

// A base at the limit loses as much as the counter needs, at a character
// boundary, and never more.
TEST(ExportFileNaming, LongNamesAreCutToFitAFileName) {
    const auto bytes = [](const QString& s) { return s.toUtf8().size(); };
    // 250 + ".jpg": 254 bytes, then " 2" on top.
    const ProposedExportName ascii = proposeExportName(QString(250, 'a') + ".jpg", {});
    EXPECT_EQ(exportFileNameCandidate(ascii, 1), QString(250, 'a') + ".jpg");
    const QString second = freeExportFileName(ascii, {QString(250, 'a') + ".jpg"});
    EXPECT_EQ(second, QString(249, 'a') + " 2.jpg");
    EXPECT_EQ(bytes(second), 255);

    // Two-byte characters: the cut falls between them.
    const QString e2(QChar(0xe9));
    const ProposedExportName accented = proposeExportName(e2.repeated(125) + ".jpg", {});
    const QString accentedSecond = exportFileNameCandidate(accented, 2);
    EXPECT_EQ(accentedSecond, e2.repeated(124) + " 2.jpg");
    EXPECT_LE(bytes(accentedSecond), 255);

    // A letter with a combining accent stays whole.
    const QString combined = QString("e") + QChar(0x301);
    const ProposedExportName graphemes = proposeExportName(combined.repeated(84) + ".jpg", {});
    const QString first = exportFileNameCandidate(graphemes, 1);
    EXPECT_EQ(first, combined.repeated(83) + ".jpg");

    // Surrogate pairs (an emoji) are never split.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7");
    const QString emojiName =
        exportFileNameCandidate(proposeExportName(emoji.repeated(70) + ".heic", {}), 12);
    EXPECT_LE(bytes(emojiName), 255);
    EXPECT_TRUE(emojiName.endsWith(" 12.heic"));
    EXPECT_EQ(QString::fromUtf8(emojiName.toUtf8()), emojiName);

    // An extension longer than any file name keeps some of the base.
    const QString longExt =
        exportFileNameCandidate(proposeExportName("clip." + QString(300, 'x'), {}), 3);
    EXPECT_LE(bytes(longExt), 255);
    EXPECT_TRUE(longExt.startsWith("clip 3.x"));
}

}  // namespace
}  // namespace vorla
