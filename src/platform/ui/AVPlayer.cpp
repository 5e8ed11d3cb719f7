#include "platform/ui/AVPlayer.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/internal/MediaBackend.h"
#include "platform/ui/internal/VideoFrameImage.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace vorla {

struct AVPlayer::Impl {
    QMediaPlayer player;
    QVideoSink sink;
    std::unique_ptr<QAudioOutput> audio;
};

AVPlayer::AVPlayer(std::shared_ptr<const AVPlayerItem> item) : item_(std::move(item)) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    internal::chooseMediaBackend();
    impl_ = std::make_unique<Impl>();
    // An audio output without a device makes the FFmpeg backend write to
    // nothing and crash: without one the video plays silently.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        impl_->audio = std::make_unique<QAudioOutput>();
        impl_->player.setAudioOutput(impl_->audio.get());
    }
    impl_->player.setVideoSink(&impl_->sink);
    connect(&impl_->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid())
            return;
        ++frames_;
        if (onFrame)
            onFrame(internal::imageOfVideoFrame(frame));
    });
    connect(&impl_->player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus media) {
                if (media == QMediaPlayer::InvalidMedia) {
                    fail();
                } else if (status_ == AVPlayerStatus::unknown &&
                           (media == QMediaPlayer::LoadedMedia ||
                            media == QMediaPlayer::BufferedMedia)) {
                    status_ = AVPlayerStatus::readyToPlay;
                }
                emit changed();
            });
    connect(&impl_->player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString&) {
                if (error != QMediaPlayer::NoError)
                    fail();
            });
    connect(&impl_->player, &QMediaPlayer::playbackStateChanged, this, &AVPlayer::changed);
    connect(&impl_->player, &QMediaPlayer::positionChanged, this, &AVPlayer::changed);
    connect(&impl_->player, &QMediaPlayer::durationChanged, this, &AVPlayer::changed);
    const QUrl url = item_ ? item_->url() : QUrl();
    if (url.isEmpty()) {
        // Reported once the caller can hear it.
        QMetaObject::invokeMethod(
            this, [this] { fail(); }, Qt::QueuedConnection);
        return;
    }
    impl_->player.setSource(url);
    // Paused at the start, as the platform's player is until played: the
    // backend decodes and shows the first frame now, so that it is on
    // screen while the player is still being presented, and play() only
    // starts the clock.
    if (status_ != AVPlayerStatus::failed)
        impl_->player.pause();
}

AVPlayer::~AVPlayer() {
    disconnect(&impl_->player, nullptr, this, nullptr);
    disconnect(&impl_->sink, nullptr, this, nullptr);
    impl_->player.stop();
}

void AVPlayer::fail() {
    if (status_ == AVPlayerStatus::failed)
        return;
    status_ = AVPlayerStatus::failed;
    impl_->player.stop();
    emit changed();
}

void AVPlayer::play() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (status_ == AVPlayerStatus::failed)
        return;
    // At the end, play starts again from the beginning.
    if (impl_->player.mediaStatus() == QMediaPlayer::EndOfMedia)
        impl_->player.setPosition(0);
    impl_->player.play();
}

void AVPlayer::pause() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (impl_->player.playbackState() == QMediaPlayer::PlayingState)
        impl_->player.pause();
}

double AVPlayer::rate() const {
    return impl_->player.playbackState() == QMediaPlayer::PlayingState ? 1.0 : 0.0;
}

double AVPlayer::currentTime() const {
    // Played to its end, the backend reports the end and then, a moment
    // later, the time of the last frame, up to a frame before it: the end
    // is the item's length, so that time and slider read the whole clip.
    if (impl_->player.mediaStatus() == QMediaPlayer::EndOfMedia)
        return duration();
    return double(impl_->player.position()) / 1000.0;
}

double AVPlayer::duration() const {
    return double(impl_->player.duration()) / 1000.0;
}

void AVPlayer::seek(double seconds) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!std::isfinite(seconds) || status_ == AVPlayerStatus::failed)
        return;
    const qint64 limit = std::max<qint64>(impl_->player.duration(), 0);
    impl_->player.setPosition(std::clamp<qint64>(qint64(std::llround(seconds * 1000)), 0, limit));
}

void AVPlayer::setVolume(float volume) {
    if (!std::isfinite(volume))
        return;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (impl_->audio)
        impl_->audio->setVolume(volume_);
    emit changed();
}

bool AVPlayer::hasAudioOutput() const {
    return impl_->audio != nullptr;
}

}  // namespace vorla
