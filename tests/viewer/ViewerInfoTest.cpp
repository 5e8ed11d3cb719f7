// The information dialog's text and the collection its Apply chooses.

#include "model/YearInfo.h"
#include "viewer/ViewerInfo.h"

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

// Builds a local time, so the expected text shows the same clock digits in whatever zone the test
// runs.
QDateTime local(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Each message is compared whole, so the order of its parts and the blank lines between them count
// too.
TEST(ViewerInfo, MessageOfDatesSizesAndCollections) {
    struct Case {
        const char* name;
        InfoInput input;
        QString message;
    };
    const QDateTime created = local(2019, 7, 14, 18, 3, 51);
    const QDateTime modified = local(2019, 8, 2, 9, 12, 0);
    const QStringList three{QStringLiteral("2019"), QStringLiteral("Lake"),
                            QStringLiteral("Recents")};
    // One collection is named in the text, two or more give "Show image in:". 1440.7 x 1080.2 is
    // expected as 1440 x 1080, cut and not rounded to 1441. A default QSizeF holds -1 x -1, yet
    // the text must say 0 x 0.
    const std::vector<Case> cases{
        {"both dates, sizes, three collections",
         {created, modified, 4032, 3024, true, QSizeF(1440.7, 1080.2), three},
         QStringLiteral("Creation: 14.07.2019 18:03:51\nModification: 02.08.2019 09:12:00\n"
                        "Original Size: 4032 x 3024\nLoaded Size: 1440 x 1080\n\n"
                        "Show image in:")},
        {"no dates, sizes off, two collections",
         {std::nullopt, std::nullopt, 4032, 3024, false, QSizeF(), three.mid(0, 2)},
         QStringLiteral("Show image in:")},
        {"only the year",
         {created, std::nullopt, 400, 300, false, QSizeF(), {QStringLiteral("2019")}},
         QStringLiteral("Creation: 14.07.2019 18:03:51\n\nImage contained in: \n2019")},
        {"nothing loaded yet",
         {std::nullopt, std::nullopt, 12000, 9000, true, QSizeF(), {}},
         QStringLiteral("Original Size: 12000 x 9000\nLoaded Size: 0 x 0")},
        {"neither date nor collection", {}, QString()},
        // Only commas, blanks and line breaks are trimmed, and only at the ends.
        {"a title ending in a comma and a blank",
         {std::nullopt, std::nullopt, 0, 0, false, QSizeF(), {QStringLiteral(" Trip, ")}},
         QStringLiteral("Image contained in: \n Trip")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(infoMessage(c.input), c.message) << c.name;
}

// The title is the year's digits, which is how these collections match the listed strings; each
// call makes new YearInfo objects.
std::vector<ViewerCollection> years(std::initializer_list<int> list) {
    std::vector<ViewerCollection> out;
    for (int year : list) {
        ViewerCollection c;
        c.yearInfo = std::make_shared<YearInfo>(year);
        c.title = QString::number(year);
        out.push_back(c);
    }
    return out;
}

// The row counts in the listed titles, the result counts in the collections of now.
TEST(ViewerInfo, ApplyChoosesTheListedCollectionWhereItIsNow) {
    const QStringList listed{QStringLiteral("2019"), QStringLiteral("2020"),
                             QStringLiteral("2021")};
    struct Case {
        const char* name;
        int row;
        std::vector<ViewerCollection> now;
        std::optional<qint64> chosen;
    };
    // Row 2 is "2021". After the rebuild to {2021, 2019} it lies at 0, while the row itself would
    // point past the end. -1 and 3 are the nearest rows outside 0 to 2.
    const std::vector<Case> cases{
        {"row 1", 1, years({2019, 2020, 2021}), 1},
        {"an empty picker's -1", -1, years({2019, 2020, 2021}), std::nullopt},
        {"the row count", 3, years({2019, 2020, 2021}), std::nullopt},
        {"moved by a rebuild", 2, years({2021, 2019}), 0},
        {"gone in a rebuild", 1, years({2019, 2021}), std::nullopt},
        {"all gone", 0, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chosenCollectionIndex(listed, c.row, c.now), c.chosen) << c.name;
}

}  // namespace
}  // namespace vorla::test
