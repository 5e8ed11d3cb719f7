// The export's file names from proposed names anyone chose: split, counted,
// made safe and cut to a file name's 255 bytes without breaking a character;
// and the names the viewer's single export and the grid's numbered one
// propose.
#include "model/ExportFileNaming.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

// Table rows and direct calls check how an export's file name is built in steps. A proposed name,
// built from an image's resource name and data type or from a video's extension, goes through
// proposeExportName, which yields a value that can be rendered repeatedly. exportFileNameCandidate
// renders it for a given count, and freeExportFileName picks a rendering that is not among the
// names already used. The proposal functions are checked on their own, without that last step, so
// their expected values can still be empty or end in a lone dot.
struct NamingCase {
    const char* what;
    QString name;
    // Joined to the base with an underscore, while the counter that avoids a taken name follows a
    // space: 7 with "image_7.png" taken gives "image_7 2.png".
    std::optional<qint64> number;
    // Holds finished file names, so an entry must have the form the code produces: "photo"
    // collides with "photo.", not with "photo".
    QSet<QString> used;
    QString expected;
};

TEST(ExportFileNaming, ProposedNamesBecomeFreeFileNames) {
    // The lowest free count wins, not one past the highest: with "a.jpg" and "a 3.jpg" taken, the
    // result is "a 2.jpg".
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
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(freeExportFileName(proposeExportName(c.name, c.number), c.used), c.expected);
    }
}

// A base at the limit loses as much as the counter needs, at a character
// boundary, and never more.
TEST(ExportFileNaming, LongNamesAreCutToFitAFileName) {
    // The limit is in UTF-8 bytes, whereas QString::size() counts UTF-16 units and would pass
    // names that are too long.
    const auto bytes = [](const QString& s) { return s.toUtf8().size(); };
    // 250 + ".jpg": 254 bytes, then " 2" on top.
    const ProposedExportName ascii = proposeExportName(QString(250, 'a') + ".jpg", {});
    // Count 1 is the name without a counter; the first suffix is " 2".
    EXPECT_EQ(exportFileNameCandidate(ascii, 1), QString(250, 'a') + ".jpg");
    const QString second = freeExportFileName(ascii, {QString(250, 'a') + ".jpg"});
    // 250 + 2 + 4 would be 256 bytes, one too many, so a single letter goes: 249 + 2 + 4 = 255.
    EXPECT_EQ(second, QString(249, 'a') + " 2.jpg");
    EXPECT_EQ(bytes(second), 255);

    // Two-byte characters: the cut falls between them.
    const QString e2(QChar(0xe9));
    // 125 two-byte letters and ".jpg" make 254 bytes. With " 2" added, 249 bytes remain for the
    // base, which holds 124 whole letters (248), so the result is 254 bytes rather than exactly
    // 255.
    const ProposedExportName accented = proposeExportName(e2.repeated(125) + ".jpg", {});
    const QString accentedSecond = exportFileNameCandidate(accented, 2);
    EXPECT_EQ(accentedSecond, e2.repeated(124) + " 2.jpg");
    EXPECT_LE(bytes(accentedSecond), 255);

    // A letter with a combining accent stays whole.
    const QString combined = QString("e") + QChar(0x301);
    // Each pair takes 1 + 2 bytes, so 84 of them with ".jpg" make 256. The name is too long even
    // without a counter, and a whole pair is dropped: 83 * 3 + 4 = 253. Cutting just one code unit
    // would leave a bare "e" at the end.
    const ProposedExportName graphemes = proposeExportName(combined.repeated(84) + ".jpg", {});
    const QString first = exportFileNameCandidate(graphemes, 1);
    EXPECT_EQ(first, combined.repeated(83) + ".jpg");

    // Surrogate pairs (an emoji) are never split.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7");
    // Each emoji is four bytes in UTF-8 and two QString units, and 70 of them take 280 bytes, so
    // the base must be cut well before " 12.heic" is added.
    const QString emojiName =
        exportFileNameCandidate(proposeExportName(emoji.repeated(70) + ".heic", {}), 12);
    EXPECT_LE(bytes(emojiName), 255);
    EXPECT_TRUE(emojiName.endsWith(" 12.heic"));
    // Half a surrogate pair has no UTF-8 encoding and would come back as a different character, so
    // an unchanged round trip shows that no pair was split.
    EXPECT_EQ(QString::fromUtf8(emojiName.toUtf8()), emojiName);

    // An extension longer than any file name keeps some of the base.
    const QString longExt =
        exportFileNameCandidate(proposeExportName("clip." + QString(300, 'x'), {}), 3);
    // Here the extension gives way: the base and its counter stay whole, and the x's are cut to
    // fit.
    EXPECT_LE(bytes(longExt), 255);
    EXPECT_TRUE(longExt.startsWith("clip 3.x"));
}

struct ImageNameRow {
    const char* what;
    // No value and an empty string differ: the single export falls back to "image" for both, the
    // numbered one only when there is no value.
    std::optional<QString> resource;
    bool live;
    std::optional<QString> type;
    // Shows up only in numbered names that have no resource name; the other rows pass it to prove
    // that it is ignored.
    int counter;
    QString single;
    QString numbered;
};

// The viewer names its one file, the grid counts the selection's images:
// where the screens differ, each keeps its own name.
TEST(ExportFileNaming, ImagesAreProposedUnderTheirLibraryNameByEachScreen) {
    const std::vector<ImageNameRow> rows = {
        {"no resource", std::nullopt, false, QString("public.jpeg"), 1, "image.jpeg",
         "image1.jpeg"},
        {"no resource, counted", std::nullopt, false, QString("public.png"), 3, "image.png",
         "image3.png"},
        {"no resource, no type", std::nullopt, false, std::nullopt, 4, "image.jpg", "image4.jpg"},
        {"no resource, an empty type", std::nullopt, false, QString(""), 2, "image.jpg",
         "image2.jpg"},
        {"an empty resource name", QString(""), false, QString("public.jpeg"), 5, "image.jpeg", ""},
        {"an empty resource name, live", QString(""), true, QString("public.heic"), 5, "image.heic",
         ".heic"},
        {"the resource's name", QString("IMG_0001.HEIC"), false, QString("public.heic"), 2,
         "IMG_0001.HEIC", "IMG_0001.HEIC"},
        // Only a live photo takes the data's extension (the provider then
        // writes "IMG_0001.JPG").
        {"live", QString("IMG_0001.HEIC"), true, QString("public.heic"), 1, "IMG_0001.heic",
         "IMG_0001.heic"},
        {"live, another type", QString("IMG_0001.HEIC"), true, QString("public.jpeg"), 1,
         "IMG_0001.jpeg", "IMG_0001.jpeg"},
        {"not live, another type", QString("IMG_0002.PNG"), false, QString("public.jpeg"), 1,
         "IMG_0002.PNG", "IMG_0002.PNG"},
        {"live, no type", QString("IMG_0004.HEIC"), true, std::nullopt, 1, "IMG_0004.jpg",
         "IMG_0004.jpg"},
        {"live, no extension", QString("IMG_0005"), true, QString("public.heic"), 1,
         "IMG_0005.heic", "IMG_0005.heic"},
        {"live, a lone dot", QString("IMG_0006."), true, QString("public.heic"), 1, "IMG_0006.heic",
         "IMG_0006.heic"},
        {"live, two dots", QString("a.b.HEIC"), true, std::nullopt, 1, "a.b.jpg", "a.b.jpg"},
        {"dots in the base", QString("Trip.2019.jpg"), false, QString("public.jpeg"), 1,
         "Trip.2019.jpg", "Trip.2019.jpg"},
    };
    for (const ImageNameRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Both calls get the same inputs, so a difference between the two names can come only from
        // the naming mode.
        EXPECT_EQ(proposedImageExportName(ExportNaming::single, row.resource, row.live, row.type,
                                          row.counter),
                  row.single);
        EXPECT_EQ(proposedImageExportName(ExportNaming::numbered, row.resource, row.live, row.type,
                                          row.counter),
                  row.numbered);
    }
}

TEST(ExportFileNaming, ExtensionsOfPathsAndDataTypes) {
    struct Row {
        QString name;
        QString extension;
        QString without;
    };
    // A dot counts only inside the last path component and not as its first character, so
    // "dir.d/file" and ".profile" have no extension. The base keeps its folders, and a trailing
    // dot is dropped with the empty extension.
    const std::vector<Row> rows = {
        {"clip.MOV", "MOV", "clip"},      {"/library/IMG_0003.MOV", "MOV", "/library/IMG_0003"},
        {"a.b.jpg", "jpg", "a.b"},        {"photo", "", "photo"},
        {"photo.", "", "photo"},          {".profile", "", ".profile"},
        {"dir.d/file", "", "dir.d/file"}, {"public.jpeg", "jpeg", "public"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(pathExtension(row.name), row.extension);
        EXPECT_EQ(withoutPathExtension(row.name), row.without);
    }
    EXPECT_EQ(exportTypeExtension(QString("public.jpeg")), "jpeg");
    EXPECT_EQ(exportTypeExtension(QString("com.compuserve.gif")), "gif");
    EXPECT_EQ(exportTypeExtension(QString("com.example.raw-image")), "raw-image");
    // A type without a dot gives an empty extension; the "jpg" fallback is for a missing type, and
    // a null QString counts as missing.
    EXPECT_EQ(exportTypeExtension(QString("nodot")), "");
    EXPECT_EQ(exportTypeExtension(QString()), "jpg");
    EXPECT_EQ(exportTypeExtension(std::nullopt), "jpg");
}

TEST(ExportFileNaming, VideosAreNamedVideoWithTheirFilesExtension) {
    // The extension is passed without its dot and keeps its case; the counter 3 is ignored for a
    // single export.
    EXPECT_EQ(proposedVideoExportName(ExportNaming::single, "MOV", 3), "video.MOV");
    EXPECT_EQ(proposedVideoExportName(ExportNaming::numbered, "MOV", 3), "video3.MOV");
    EXPECT_EQ(proposedVideoExportName(ExportNaming::single, "mp4", 1), "video.mp4");
    // The dot is written even when the extension is empty, which matches the lone dot that file
    // names without an extension end in.
    EXPECT_EQ(proposedVideoExportName(ExportNaming::single, "", 1), "video.");
    EXPECT_EQ(proposedVideoExportName(ExportNaming::numbered, "", 2), "video2.");
}

}  // namespace
}  // namespace vorla
