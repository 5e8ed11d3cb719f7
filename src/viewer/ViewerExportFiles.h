#pragma once
// The files of the viewer's export: the names proposed for a photo and a
// video, and the copy of a video into the export folder.
//
// - `exportTypeExtension`: the extension a type identifier names when read
//   as a file name ("public.jpeg" gives "jpeg", "public.heic" "heic"); none
//   (absent or empty) gives "jpg", as "image.jpg" would.
// - `proposedPhotoExportName`: the name the library gives the photo's first
//   resource; for a live photo its extension is replaced by the data's (the
//   still may have been converted in the library). Without a resource name:
//   "image." + the data's extension.
// - `videoExportFileName`: "video." + the extension of the video's file,
//   made safe and short enough like every export name (ExportFileNaming.h).
// - `copyFileReplacing`: copies `source` into `folder` as `fileName`, through
//   a temporary file beside it that is renamed over the name once complete
//   (replacing an earlier export's file, never leaving a cut-short one).
//   The kernel copies (copy_file_range: a reflink where the file system has
//   them), in pieces; `goOn` is asked between them and false stops the copy.
//   False when it failed or was stopped, with the reason in `error`.
//
// Pure functions, and a copy that blocks its thread (never the main one for
// a video); all safe from any thread.

#include "platform/system/FilePath.h"

#include <QString>

#include <functional>
#include <optional>

namespace vorla {

QString exportTypeExtension(const std::optional<QString>& dataUTI);
QString proposedPhotoExportName(const std::optional<QString>& resourceName, bool livePhoto,
                                const std::optional<QString>& dataUTI);
QString videoExportFileName(const QString& videoPath);

bool copyFileReplacing(const FilePath& source, const QString& folder, const QString& fileName,
                       const std::function<bool()>& goOn, QString* error);

}  // namespace vorla
