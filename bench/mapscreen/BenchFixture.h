#pragma once
// Where the map screen's benchmark keeps its generated libraries and the
// program's state for them, between runs: VORLA_BENCH_DIR, default
// /tmp/vorla-mapscreen-bench.

#include <QString>
#include <QtGlobal>

namespace vorla::bench {

inline QString workDir() {
    const QString dir = qEnvironmentVariable("VORLA_BENCH_DIR");
    return dir.isEmpty() ? QStringLiteral("/tmp/vorla-mapscreen-bench") : dir;
}

// The start with cached state on `count` photos: the library folder (hard
// links to a few thousand generated photos), the data folder the start
// reads (XDG_DATA_HOME), and the settings file (VORLA_SETTINGS). The
// benchmark's own start and the program's use the same three.
struct StartFixture {
    QString source;
    QString folder;
    QString data;
    QString settings;
    // Made by a warm-up start: the scan, the vectors, the sorted map, the
    // thumbnails and the saved state are all there.
    QString warmMark() const { return data + QStringLiteral("/.warm"); }
};

inline StartFixture startFixture(int count) {
    const QString dir = workDir();
    return {dir + QStringLiteral("/source"), dir + QStringLiteral("/linked-%1").arg(count),
            dir + QStringLiteral("/data-%1").arg(count),
            dir + QStringLiteral("/data-%1/settings.conf").arg(count)};
}

}  // namespace vorla::bench
