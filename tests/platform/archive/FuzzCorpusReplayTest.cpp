// Replays the fuzzer's corpus (the inputs that once found a fault and a few
// seeds) through the same entry the fuzz target uses.

#include "fuzz/FuzzArchiveInput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(FuzzCorpus, EveryInputIsSurvived) {
    const QDir corpus(QStringLiteral(VORLA_ARCHIVE_FUZZ_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        fuzz::feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                   static_cast<std::size_t>(bytes.size()));
    }
    SUCCEED() << names.size() << " inputs";
}

}  // namespace
}  // namespace vorla
