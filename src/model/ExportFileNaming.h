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
// The names an export proposes, before they are made free and safe:
// - `pathExtension` of a name read as a path: what follows the last dot of
//   its last component ("MOV" of "clip.MOV"); none when that dot starts the
//   component. `withoutPathExtension` drops it with its dot ("IMG_6." gives
//   "IMG_6").
// - `exportTypeExtension`: the extension a data type identifier names when
//   read as a file name ("public.jpeg" gives "jpeg"); none (absent or empty)
//   gives "jpg", as "image.jpg" would.
// - `ExportNaming`: the viewer exports one file (`single`), the grid a
//   selection whose generated names carry a counter (`numbered`).
// - `proposedImageExportName`: the name the library gives the image's first
//   resource; a live photo's takes the data's extension (its still may have
//   been converted in the library). Without a resource: "image.<ext>"
//   (single) or "image<counter>.<ext>" (numbered). An empty resource name
//   counts as none for a single export and is kept as it is for a numbered
//   one.
// - `proposedVideoExportName`: "video.<ext>" (single) or
//   "video<counter>.<ext>" (numbered), `ext` being the video file's
//   extension, or "mp4" for what an export session writes.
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

enum class ExportNaming { single, numbered };

ProposedExportName proposeExportName(const QString& name, std::optional<qint64> number);
QString exportFileNameCandidate(const ProposedExportName& name, int n);
QString freeExportFileName(const ProposedExportName& name, const QSet<QString>& used);

QString pathExtension(const QString& name);
QString withoutPathExtension(const QString& name);
QString exportTypeExtension(const std::optional<QString>& dataUTI);
QString proposedImageExportName(ExportNaming naming, const std::optional<QString>& resourceName,
                                bool livePhoto, const std::optional<QString>& dataUTI, int counter);
QString proposedVideoExportName(ExportNaming naming, const QString& extension, int counter);

}  // namespace vorla
