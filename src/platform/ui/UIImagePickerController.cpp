/*
 * Builds a camera page and drives a CameraSource through it: the source starts when the page
 * appears, its frames feed the viewfinder, and a capture request comes back as a still or a
 * failure. Two flags steer this. `capturing_` is true while a still is awaited, and `done_` is set
 * once by either a photo or a cancel, after which later results are ignored and the source is not
 * started again. The source type, and the factory if there is one, are read when the view loads,
 * so they must be set before that.
 */
#include "platform/ui/UIImagePickerController.h"

#include "platform/ui/Localization.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/internal/MediaBackend.h"
#include "platform/ui/internal/QtCameraSource.h"
#include "platform/ui/internal/VideoFrameView.h"

#include <QCameraDevice>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorla {

namespace {

// A static inside a function is built at first use, so it does not depend on the order in which
// files initialise their globals.
UIImagePickerController::SourceFactory& sourceFactory() {
    static UIImagePickerController::SourceFactory factory;
    return factory;
}

// Catches Escape for the whole page; other keys go on to the default handling. A key that a
// focused child leaves unhandled arrives here through its parents.
class PickerPage : public QWidget {
  public:
    std::function<void()> onEscape;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && onEscape) {
            onEscape();
        } else {
            QWidget::keyPressEvent(event);
        }
    }
};

}  // namespace

UIImagePickerController::UIImagePickerController() {
    setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
}

UIImagePickerController::~UIImagePickerController() {
    // Stopped while the picker's members still exist, since the source's signals are handled with
    // them.
    if (source_)
        source_->stop();
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
    if (type != UIImagePickerControllerSourceType::camera)
        return false;
    // An installed factory answers before Qt Multimedia is touched, so no backend is chosen and no
    // devices are listed.
    if (sourceFactory())
        return true;
    // The first use of Qt Multimedia fixes its backend: the players' choice
    // must be made before the devices are listed.
    internal::chooseMediaBackend();
    return !QMediaDevices::videoInputs().isEmpty();
}

void UIImagePickerController::setSourceFactoryForTesting(SourceFactory factory) {
    sourceFactory() = std::move(factory);
}

void UIImagePickerController::loadView() {
    auto* page = new PickerPage;
    page->setFocusPolicy(Qt::StrongFocus);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    page->setPalette(palette);
    page->onEscape = [this] { cancel(); };

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewfinder = new internal::VideoFrameView(page);
    viewfinder_ = viewfinder;
    // The label is a child of the viewfinder and lies over the picture, so a message needs no room
    // of its own in the page.
    auto* message = new QLabel(viewfinder);
    message_ = message;
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setPalette(palette);
    message->hide();
    auto* messageLayout = new QVBoxLayout(viewfinder);
    messageLayout->addWidget(message);
    layout->addWidget(viewfinder, 1);

    auto* bar = new QWidget(page);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(16, 10, 16, 10);
    auto* cancelButton = new QPushButton(NSLocalizedString(QStringLiteral("Cancel")), bar);
    cancel_ = cancelButton;
    auto* take = new QPushButton(NSLocalizedString(QStringLiteral("Take Photo")), bar);
    take_ = take;
    take->setDefault(true);
    // Stays off until the first frame shows that the camera delivers pictures.
    take->setEnabled(false);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(take, &QPushButton::clicked, this, [this] { takePhoto(); });
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(take);
    buttons->addStretch(1);
    layout->addWidget(bar);
    setContentWidget(page);

    // The page is complete by now, so a picker without a camera still shows its message and can be
    // cancelled.
    if (sourceType_ != UIImagePickerControllerSourceType::camera) {
        showMessage(NSLocalizedString(QStringLiteral("No camera is available.")));
        return;
    }
    if (sourceFactory()) {
        // The factory may return null, which ends in the same message as having no camera.
        source_ = sourceFactory()();
    } else if (isSourceTypeAvailable(UIImagePickerControllerSourceType::camera)) {
        source_ = std::make_unique<internal::QtCameraSource>();
    }
    if (!source_) {
        showMessage(NSLocalizedString(QStringLiteral("No camera is available.")));
        return;
    }
    connect(source_.get(), &CameraSource::frame, this, [this](const QImage& frame) {
        viewfinder_->setFrame(frame);
        // A visible message blocks this, so a stray frame after a failed start does not open the
        // button again. `isHidden` asks about the label's own flag and is not affected by the page
        // being off screen.
        if (!capturing_ && !done_ && message_->isHidden())
            take_->setEnabled(true);
    });
    connect(source_.get(), &CameraSource::captured, this, [this](const QImage& image) {
        capturing_ = false;
        if (done_)
            return;
        // Set before the delegate is called, so a cancel made from within that call does nothing
        // and the delegate hears of one outcome only.
        done_ = true;
        source_->stop();
        UIImagePickerControllerInfo info{image};
        if (delegate_ != nullptr) {
            delegate_->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
        } else {
            dismiss(true);
        }
    });
    connect(source_.get(), &CameraSource::failed, this, [this](const QString& text) {
        // After a failed capture the camera still runs: another try is open.
        const bool running = capturing_;
        capturing_ = false;
        showMessage(text);
        // A failure while no capture was under way means the camera itself failed, and the button
        // goes off. After a failed capture it goes on here directly, because the message now
        // showing keeps the frame handler from doing it.
        take_->setEnabled(running && !done_);
    });
}

void UIImagePickerController::viewDidAppear(bool) {
    // Runs again whenever the page comes back into view, but a finished picker leaves the camera
    // off.
    if (source_ && !done_)
        source_->start();
}

void UIImagePickerController::viewWillDisappear(bool) {
    if (source_)
        source_->stop();
}

QImage UIImagePickerController::viewfinderFrame() const {
    // The QPointer is null before the view loads and again once the widget is destroyed.
    return viewfinder_ != nullptr ? viewfinder_->frame() : QImage();
}

void UIImagePickerController::takePhoto() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!source_ || capturing_ || done_)
        return;
    capturing_ = true;
    take_->setEnabled(false);
    // Clears the text of an earlier failed try, which also lets arriving frames enable the button
    // again later.
    message_->hide();
    source_->capture();
}

void UIImagePickerController::cancel() {
    if (done_)
        return;
    // A still that arrives after this is dropped, so cancelling during a capture wins over the
    // photo.
    done_ = true;
    if (source_)
        source_->stop();
    if (delegate_ != nullptr) {
        delegate_->imagePickerControllerDidCancel(*this);
    } else {
        dismiss(true);
    }
}

void UIImagePickerController::showMessage(const QString& message) {
    message_->setText(message);
    message_->show();
}

QPushButton* UIImagePickerController::takePhotoButton() const {
    return take_;
}

QPushButton* UIImagePickerController::cancelButton() const {
    return cancel_;
}

QLabel* UIImagePickerController::messageLabel() const {
    return message_;
}

}  // namespace vorla
