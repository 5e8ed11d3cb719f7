#include "platform/media/AVAssetExportSession.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/AVURLAsset.h"
#include "platform/system/FilePath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vorla {

namespace {

// Small enough that a cancellation is seen quickly, large enough that the copy
// runs at disk speed.
constexpr qint64 copyChunkBytes = 1 << 20;

}  // namespace

std::shared_ptr<AVAssetExportSession> AVAssetExportSession::make(
    std::shared_ptr<const AVAsset> asset, const QString& presetName) {
    if (presetName != AVAssetExportPresetPassthrough)
        return nullptr;
    auto urlAsset = std::dynamic_pointer_cast<const AVURLAsset>(asset);
    if (!urlAsset || !urlAsset->url().isLocalFile())
        return nullptr;
    return std::shared_ptr<AVAssetExportSession>(
        new AVAssetExportSession(std::move(asset), presetName));
}

void AVAssetExportSession::setOutputURL(const QUrl& url) {
    std::lock_guard lock(mutex_);
    outputURL_ = url;
}

QUrl AVAssetExportSession::outputURL() const {
    std::lock_guard lock(mutex_);
    return outputURL_;
}

void AVAssetExportSession::setOutputFileType(const QString& fileType) {
    std::lock_guard lock(mutex_);
    outputFileType_ = fileType;
}

QString AVAssetExportSession::outputFileType() const {
    std::lock_guard lock(mutex_);
    return outputFileType_;
}

AVAssetExportSessionStatus AVAssetExportSession::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

QString AVAssetExportSession::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void AVAssetExportSession::cancelExport() {
    cancelled_.store(true);
}

void AVAssetExportSession::exportAsynchronously(std::function<void()> completion) {
    {
        std::lock_guard lock(mutex_);
        if (status_ != AVAssetExportSessionStatus::unknown)
            return;
        status_ = AVAssetExportSessionStatus::waiting;
    }
    auto self = shared_from_this();
    DispatchQueue::global(DispatchQoS::utility).async([self, completion = std::move(completion)] {
        self->run(completion);
    });
}

void AVAssetExportSession::finish(AVAssetExportSessionStatus status, const QString& error) {
    std::lock_guard lock(mutex_);
    status_ = status;
    error_ = error;
}

void AVAssetExportSession::run(const std::function<void()>& completion) {
    auto done = [&](AVAssetExportSessionStatus status, const QString& error = {}) {
        finish(status, error);
        if (completion)
            completion();
    };
    if (cancelled_.load())
        return done(AVAssetExportSessionStatus::cancelled);
    {
        std::lock_guard lock(mutex_);
        status_ = AVAssetExportSessionStatus::exporting;
    }
    const QUrl output = outputURL();
    if (!output.isLocalFile() || outputFileType().isEmpty()) {
        return done(AVAssetExportSessionStatus::failed, "no output file or file type");
    }
    const QString target = output.toLocalFile();
    if (QFileInfo::exists(target)) {
        return done(AVAssetExportSessionStatus::failed, "the output file exists");
    }
    const auto source = std::static_pointer_cast<const AVURLAsset>(asset_);
    const FilePath sourcePath = FilePath::fromFileUrl(source->url());
    QFile in;
    if (!sourcePath.open(in, QIODevice::ReadOnly)) {
        return done(AVAssetExportSessionStatus::failed,
                    "cannot read " + sourcePath.displayString());
    }
    // The copy is written beside the target and renamed into place at the end.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return done(AVAssetExportSessionStatus::failed, "cannot write " + target);
    }
    QByteArray buffer;
    while (!in.atEnd()) {
        if (cancelled_.load()) {
            out.cancelWriting();
            return done(AVAssetExportSessionStatus::cancelled);
        }
        buffer = in.read(copyChunkBytes);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(buffer) != buffer.size()) {
            out.cancelWriting();
            return done(AVAssetExportSessionStatus::failed, "write error on " + target);
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return done(AVAssetExportSessionStatus::failed,
                    "read error on " + sourcePath.displayString());
    }
    if (cancelled_.load()) {
        out.cancelWriting();
        return done(AVAssetExportSessionStatus::cancelled);
    }
    // The last bytes may still be in the file's buffer, and Qt's commit()
    // renames the file even when their write fails: a full disk then left a
    // cut-off copy reported as complete.
    if (!out.flush()) {
        out.cancelWriting();
        return done(AVAssetExportSessionStatus::failed, "write error on " + target);
    }
    if (!out.commit())
        return done(AVAssetExportSessionStatus::failed, "cannot write " + target);
    done(AVAssetExportSessionStatus::completed);
}

}  // namespace vorla
