/*
 * Checks when debug logging is on and what it writes. The switch is tested as a pure function of
 * three flags; the output is tested by capturing standard error while several threads log at once,
 * then looking for every message as a line of its own. The capture must start before the threads
 * and end after they are joined.
 */
#include "platform/system/DebugLog.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>
#include <thread>
#include <vector>

namespace vorla {
namespace {

TEST(DebugLog, WritesInTheTestBuildOrWhenAVariableIsSet) {
    struct Row {
        bool testBuild, debugSet, testSet, enabled;
    };
    // Any one of the three flags is enough; only the row with none of them is off.
    const Row rows[] = {
        {false, false, false, false},  // the shipped build, run by a user
        {false, true, false, true},   {false, false, true, true},
        {true, false, false, true},   {true, true, true, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(debugLogEnabled(r.testBuild, r.debugSet, r.testSet), r.enabled)
            << r.testBuild << r.debugSet << r.testSet;
#ifdef VORLA_TEST_BUILD
    EXPECT_TRUE(debugLogEnabled());
#endif
}

TEST(DebugLog, EachMessageIsOneWholeLineOnStandardErrorFromAnyThread) {
    if (!debugLogEnabled())
        GTEST_SKIP() << "neither a test build nor VORLA_TEST set";
    constexpr int threads = 4;
    constexpr int perThread = 50;
    testing::internal::CaptureStderr();
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                // Alternates between the QString and the byte string argument. \xc3\xbc is ü in
                // UTF-8, so both must give the same text.
                if (i % 2)
                    debugLog(QStringLiteral("writer %1 message %2 ü").arg(t).arg(i));
                else
                    debugLog("writer " + std::to_string(t) + " message " + std::to_string(i) +
                             " \xc3\xbc");
            }
        });
    }
    for (auto& w : writers)
        w.join();
    debugLog(QStringLiteral("two\nlines\n"));
    debugLog("a literal");
    QString output = QString::fromStdString(testing::internal::GetCapturedStderr());
    QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    // 4 * 50 + 2 = 202 lines; a message split or merged with another would change the count or
    // fail the search below.
    ASSERT_EQ(lines.size(), threads * perThread + 2);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            EXPECT_TRUE(lines.contains(QStringLiteral("writer %1 message %2 ü").arg(t).arg(i)))
                << t << " " << i;
    // The inner line break became a space and the final one added no empty line.
    EXPECT_EQ(lines[lines.size() - 2], "two lines");
    EXPECT_EQ(lines.last(), "a literal");
}

}  // namespace
}  // namespace vorla
