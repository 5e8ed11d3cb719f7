// The one reuse rule of the lists' views: a view comes back only under its
// own identifier, prepared for its reuse, before the factory makes a new one.
#include "platform/ui/internal/ReusePool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorla::internal {
namespace {

// Counts its preparations and resets nothing else, so a test can tell a view fresh from the
// factory (0) from one handed out again once (1).
struct View {
    explicit View(std::string kind_) : kind(std::move(kind_)) {}
    void prepareForReuse() { ++preparations; }
    std::string kind;
    int preparations = 0;
};

TEST(ReusePool, AViewComesBackPreparedUnderItsOwnIdentifierBeforeANewOne) {
    std::vector<std::unique_ptr<View>> made;
    ReusePool<View> pool;
    // Makes one factory per kind. The views belong to made and the pool gets plain pointers; kind
    // is captured by value because the inner lambda is called long after this one has returned.
    auto factory = [&made](const char* kind) {
        return [&made, kind] {
            made.push_back(std::make_unique<View>(kind));
            return made.back().get();
        };
    };
    pool.registerFactory(QStringLiteral("A"), factory("A"));
    pool.registerFactory(QStringLiteral("B"), factory("B"));
    // The braces give an empty function: the name is known to the pool but nothing can be made
    // under it, so it counts as not registered.
    pool.registerFactory(QStringLiteral("Empty"), {});

    EXPECT_TRUE(pool.isRegistered(QStringLiteral("A")));
    EXPECT_FALSE(pool.isRegistered(QStringLiteral("Empty")));
    EXPECT_FALSE(pool.isRegistered(QStringLiteral("Unknown")));

    const auto first = pool.dequeue(QStringLiteral("A"));
    ASSERT_NE(first.view, nullptr);
    EXPECT_TRUE(first.made);
    EXPECT_EQ(first.view->preparations, 0) << "a new view is the caller's to set up";
    // The first view is still out, so this one is made as well; two views are needed to see the
    // order in which they come back.
    const auto second = pool.dequeue(QStringLiteral("A"));
    pool.putBack(first.view, QStringLiteral("A"));
    pool.putBack(second.view, QStringLiteral("A"));

    struct Step {
        const char* name;
        QString identifier;
        View* expected;  // none: a new view, or none at all
        bool made;
        int preparations;
    };
    // The steps share one pool and must run in this order: the second and third take both waiting
    // views, which is why the fourth has to make one.
    const std::vector<Step> steps = {
        {"another identifier never takes a waiting view", QStringLiteral("B"), nullptr, true, 0},
        {"the last one put back comes first", QStringLiteral("A"), second.view, false, 1},
        {"then the one before it", QStringLiteral("A"), first.view, false, 1},
        {"none waits: the factory", QStringLiteral("A"), nullptr, true, 0},
        {"an empty factory gives none", QStringLiteral("Empty"), nullptr, false, 0},
        {"an unknown identifier gives none", QStringLiteral("Unknown"), nullptr, false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The count of views made checks the pool's own made flag from outside.
        const std::size_t before = made.size();
        const auto got = pool.dequeue(step.identifier);
        EXPECT_EQ(got.made, step.made);
        EXPECT_EQ(made.size(), before + (step.made ? 1 : 0));
        if (step.expected)
            EXPECT_EQ(got.view, step.expected);
        else if (step.made)
            EXPECT_EQ(got.view, made.back().get());
        else
            EXPECT_EQ(got.view, nullptr);
        if (got.view) {
            EXPECT_EQ(got.view->kind, step.identifier.toStdString());
            EXPECT_EQ(got.view->preparations, step.preparations);
        }
    }

    // Taking a waiting view as it is (a static row coming back) prepares
    // nothing.
    pool.putBack(first.view, QStringLiteral("A"));
    // The steps above prepared this view once, so a count still at 1 shows that nothing was added
    // here.
    EXPECT_EQ(pool.takeWaiting(QStringLiteral("A")), first.view);
    EXPECT_EQ(first.view->preparations, 1);
    // Nothing waits now, and although A has a factory, takeWaiting does not fall back on it as
    // dequeue does.
    EXPECT_EQ(pool.takeWaiting(QStringLiteral("A")), nullptr);
}

}  // namespace
}  // namespace vorla::internal
