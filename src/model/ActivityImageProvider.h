#pragma once
// One exported image on its way to the user: it holds the image bytes (the
// export job has named them and converted a HEIC or HEIF to JPEG), writes
// them into the export folder, and afterwards holds the written file's
// address.
//
// - Made with the image bytes as its placeholder item (`data` takes a byte
//   array; any other placeholder leaves it unset).
// - `writeExportFile(fileName, folder)`: the bytes go into a temporary file
//   in the folder that is then renamed over `fileName` (replacing a file of
//   an earlier export, ExportFolderWrites.h), and `url` is set. A failed
//   write leaves no file under the name and `url` unset: nothing to export.
//   Without bytes nothing is written.
// - `item()`: `url` as a file URL when set, else `data`, else "".
//
// One thread at a time (the export job writes it, its user reads it after
// the hand-over); the write blocks that thread, so it runs off the main one.

#include "model/ExportFolderWrites.h"
#include "platform/ui/UIActivityItemProvider.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vorla {

class ActivityImageProvider : public UIActivityItemProvider {
  public:
    explicit ActivityImageProvider(QVariant placeholderItem);

    const std::optional<QByteArray>& data() const { return data_; }
    // The written file's path; unset until a write succeeded.
    const std::optional<QString>& url() const { return url_; }

    QVariant item() const override;

    // What failed: `unwritable` when the bytes could not be written,
    // `unreadable` when there were none.
    ExportFailure writeExportFile(const QString& fileName, const QString& exportFolder);

  private:
    std::optional<QByteArray> data_;
    std::optional<QString> url_;
};

}  // namespace vorla
