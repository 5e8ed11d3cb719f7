// The one shape of the program-wide locked sets: each step on its own.

#include "model/GuardedSet.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vorla {
namespace {

// The rows are steps of one sequence, not cases of their own: each works on what the rows above it
// left. A row moved or taken out changes what the later ones must expect.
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
        {"replace with none", [](Set& s) { s.replace({}); }, {}},
    };
    Set set;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        row.apply(set);
        EXPECT_EQ(set.snapshot(), row.after);
        // Asking for the three names one at a time ties contains to the snapshot, for absent names
        // as well: c is asked for from the first row on, though it first enters the set with the
        // replace step.
        for (const QString& name : {a, b, c})
            EXPECT_EQ(set.contains(name), row.after.contains(name)) << name.toStdString();
    }
}

}  // namespace
}  // namespace vorla
