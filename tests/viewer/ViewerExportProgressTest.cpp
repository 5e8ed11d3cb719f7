// The progress view of the viewer's export during a download.
#include "imageviews/CircularProgressView.h"
#include "viewer/ViewerExport.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(ViewerExportProgress, ShowsWhileRunningAndHidesAtTheEnd) {
    CircularProgressView view;
    view.setAlpha(0);
    showDownloadProgress(view, 0.25);
    EXPECT_FALSE(view.isHidden());
    EXPECT_EQ(view.alpha(), 1);
    EXPECT_EQ(view.current, 0.25);
    showDownloadProgress(view, 1);
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(view.alpha(), 0);
    EXPECT_EQ(view.current, 1);
}

}  // namespace
}  // namespace vorla
