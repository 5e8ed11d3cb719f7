#include "model/ExportFileNaming.h"

#include <QTextBoundaryFinder>

namespace vorla {

namespace {

// Room kept for the base beside the longest extension, so that a base is
// never cut away entirely.
constexpr int minBaseBytes = 4;
// " " and the ten digits of the largest counter.
constexpr int maxSuffixBytes = 11;
constexpr int maxExtBytes = maxExportFileNameBytes - 1 - maxSuffixBytes - minBaseBytes;

// Characters that break a file name for the programs and dialogs that show
// it, or end a line in a listing.
bool isUnsafe(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString withSafeCharacters(QString text) {
    for (QChar& c : text) {
        if (isUnsafe(c))
            c = QLatin1Char('_');
    }
    return text;
}

qsizetype utf8Bytes(const QString& text) {
    return text.toUtf8().size();
}

// The longest prefix of `text` at a grapheme boundary within `budget` bytes;
// at a code-point boundary when no whole grapheme fits (one may be longer
// than the budget), so that some of a non-empty text stays.
QString cutToBytes(const QString& text, qsizetype budget) {
    if (utf8Bytes(text) <= budget)
        return text;
    const auto longestPrefix = [&](QTextBoundaryFinder::BoundaryType type) {
        QTextBoundaryFinder finder(type, text);
        qsizetype best = 0;
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
            if (utf8Bytes(text.left(at)) > budget)
                break;
            best = at;
        }
        return best;
    };
    qsizetype length = longestPrefix(QTextBoundaryFinder::Grapheme);
    if (length == 0) {
        // Code points: a surrogate pair stays whole.
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype next = at + (text.at(at).isHighSurrogate() ? 2 : 1);
            if (utf8Bytes(text.left(next)) > budget)
                break;
            at = next;
            length = at;
        }
    }
    return text.left(length);
}

// The last component of a name read as a path.
QString lastComponent(const QString& name) {
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

ProposedExportName proposeExportName(const QString& name, std::optional<qint64> number) {
    const QString component = lastComponent(name);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    ProposedExportName proposed;
    if (dot > 0) {
        proposed.base = component.left(dot);
        proposed.ext = component.mid(dot + 1);
    } else {
        proposed.base = component;
    }
    proposed.base = withSafeCharacters(proposed.base);
    proposed.ext = withSafeCharacters(proposed.ext);
    if (number)
        proposed.base += QLatin1Char('_') + QString::number(*number);
    return proposed;
}

QString exportFileNameCandidate(const ProposedExportName& name, int n) {
    const QString ext = cutToBytes(name.ext, maxExtBytes);
    const QString suffix = n >= 2 ? QLatin1Char(' ') + QString::number(n) : QString();
    const qsizetype budget = maxExportFileNameBytes - utf8Bytes(suffix) - 1 - utf8Bytes(ext);
    QString fileName = cutToBytes(name.base, budget) + suffix + QLatin1Char('.') + ext;
    if (fileName.startsWith(QLatin1Char('.')))
        fileName[0] = QLatin1Char('_');
    return fileName;
}

QString freeExportFileName(const ProposedExportName& name, const QSet<QString>& used) {
    for (int n = 1;; ++n) {
        QString candidate = exportFileNameCandidate(name, n);
        if (!used.contains(candidate))
            return candidate;
    }
}

// A leading dot starts no extension: ".profile" is a name without one.
QString pathExtension(const QString& name) {
    const QString component = lastComponent(name);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? component.mid(dot + 1) : QString();
}

QString withoutPathExtension(const QString& name) {
    const QString component = lastComponent(name);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.chopped(component.size() - dot) : name;
}

QString exportTypeExtension(const std::optional<QString>& dataUTI) {
    if (!dataUTI || dataUTI->isEmpty())
        return QStringLiteral("jpg");
    return pathExtension(*dataUTI);
}

QString proposedImageExportName(ExportNaming naming, const std::optional<QString>& resourceName,
                                bool livePhoto, const std::optional<QString>& dataUTI,
                                int counter) {
    const QString extension = exportTypeExtension(dataUTI);
    const bool none = !resourceName || (naming == ExportNaming::single && resourceName->isEmpty());
    if (none) {
        return naming == ExportNaming::single
                   ? QStringLiteral("image.") + extension
                   : QStringLiteral("image%1.%2").arg(counter).arg(extension);
    }
    if (!livePhoto)
        return *resourceName;
    return withoutPathExtension(*resourceName) + QLatin1Char('.') + extension;
}

QString proposedVideoExportName(ExportNaming naming, const QString& extension, int counter) {
    return naming == ExportNaming::single
               ? QStringLiteral("video.") + extension
               : QStringLiteral("video%1.%2").arg(counter).arg(extension);
}

}  // namespace vorla
