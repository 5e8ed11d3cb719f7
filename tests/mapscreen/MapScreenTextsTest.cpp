// Every text the map screen can show, in its message box, its tutorial, the
// window's menu bar and the library's progress lines, has its German entry. The texts are read from
// the sources of the screen and the library, so that a new text without an
// entry fails here rather than showing in English under a German locale.

#include "platform/system/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

namespace vorla::test {
namespace {

struct Text {
    QString context;
    QString source;
    QString file;
};

// The C++ string literals (joined, with \n, \" and \\ undone) that follow
// position `from` of `code`, up to the closing parenthesis or comma.
QString literalsFrom(const QString& code, qsizetype from) {
    QString text;
    qsizetype i = from;
    for (;;) {
        while (i < code.size() && code[i].isSpace())
            ++i;
        if (i >= code.size() || code[i] != u'"')
            return text;
        for (++i; i < code.size() && code[i] != u'"'; ++i) {
            if (code[i] == u'\\' && i + 1 < code.size()) {
                ++i;
                text += code[i] == u'n' ? QChar(u'\n') : code[i];
            } else {
                text += code[i];
            }
        }
        ++i;
    }
}

// The texts of one source file: tr("..."), localizedText("..."),
// NSLocalizedString(QStringLiteral("...")) and
// QCoreApplication::translate("Context", "...").
std::vector<Text> textsOf(const QString& path, const QString& trContext) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString code = QString::fromUtf8(file.readAll());
    std::vector<Text> texts;
    const QString name = QFileInfo(path).fileName();
    static const QRegularExpression call(QStringLiteral(
        R"((?<![\w:])(tr|localizedText|NSLocalizedString)\(\s*(QStringLiteral\()?)"));
    for (auto it = call.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        const QString text = literalsFrom(code, match.capturedEnd());
        if (!text.isEmpty())
            texts.push_back(
                {match.captured(1) == QLatin1String("tr") ? trContext : QStringLiteral("Main"),
                 text, name});
    }
    static const QRegularExpression translate(
        QStringLiteral(R"(QCoreApplication::translate\(\s*"(\w+)\"\s*,)"));
    for (auto it = translate.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        const QString text = literalsFrom(code, match.capturedEnd());
        if (!text.isEmpty())
            texts.push_back({match.captured(1), text, name});
    }
    return texts;
}

TEST(MapScreenTexts, EveryTextTheScreenCanShowHasAGermanEntry) {
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral("vorla_de"),
                            FileLocations::resourcePath(QStringLiteral("translations"))));
    // The screen's own views look their texts up in the "Main" table, and so
    // does the window's menu bar above it (made by the application); the
    // library's progress lines in "LibraryProcessor".
    const struct {
        const char* folder;
        const char* trContext;
    } folders[] = {
        {"src/mapscreen", "Main"}, {"src/app", "Main"}, {"src/library", "LibraryProcessor"}};
    std::vector<Text> texts;
    for (const auto& folder : folders) {
        const QDir dir(QStringLiteral(VORLA_SOURCE_DIR "/") + QString::fromUtf8(folder.folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
            for (Text& text : textsOf(dir.filePath(name), QString::fromUtf8(folder.trContext)))
                texts.push_back(std::move(text));
        }
    }
    // The box's titles and messages, the tutorial's pages and buttons.
    ASSERT_GT(texts.size(), 20u);
    for (const Text& text : texts) {
        EXPECT_FALSE(
            german.translate(text.context.toUtf8().constData(), text.source.toUtf8().constData())
                .isEmpty())
            << text.file.toStdString() << ": \"" << text.source.toStdString() << "\" ("
            << text.context.toStdString() << ") has no German entry";
    }
}

}  // namespace
}  // namespace vorla::test
