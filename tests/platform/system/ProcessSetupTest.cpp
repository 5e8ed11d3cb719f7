#include "platform/system/ProcessSetup.h"

#include <gtest/gtest.h>

#include <cblas.h>

namespace vorla {
namespace {

// The test entry makes the program's set-up, so that what a test measures of
// BLAS (the sorter, the feature projection) is what the program does.
TEST(ProcessSetup, TestProcessesComputeBlasOnTheProgramsThreadCount) {
    EXPECT_EQ(openblas_get_num_threads(), blasThreadCount);
    EXPECT_EQ(blasThreadCount, 1);
}

// The restart must add the heap's tunable exactly once, keep the user's other
// tunables and never override a choice of their own, or it would restart
// forever or undo their setting.
TEST(ProcessSetup, HugePageHeapTunableIsAddedOnceBesideTheUsersOwn) {
    struct Case {
        const char* current;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=1", std::nullopt},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current ? c.current : "(unset)");
        EXPECT_EQ(tunablesWithHugePageHeap(c.current), c.expected);
        if (c.expected) {
            EXPECT_EQ(tunablesWithHugePageHeap(c.expected->c_str()), std::nullopt);
        }
    }
}

// Only Qt's critical and fatal messages print whatever the diagnostic log
// says; the rest (a missing XDG_RUNTIME_DIR at every start) waits for
// VORLA_DEBUG. The test entry's setUpProcess has put the routing in place.
TEST(ProcessSetup, QtNoticesGoToTheDiagnosticLogAndErrorsToStandardError) {
    const struct {
        QtMsgType type;
        bool shown;
    } cases[] = {{QtDebugMsg, false},
                 {QtInfoMsg, false},
                 {QtWarningMsg, false},
                 {QtCriticalMsg, true},
                 {QtFatalMsg, true}};
    for (const auto& c : cases)
        EXPECT_EQ(qtMessageAlwaysShown(c.type), c.shown) << c.type;
    QtMessageHandler current = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(current);
    ASSERT_NE(current, nullptr);
    // Installed once: a second call keeps the same handler.
    routeQtMessages();
    QtMessageHandler again = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(again);
    EXPECT_EQ(again, current);
}

}  // namespace
}  // namespace vorla
