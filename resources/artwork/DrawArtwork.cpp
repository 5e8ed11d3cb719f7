// Draws the program's own pictures into a folder, as "NAME.png" and
// "NAME@2x.png": the filter button's icon ("SelectionBlack",
// "SelectionWhite"), the launch view's emblem ("LaunchView"), the
// tutorial's pictures of the desktop bindings ("Tutorial" + step + device),
// the viewer's button images ("Heart-filled", "Heart-outlined", "Settings",
// "HistoryBack", "HistoryFwd" and the toolbar's "Toolbar..." icons) and the
// settings' section icons ("Map2", "Albums", "SelectionSmall", "Faces44"),
// all drawn in black and shown as templates in their tint (but for the
// history arrows, drawn in their own colours for the viewer's black
// background), the filter's empty
// thumbnail ("EmptyImageGray-44") and the grid's favourite badge
// ("Heart-white").
// A device without a binding for a step gets no picture (the keyboard cannot
// drag the map or click a thumbnail). Run at build time:
//
//     vorla_artwork OUTPUT_FOLDER [LANGUAGE...]
//
// The tutorial's pictures show key caps and a duration: they are drawn with
// the untranslated (English) key names into OUTPUT_FOLDER, and once more for
// each LANGUAGE into OUTPUT_FOLDER/LANGUAGE with the key names of Qt's own
// table for that language (the names its menus print, "Strg" for "Ctrl"),
// where the named-image look-up finds them first. A language without Qt's
// table gets no variant and shows the English pictures.
#include "SortedTiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QTranslator>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor ink(52, 56, 64);
const QColor surface(226, 229, 234);
const QColor accent(0, 122, 255);
const QColor finger(0, 122, 255, 110);

struct Picture {
    const char* name;
    QSizeF size;  // points
    std::function<void(QPainter&)> draw;
    // The words the picture prints, kept as its PNG "Description" so that
    // what a picture says can be read back without reading its pixels.
    QString words = {};
};

// The words a tutorial picture prints, in one language.
struct KeyNames {
    QString ctrl;
    QString shift;
    QString alt;
    QString halfSecond;  // the hold's duration, "0.5 s"
};

// The key names Qt prints in shortcuts ("QShortcut" is the context of its
// own table), so that the pictures say what the menus say.
KeyNames keyNames(const QLocale& locale) {
    return {QCoreApplication::translate("QShortcut", "Ctrl"),
            QCoreApplication::translate("QShortcut", "Shift"),
            QCoreApplication::translate("QShortcut", "Alt"),
            locale.toString(0.5) + QStringLiteral(" s")};
}

QFont font(double size, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(std::lround(size)));
    f.setBold(bold);
    return f;
}

// An arrow from a to b with a filled head.
void arrow(QPainter& p, QPointF a, QPointF b, const QColor& colour = accent, double width = 4) {
    QLineF line(a, b);
    double head = 12;
    QLineF back(b, a);
    back.setLength(head);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QLineF(a, back.p2()));
    QLineF left = QLineF::fromPolar(head, line.angle() + 150).translated(b);
    QLineF right = QLineF::fromPolar(head, line.angle() - 150).translated(b);
    QPainterPath tip;
    tip.moveTo(b);
    tip.lineTo(left.p2());
    tip.lineTo(right.p2());
    tip.closeSubpath();
    p.fillPath(tip, colour);
}

void doubleArrow(QPainter& p, QPointF a, QPointF b) {
    QPointF middle = (a + b) / 2;
    arrow(p, middle, a);
    arrow(p, middle, b);
}

void fourWayArrows(QPainter& p, QPointF c, double reach) {
    arrow(p, c, c + QPointF(reach, 0));
    arrow(p, c, c - QPointF(reach, 0));
    arrow(p, c, c + QPointF(0, reach));
    arrow(p, c, c - QPointF(0, reach));
}

void touchpad(QPainter& p, const QRectF& r) {
    p.setPen(QPen(ink, 3));
    p.setBrush(surface);
    p.drawRoundedRect(r, 14, 14);
}

void fingerAt(QPainter& p, QPointF c) {
    p.setPen(QPen(accent, 2));
    p.setBrush(finger);
    p.drawEllipse(c, 11, 11);
}

// A mouse; `button` highlights the left button, `wheel` the wheel.
void mouse(QPainter& p, const QRectF& r, bool button, bool wheel) {
    QPainterPath body;
    body.addRoundedRect(r, r.width() / 2, r.width() / 2.2);
    p.setPen(QPen(ink, 3));
    p.setBrush(surface);
    p.drawPath(body);
    double split = r.top() + r.height() * 0.42;
    if (button) {
        QPainterPath left;
        left.addRect(QRectF(r.left(), r.top(), r.width() / 2, split - r.top()));
        p.fillPath(left.intersected(body), QColor(0, 122, 255, 150));
    }
    p.setPen(QPen(ink, 2.5));
    p.drawLine(QPointF(r.left(), split), QPointF(r.right(), split));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), split));
    QRectF wheelRect(r.center().x() - 5, r.top() + 14, 10, 22);
    p.setPen(QPen(ink, 2));
    p.setBrush(wheel ? accent : QColor(250, 250, 250));
    p.drawRoundedRect(wheelRect, 5, 5);
}

// A key cap with a label, or an arrow key (label "up" or "down").
QRectF key(QPainter& p, QPointF topLeft, const QString& label, double width = 52) {
    QRectF r(topLeft, QSizeF(width, 52));
    p.setPen(QPen(ink, 3));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(r, 9, 9);
    if (label == QLatin1String("up") || label == QLatin1String("down")) {
        double s = label == QLatin1String("up") ? -1 : 1;
        QPointF c = r.center();
        QPainterPath tri;
        tri.moveTo(c + QPointF(0, 10 * s));
        tri.lineTo(c + QPointF(-10, -8 * s));
        tri.lineTo(c + QPointF(10, -8 * s));
        tri.closeSubpath();
        p.fillPath(tri, ink);
    } else {
        p.setPen(ink);
        // A long key name ("Umschalt") is set smaller rather than spilling
        // over the cap's edge.
        double size = label.size() > 1 ? 17 : 24;
        while (size > 10 && QFontMetricsF(font(size, true)).horizontalAdvance(label) > width - 12)
            size -= 1;
        p.setFont(font(size, true));
        p.drawText(r, Qt::AlignCenter, label);
    }
    return r;
}

void plus(QPainter& p, QPointF c) {
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c - QPointF(8, 0), c + QPointF(8, 0));
    p.drawLine(c - QPointF(0, 8), c + QPointF(0, 8));
}

// Circles spreading from a click.
void ripple(QPainter& p, QPointF c) {
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 2; ++i) {
        p.setPen(QPen(QColor(0, 122, 255, 200 - 70 * i), 2.5));
        p.drawEllipse(c, 11 + 9.0 * i, 11 + 9.0 * i);
    }
}

// A clock face with a half-second sweep.
void holdClock(QPainter& p, QPointF c, const QString& duration) {
    p.setPen(QPen(ink, 3));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(c, 22, 22);
    QPainterPath sweep;
    sweep.moveTo(c);
    sweep.arcTo(QRectF(c - QPointF(18, 18), QSizeF(36, 36)), 90, -180);
    sweep.closeSubpath();
    p.fillPath(sweep, QColor(0, 122, 255, 150));
    p.setPen(ink);
    p.setFont(font(14, true));
    p.drawText(QRectF(c.x() - 40, c.y() + 26, 80, 20), Qt::AlignCenter, duration);
}

// A modifier key held while the wheel turns.
void modifierAndWheel(QPainter& p, const QString& modifier, double keyWidth) {
    key(p, QPointF(80 - keyWidth, 54), modifier, keyWidth);
    plus(p, QPointF(100, 80));
    mouse(p, QRectF(125, 30, 60, 100), false, true);
    doubleArrow(p, QPointF(210, 32), QPointF(210, 98));
}

// A modifier key with the up and down arrow keys.
void modifierAndArrowKeys(QPainter& p, const QString& modifier, double keyWidth) {
    key(p, QPointF(90 - keyWidth, 62), modifier, keyWidth);
    plus(p, QPointF(110, 88));
    key(p, QPointF(134, 30), QStringLiteral("up"));
    key(p, QPointF(134, 92), QStringLiteral("down"));
}

const QRectF pad(45, 30, 150, 105);
const QRectF mouseBody(90, 30, 60, 100);

// The tutorial's pictures keep their bottom band (145 to 175 points) free:
// the tutorial writes each gesture's caption there in the user's language.
std::vector<Picture> tutorialPictures(const KeyNames& keys) {
    const QSizeF size(240, 180);
    return {
        {"TutorialDragTrackpad", size,
         [](QPainter& p) {
             touchpad(p, pad);
             fingerAt(p, pad.center() + QPointF(-13, 0));
             fingerAt(p, pad.center() + QPointF(13, 0));
             fourWayArrows(p, pad.center(), 52);
         }},
        {"TutorialDragMouse", size,
         [](QPainter& p) {
             fourWayArrows(p, mouseBody.center(), 70);
             mouse(p, mouseBody, true, false);
         }},
        {"TutorialZoomTrackpad", size,
         [](QPainter& p) {
             touchpad(p, pad);
             QPointF c = pad.center();
             fingerAt(p, c + QPointF(-18, 12));
             fingerAt(p, c + QPointF(18, -12));
             arrow(p, c + QPointF(-30, 20), c + QPointF(-62, 41));
             arrow(p, c + QPointF(30, -20), c + QPointF(62, -41));
         }},
        {"TutorialZoomMouse", size, [keys](QPainter& p) { modifierAndWheel(p, keys.ctrl, 62); },
         keys.ctrl},
        {"TutorialZoomKeyboard", size,
         [keys](QPainter& p) { modifierAndArrowKeys(p, keys.shift, 76); }, keys.shift},
        {"TutorialTiltTrackpad", size,
         [keys](QPainter& p) {
             key(p, QPointF(8, 56), keys.alt);
             plus(p, QPointF(76, 82));
             QRectF r(96, 30, 132, 105);
             touchpad(p, r);
             fingerAt(p, r.center() + QPointF(-13, 0));
             fingerAt(p, r.center() + QPointF(13, 0));
             doubleArrow(p, r.center() + QPointF(0, -46), r.center() + QPointF(0, 46));
         },
         keys.alt},
        {"TutorialTiltMouse", size, [keys](QPainter& p) { modifierAndWheel(p, keys.alt, 52); },
         keys.alt},
        {"TutorialTiltKeyboard", size,
         [keys](QPainter& p) { modifierAndArrowKeys(p, keys.alt, 52); }, keys.alt},
        {"TutorialClickTrackpad", size,
         [](QPainter& p) {
             touchpad(p, pad);
             ripple(p, pad.center());
             fingerAt(p, pad.center());
         }},
        {"TutorialClickMouse", size,
         [](QPainter& p) {
             mouse(p, mouseBody, true, false);
             ripple(p, QPointF(mouseBody.left() + 6, mouseBody.top() + 8));
         }},
        {"TutorialResetTrackpad", size,
         [keys](QPainter& p) {
             QRectF r(30, 30, 130, 105);
             touchpad(p, r);
             fingerAt(p, r.center());
             holdClock(p, QPointF(198, 70), keys.halfSecond);
         },
         keys.halfSecond},
        {"TutorialResetMouse", size,
         [keys](QPainter& p) {
             QRectF body(60, 30, 60, 100);
             mouse(p, body, true, false);
             holdClock(p, QPointF(180, 70), keys.halfSecond);
         },
         keys.halfSecond},
        {"TutorialResetKeyboard", size,
         [keys](QPainter& p) {
             key(p, QPointF(30, 62), keys.ctrl, 62);
             plus(p, QPointF(118, 88));
             key(p, QPointF(144, 62), QStringLiteral("0"));
         },
         keys.ctrl + QStringLiteral(" 0")},
    };
}

// The filter button's icon: three pictures of a grid and a tick in the place
// of the fourth.
void selectionIcon(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    for (QPointF corner : {QPointF(3, 3), QPointF(15, 3), QPointF(3, 15)})
        p.drawRoundedRect(QRectF(corner, QSizeF(10, 10)), 2, 2);
    QPainterPath tick;
    tick.moveTo(15.5, 20.5);
    tick.lineTo(19, 24);
    tick.lineTo(25, 16);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

// The settings' section icons, in black on clear: the screen tints them.
void mapIcon(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            p.drawRoundedRect(QRectF(2 + column * 7, 2 + row * 7, 6, 6), 1.2, 1.2);
}

void albumsIcon(QPainter& p) {
    p.setPen(QPen(Qt::black, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 2, 14, 14), 2, 2);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(2, 6, 14, 14), 2, 2);
}

void facesIcon(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(7, 2, 8, 8));
    QPainterPath body;
    body.moveTo(2, 21);
    body.cubicTo(2, 13, 20, 13, 20, 21);
    body.closeSubpath();
    p.drawPath(body);
}

// The launch view's emblem: a small sorted map of colour tiles, with the name.
void launchEmblem(QPainter& p) {
    const int n = 7;
    const double cell = 26, gap = 4;
    double side = n * cell + (n - 1) * gap;
    p.setPen(Qt::NoPen);
    for (const vorla::artwork::Tile& tile :
         vorla::artwork::sortedTiles(n, QPointF((320 - side) / 2, 20), cell, gap)) {
        p.setBrush(tile.colour);
        p.drawRoundedRect(tile.rect, 4, 4);
    }
    p.setPen(QColor(128, 128, 128));
    p.setFont(font(34, true));
    p.drawText(QRectF(0, 236, 320, 44), Qt::AlignCenter, QStringLiteral("Vorla"));
}

QPainterPath heart() {
    QPainterPath path;
    path.moveTo(14, 23.5);
    path.cubicTo(4, 16.5, 3.5, 11, 5.5, 8);
    path.cubicTo(7.5, 5, 12, 5, 14, 9);
    path.cubicTo(16, 5, 20.5, 5, 22.5, 8);
    path.cubicTo(24.5, 11, 24, 16.5, 14, 23.5);
    path.closeSubpath();
    return path;
}

void gear(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPointF centre(14, 14);
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        QPainterPath tooth;
        tooth.addRect(QRectF(-2.2, -12, 4.4, 6));
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotateRadians(a);
        teeth.addPath(turn.map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(centre, 8.5, 8.5);
    QPainterPath hole;
    hole.addEllipse(centre, 3.5, 3.5);
    p.drawPath(teeth.united(ring).subtracted(hole));
}

// A round arrow: back turns anticlockwise, forward clockwise.
void historyArrow(QPainter& p, bool forward) {
    if (forward) {
        p.translate(28, 0);
        p.scale(-1, 1);
    }
    // Their own colours show on the viewer's black background: a white
    // arrow round an amber clock face's hands. On a light background only
    // their shape counts, drawn in the tint.
    QPen pen(Qt::white, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 6, 16, 16), 120 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(12, 6.5), QPointF(6.5, 12.5)}));
    // The hands of a clock.
    pen.setColor(QColor(255, 196, 64));
    p.setPen(pen);
    p.drawLine(QPointF(14, 14), QPointF(14, 9.5));
    p.drawLine(QPointF(14, 14), QPointF(17, 16));
}

// The toolbar's line icons share one pen so that the bar reads as one set;
// 28 points square like the hearts, drawn within about 4 to 24.
QPen line(double width = 2) {
    return QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void stroke(QPainter& p, double width = 2) {
    p.setPen(line(width));
    p.setBrush(Qt::NoBrush);
}

void fill(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
}

// A clock face with a hand pointing back: the list of viewed photos.
void historyIcon(QPainter& p) {
    stroke(p);
    p.drawEllipse(QPointF(14, 14), 9.5, 9.5);
    p.drawLine(QPointF(14, 14), QPointF(14, 8));
    p.drawLine(QPointF(14, 14), QPointF(18.5, 16.5));
}

void chevron(QPainter& p, bool right) {
    stroke(p, 2.6);
    const double tip = right ? 18 : 10, back = right ? 10 : 18;
    p.drawPolyline(QPolygonF({QPointF(back, 5), QPointF(tip, 14), QPointF(back, 23)}));
}

void playIcon(QPainter& p) {
    fill(p);
    p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(23, 14), QPointF(8, 23)}));
}

void infoIcon(QPainter& p) {
    stroke(p);
    p.drawEllipse(QPointF(14, 14), 10, 10);
    p.drawLine(QPointF(14, 12.5), QPointF(14, 19.5));
    fill(p);
    p.drawEllipse(QPointF(14, 8.5), 1.5, 1.5);
}

// A map pin.
QPainterPath pin(QPointF tip, double radius) {
    QPainterPath path;
    const QPointF centre(tip.x(), tip.y() - radius * 1.9);
    path.moveTo(tip);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 215, -250);
    path.closeSubpath();
    return path;
}

void locationIcon(QPainter& p) {
    stroke(p);
    p.drawPath(pin(QPointF(14, 24), 7.5));
    p.drawEllipse(QPointF(14, 24 - 7.5 * 1.9), 2.5, 2.5);
}

// A grid of tiles with a pin on it: this photo's place on the map.
void showInMapIcon(QPainter& p) {
    stroke(p, 1.6);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            p.drawRoundedRect(QRectF(4 + column * 10, 6 + row * 10, 8, 8), 1.5, 1.5);
    QPainterPath marker = pin(QPointF(20.5, 21), 4.5);
    p.setPen(line(1.6));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(marker, Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Qt::NoBrush);
    p.drawPath(marker);
}

// Two overlapping pictures: images that look alike.
void similarIcon(QPainter& p) {
    stroke(p);
    p.drawRoundedRect(QRectF(4, 4, 13, 13), 2, 2);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRectF(10, 10, 15, 15), Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawRoundedRect(QRectF(11, 11, 13, 13), 2, 2);
}

// A pin inside a ring: photos taken near this one.
void nearbyIcon(QPainter& p) {
    stroke(p, 1.6);
    p.drawEllipse(QPointF(14, 21), 10, 3.5);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(pin(QPointF(14, 22), 5.5), Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    stroke(p);
    p.drawPath(pin(QPointF(14, 21), 5.5));
}

void moreIcon(QPainter& p) {
    stroke(p);
    p.drawEllipse(QPointF(14, 14), 10, 10);
    fill(p);
    for (double x : {9.0, 14.0, 19.0})
        p.drawEllipse(QPointF(x, 14), 1.7, 1.7);
}

// A stack of pages with a plus: put this photo into an album.
void addToAlbumIcon(QPainter& p) {
    stroke(p);
    p.drawRoundedRect(QRectF(4, 8, 16, 16), 2, 2);
    p.drawPolyline(QPolygonF({QPointF(8, 4), QPointF(24, 4), QPointF(24, 20)}));
    p.drawLine(QPointF(12, 12), QPointF(12, 20));
    p.drawLine(QPointF(8, 16), QPointF(16, 16));
}

// A tray with an arrow leaving it upwards.
void exportIcon(QPainter& p) {
    stroke(p);
    p.drawPolyline(QPolygonF({QPointF(10, 11), QPointF(6, 11), QPointF(6, 24), QPointF(22, 24),
                              QPointF(22, 11), QPointF(18, 11)}));
    p.drawLine(QPointF(14, 17), QPointF(14, 3.5));
    p.drawPolyline(QPolygonF({QPointF(9.5, 8), QPointF(14, 3.5), QPointF(18.5, 8)}));
}

void deleteIcon(QPainter& p) {
    stroke(p);
    p.drawLine(QPointF(4.5, 7), QPointF(23.5, 7));
    p.drawPolyline(QPolygonF({QPointF(11, 7), QPointF(11, 4), QPointF(17, 4), QPointF(17, 7)}));
    p.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(8.5, 24), QPointF(19.5, 24), QPointF(21, 7)}));
    p.drawLine(QPointF(12, 11), QPointF(12, 20));
    p.drawLine(QPointF(16, 11), QPointF(16, 20));
}

// A funnel: which collections take part in the map.
void filterIcon(QPainter& p) {
    stroke(p);
    p.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(24, 5), QPointF(16, 14), QPointF(16, 22),
                             QPointF(12, 24), QPointF(12, 14)}));
}

void cameraIcon(QPainter& p) {
    stroke(p);
    QPainterPath body;
    body.moveTo(4, 10);
    body.lineTo(8.5, 10);
    body.lineTo(10.5, 6.5);
    body.lineTo(17.5, 6.5);
    body.lineTo(19.5, 10);
    body.lineTo(24, 10);
    body.lineTo(24, 22);
    body.lineTo(4, 22);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QPointF(14, 15.5), 4, 4);
}

// A screen on a stand with a play triangle.
void slideshowIcon(QPainter& p) {
    stroke(p);
    p.drawRoundedRect(QRectF(4, 5, 20, 14), 2, 2);
    p.drawLine(QPointF(14, 19), QPointF(14, 23));
    p.drawLine(QPointF(9, 24), QPointF(19, 24));
    fill(p);
    p.drawPolygon(QPolygonF({QPointF(12, 8.5), QPointF(18, 12), QPointF(12, 15.5)}));
}

// A magnifier with four corners around it: back to the whole picture.
void resetZoomIcon(QPainter& p) {
    stroke(p);
    p.drawEllipse(QPointF(12.5, 12.5), 6, 6);
    p.drawLine(QPointF(17, 17), QPointF(23, 23));
    p.drawLine(QPointF(9.5, 12.5), QPointF(15.5, 12.5));
}

void helpIcon(QPainter& p) {
    stroke(p);
    p.drawEllipse(QPointF(14, 14), 10, 10);
    QPainterPath hook;
    hook.moveTo(10.5, 11);
    hook.arcTo(QRectF(10.5, 7.5, 7, 7), 180, -250);
    hook.lineTo(14, 16.5);
    p.drawPath(hook);
    fill(p);
    p.drawEllipse(QPointF(14, 20), 1.4, 1.4);
}

std::vector<Picture> viewerPictures() {
    const QSizeF size(28, 28);
    return {
        {"Heart-filled", size,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::black);
             p.drawPath(heart());
         }},
        {"Heart-outlined", size,
         [](QPainter& p) {
             p.setPen(QPen(Qt::black, 2));
             p.setBrush(Qt::NoBrush);
             p.drawPath(heart());
         }},
        {"Settings", size, gear},
        {"HistoryBack", size, [](QPainter& p) { historyArrow(p, false); }},
        {"HistoryFwd", size, [](QPainter& p) { historyArrow(p, true); }},
        {"ToolbarHistory", size, historyIcon},
        {"ToolbarPrevious", size, [](QPainter& p) { chevron(p, false); }},
        {"ToolbarNext", size, [](QPainter& p) { chevron(p, true); }},
        {"ToolbarPlay", size, playIcon},
        {"ToolbarInfo", size, infoIcon},
        {"ToolbarLocation", size, locationIcon},
        {"ToolbarShowInMap", size, showInMapIcon},
        {"ToolbarSimilar", size, similarIcon},
        {"ToolbarNearby", size, nearbyIcon},
        {"ToolbarMore", size, moreIcon},
        {"ToolbarAddToAlbum", size, addToAlbumIcon},
        {"ToolbarExport", size, exportIcon},
        {"ToolbarDelete", size, deleteIcon},
        {"ToolbarFilter", size, filterIcon},
        {"ToolbarCamera", size, cameraIcon},
        {"ToolbarSlideshow", size, slideshowIcon},
        {"ToolbarResetZoom", size, resetZoomIcon},
        {"ToolbarHelp", size, helpIcon},
    };
}

// The favourite badge of a grid cell: a white heart that fills its box.
void whiteHeartBadge(QPainter& p) {
    QPainterPath path;
    path.moveTo(8, 14.5);
    path.cubicTo(2.5, 10.5, 0.5, 8, 0.5, 5);
    path.cubicTo(0.5, 2.5, 2.5, 0.8, 4.5, 0.8);
    path.cubicTo(6, 0.8, 7.3, 1.7, 8, 3);
    path.cubicTo(8.7, 1.7, 10, 0.8, 11.5, 0.8);
    path.cubicTo(13.5, 0.8, 15.5, 2.5, 15.5, 5);
    path.cubicTo(15.5, 8, 13.5, 10.5, 8, 14.5);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(path);
}

std::vector<Picture> allPictures() {
    std::vector<Picture> pictures = tutorialPictures(keyNames(QLocale::c()));
    pictures.push_back(
        {"SelectionBlack", QSizeF(28, 28), [](QPainter& p) { selectionIcon(p, QColor(0, 0, 0)); }});
    pictures.push_back({"SelectionWhite", QSizeF(28, 28),
                        [](QPainter& p) { selectionIcon(p, QColor(255, 255, 255)); }});
    pictures.push_back({"LaunchView", QSizeF(320, 290), launchEmblem});
    for (Picture& picture : viewerPictures())
        pictures.push_back(std::move(picture));
    pictures.push_back({"Map2", QSizeF(22, 22), mapIcon});
    pictures.push_back({"Albums", QSizeF(22, 22), albumsIcon});
    pictures.push_back({"SelectionSmall", QSizeF(22, 22), [](QPainter& p) {
                            p.scale(22.0 / 28.0, 22.0 / 28.0);
                            selectionIcon(p, QColor(0, 0, 0));
                        }});
    pictures.push_back({"Faces44", QSizeF(22, 22), facesIcon});
    // The filter's thumbnail of a collection without a key photo: a gray
    // square with a light frame of a picture in it.
    pictures.push_back({"EmptyImageGray-44", QSizeF(44, 44), [](QPainter& p) {
                            p.fillRect(QRectF(0, 0, 44, 44), QColor(204, 204, 204));
                            p.setPen(QPen(QColor(240, 240, 240), 2));
                            p.setBrush(Qt::NoBrush);
                            p.drawRoundedRect(QRectF(10, 13, 24, 18), 2, 2);
                            p.drawLine(QPointF(13, 28), QPointF(20, 21));
                            p.drawLine(QPointF(20, 21), QPointF(31, 28));
                        }});
    pictures.push_back({"Heart-white", QSizeF(16, 15), whiteHeartBadge});
    return pictures;
}

bool write(const Picture& picture, const QString& folder, int scale) {
    QSize pixels = (picture.size * scale).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.scale(scale, scale);
        picture.draw(painter);
    }
    if (!picture.words.isEmpty())
        image.setText(QStringLiteral("Description"), picture.words);
    QString name = QString::fromLatin1(picture.name) +
                   (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
    return image.save(folder + QLatin1Char('/') + name, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorla_artwork OUTPUT_FOLDER [LANGUAGE...]\n");
        return 2;
    }
    QString folder = QString::fromLocal8Bit(argv[1]);
    const auto writeAll = [](const std::vector<Picture>& pictures, const QString& into) {
        if (!QDir().mkpath(into)) {
            std::fprintf(stderr, "vorla_artwork: cannot make %s\n", qPrintable(into));
            return false;
        }
        for (const Picture& picture : pictures)
            for (int scale : {1, 2})
                if (!write(picture, into, scale)) {
                    std::fprintf(stderr, "vorla_artwork: cannot write %s\n", picture.name);
                    return false;
                }
        return true;
    };
    if (!writeAll(allPictures(), folder))
        return 1;
    const QString qtTables = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (int i = 2; i < argc; ++i) {
        const QString language = QString::fromLocal8Bit(argv[i]);
        // The pictures of the output folder itself are the English ones.
        if (language == QLatin1String("en"))
            continue;
        QTranslator table;
        if (!table.load(QStringLiteral("qt_") + language, qtTables)) {
            std::fprintf(stderr,
                         "vorla_artwork: no Qt table for \"%s\" in %s; its tutorial pictures "
                         "stay English\n",
                         argv[i], qPrintable(qtTables));
            continue;
        }
        QCoreApplication::installTranslator(&table);
        // Only what prints words differs from the English pictures.
        std::vector<Picture> variants;
        for (Picture& picture : tutorialPictures(keyNames(QLocale(language))))
            if (!picture.words.isEmpty())
                variants.push_back(std::move(picture));
        const bool written = writeAll(variants, folder + QLatin1Char('/') + language);
        QCoreApplication::removeTranslator(&table);
        if (!written)
            return 1;
    }
    return 0;
}
