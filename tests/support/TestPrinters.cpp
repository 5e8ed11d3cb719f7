/*
 * Turns the values of failed expectations into readable text for GoogleTest, which finds a PrintTo
 * by argument-dependent lookup. For that reason each overload stands in the namespace of its type,
 * Qt's in the global one and the program's own in vorla. Qt's types other than QString share one
 * template over the debug stream; the rest write their fields straight to the output.
 */
#include "TestPrinters.h"

#include "mapview/MapGeometry.h"
#include "model/ImageMapPosition.h"
#include "platform/ui/IndexPath.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <ostream>

namespace {

template <class T>
void printDebug(const T& value, std::ostream* os) {
    QString text;
    // The temporary QDebug ends with this statement, so the text is complete before it is read
    // below; nospace keeps padding blanks out of it.
    QDebug(&text).nospace() << value;
    *os << text.toStdString();
}

}  // namespace

// Written without the debug stream, which would escape some characters; a quote inside the text
// therefore stays as it is, and an empty text shows as "".
void PrintTo(const QString& value, std::ostream* os) {
    *os << '"' << value.toStdString() << '"';
}

void PrintTo(const QByteArray& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QPoint& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QPointF& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QSize& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QSizeF& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QRect& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QRectF& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QColor& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QDateTime& value, std::ostream* os) {
    printDebug(value, os);
}

void PrintTo(const QUrl& value, std::ostream* os) {
    printDebug(value, os);
}

namespace vorla {

void PrintTo(const GridPosition& value, std::ostream* os) {
    *os << "(" << value.x << ", " << value.y << ")";
}

void PrintTo(const GridSize& value, std::ostream* os) {
    *os << value.width << " x " << value.height;
}

void PrintTo(const ImageMapPosition& value, std::ostream* os) {
    *os << "(" << value.x << ", " << value.y << ")";
}

void PrintTo(const IndexPath& value, std::ostream* os) {
    *os << "[" << value.section << ", " << value.row << "]";
}

}  // namespace vorla
