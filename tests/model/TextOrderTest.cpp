/*
 * Checks the text and date orderings of model/TextOrder.h with tables of pairs. Text pairs are
 * tried in both directions, so a comparison that holds only one way round fails too. The date test
 * first checks single pairs and then runs a stable sort with the same comparison, where records
 * without a date must end up last.
 */
#include "model/TextOrder.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace vorla {
namespace {

// Two spellings of é: one code unit here, and below the letter e followed by the combining acute
// U+0301. QString's own == sees them as different, so a test that expects them equal needs
// composition first.
const QString composedE = QString(QChar(0x00e9));
const QString decomposedE = QStringLiteral("e") + QChar(0x0301);

TEST(TextOrder, CanonicalEqualityComparesComposedFormsWithCaseAndBlanks) {
    struct Case {
        QString a;
        QString b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Caf") + composedE, QStringLiteral("Caf") + decomposedE, true},
        {composedE, decomposedE, true},
        {QStringLiteral("Trip"), QStringLiteral("trip"), false},
        {QStringLiteral("Trip"), QStringLiteral("Trip "), false},
        {QStringLiteral("Trip"), QStringLiteral("Trip"), true},
        {QString(), QStringLiteral(""), true},
        // A compatibility form is another text: the ligature is not "fi".
        {QString(QChar(0xfb01)), QStringLiteral("fi"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal)
            << c.a.toStdString() << " | " << c.b.toStdString();
        EXPECT_EQ(canonicallyEqual(c.b, c.a), c.equal);
    }
}

TEST(TextOrder, ThePlainOrderIsByCodePointOfTheComposedForm) {
    struct Case {
        QString first;
        QString second;
    };
    // In UTF-16 this is the surrogate pair D83D DE00. Its first unit is below FFFD, so comparing
    // code units would put the emoji first, while by code point 1F600 is the larger.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const std::vector<Case> cases = {
        {QStringLiteral("Zoe"), QStringLiteral("anna")},
        {QStringLiteral("Zoo"), QStringLiteral("apple")},
        {QStringLiteral("Trip"), QStringLiteral("Trip 2")},
        {QStringLiteral("2019"), QStringLiteral("A")},
        // é (U+00E9) comes after every ASCII letter, also written as "e"
        // and its accent, which would otherwise sort before "f".
        {QStringLiteral("z"), decomposedE},
        {QStringLiteral("f"), decomposedE},
        // U+FFFD before U+1F600, although UTF-16 orders them the other way.
        {QString(QChar(0xfffd)), emoji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.toStdString() + " < " + c.second.toStdString());
        EXPECT_LT(plainCompare(c.first, c.second), 0);
        EXPECT_GT(plainCompare(c.second, c.first), 0);
        EXPECT_TRUE(plainLess(c.first, c.second));
        EXPECT_FALSE(plainLess(c.second, c.first));
    }
    EXPECT_EQ(plainCompare(composedE, decomposedE), 0);
    EXPECT_EQ(plainCompare(QString(), QString()), 0);
}

TEST(TextOrder, UndatedRecordsComeAfterDatedOnesAndKeepTheirOrder) {
    const QDateTime early(QDate(2001, 5, 1), QTime(8, 0), Qt::UTC);
    // Eight o'clock UTC reads as 13:00 in the zone five hours ahead, so comparing wall clock times
    // would wrongly find a difference.
    const QDateTime late(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    // The same instant in another zone is not later.
    const QDateTime lateElsewhere = late.toTimeZone(QTimeZone(3600 * 5));
    EXPECT_TRUE(compareCreationDates(early, late));
    EXPECT_FALSE(compareCreationDates(late, early));
    EXPECT_TRUE(compareCreationDates(late, std::nullopt));
    EXPECT_FALSE(compareCreationDates(std::nullopt, late));
    // Two undated records must be equivalent: a comparison that answered true both ways would
    // break the strict weak ordering that std::stable_sort requires.
    EXPECT_FALSE(compareCreationDates(std::nullopt, std::nullopt));
    EXPECT_FALSE(compareCreationDates(late, lateElsewhere));
    EXPECT_FALSE(compareCreationDates(lateElsewhere, late));

    struct Photo {
        QString name;
        std::optional<QDateTime> created;
    };
    std::vector<Photo> photos = {
        {"undated1", std::nullopt}, {"late", late}, {"undated2", std::nullopt}, {"early", early}};
    // The comparison leaves undated records tied, so only a stable sort guarantees that undated1
    // stays before undated2.
    std::stable_sort(photos.begin(), photos.end(), [](const Photo& a, const Photo& b) {
        return compareCreationDates(a.created, b.created);
    });
    QStringList order;
    for (const Photo& photo : photos)
        order << photo.name;
    EXPECT_EQ(order, (QStringList{"early", "late", "undated1", "undated2"}));
}

}  // namespace
}  // namespace vorla
