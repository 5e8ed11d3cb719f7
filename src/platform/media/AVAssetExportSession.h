#pragma once
// Writes an asset into a new file. Only the passthrough preset exists: the
// original file is copied unchanged, never re-encoded.
//
// Threading contract: every method may be called from any thread. The export
// runs on a global dispatch queue of utility quality; its completion runs once,
// on that queue, after `status` has become completed, failed or cancelled.
// `outputURL` and `outputFileType` must be set before `exportAsynchronously`.
// The output file must not exist yet (an existing file is never replaced); the
// copy appears there only when complete, so a cancelled or failed export leaves
// no partial file.

#include "platform/media/AVAsset.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vorla {

inline const QString AVAssetExportPresetPassthrough =
    QStringLiteral("AVAssetExportPresetPassthrough");
inline const QString AVFileTypeMPEG4 = QStringLiteral("public.mpeg-4");
inline const QString AVFileTypeQuickTimeMovie = QStringLiteral("com.apple.quicktime-movie");

enum class AVAssetExportSessionStatus {
    unknown = 0,
    waiting = 1,
    exporting = 2,
    completed = 3,
    failed = 4,
    cancelled = 5,
};

class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession> {
  public:
    // None when the preset is not passthrough or the asset is not file-backed.
    static std::shared_ptr<AVAssetExportSession> make(std::shared_ptr<const AVAsset> asset,
                                                      const QString& presetName);

    const std::shared_ptr<const AVAsset>& asset() const { return asset_; }
    QString presetName() const { return presetName_; }

    void setOutputURL(const QUrl& url);
    QUrl outputURL() const;
    void setOutputFileType(const QString& fileType);
    QString outputFileType() const;

    void exportAsynchronously(std::function<void()> completion);
    // Stops a waiting or running export; its status becomes cancelled.
    void cancelExport();

    AVAssetExportSessionStatus status() const;
    // Description of the failure when the status is failed; empty otherwise.
    QString error() const;

  private:
    AVAssetExportSession(std::shared_ptr<const AVAsset> asset, QString presetName)
        : asset_(std::move(asset)), presetName_(std::move(presetName)) {}

    void run(const std::function<void()>& completion);
    void finish(AVAssetExportSessionStatus status, const QString& error);

    const std::shared_ptr<const AVAsset> asset_;
    const QString presetName_;
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;  // guards the fields below
    QUrl outputURL_;
    QString outputFileType_;
    AVAssetExportSessionStatus status_ = AVAssetExportSessionStatus::unknown;
    QString error_;
};

}  // namespace vorla
