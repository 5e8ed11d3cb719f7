/*
 * Builds the text of the information dialog and maps the row picked there back to a collection.
 * The text grows part by part, each part ending in its own line break, and the surplus at both
 * ends is cut once at the end. The row is resolved by identifier rather than by position, so it
 * stays right when the collections were reordered meanwhile.
 */
#include "viewer/ViewerInfo.h"

#include "platform/ui/Localization.h"

#include <QLocale>

namespace vorla {
namespace {

QString formattedDate(const QDateTime& date) {
    return QLocale().toString(date.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString sizeText(qint64 width, qint64 height) {
    // Plain decimal: a grouping separator would read as a second number.
    return QString::number(width) + QStringLiteral(" x ") + QString::number(height);
}

bool isTrimmed(QChar c) {
    return c == u',' || c == u' ' || c == u'\n';
}

}  // namespace

QString infoMessage(const InfoInput& input) {
    QString text;
    const QChar blank = u' ';
    if (input.creationDate)
        text += NSLocalizedString(QStringLiteral("Creation:")) + blank +
                formattedDate(*input.creationDate) + u'\n';
    if (input.modificationDate)
        text += NSLocalizedString(QStringLiteral("Modification:")) + blank +
                formattedDate(*input.modificationDate) + u'\n';
    if (input.showSizes) {
        text += NSLocalizedString(QStringLiteral("Original Size:")) + blank +
                sizeText(input.pixelWidth, input.pixelHeight) + u'\n';
        // An empty size is -1 x -1: a view that has loaded nothing shows 0 x 0.
        const QSizeF loaded = input.loadedSize.expandedTo(QSizeF(0, 0));
        text += NSLocalizedString(QStringLiteral("Loaded Size:")) + blank +
                sizeText(qint64(loaded.width()), qint64(loaded.height())) + u'\n';
    }
    if (input.collectionTitles.size() >= 2)
        text += NSLocalizedString(QStringLiteral("\nShow image in:\n"));
    else if (input.collectionTitles.size() == 1)
        text += u'\n' + NSLocalizedString(QStringLiteral("Image contained in:")) + blank + u'\n' +
                input.collectionTitles.front() + u'\n';
    // With no dates or sizes and one album "Rome" the English text is a line break, "Image
    // contained in: ", a line break, "Rome" and a line break; the cut leaves it starting at
    // "Image" and ending at "Rome". The begin < end tests stop both loops on a text made up of
    // such characters alone.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<qint64> chosenCollectionIndex(const QStringList& listedIdentifiers, int row,
                                            const std::vector<ViewerCollection>& collections) {
    if (row < 0 || row >= listedIdentifiers.size())
        return std::nullopt;
    const QString& chosen = listedIdentifiers[row];
    // If row 1 of the listed a, b is chosen and the collections are now b, c, the answer is 0.
    for (std::size_t i = 0; i < collections.size(); ++i)
        if (collections[i].identifier() == chosen)
            return qint64(i);
    return std::nullopt;
}

}  // namespace vorla
