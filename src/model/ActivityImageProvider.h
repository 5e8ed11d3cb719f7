#pragma once
// One exported image on its way to the user: it holds the image bytes,
// writes them into the export folder under a name unique within the current
// export (HEIC and HEIF converted to JPEG on the way), and afterwards holds
// the written file's address.
//
// - Made with the image bytes as its placeholder item (`data` takes a byte
//   array; any other placeholder leaves it unset).
// - `writeExportFile(name)`: names the file from `name` and `number` (see
//   ExportFileNaming.h); a ".heic" or ".heif" in any case becomes a JPEG at
//   quality 0.8 with the extension "JPG", unless the bytes do not decode,
//   when bytes and extension stay. The first name not in
//   `UsedExportFileNames` is reserved, the bytes go into a temporary file in
//   the folder that is then renamed over that name (replacing a file of an
//   earlier export), and `url` is set. A failed write leaves no file under
//   the name, frees the name again and leaves `url` unset: nothing to export.
//   Without a name or bytes nothing happens. The one-argument form writes
//   into the application delegate's `exportDirURL` (nothing without the
//   delegate).
// - `item()`: `url` as a file URL when set, else `data`, else "".
//
// One thread at a time (the image request's handler writes it, its user reads
// it after the hand-over); the conversion and the write block that thread, so
// they run off the main one.

#include "platform/ui/UIActivityItemProvider.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vorla {

class ActivityImageProvider : public UIActivityItemProvider {
  public:
    explicit ActivityImageProvider(QVariant placeholderItem);

    // When set, "_" and the number are appended to the base name.
    std::optional<qint64> number;

    const std::optional<QByteArray>& data() const { return data_; }
    // The written file's path; unset until a write succeeded.
    const std::optional<QString>& url() const { return url_; }

    QVariant item() const override;

    void writeExportFile(const std::optional<QString>& name);
    void writeExportFile(const std::optional<QString>& name, const QString& exportFolder);

    static constexpr double jpegQuality = 0.8;

  private:
    std::optional<QByteArray> data_;
    std::optional<QString> url_;
};

}  // namespace vorla
