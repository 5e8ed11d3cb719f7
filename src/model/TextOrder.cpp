#include "model/TextOrder.h"

#include "platform/system/DateOrder.h"

#include <algorithm>

namespace vorla {

namespace {

// Only texts outside ASCII can have another composed form; sparing the
// normalisation keeps the sort of a long album list cheap.
bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QString composed(const QString& text) {
    return isAscii(text) ? text : text.normalized(QString::NormalizationForm_C);
}

}  // namespace

int plainCompare(const QString& a, const QString& b) {
    // UTF-16 code units order the characters above U+FFFF (surrogates,
    // U+D800 to U+DFFF) before U+E000 to U+FFFF; code points do not.
    const QList<uint> left = composed(a).toUcs4();
    const QList<uint> right = composed(b).toUcs4();
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    if (l == left.end())
        return r == right.end() ? 0 : -1;
    if (r == right.end())
        return 1;
    return *l < *r ? -1 : 1;
}

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b)
        return true;
    return composed(a) == composed(b);
}

bool compareCreationDates(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    return CreationOrderKey(a) < CreationOrderKey(b);
}

}  // namespace vorla
