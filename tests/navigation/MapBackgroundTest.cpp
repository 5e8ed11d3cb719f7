// The light map's one look: its gaps and its empty cells show the mini-map
// behind the map, each in a cell's mean colour, while Draw Background is on,
// and the white background while it is off; right after the start, after
// the return from the settings screen and after a zoom that rescales the
// map. Frames of the real map screen, grabbed as the window shows them.

#include "MapScreenFixture.h"
#include "app/MainStoryboard.h"
#include "mapview/MapDrawing.h"
#include "model/AppController.h"
#include "model/MapViewSettings.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIViewport.h"
#include "settings/SettingsContainerController.h"

#include <QLineF>
#include <QSet>

#include <cmath>

namespace vorla::test {
namespace {

int component(float value) {
    return value > 0 ? static_cast<int>(std::lround(std::min(value, 1.0f) * 255.0f)) : 0;
}

// What a frame shows where the map leaves its cells' thumbnails out.
struct Sampled {
    int gaps = 0;
    int emptyCells = 0;
    int wrong = 0;
    std::string firstWrong;
};

class MapBackground : public MapScreenFixture,
                      public ::testing::WithParamInterface<std::tuple<bool, int>> {
  protected:
    void SetUp() override {
        MapScreenFixture::SetUp();
        MapViewSettings::setDarkMapMode(false);
        MapViewSettings::setDrawBackground(drawsBackground());
        // Filler copies stay unpainted: the map has empty cells.
        MapViewSettings::setFillHoles(false);
        registerMainStoryboard(delegate);
        start(QSize(900, 700));
        ASSERT_TRUE(waitUntil([&] { return test::seam(*screen).library().accessIsDenied.load(); }));
        // Records without files: every drawn cell is the missing
        // thumbnail's grey, every gap and empty cell what lies behind. A
        // small map (its cells shown large, at the zoom that still covers
        // the window) and a larger one.
        ImageInfoDictionary records;
        for (int i = 0; i < std::get<1>(GetParam()); ++i) {
            auto record = syntheticRecord(QStringLiteral("r%1").arg(i));
            records.insert(record->asset()->localIdentifier(), record);
            const std::vector<float> v = record->featuresSnapshot();
            miniMapColours.insert(qRgb(component(v[114]), component(v[115]), component(v[116])));
        }
        screen->store()->setImageInfos(records);
        ASSERT_TRUE(runOffMain([&] {
            LibraryProcessingHold hold(test::seam(*screen).library().processLibrarySemaphore());
            screen->updateGlobalMap(false);
        }));
        waitForMessageBoxHidden();
        settleNormalizations();
    }

    // The frame now, judged at the centre of every gap beside a cell and of
    // every empty cell whose place lies well inside the window.
    Sampled sample() {
        QCoreApplication::processEvents();
        QWidget* surface = screen->viewport()->viewport();
        const QImage frame = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
        MapView* view = screen->mapView();
        const Map window = view->map();
        const double size = view->imageSize().width();
        const double border = view->border();
        const double pitch = size + border;
        const double inset = std::floor(border / 2);
        const QRect inside = frame.rect().adjusted(40, 40, -40, -40);
        const auto onScreen = [&](QPointF at) { return view->convertPointToView(at, nullptr); };
        Sampled result;
        // A gap is judged where the tilted map shows it at least 3 pixels
        // wide, so that its middle pixel is the gap's alone.
        const auto judge = [&](QPointF from, QPointF to, bool gap, const char* what, long long x,
                               long long y) {
            const QPointF at = onScreen((from + to) / 2);
            // Behind the eye a point has no place on the screen.
            if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
                return;
            if (gap && !(QLineF(onScreen(from), onScreen(to)).length() >= 3))
                return;
            const QPoint p = at.toPoint();
            if (!inside.contains(p))
                return;
            const QRgb pixel = frame.pixel(p) | 0xff000000;
            if (!gap && pixel == missingThumbnailGrey)
                return;  // a drawn cell
            ++(gap ? result.gaps : result.emptyCells);
            const bool right =
                drawsBackground() ? miniMapColours.contains(pixel) : pixel == qRgb(255, 255, 255);
            if (!right && result.wrong++ == 0)
                result.firstWrong = QStringLiteral("%1 of cell %2, %3 at %4, %5: #%6")
                                        .arg(what)
                                        .arg(x)
                                        .arg(y)
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(pixel & 0xffffff, 6, 16, QLatin1Char('0'))
                                        .toStdString();
        };
        for (long long y = 0; y < window.rows(); ++y)
            for (long long x = 0; x < window.cols(); ++x) {
                const QPointF cell(static_cast<double>(x) * pitch + inset,
                                   static_cast<double>(y) * pitch + inset);
                const QPointF middle = cell + QPointF(size / 2, size / 2);
                judge(middle, middle, false, "the middle", x, y);
                judge(cell + QPointF(size, size / 2), cell + QPointF(pitch, size / 2), true,
                      "the gap right", x, y);
                judge(cell + QPointF(size / 2, size), cell + QPointF(size / 2, pitch), true,
                      "the gap below", x, y);
            }
        return result;
    }

    static bool drawsBackground() { return std::get<0>(GetParam()); }

    void TearDown() override {
        MapScreenFixture::TearDown();
        UIStoryboard::storyboard(QStringLiteral("Main")).clear();
    }

    void expectOneLook(const char* when) {
        SCOPED_TRACE(when);
        const Sampled seen = sample();
        EXPECT_GE(seen.gaps, 4);
        EXPECT_EQ(seen.wrong, 0) << seen.firstWrong << " (" << seen.gaps << " gaps, "
                                 << seen.emptyCells << " empty cells)";
        emptyCellsSeen += seen.emptyCells;
    }

    QSet<QRgb> miniMapColours;
    int emptyCellsSeen = 0;
};

TEST_P(MapBackground, GapsAndEmptyCellsShowTheMiniMapOrWhiteFromStartToZoom) {
    expectOneLook("after the start");

    // The way a user takes: the filter button, the filter's gear, and the
    // settings' Map button back.
    screen->performSegue(QStringLiteral("Filter"), screen);
    ASSERT_TRUE(waitUntil([&] {
        return !navigation->isTransitioning() && navigation->viewControllers().size() == 2;
    }));
    auto* filter = static_cast<UIViewController*>(navigation->topViewController());
    filter->navigationItem().rightBarButtonItems().front()->trigger();
    ASSERT_TRUE(waitUntil([&] {
        return !navigation->isTransitioning() && navigation->viewControllers().size() == 3;
    }));
    auto* settings = dynamic_cast<SettingsContainerController*>(navigation->topViewController());
    ASSERT_NE(settings, nullptr);
    settings->gotoMap(nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return !navigation->isTransitioning() && navigation->topViewController() == screen;
    }));
    settleNormalizations();
    expectOneLook("after the return from the settings");

    // Ctrl+wheel, as the event adapter reports it: past the zoom band, so
    // that the normalisation rescales the map and draws it anew.
    MapView* view = screen->mapView();
    const double size = view->imageSize().width();
    AppEvent zoom;
    zoom.type = AppEvent::typeScrollWheel;
    zoom.flags = 1;
    zoom.scrollingDeltaY = 100;
    AppController::post(zoom);
    ASSERT_TRUE(waitUntil([&] {
        settleNormalizations();
        return view->imageSize().width() != size;
    })) << "the map was not rescaled";
    settleNormalizations();
    expectOneLook("after a zoom");
    EXPECT_GT(emptyCellsSeen, 0) << "no empty cell in view";
}

INSTANTIATE_TEST_SUITE_P(DrawBackground, MapBackground,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(11, 257)),
                         [](const testing::TestParamInfo<std::tuple<bool, int>>& info) {
                             return std::string(std::get<0>(info.param) ? "On" : "Off") + "_" +
                                    std::to_string(std::get<1>(info.param)) + "Photos";
                         });

}  // namespace
}  // namespace vorla::test
