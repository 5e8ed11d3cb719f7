#include "platform/ui/LivePhotoPlayback.h"

#include "platform/ui/internal/MediaBackend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QGraphicsVideoItem>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace vorla {

struct LivePhotoPlayback::Impl {
    QMediaPlayer player;
    std::unique_ptr<QAudioOutput> audio;
    QGraphicsVideoItem* item = nullptr;  // owned by the parent item
};

LivePhotoPlayback::LivePhotoPlayback(QGraphicsItem* parent) : parent_(parent) {}

LivePhotoPlayback::~LivePhotoPlayback() {
    // Quietly: a view that goes away calls nobody back.
    onFinished = nullptr;
    stop();
}

bool LivePhotoPlayback::isPlaying() const {
    return impl_ != nullptr;
}

int LivePhotoPlayback::framesShown() const {
    return frames_;
}

void LivePhotoPlayback::start(const FilePath& videoPath, const QRectF& rect, bool aspectFill) {
    if (impl_)
        stop();
    if (videoPath.isEmpty())
        return;
    internal::chooseMediaBackend();
    frames_ = 0;
    impl_ = std::make_unique<Impl>();
    impl_->item = new QGraphicsVideoItem(parent_);
    impl_->item->setPos(rect.topLeft());
    impl_->item->setSize(rect.size());
    impl_->item->setAspectRatioMode(aspectFill ? Qt::KeepAspectRatioByExpanding
                                               : Qt::KeepAspectRatio);
    // The still shows until the first frame has come.
    impl_->item->setVisible(false);
    // An audio output without a device makes the FFmpeg backend write to
    // nothing and crash: without one the video plays silently.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        impl_->audio = std::make_unique<QAudioOutput>();
        impl_->player.setAudioOutput(impl_->audio.get());
    }
    impl_->player.setVideoOutput(impl_->item);
    QGraphicsVideoItem* item = impl_->item;
    QObject::connect(item->videoSink(), &QVideoSink::videoFrameChanged,
                     [this, item](const QVideoFrame& frame) {
                         if (!frame.isValid())
                             return;
                         ++frames_;
                         item->setVisible(true);
                     });
    QObject::connect(
        &impl_->player, &QMediaPlayer::mediaStatusChanged,
        [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
                finish();
            }
        });
    QObject::connect(&impl_->player, &QMediaPlayer::errorOccurred,
                     [this](QMediaPlayer::Error, const QString&) { finish(); });
    // A file that cannot be read may end the playback within setSource.
    const Impl* starting = impl_.get();
    impl_->player.setSource(videoPath.toFileUrl());
    if (impl_.get() == starting)
        impl_->player.play();
}

void LivePhotoPlayback::stop() {
    if (!impl_)
        return;
    finish();
}

void LivePhotoPlayback::finish() {
    if (!impl_)
        return;
    // Taken out first: the player's signals arrive from inside its own
    // calls, and deleting it there would pull the ground from under them.
    std::unique_ptr<Impl> ending = std::move(impl_);
    QObject::disconnect(&ending->player, nullptr, nullptr, nullptr);
    QObject::disconnect(ending->item->videoSink(), nullptr, nullptr, nullptr);
    ending->player.stop();
    ending->player.setVideoOutput(nullptr);
    delete ending->item;
    ending->item = nullptr;
    // The player may be inside a signal of its own: delete it once that is over.
    Impl* raw = ending.release();
    QTimer::singleShot(0, [raw] { delete raw; });
    if (onFinished)
        onFinished();
}

}  // namespace vorla
