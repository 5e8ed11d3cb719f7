// The first frames of a viewer pushed on a large photo, as a click on the
// map pushes it: what the window draws first is a laid-out screen with a
// preview of the photo, and the sharp photo replaces the preview later. The
// image views' asynchronous requests are held, so that the test decides
// when the sharp images come; their synchronous ones reach a real image
// manager with a disk thumbnail cache.

#include "ImageViewTestSupport.h"
#include "ShownScreenTest.h"
#include "TestSupport.h"
#include "ViewerTestAccess.h"
#include "WindowFrameProbe.h"
#include "imageviews/ImgContainerView.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace vorla::test {
namespace {

// What the viewer showed when the window drew a frame.
struct Frame {
    bool barShowsViewer = false;
    QString title;
    QSize centreImage;
};

class ViewerFirstFrame : public ShownScreenTest {
  protected:
    void SetUp() override {
        PHImageManagerConfiguration configuration;
        configuration.thumbnailDirectory = dir.filePath(QStringLiteral("thumbnails"));
        manager = std::make_unique<PHImageManager>(configuration);
        recorder = std::make_shared<RecordingRequests>(manager.get());
        recorder->setHolding(true);
        recorder->forwardSynchronous = true;
        ImageViewRequests::setShared(recorder);
        // Three photos far larger than the screen, in one album.
        QVector<FakeAsset> assets;
        for (int i = 0; i < 3; ++i)
            assets.push_back(photo(QStringLiteral("big%1").arg(i), QSize(3000, 2000),
                                   QColor(60 * i, 120, 200), day(10 + i)));
        startLibrary(assets);
        album(QStringLiteral("Trip"), ids);
        showWindow();
    }
    void TearDown() override {
        ShownScreenTest::TearDown();
        ImageViewRequests::setShared(nullptr);
    }
    // The map's cell of photo `i` has drawn it: its thumbnail is on disk.
    void drawnOnTheMap(int i) {
        PHImageRequestOptions cell;
        cell.synchronous = true;
        manager->requestImage(asset(i), {256, 256}, PHImageContentMode::aspectFit, cell,
                              [](const QImage&, const QVariantMap&) {});
    }
    std::vector<RecordedRequest> held() const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& r : recorder->requests())
            if (!r.synchronous)
                found.push_back(r);
        return found;
    }

    std::unique_ptr<PHImageManager> manager;
    std::shared_ptr<RecordingRequests> recorder;
};

TEST_F(ViewerFirstFrame, TheFirstFrameHasTheBarTitleAndPreviewAndTheSharpPhotoReplacesIt) {
    drawnOnTheMap(1);
    // What the window had to draw before the click is drawn.
    QCoreApplication::processEvents();
    QPointer<ImageViewController> viewer = new ImageViewController(nullptr);
    viewer->setInitialAsset(asset(1));
    WindowFrameProbe<Frame> first(window, [&] {
        Frame frame;
        if (!viewer || !viewer->isViewLoaded())
            return frame;
        frame.barShowsViewer = navigation->navigationBar()->topItem() == &viewer->navigationItem();
        frame.title = barsOf(viewer).titleLabel->text();
        if (const ImgViewProtocol* centre = containerOf(viewer)->centerView)
            frame.centreImage = centre->displayedImageSize().toSize();
        return frame;
    });
    navigation->pushViewController(viewer, true);
    ASSERT_TRUE(waitUntil([&] { return first.frame().has_value(); }));
    EXPECT_TRUE(first.frame()->barShowsViewer);
    EXPECT_EQ(first.frame()->title, QStringLiteral("Trip"));
    // The map's 256-pixel thumbnail, not the photo decoded on the way.
    EXPECT_EQ(first.frame()->centreImage, QSize(256, 171));

    // The centre's sharp image was asked for first, before its neighbours'.
    ASSERT_TRUE(waitUntil([&] { return held().size() == 3; }));
    const std::vector<RecordedRequest> requests = held();
    EXPECT_EQ(requests[0].assetId, ids[1]);
    ImgViewProtocol* centre = containerOf(viewer)->centerView;
    const QSize target = centre->imgSize().toSize();
    QImage sharp(target, QImage::Format_RGB32);
    sharp.fill(Qt::white);
    requests[0].imageHandler(
        sharp, {{PHImageResultRequestIDKey, requests[0].id}, {PHImageResultIsDegradedKey, false}});
    EXPECT_EQ(centre->displayedImageSize().toSize(), target);
    EXPECT_TRUE(waitUntil([&] { return !navigation->isTransitioning(); }));
}

}  // namespace
}  // namespace vorla::test
