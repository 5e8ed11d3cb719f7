// A window that shows the map screen's overlays over a stand-in map, for
// looking at them under a real display server (not a test):
//
//     vorla_overlay_preview box|waiting|explanation|tutorial STEP
//
// "box" shows the access-denied box, "waiting" the progress box with its
// button, "explanation" its explanation page, "tutorial" the tutorial overlay
// at STEP (1 intro ... 7 select).
#include "mapscreen/MapInfoView.h"
#include "mapscreen/UsageOverlayView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewport.h"

#include <QApplication>
#include <QPainter>

namespace {

using namespace vorla;

// Colour tiles in the manner of a sorted map.
class StandInMap : public UIView {
  public:
    using UIView::UIView;
    void draw(QPainter& painter, const QRectF& rect) override {
        painter.fillRect(rect, Qt::black);
        const double cell = 64;
        for (int row = 0; row * cell < rect.height(); ++row)
            for (int column = 0; column * cell < rect.width(); ++column) {
                double hue = std::fmod((column * 0.7 + row * 0.4) / 30.0, 1.0);
                painter.fillRect(
                    QRectF(column * cell + 2, row * cell + 2, cell - 4, cell - 4),
                    QColor::fromHsvF(float(hue), 0.55f, 0.45f + 0.4f * float(row % 3) / 2));
            }
    }
};

struct Host : MapInfoViewHost {
    UIView* view = nullptr;
    UIView* mapInfoViewGestureView() const override { return view; }
    bool isLaunchViewHidden() const override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("box");
    int step = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2;

    UIViewport viewport;
    viewport.resize(1440, 900);
    UIScreen::main().setWindow(&viewport);
    viewport.show();
    QRectF frame(0, 0, 1440, 900);
    auto* map = new StandInMap(frame);
    viewport.setRootView(map);
    Host host;
    host.view = map;

    auto* box = new MapInfoView(frame);
    box->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                             UIViewAutoresizing::flexibleHeight);
    box->mapViewController = &host;
    map->addSubview(box);
    auto* overlay = new UsageOverlayView(frame);
    map->addSubview(overlay);

    if (what == QLatin1String("tutorial")) {
        overlay->show(UsageOverlayView::GestureInfo(step), step == 1);
    } else if (what == QLatin1String("box")) {
        box->show(QStringLiteral("To display your photos Vorla needs your permission. Open System "
                                 "Preferences -> Security & Privacy -> Privacy -> Photos to grant "
                                 "Vorla access to your photos."),
                  MapInfoView::ButtonMode::none, MapInfoView::BackgroundMode::automatic,
                  QStringLiteral("Access to Images Denied"), true, false);
    } else {
        box->show(
            QStringLiteral("Processing images...\n\n1,234 of 5,000 images\nAbout 3 minutes left"),
            MapInfoView::ButtonMode::waitingInfo, MapInfoView::BackgroundMode::darken,
            QStringLiteral("Map Update"), true, false);
        if (what == QLatin1String("explanation"))
            box->buttonPressed(nullptr);
    }
    return application.exec();
}
