// The localized standard order, written once: the pairwise comparison the
// viewer sorts with and the sort keys the filter and the grid sort with give
// the same order, numbers by their value, case ignored, and one order for
// texts the collation takes as equal.

#include "platform/system/LocalizedCompare.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

TEST(LocalizedCompare, ComparisonAndSortKeysGiveOneOrder) {
    const QString composedE = QString(QChar(0x00e9));
    struct Row {
        QString first;
        QString second;
        ComparisonResult result;
    };
    const std::vector<Row> rows = {
        {QStringLiteral("Album 2"), QStringLiteral("Album 10"), ComparisonResult::orderedAscending},
        {QStringLiteral("Album 10"), QStringLiteral("Album 2"),
         ComparisonResult::orderedDescending},
        {QStringLiteral("album 3"), QStringLiteral("Album 20"), ComparisonResult::orderedAscending},
        {QStringLiteral("beach"), QStringLiteral("Birthday"), ComparisonResult::orderedAscending},
        {QStringLiteral("anna"), QStringLiteral("Zoe"), ComparisonResult::orderedAscending},
        {QStringLiteral("Zoo"), QStringLiteral("apple"), ComparisonResult::orderedDescending},
        {QStringLiteral("2019-05-01 Trip"), QStringLiteral("2019-12-24 Christmas"),
         ComparisonResult::orderedAscending},
        {QString(), QStringLiteral("A"), ComparisonResult::orderedAscending},
        {QStringLiteral("Caf") + composedE, QStringLiteral("Cafez"),
         ComparisonResult::orderedAscending},
        {QStringLiteral("Same"), QStringLiteral("Same"), ComparisonResult::orderedSame},
    };
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first.toStdString() + " / " + row.second.toStdString());
        EXPECT_EQ(localizedStandardCompare(row.first, row.second), row.result);
        const int keys = LocalizedSortKey(row.first).compare(LocalizedSortKey(row.second));
        EXPECT_EQ((keys > 0) - (keys < 0), int(row.result));
    }
    // Texts that differ only in case still have one order, the same both
    // ways round and the same by either form; only equal texts compare as 0.
    const QString upper = QStringLiteral("Trip"), lower = QStringLiteral("trip");
    const ComparisonResult forth = localizedStandardCompare(lower, upper);
    EXPECT_NE(forth, ComparisonResult::orderedSame);
    EXPECT_EQ(int(forth), -int(localizedStandardCompare(upper, lower)));
    EXPECT_EQ(LocalizedSortKey(lower).compare(LocalizedSortKey(upper)) < 0,
              forth == ComparisonResult::orderedAscending);
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace vorla
