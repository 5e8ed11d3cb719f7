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

}  // namespace
}  // namespace vorla
