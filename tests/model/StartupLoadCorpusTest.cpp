// Replays the start-up load's fuzz corpus (real state files, the hostile
// files that once broke the load, and what the fuzzer found) through the
// entry the fuzz target uses, so every input keeps the readers' promises.

#include "fuzz/StartupLoadInput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(StartupLoadCorpus, EveryInputKeepsTheReadersPromises) {
    const QDir corpus(QStringLiteral(VORLA_STARTUP_FUZZ_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    int images = 0, selections = 0, histories = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto result =
            fuzz::feedStartupLoad(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()));
        EXPECT_FALSE(result.favoritesTouched);
        EXPECT_LE(result.bytesMade, result.bytesAllowed);
        // The seeds are what the program writes: each decodes as its file.
        if (name.startsWith(QLatin1String("seed-"))) {
            EXPECT_TRUE(result.imagesDecoded || result.selectionDecoded || result.historyDecoded);
        }
        images += result.imagesDecoded;
        selections += result.selectionDecoded;
        histories += result.historyDecoded;
    }
    EXPECT_GE(images, 2);
    EXPECT_GE(selections, 1);
    EXPECT_GE(histories, 1);
}

}  // namespace
}  // namespace vorla
