#include "platform/ui/AVPlayerViewController.h"

#include "platform/ui/Localization.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/internal/BarButton.h"
#include "platform/ui/internal/VideoFrameView.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

constexpr int sliderStepsPerSecond = 10;

// The style's media icons are dark and vanish on the black bar: white ones.
QIcon playbackIcon(bool playing) {
    QPixmap pixmap(QSize(48, 48));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    if (playing) {
        painter.drawRoundedRect(QRectF(12, 8, 8, 32), 2, 2);
        painter.drawRoundedRect(QRectF(28, 8, 8, 32), 2, 2);
    } else {
        const QPointF triangle[] = {{14, 8}, {40, 24}, {14, 40}};
        painter.drawPolygon(triangle, 3);
    }
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

// How near its end a paused clip counts as played to the end, in seconds
// (the backend's last position may stop short of the duration).
constexpr double endTolerance = 0.05;

// The page takes Space and Escape before any control does.
class PlayerPage : public QWidget {
  public:
    std::function<void()> onSpace;
    std::function<void()> onEscape;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space && onSpace) {
            onSpace();
        } else if (event->key() == Qt::Key_Escape && onEscape) {
            onEscape();
        } else {
            QWidget::keyPressEvent(event);
        }
    }
};

}  // namespace

AVPlayerViewController::AVPlayerViewController() {
    setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
}

AVPlayerViewController::~AVPlayerViewController() = default;

QString AVPlayerViewController::timeText(double seconds) {
    const long long whole =
        std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

void AVPlayerViewController::loadView() {
    auto* page = new PlayerPage;
    page_ = page;
    page->setFocusPolicy(Qt::StrongFocus);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    page->setPalette(palette);
    page->onSpace = [this] { togglePlayback(); };
    page->onEscape = [this] { dismiss(true); };

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* video = new internal::VideoFrameView(page);
    video_ = video;
    auto* error =
        new QLabel(NSLocalizedString(QStringLiteral("This video cannot be played.")), video);
    error_ = error;
    error->setAlignment(Qt::AlignCenter);
    error->setWordWrap(true);
    error->setPalette(palette);
    error->hide();
    auto* errorLayout = new QVBoxLayout(video);
    errorLayout->addWidget(error);
    layout->addWidget(video, 1);

    auto* bar = new QWidget(page);
    auto* controls = new QHBoxLayout(bar);
    controls->setContentsMargins(12, 8, 12, 8);
    // Done closes the screen for a pointer as Escape does for the keys, and
    // stays enabled when the video cannot be played.
    auto* done = new internal::BarButton(bar);
    doneButton_ = done;
    done->setText(NSLocalizedString(QStringLiteral("Done")));
    done->setToolButtonStyle(Qt::ToolButtonTextOnly);
    done->setFocusPolicy(Qt::NoFocus);
    done->setAutoRaise(true);
    QFont bold = done->font();
    bold.setBold(true);
    done->setFont(bold);
    done->setPalette(palette);
    connect(done, &QToolButton::clicked, this, [this] { dismiss(true); });
    auto* play = new internal::BarButton(bar);
    playButton_ = play;
    play->setFocusPolicy(Qt::NoFocus);
    play->setAutoRaise(true);
    connect(play, &QToolButton::clicked, this, [this] { togglePlayback(); });
    auto* position = new QSlider(Qt::Horizontal, bar);
    position_ = position;
    position->setFocusPolicy(Qt::NoFocus);
    connect(position, &QSlider::sliderPressed, this, [this] { dragging_ = true; });
    connect(position, &QSlider::sliderReleased, this, [this] {
        dragging_ = false;
        if (player_)
            player_->seek(double(position_->value()) / sliderStepsPerSecond);
    });
    connect(position, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks on the groove and keys; a drag seeks when it ends.
        if (action != QAbstractSlider::SliderMove && player_)
            player_->seek(double(position_->sliderPosition()) / sliderStepsPerSecond);
    });
    auto* time = new QLabel(bar);
    time_ = time;
    time->setPalette(palette);
    auto* volume = new QSlider(Qt::Horizontal, bar);
    volume_ = volume;
    volume->setFocusPolicy(Qt::NoFocus);
    volume->setRange(0, 100);
    volume->setFixedWidth(100);
    connect(volume, &QSlider::valueChanged, this, [this](int value) {
        if (player_)
            player_->setVolume(float(value) / 100.0f);
    });
    controls->addWidget(done);
    controls->addSpacing(12);
    controls->addWidget(play);
    controls->addWidget(position, 1);
    controls->addWidget(time);
    controls->addSpacing(12);
    controls->addWidget(volume);
    layout->addWidget(bar);
    setContentWidget(page);
    page->setFocus();
    update();
}

void AVPlayerViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Space and Escape act at once, without a click into the picture first.
    if (page_)
        page_->setFocus(Qt::OtherFocusReason);
}

void AVPlayerViewController::setPlayer(std::unique_ptr<AVPlayer> player) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    player_ = std::move(player);
    if (video_ != nullptr)
        video_->setFrame({});
    if (player_) {
        player_->onFrame = [this](const QImage& frame) {
            if (video_ != nullptr)
                video_->setFrame(frame);
        };
        connect(player_.get(), &AVPlayer::changed, this, [this] { update(); });
    }
    update();
}

QImage AVPlayerViewController::shownFrame() const {
    return video_ != nullptr ? video_->frame() : QImage();
}

void AVPlayerViewController::togglePlayback() {
    if (!player_)
        return;
    if (player_->rate() > 0) {
        player_->pause();
        return;
    }
    // At the end the clip plays again from its start, the time and the
    // slider with it.
    const double duration = player_->duration();
    if (duration > 0 && player_->currentTime() >= duration - endTolerance)
        player_->seek(0);
    player_->play();
    update();
}

void AVPlayerViewController::update() {
    if (playButton_ == nullptr)
        return;
    const bool failed = !player_ || player_->status() == AVPlayerStatus::failed;
    const bool playing = player_ && player_->rate() > 0;
    error_->setVisible(player_ && failed);
    playButton_->setEnabled(!failed);
    playButton_->setIcon(playbackIcon(playing));
    playButton_->setToolTip(playing ? NSLocalizedString(QStringLiteral("Pause"))
                                    : NSLocalizedString(QStringLiteral("Play")));
    position_->setEnabled(!failed);
    const double duration = player_ && !failed ? player_->duration() : 0;
    const double now = player_ && !failed ? player_->currentTime() : 0;
    const int steps = int(std::ceil(std::max(duration, 0.0) * sliderStepsPerSecond));
    position_->setRange(0, steps);
    // At the end (the player reports the length there) the slider stands at
    // its end whatever the rounding of a length that is no whole step.
    if (!dragging_)
        position_->setValue(duration > 0 && now >= duration
                                ? steps
                                : std::min(steps, int(std::lround(now * sliderStepsPerSecond))));
    // Both in whole seconds rounded down: the time never shows a second the
    // clip has not reached, and at the end both read the length (a 1.5 s
    // clip ends at "0:01 / 0:01", a 2 s one at "0:02 / 0:02").
    time_->setText(timeText(now) + QStringLiteral(" / ") + timeText(duration));
    volume_->setEnabled(player_ && player_->hasAudioOutput() && !failed);
    const QSignalBlocker quiet(volume_.data());
    volume_->setValue(player_ ? int(std::lround(player_->volume() * 100)) : 100);
}

QToolButton* AVPlayerViewController::playButton() const {
    return playButton_;
}

QToolButton* AVPlayerViewController::doneButton() const {
    return doneButton_;
}

QSlider* AVPlayerViewController::positionSlider() const {
    return position_;
}

QSlider* AVPlayerViewController::volumeSlider() const {
    return volume_;
}

QLabel* AVPlayerViewController::timeLabel() const {
    return time_;
}

QLabel* AVPlayerViewController::errorLabel() const {
    return error_;
}

QWidget* AVPlayerViewController::playerPage() const {
    return page_;
}

}  // namespace vorla
