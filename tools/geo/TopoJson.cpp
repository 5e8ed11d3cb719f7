/*
 * Turns TopoJSON text into runs of integer points for a map level. parse() decodes every arc once
 * into arcs_, and the later steps refer to arcs by their index there. Both public adders go from
 * geometries() through polygons() to ring(), which joins arcs into closed rings, and append what
 * they get to the caller's level. A failure travels up as an empty optional or false with the
 * reason in the error string. The level may by then hold part of the object, so a caller has to
 * discard it.
 */
#include "TopoJson.h"

#include "platform/geo/WorldMapFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vorla::geo {

namespace {

// More than any Natural Earth file holds; a larger count is a damaged file.
constexpr qsizetype maximumCount = 10'000'000;

// Gives nothing for NaN, infinity or a position off the globe. The range check has to come before
// the rounding: 180 degrees becomes 1,800,000,000, which still fits 32 signed bits, while an
// unchecked value might not.
std::optional<WorldMapPoint> toPoint(double longitude, double latitude) {
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || std::abs(longitude) > 180 ||
        std::abs(latitude) > 90)
        return std::nullopt;
    return WorldMapPoint{static_cast<std::int32_t>(std::lround(longitude * 1e7)),
                         static_cast<std::int32_t>(std::lround(latitude * 1e7))};
}

// A ring in degrees with its longitudes made continuous where it steps
// across ±180° (some of the data's rings do), so that its area and middle are
// those of the shape and not of a band around the world.
using DegreeRing = std::vector<QPointF>;

// Carries a running multiple of 360 that is added to each longitude. For 179 followed by -179 the
// step is -358, so the shift becomes 360 and the second point lands at 181. The result can
// therefore leave ±180, and labelPoint() has to bring it back.
DegreeRing unwrapped(const std::vector<WorldMapPoint>& ring) {
    DegreeRing result;
    double shift = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        double longitude = ring[i].longitude / 1e7;
        if (i > 0) {
            // Measured with the shift so far, so that a crossing already accounted for is not
            // counted again at each later point.
            double step = longitude + shift - result.back().x();
            if (step > 180)
                shift -= 360;
            else if (step < -180)
                shift += 360;
        }
        result.emplace_back(longitude + shift, ring[i].latitude / 1e7);
    }
    return result;
}

// Twice the signed area in square degrees (shoelace).
double doubleArea(const DegreeRing& ring) {
    // Relies on the ring repeating its first point at the end, as ring() ensures; there is no
    // closing edge from last to first. A unit square gives 2 counterclockwise and -2 clockwise, so
    // callers take the absolute value.
    double sum = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i].x() * ring[i + 1].y() - ring[i + 1].x() * ring[i].y();
    return sum;
}

// The label point of a ring: its centre of area (the middle of its box for a
// degenerate ring), back within ±180°; a ring once around the world (around
// a pole) has no middle longitude and takes 0.
WorldMapPoint labelPoint(const std::vector<WorldMapPoint>& ring) {
    DegreeRing points = unwrapped(ring);
    if (points.empty())
        return {};
    double a = 0, cx = 0, cy = 0;
    // The box starts at the first point because the loop below widens it only by the far end of
    // each edge.
    double left = points[0].x(), right = left, bottom = points[0].y(), top = bottom;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF& p = points[i];
        const QPointF& q = points[i + 1];
        // Each edge is weighted by its cross product, the same term doubleArea() sums, so one pass
        // yields both the area and the centre.
        double cross = p.x() * q.y() - q.x() * p.y();
        a += cross;
        cx += (p.x() + q.x()) * cross;
        cy += (p.y() + q.y()) * cross;
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        bottom = std::min(bottom, q.y());
        top = std::max(top, q.y());
    }
    // The centroid formula divides by six times the area, and a is already twice the area, hence 3
    // * a. For the square from 0 to 2, a is 8 and cx is 24, giving 24 / 24 = 1. The threshold
    // avoids dividing by almost zero for a ring folded into a line.
    double longitude = std::abs(a) < 1e-12 ? (left + right) / 2 : cx / (3 * a);
    double latitude = std::abs(a) < 1e-12 ? (bottom + top) / 2 : cy / (3 * a);
    // A closed ring ends on the longitude it began with, unless unwrapping carried it once around
    // the world; then the two ends differ by 360.
    if (std::abs(points.back().x() - points.front().x()) > 180) {
        longitude = 0;
        latitude = (bottom + top) / 2;
    }
    // Undoes the unwrapping: a centre at 181 becomes -179.
    longitude = std::remainder(longitude, 360.0);
    auto point = toPoint(std::clamp(longitude, -180.0, 180.0), std::clamp(latitude, -90.0, 90.0));
    return point ? *point : WorldMapPoint{};
}

// Appends the points to the level's single shared list and records where they lie. The runs have
// to belong to the same level, since they hold indexes into that list.
void appendRun(WorldMapLevelData& level, const std::vector<WorldMapPoint>& points,
               std::vector<WorldMapRun>& runs) {
    // Taken before the insertion, when the size is the index of the first new point.
    auto first = static_cast<std::uint32_t>(level.points.size());
    level.points.insert(level.points.end(), points.begin(), points.end());
    auto count = static_cast<std::uint32_t>(points.size());
    runs.push_back({first, count, boxOfPoints(level.points, first, count)});
}

}  // namespace

std::optional<Topology> Topology::parse(const QByteArray& json, QString& error) {
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Text that does not parse gives a null document, so this one test catches both bad JSON and a
    // top level that is an array.
    if (!document.isObject()) {
        error = QStringLiteral("not a JSON object: ") + parseError.errorString();
        return std::nullopt;
    }
    QJsonObject root = document.object();
    if (root.value(QStringLiteral("type")).toString() != QStringLiteral("Topology")) {
        error = QStringLiteral("not a topology");
        return std::nullopt;
    }
    Topology topology;
    topology.objects_ = root.value(QStringLiteral("objects")).toObject();
    // Quantised topologies store delta-encoded grid positions and a transform;
    // others plain positions.
    QJsonObject transform = root.value(QStringLiteral("transform")).toObject();
    bool quantised = !transform.isEmpty();
    // The identity transform.
    double scale[2] = {1, 1}, translate[2] = {0, 0};
    if (quantised) {
        QJsonArray s = transform.value(QStringLiteral("scale")).toArray();
        QJsonArray t = transform.value(QStringLiteral("translate")).toArray();
        if (s.size() != 2 || t.size() != 2) {
            error = QStringLiteral("a transform without two scales and two offsets");
            return std::nullopt;
        }
        for (int i = 0; i < 2; ++i) {
            // The NaN default makes a missing or non-numeric entry fail the check below instead of
            // passing as 0.
            scale[i] = s[i].toDouble(NAN);
            translate[i] = t[i].toDouble(NAN);
            if (!std::isfinite(scale[i]) || !std::isfinite(translate[i]) || scale[i] <= 0) {
                error = QStringLiteral("a transform that is not finite and positive");
                return std::nullopt;
            }
        }
    }
    // A missing list reads as empty and is accepted here; ring() then refuses any index into it.
    QJsonArray arcs = root.value(QStringLiteral("arcs")).toArray();
    if (arcs.size() > maximumCount) {
        error = QStringLiteral("too many arcs");
        return std::nullopt;
    }
    for (const QJsonValue& arcValue : arcs) {
        QJsonArray arc = arcValue.toArray();
        // ring() skips the first point of a joined arc, so it depends on arcs not being empty.
        if (arc.size() < 2 || arc.size() > maximumCount) {
            error = QStringLiteral("an arc of fewer than two positions");
            return std::nullopt;
        }
        std::vector<WorldMapPoint> points;
        points.reserve(static_cast<std::size_t>(arc.size()));
        // Deltas start afresh in each arc, its first position being relative to the grid's origin.
        double x = 0, y = 0;
        for (const QJsonValue& positionValue : arc) {
            QJsonArray position = positionValue.toArray();
            if (position.size() < 2) {
                error = QStringLiteral("a position without two coordinates");
                return std::nullopt;
            }
            double px = position[0].toDouble(NAN), py = position[1].toDouble(NAN);
            if (quantised) {
                // The sums stay in grid units and only the copy is scaled. With scale 0.01 and
                // offset -180, the x values 100 and 5 add up to 100 and 105, which become -179 and
                // -178.95.
                x += px;
                y += py;
                px = x * scale[0] + translate[0];
                py = y * scale[1] + translate[1];
            }
            // Quantisation may round a hair past the edges of the world.
            auto point = toPoint(std::clamp(px, -180.0, 180.0), std::clamp(py, -90.0, 90.0));
            // The stored point is clamped but the test looks at the raw value: 180.004 is kept as
            // 180, while 180.02 is refused. A coordinate that is not a number stays NaN through
            // the clamp and fails in toPoint().
            if (!point || std::abs(px) > 180.01 || std::abs(py) > 90.01) {
                error = QStringLiteral("a position outside the world");
                return std::nullopt;
            }
            points.push_back(*point);
        }
        topology.arcs_.push_back(std::move(points));
    }
    return topology;
}

std::optional<Topology::Ring> Topology::ring(const QJsonArray& arcIndexes, QString& error) const {
    Ring points;
    for (const QJsonValue& value : arcIndexes) {
        double raw = value.toDouble(NAN);
        // Checked before the cast, which is undefined for NaN or a value too large for the
        // integer.
        if (!std::isfinite(raw) || raw != std::floor(raw) || std::abs(raw) > maximumCount) {
            error = QStringLiteral("an arc index that is not a whole number");
            return std::nullopt;
        }
        auto index = static_cast<long long>(raw);
        // A negative index ~i is arc i reversed.
        bool reversed = index < 0;
        // For example -1 means arc 0 reversed and -3 means arc 2 reversed.
        long long arc = reversed ? ~index : index;
        if (arc >= static_cast<long long>(arcs_.size())) {
            error = QStringLiteral("an arc index past the arcs");
            return std::nullopt;
        }
        const std::vector<WorldMapPoint>& source = arcs_[static_cast<std::size_t>(arc)];
        // Reversed as a copy, because a neighbour may use the same arc forwards.
        std::vector<WorldMapPoint> piece(source.begin(), source.end());
        if (reversed)
            std::reverse(piece.begin(), piece.end());
        // Consecutive arcs share their meeting point.
        auto start = points.empty() ? piece.begin() : piece.begin() + 1;
        // Two arcs of 5 and 4 points give 8, the joint being kept once.
        points.insert(points.end(), start, piece.end());
    }
    // A ring without arcs fails here too.
    if (points.empty() || !(points.front() == points.back())) {
        error = QStringLiteral("a ring that is not closed");
        return std::nullopt;
    }
    // Quantisation folds the smallest islands into a line there and back:
    // they enclose nothing and are left out.
    if (points.size() < 4)
        points.clear();
    // May be empty without being a failure; polygons() tells the two apart.
    return points;
}

std::optional<Topology::Polygons> Topology::polygons(const QJsonObject& geometry,
                                                     QString& error) const {
    QString type = geometry.value(QStringLiteral("type")).toString();
    QJsonArray arcs = geometry.value(QStringLiteral("arcs")).toArray();
    std::vector<QJsonArray> polygonArcs;
    if (type == QStringLiteral("Polygon")) {
        // A Polygon lists rings and a MultiPolygon lists polygons, so wrapping the first gives
        // both the same shape for the loop below.
        polygonArcs.push_back(arcs);
    } else if (type == QStringLiteral("MultiPolygon")) {
        for (const QJsonValue& polygon : arcs)
            polygonArcs.push_back(polygon.toArray());
    } else {
        // Null geometries and the like carry no land.
        return Polygons{};
    }
    Polygons result;
    for (const QJsonArray& polygon : polygonArcs) {
        std::vector<Ring> rings;
        for (const QJsonValue& ringArcs : polygon) {
            auto points = ring(ringArcs.toArray(), error);
            if (!points)
                return std::nullopt;
            // No ring is stored yet only while the outer one is awaited. A folded hole is thus
            // dropped alone, but a folded outer ring takes its holes with it; otherwise a hole
            // would move to the front and count as the outline.
            if (!points->empty())
                rings.push_back(std::move(*points));
            else if (rings.empty())
                break;  // a polygon whose outer ring is empty has no land
        }
        if (!rings.empty())
            result.push_back(std::move(rings));
    }
    return result;
}

// An unknown name reads as an empty object without a type and gets the same error.
std::optional<QJsonArray> Topology::geometries(const QString& objectName, QString& error) const {
    QJsonObject object = objects_.value(objectName).toObject();
    if (object.value(QStringLiteral("type")).toString() != QStringLiteral("GeometryCollection")) {
        error = QStringLiteral("no geometry collection \"%1\"").arg(objectName);
        return std::nullopt;
    }
    return object.value(QStringLiteral("geometries")).toArray();
}

// Outer rings and holes are appended alike, each outer ring ahead of its holes; the runs do not
// record which is which.
bool Topology::addRings(const QString& objectName, WorldMapLevelData& level, QString& error) const {
    auto collection = geometries(objectName, error);
    if (!collection)
        return false;
    for (const QJsonValue& geometry : *collection) {
        auto parts = polygons(geometry.toObject(), error);
        if (!parts)
            return false;
        for (const auto& polygon : *parts) {
            for (const Ring& ring : polygon)
                appendRun(level, ring, level.rings);
        }
    }
    return true;
}

bool Topology::addBordersAndNames(const QString& objectName, WorldMapLevelData& level,
                                  QString& error) const {
    auto collection = geometries(objectName, error);
    if (!collection)
        return false;
    // Which countries use each arc: an arc of two is a border between them.
    std::map<std::size_t, std::set<qsizetype>> users;
    // A geometry's position in the collection identifies it, so an arc it uses twice still counts
    // as one user.
    for (qsizetype g = 0; g < collection->size(); ++g) {
        QJsonObject geometry = collection->at(g).toObject();
        auto parts = polygons(geometry, error);
        if (!parts)
            return false;
        // The arc lists are walked again because polygons() returns joined points, from which the
        // arc indexes can no longer be told.
        QJsonArray arcs = geometry.value(QStringLiteral("arcs")).toArray();
        bool multi =
            geometry.value(QStringLiteral("type")).toString() == QStringLiteral("MultiPolygon");
        std::vector<QJsonArray> polygonArcs;
        if (multi) {
            for (const QJsonValue& polygon : arcs)
                polygonArcs.push_back(polygon.toArray());
        } else {
            polygonArcs.push_back(arcs);
        }
        // polygons() checked every index above.
        for (const QJsonArray& polygon : polygonArcs) {
            for (const QJsonValue& ringArcs : polygon) {
                for (const QJsonValue& index : ringArcs.toArray()) {
                    auto i = static_cast<long long>(index.toDouble());
                    // The direction is dropped: neighbours usually run along a shared arc in
                    // opposite ways, and both 7 and -8 have to count for arc 7.
                    users[static_cast<std::size_t>(i < 0 ? ~i : i)].insert(g);
                }
            }
        }
        QString name = geometry.value(QStringLiteral("properties"))
                           .toObject()
                           .value(QStringLiteral("name"))
                           .toString()
                           .trimmed();
        // Shortened by whole characters, so that the bytes stay UTF-8.
        while (name.toUtf8().size() > worldMapMaximumNameLength)
            name.chop(1);
        QByteArray utf8 = name.toUtf8();
        // Comes after the arcs are recorded, so a geometry without a name still gets its borders.
        if (utf8.isEmpty() || parts->empty())
            continue;
        // The name sits in the largest part (a country's mainland, not its
        // islands).
        const Ring* largest = nullptr;
        double largestArea = 0;
        for (const auto& polygon : *parts) {
            // Only the outer ring counts and holes are not subtracted. The measure is square
            // degrees, not ground area, so parts far from the equator weigh more.
            double area = std::abs(doubleArea(unwrapped(polygon.front()))) / 2;
            // The first part is taken even when its area is 0, so the pointer is set by the time
            // the name is stored.
            if (!largest || area > largestArea) {
                largest = &polygon.front();
                largestArea = area;
            }
        }
        // The ISO 3166-1 numeric code, by which the program finds the name in
        // the user's language; a disputed area without one keeps 0.
        bool numeric = false;
        // Base 10 is given so that leading zeros do no harm: "076" is 76. An id that is not a JSON
        // string reads as empty and ends as 0.
        const uint code = geometry.value(QStringLiteral("id")).toString().toUInt(&numeric, 10);
        // The area is stored in thousandths of a square degree, 12.5 becoming 12500, and capped
        // below the 32-bit limit of 4,294,967,295.
        level.names.push_back({utf8, labelPoint(*largest),
                               static_cast<std::uint32_t>(std::min(largestArea * 1e3, 4e9)),
                               static_cast<std::uint16_t>(numeric && code <= 999 ? code : 0)});
    }
    // The map is ordered by arc index, so the borders come out in the same order on every run,
    // each arc once however many countries share it.
    for (const auto& [arc, countries] : users) {
        if (countries.size() >= 2)
            appendRun(level, arcs_[arc], level.borders);
    }
    return true;
}

}  // namespace vorla::geo
