// vorla_demo CORPUS_LIST OUTPUT_FOLDER: makes the demo library (DemoLibrary.h)
// from the photographs the corpus list names. Prints the number of photos.
#include "DemoLibrary.h"
#include "platform/system/ProcessSetup.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Qt's notes on the packaged pictures (libpng's on their profiles) are
    // diagnostics, not the tool's output.
    vorla::routeQtMessages();
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorla_demo CORPUS_LIST OUTPUT_FOLDER\n");
        return 2;
    }
    auto sources = vorla::demo::readCorpus(QString::fromLocal8Bit(argv[1]));
    if (sources.empty()) {
        std::fprintf(stderr, "vorla_demo: no photographs listed in %s\n", argv[1]);
        return 1;
    }
    auto result = vorla::demo::makeDemoLibrary(sources, QString::fromLocal8Bit(argv[2]));
    for (const QString& missing : result.missingSources)
        std::fprintf(stderr, "vorla_demo: not found: %s\n", qPrintable(missing));
    if (!result.ok) {
        std::fprintf(stderr, "vorla_demo: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%d\n", result.photos);
    return 0;
}
