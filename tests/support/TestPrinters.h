#pragma once
// How a failed expectation prints the values of Qt's and the system's own
// value types, which GoogleTest would otherwise show as their raw bytes:
// texts as quoted UTF-8, geometry and colours as Qt's debug stream writes
// them, grid places and index paths as their numbers.
//
// Every test source sees these declarations (the test entry's target
// force-includes this header), so that one printer serves a whole test
// program; the definitions are in TestPrinters.cpp.

#include <iosfwd>

class QByteArray;
class QColor;
class QDateTime;
class QPoint;
class QPointF;
class QRect;
class QRectF;
class QSize;
class QSizeF;
class QString;
class QUrl;

void PrintTo(const QString& value, std::ostream* os);
void PrintTo(const QByteArray& value, std::ostream* os);
void PrintTo(const QPoint& value, std::ostream* os);
void PrintTo(const QPointF& value, std::ostream* os);
void PrintTo(const QSize& value, std::ostream* os);
void PrintTo(const QSizeF& value, std::ostream* os);
void PrintTo(const QRect& value, std::ostream* os);
void PrintTo(const QRectF& value, std::ostream* os);
void PrintTo(const QColor& value, std::ostream* os);
void PrintTo(const QDateTime& value, std::ostream* os);
void PrintTo(const QUrl& value, std::ostream* os);

namespace vorla {

struct GridPosition;
struct GridSize;
struct ImageMapPosition;
struct IndexPath;

void PrintTo(const GridPosition& value, std::ostream* os);
void PrintTo(const GridSize& value, std::ostream* os);
void PrintTo(const ImageMapPosition& value, std::ostream* os);
void PrintTo(const IndexPath& value, std::ostream* os);

}  // namespace vorla
