// Makes the resource "WorldMap" and its notice from the unpacked world-atlas
// package (scripts/fetch-worldmap.sh runs it at build time):
//
//     vorla_worldmap PACKAGE_DIR OUTPUT NOTICE
//
// Each level takes its land from land-LEVEL.json and its borders and names
// from countries-LEVEL.json. The result is read back through the program's
// own reader before it is written, so a build never installs a resource the
// program would refuse.
#include "TopoJson.h"

#include "platform/geo/WorldMapFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// Returns false so that a bool function can report and give up in one statement; callers with
// another return type ignore the result.
bool fail(const QString& message) {
    std::fprintf(stderr, "vorla_worldmap: %s\n", qPrintable(message));
    return false;
}

// Reports its own failures, so a caller that gets nothing need not print again.
std::optional<vorla::geo::Topology> readTopology(const QDir& package, const QString& name) {
    QFile file(package.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + file.fileName());
        return std::nullopt;
    }
    QString error;
    auto topology = vorla::geo::Topology::parse(file.readAll(), error);
    if (!topology)
        fail(name + QStringLiteral(": ") + error);
    return topology;
}

// The level is filled locally and joins the data only when complete, since the adders can fail
// after appending part of their points.
bool addLevel(const QDir& package, int resolution, vorla::WorldMapData& data) {
    vorla::WorldMapLevelData level;
    level.resolution = static_cast<std::uint32_t>(resolution);
    // Both files are read before either result is tested, so one run reports the problems of both.
    auto land = readTopology(package, QStringLiteral("land-%1m.json").arg(resolution));
    auto countries = readTopology(package, QStringLiteral("countries-%1m.json").arg(resolution));
    if (!land || !countries)
        return false;
    QString error;
    // The second call is skipped when the first fails, so the error text belongs to the one that
    // failed.
    if (!land->addRings(QStringLiteral("land"), level, error) ||
        !countries->addBordersAndNames(QStringLiteral("countries"), level, error))
        return fail(QStringLiteral("level %1m: ").arg(resolution) + error);
    data.levels.push_back(std::move(level));
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    // The result is not tested; a folder that could not be made shows as a failed open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("cannot write ") + path);
    return true;
}

QByteArray notice(const QDir& package) {
    QFile licence(package.filePath(QStringLiteral("LICENSE")));
    QByteArray text =
        "Map data: Natural Earth 4.1.0 (naturalearthdata.com), in the public domain,\n"
        "as TopoJSON from the package world-atlas 2.0.2:\n\n";
    if (licence.open(QIODevice::ReadOnly))
        text += licence.readAll();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments();
    // The first argument is the program's own name, hence four for three parameters.
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: vorla_worldmap PACKAGE_DIR OUTPUT NOTICE\n");
        return 2;
    }
    QDir package(arguments[1]);
    vorla::WorldMapData data;
    // From the coarsest scale to the finest; the levels are stored in this order.
    for (int resolution : {110, 50, 10}) {
        if (!addLevel(package, resolution, data))
            return 1;
    }
    QByteArray bytes = vorla::encodeWorldMap(data);
    // Tests that the reader accepts the bytes, without comparing the decoded map with the data.
    if (!vorla::decodeWorldMap(bytes)) {
        fail(QStringLiteral("the converted map does not read back"));
        return 1;
    }
    // The notice is written only once the map is in place.
    if (!writeFile(arguments[2], bytes) || !writeFile(arguments[3], notice(package)))
        return 1;
    std::size_t points = 0;
    for (const auto& level : data.levels)
        points += level.points.size();
    std::printf("vorla_worldmap: %zu points, %lld bytes\n", points,
                static_cast<long long>(bytes.size()));
    return 0;
}
