#include "platform/ui/Localization.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace vorla {

namespace {

std::vector<std::unique_ptr<QTranslator>>& tables() {
    static std::vector<std::unique_ptr<QTranslator>> installed;
    return installed;
}

}  // namespace

QString preferredLanguageCode() {
    QString name = QLocale().name();
    return name.section(QLatin1Char('_'), 0, 0);
}

bool installTranslations(const QString& languageCode) {
    auto* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    for (auto& table : tables())
        QCoreApplication::removeTranslator(table.get());
    tables().clear();
    QString language = languageCode.isEmpty() ? preferredLanguageCode() : languageCode;
    QString folder = FileLocations::resourcePath(QStringLiteral("translations"));
    bool found = false;
    // Qt's own texts (the standard dialogs, the text fields' context menus,
    // the key names of shortcuts) from the translations Qt ships, installed
    // first so that the program's tables are asked before them. English
    // needs none: Qt's texts are English.
    if (language != QLatin1String("en")) {
        const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        auto qtTable = std::make_unique<QTranslator>();
        if (qtTable->load(QStringLiteral("qt_") + language, qtFolder)) {
            QCoreApplication::installTranslator(qtTable.get());
            tables().push_back(std::move(qtTable));
        } else {
            debugLog(QStringLiteral("Localization: no Qt table for \"%1\" in %2")
                         .arg(language, qtFolder));
        }
    }
    // English first: a language's own table, installed later, is asked
    // first; English answers what it leaves open.
    QStringList wanted{QStringLiteral("en")};
    if (language != QLatin1String("en"))
        wanted << language;
    for (const QString& code : wanted) {
        auto table = std::make_unique<QTranslator>();
        if (!table->load(QStringLiteral("vorla_") + code, folder)) {
            if (code == language)
                debugLog(
                    QStringLiteral("Localization: no table for \"%1\" in %2").arg(code, folder));
            continue;
        }
        QCoreApplication::installTranslator(table.get());
        debugLog(QStringLiteral("Localization: \"%1\" from %2").arg(code, folder));
        tables().push_back(std::move(table));
        found = true;
    }
    return found;
}

std::optional<QString> localizedStringEntry(const QString& key, const QString& table) {
    QByteArray context = table.toUtf8();
    QByteArray source = key.toUtf8();
    // Newest first, as the application asks them.
    const auto& installed = tables();
    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
        QString text = (*it)->translate(context.constData(), source.constData());
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

QString NSLocalizedString(const QString& key, const QString& table, const QString& value) {
    if (auto entry = localizedStringEntry(key, table))
        return *entry;
    return value.isEmpty() ? key : value;
}

QString formatLocalized(const QString& format, const std::vector<FormatArgument>& arguments) {
    // One pass over the format only: what an argument inserts is never read
    // again as a placeholder.
    QString result;
    result.reserve(format.size());
    std::size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 == format.size()) {
            result += c;
            continue;
        }
        QChar kind = format.at(i + 1);
        if (kind == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
        } else if ((kind == QLatin1Char('@') || kind == QLatin1Char('d')) &&
                   next < arguments.size()) {
            const FormatArgument& argument = arguments[next++];
            if (const auto* text = std::get_if<QString>(&argument))
                result += *text;
            else
                result += QString::number(std::get<long long>(argument));
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace vorla
