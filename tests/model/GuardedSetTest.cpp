// The one shape of the program-wide locked sets: each step on its own, and a
// test with its insertion as one step while threads race for the same names.

#include "model/GuardedSet.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace vorla {
namespace {

TEST(GuardedSet, EachStepChangesTheSetAsItsNameSays) {
    using Set = GuardedSet<QString>;
    struct Row {
        const char* step;
        std::function<void(Set&)> apply;
        QSet<QString> after;
    };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    const std::vector<Row> rows = {
        {"insert", [&](Set& s) { s.insert(a); }, {a}},
        {"insert again", [&](Set& s) { s.insert(a); }, {a}},
        {"insert another", [&](Set& s) { s.insert(b); }, {a, b}},
        {"remove one absent", [&](Set& s) { s.remove(c); }, {a, b}},
        {"remove", [&](Set& s) { s.remove(a); }, {b}},
        {"replace",
         [&](Set& s) {
             s.replace({a, c});
         },
         {a, c}},
        {"update",
         [&](Set& s) {
             EXPECT_TRUE(s.update([](QSet<QString>& v) { return v.remove(QStringLiteral("a")); }));
         },
         {c}},
        {"clear", [](Set& s) { s.clear(); }, {}},
    };
    Set set;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        row.apply(set);
        EXPECT_EQ(set.snapshot(), row.after);
        for (const QString& name : {a, b, c})
            EXPECT_EQ(set.contains(name), row.after.contains(name)) << name.toStdString();
    }
}

TEST(GuardedSet, ATestAndItsInsertionAreOneStep) {
    GuardedSet<QString> set;
    constexpr int threads = 8;
    constexpr int names = 200;
    std::vector<int> won(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int n = 0; n < names; ++n) {
                const QString name = QString::number(n);
                won[t] += set.update([&](QSet<QString>& s) {
                    if (s.contains(name))
                        return 0;
                    s.insert(name);
                    return 1;
                });
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Every name went to exactly one thread.
    int total = 0;
    for (int count : won)
        total += count;
    EXPECT_EQ(total, names);
    EXPECT_EQ(set.snapshot().size(), names);
}

}  // namespace
}  // namespace vorla
