#include "platform/ui/Localization.h"

#include "platform/system/DebugLog.h"
#include "platform/system/FileLocations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vorla {

namespace {

// The installed tables as one value that is never changed once published:
// a lookup on any thread takes the current set and reads it without a lock,
// while a new install (a test switching languages, while a screen's
// background work still asks for texts) publishes a new set beside it.
using TableSet = std::vector<std::unique_ptr<QTranslator>>;

std::mutex& tablesLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const TableSet>& publishedTables() {
    static std::shared_ptr<const TableSet> tables = std::make_shared<const TableSet>();
    return tables;
}

std::shared_ptr<const TableSet> currentTables() {
    std::lock_guard<std::mutex> guard(tablesLock());
    return publishedTables();
}

// Sets replaced while a lookup may still read them. They are deleted on the
// main thread, by a later install, once nothing else holds them: the
// tables are QObjects of the main thread.
std::vector<std::shared_ptr<const TableSet>>& retiredTables() {
    static std::vector<std::shared_ptr<const TableSet>> retired;
    return retired;
}

void publish(TableSet tables) {
    auto next = std::make_shared<const TableSet>(std::move(tables));
    std::shared_ptr<const TableSet> previous;
    {
        std::lock_guard<std::mutex> guard(tablesLock());
        previous = std::exchange(publishedTables(), std::move(next));
    }
    auto& retired = retiredTables();
    retired.push_back(std::move(previous));
    std::erase_if(retired, [](const auto& set) { return set.use_count() == 1; });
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
    for (const auto& table : *currentTables())
        QCoreApplication::removeTranslator(table.get());
    TableSet tables;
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
            tables.push_back(std::move(qtTable));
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
        tables.push_back(std::move(table));
        found = true;
    }
    publish(std::move(tables));
    return found;
}

std::optional<QString> localizedStringEntry(const QString& key, const QString& table) {
    QByteArray context = table.toUtf8();
    QByteArray source = key.toUtf8();
    // Newest first, as the application asks them.
    const auto installed = currentTables();
    for (auto it = installed->rbegin(); it != installed->rend(); ++it) {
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
