#include "sorting/SortPool.h"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(SortPool, RunsOnTheWorkersAskedForAndReturnsOnceTheyAreDone) {
    // Full and partial runs in turn: a helper left out of one run must still take
    // part in the next that asks for it, and a run returns only once every worker
    // it asked for has finished (their writes are seen without further locking).
    SortPool pool(5);
    ASSERT_EQ(pool.threads(), 5);
    std::vector<int> ran(pool.threads());
    for (int round = 0; round < 200; ++round) {
        const int workers = round % 2 == 0 ? pool.threads() : 1 + round % pool.threads();
        std::fill(ran.begin(), ran.end(), 0);
        std::atomic<int> calls{0};
        pool.run(
            [&](int worker) {
                ran[worker] = round + 1;
                calls.fetch_add(1);
            },
            workers);
        ASSERT_EQ(calls.load(), workers) << "round " << round;
        for (int worker = 0; worker < pool.threads(); ++worker)
            ASSERT_EQ(ran[worker], worker < workers ? round + 1 : 0)
                << "round " << round << " worker " << worker;
    }
}

TEST(SortPool, ForEachVisitsEveryIndexOnce) {
    SortPool pool(4);
    for (const int64_t count : {0, 1, 7, 1000}) {
        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        pool.forEach(count, 3, [&](int64_t index, int worker) {
            EXPECT_GE(worker, 0);
            EXPECT_LT(worker, pool.threads());
            visits[index].fetch_add(1);
        });
        for (int64_t index = 0; index < count; ++index)
            EXPECT_EQ(visits[index].load(), 1) << index;
    }
}

}  // namespace
}  // namespace vorla
