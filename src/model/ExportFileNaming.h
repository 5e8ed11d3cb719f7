#pragma once
// The names of exported files, from names anyone chose (a camera, another
// program, a person): pure functions of the proposed name, the optional
// number and the names the export has used.
//
// - `proposeExportName` reads the name as a path: `base` is its last
//   component without the extension, `ext` the extension as written (case
//   kept; empty without one; a leading dot starts no extension). Control
//   characters and line or paragraph separators become "_". With a number,
//   `base` gains "_" and the number.
// - `exportFileNameCandidate` is `base` + "." + `ext` for n = 1 and `base` +
//   " n." + `ext` for n >= 2; the dot stays even when `ext` is empty
//   ("photo."). The base is cut at a character (grapheme) boundary so that
//   the whole name fits a file name's 255 bytes of UTF-8; an extension is at
//   most 239 bytes. A name that would start with a dot (hidden, or the
//   folder itself for ".") starts with "_" instead.
// - `freeExportFileName` is the first candidate not in `used`.
//
// Safe from any thread.

#include <QSet>
#include <QString>

#include <optional>

namespace vorla {

struct ProposedExportName {
    QString base;
    QString ext;
    bool operator==(const ProposedExportName&) const = default;
};

inline constexpr int maxExportFileNameBytes = 255;

ProposedExportName proposeExportName(const QString& name, std::optional<qint64> number);
QString exportFileNameCandidate(const ProposedExportName& name, int n);
QString freeExportFileName(const ProposedExportName& name, const QSet<QString>& used);

}  // namespace vorla
