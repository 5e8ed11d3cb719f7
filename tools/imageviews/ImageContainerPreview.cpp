// A window that shows the full-size viewer's image container over a few
// generated photos, for looking at it under a real display server (not a
// test):
//
//     vorla_image_container_preview [rest|browse|zoom|pinch|download|failed|slideshow]
//
// "rest" shows a portrait photo fitted between its neighbours, "browse" the
// same photo dragged half-way towards the next one with the mouse (the
// button still down), "zoom" a double click's zoom, "pinch" a two-finger
// pinch to half the width with the neighbours fading, "download" a photo
// that comes from the network (its placeholder and the ring at a quarter),
// "failed" a download that reported an error (the ring's exclamation mark),
// "slideshow" a slideshow whose animations run four times slower, so that
// its first cross-fade (from photo 2 to photo 3: 2.4 seconds from about 4
// seconds after the start, each 3 seconds) can be caught half-way.
// The photos are written into a temporary folder when the program starts.
#include "imageviews/ImageViewRequests.h"
#include "imageviews/ImgContainerView.h"
#include "imageviews/ImgContainerViewDelegate.h"

#include "platform/imagemanager/FakeRemoteOriginalsProvider.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/PHAsset.h"
#include "platform/system/ProcessSetup.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewport.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace vorla;

// A landscape of hills under a sky, the photo's number in its corner.
QImage drawnPhoto(QSize size, int number, double hue) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsvF(float(hue), 0.55f, 0.95f));
    sky.setColorAt(1, QColor::fromHsvF(float(std::fmod(hue + 0.1, 1.0)), 0.25f, 1.0f));
    painter.fillRect(image.rect(), sky);
    const double w = size.width(), h = size.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 170));
    painter.drawEllipse(QPointF(w * 0.75, h * 0.25), h * 0.08, h * 0.08);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        hill.moveTo(0, h);
        for (int i = 0; i <= 64; ++i) {
            const double x = w * i / 64.0;
            const double y = h * (0.55 + 0.12 * layer) +
                             h * 0.06 * std::sin(x / w * (5 + layer * 2) + number + layer);
            hill.lineTo(x, y);
        }
        hill.lineTo(w, h);
        hill.closeSubpath();
        painter.setBrush(
            QColor::fromHsvF(float(std::fmod(hue + 0.3, 1.0)), 0.5f, float(0.55 - layer * 0.15)));
        painter.drawPath(hill);
    }
    // A frame at the photo's edge shows where the photo ends on screen.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, std::max(4.0, w / 200)));
    painter.drawRect(QRectF(image.rect()).adjusted(w / 400, w / 400, -w / 400, -w / 400));
    QFont font;
    font.setPixelSize(int(h / 6));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(w * 0.05, h * 0.05, w * 0.5, h * 0.3), Qt::AlignLeft | Qt::AlignTop,
                     QString::number(number));
    return image;
}

// The animations' clock at a fraction of the real one. Like Qt's own
// driver, it counts from the moment animations start running.
class SlowAnimationDriver : public QAnimationDriver {
  public:
    explicit SlowAnimationDriver(int slowdown) : slowdown_(slowdown) {
        ticker_.setInterval(16);
        QObject::connect(&ticker_, &QTimer::timeout, this, [this] { advance(); });
    }
    qint64 elapsed() const override { return clock_.isValid() ? clock_.elapsed() / slowdown_ : 0; }

  protected:
    void start() override {
        clock_.start();
        QAnimationDriver::start();
        ticker_.start();
    }
    void stop() override {
        ticker_.stop();
        QAnimationDriver::stop();
        clock_.invalidate();
    }

  private:
    int slowdown_;
    QElapsedTimer clock_;
    QTimer ticker_;
};

// The viewer's part: a row of photos, the centre one at `index`; after a
// browse it gives the emptied far view its photo, as the viewer does.
class PreviewViewer : public ImgContainerViewDelegate {
  public:
    std::vector<PHAsset> photos;
    int index = 0;
    ImgContainerView* container = nullptr;
    QElapsedTimer clock;

    const PHAsset& photo(int at) const {
        const int n = int(photos.size());
        return photos[std::size_t(((at % n) + n) % n)];
    }
    void show(int at) {
        index = at;
        container->leftView->setAsset(photo(at - 1));
        container->centerView->setAsset(photo(at));
        container->rightView->setAsset(photo(at + 1));
        container->setNeedsLayout();
    }

    void containerViewWillZoom() override {}
    void containerViewWillBrowse() override {
        std::printf("%.1f s: browsing from photo %d\n", double(clock.elapsed()) / 1000, index + 1);
    }
    void containerViewDidBrowse(BorderType type) override {
        std::printf("%.1f s: browsed\n", double(clock.elapsed()) / 1000);
        if (type == BorderType::right) {
            ++index;
            container->rightView->setAsset(photo(index + 1));
        } else if (type == BorderType::left) {
            --index;
            container->leftView->setAsset(photo(index - 1));
        }
        container->placeNeighbourViews();
    }
    void toggleBars() override { barsHidden_ = !barsHidden_; }
    void hideOverlays() override {}
    void stopSlideshow() override {}
    bool moreOverlayIsVisible() const override { return false; }
    bool historyOverlayIsVisible() const override { return false; }
    bool hasNavigationController() const override { return false; }
    bool isNavigationBarHidden() const override { return barsHidden_; }
    void popViewerAnimated() override { std::printf("the viewer would close\n"); }
    double toolBarCurrentHeight() const override { return 0; }
    double toolBarAdditionalHeight() const override { return 0; }
    bool isViewerScreen() const override { return true; }

  private:
    bool barsHidden_ = false;
};

PHAsset writePhoto(const QTemporaryDir& dir, const QString& id, QSize size, int number,
                   double hue) {
    const QString path = dir.filePath(id + QStringLiteral(".jpg"));
    if (!drawnPhoto(size, number, hue).save(path, "JPG", 90))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = id;
    data->mediaType = PHAssetMediaType::image;
    data->pixelWidth = size.width();
    data->pixelHeight = size.height();
    data->filePath = path;
    return PHAsset(std::move(data));
}

void sendMouse(UIViewport& viewport, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, viewport.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport.viewport(), &event);
}

}  // namespace

int main(int argc, char** argv) {
    setUpProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication application(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("rest");
    std::unique_ptr<SlowAnimationDriver> slow;
    if (what == QLatin1String("slideshow")) {
        slow = std::make_unique<SlowAnimationDriver>(4);
        slow->install();
    }

    QTemporaryDir dir;
    std::vector<PHAsset> photos = {
        writePhoto(dir, "one", {2400, 1800}, 1, 0.58),
        writePhoto(dir, "two", {1200, 1800}, 2, 0.08),
        writePhoto(dir, "three", {2400, 1350}, 3, 0.75),
        writePhoto(dir, "four", {1800, 1800}, 4, 0.33),
        writePhoto(dir, "five", {2400, 960}, 5, 0.95),
    };

    // The network stage of a "download" or "failed" photo: held after its
    // first step, or failing at its second.
    PHImageManagerConfiguration configuration;
    auto remote = std::make_shared<FakeRemoteOriginalsProvider>();
    configuration.remoteOriginals = remote;
    const bool downloading = what == QLatin1String("download") || what == QLatin1String("failed");
    // Every photo is local unless one is named.
    remote->setRemoteIdentifiers({downloading ? QStringLiteral("two") : QStringLiteral("-")});
    if (what == QLatin1String("download"))
        remote->setGated(true);
    else if (what == QLatin1String("failed"))
        remote->failAtStep(2);
    PHImageManager manager(configuration);
    ImageViewRequests::setShared(std::make_shared<ImageViewRequests>(&manager));

    UIViewport viewport(UIViewport::Kind::raster);
    viewport.resize(1440, 900);
    UIScreen::main().setWindow(&viewport);
    viewport.show();
    auto* root = new UIView(QRectF(0, 0, 1440, 900));
    root->setBackgroundColor(Qt::black);
    viewport.setRootView(root);

    auto* container = new ImgContainerView(root->bounds());
    container->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                   UIViewAutoresizing::flexibleHeight);
    root->addSubview(container);
    PreviewViewer viewer;
    viewer.clock.start();
    viewer.photos = photos;
    viewer.container = container;
    container->setDelegate(&viewer);
    viewer.show(1);
    if (what == QLatin1String("download"))
        remote->releaseSteps(1);

    // The gesture once the window is on screen.
    QTimer::singleShot(500, [&] {
        const QPointF middle(720, 450);
        if (what == QLatin1String("browse")) {
            sendMouse(viewport, QEvent::MouseButtonPress, {1000, 450});
            for (int x = 980; x >= 600; x -= 20)
                sendMouse(viewport, QEvent::MouseMove, {double(x), 450});
        } else if (what == QLatin1String("zoom")) {
            const QPointF at(640, 300);
            sendMouse(viewport, QEvent::MouseButtonPress, at);
            sendMouse(viewport, QEvent::MouseButtonRelease, at);
            sendMouse(viewport, QEvent::MouseButtonDblClick, at);
            sendMouse(viewport, QEvent::MouseButtonRelease, at);
        } else if (what == QLatin1String("pinch")) {
            ImgContainerCore& core = *container;
            using Phase = ContainerTouch::Phase;
            core.touchesBegan({{middle - QPointF(200, 0), 1, Phase::began},
                               {middle + QPointF(200, 0), 1, Phase::began}});
            core.touchesMovedEvent({{middle - QPointF(100, 0), 1, Phase::moved},
                                    {middle + QPointF(100, 0), 1, Phase::moved}});
        } else if (what == QLatin1String("slideshow")) {
            container->startSlideshow();
        }
    });
    return application.exec();
}
