// The creation-date sort with each date converted once: the order of the
// pairwise comparison, undated items last and ties kept in their order.

#include "platform/system/DateOrder.h"

#include <QStringList>
#include <QTimeZone>
#include <QVector>

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

struct Item {
    QString name;
    std::optional<QDateTime> created;
};

QStringList namesOf(const QVector<Item>& items) {
    QStringList names;
    for (const Item& item : items)
        names << item.name;
    return names;
}

TEST(DateOrder, SortsByInstantWithUndatedLastAndTiesInTheirOrder) {
    const QDateTime noon(QDate(2020, 6, 1), QTime(12, 0), Qt::UTC);
    // The same instant written in another zone, and an earlier one whose
    // wall clock reads later.
    const QDateTime noonElsewhere = noon.toTimeZone(QTimeZone(3600 * 5));
    const QDateTime earlierLaterClock(QDate(2020, 6, 1), QTime(13, 0), QTimeZone(3600 * 3));
    const QDateTime local(QDate(2019, 1, 1), QTime(0, 0), Qt::LocalTime);
    struct Case {
        const char* name;
        QVector<Item> items;
        QStringList order;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"one undated", {{"u", std::nullopt}}, {"u"}},
        {"undated last, in their order",
         {{"u1", std::nullopt}, {"b", noon}, {"u2", std::nullopt}, {"a", local}},
         {"a", "b", "u1", "u2"}},
        {"equal instants keep their order",
         {{"x", noonElsewhere}, {"y", noon}, {"z", noonElsewhere}},
         {"x", "y", "z"}},
        {"by instant, not by wall clock",
         {{"noon", noon}, {"early", earlierLaterClock}},
         {"early", "noon"}},
        {"an invalid date before valid ones",
         {{"valid", noon}, {"invalid", QDateTime()}, {"undated", std::nullopt}},
         {"invalid", "valid", "undated"}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        stableSortByCreationDate(c.items, [](const Item& item) { return item.created; });
        EXPECT_EQ(namesOf(c.items), c.order);
    }
}

}  // namespace
}  // namespace vorla
