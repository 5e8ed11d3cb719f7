#include "viewer/ImageViewController.h"

#include "navigation/HelpAction.h"
#include "platform/ui/Localization.h"
#include "platform/ui/OpaquePage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace vorla {

ImageViewController::ImageViewController() {
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
}

ImageViewController::~ImageViewController() {
    if (request_)
        PHImageManager::defaultManager().cancelImageRequest(request_);
}

QVector<PHAsset> ImageViewController::photos() const {
    if (!initialAsset_)
        return {};
    return {*initialAsset_};
}

std::optional<qint64> ImageViewController::currentPhotoIndex() const {
    if (!initialAsset_)
        return std::nullopt;
    return 0;
}

void ImageViewController::reloadCurrentCollection(bool keepCenterImage) {
    if (!keepCenterImage && isViewLoaded())
        requestImage();
}

void ImageViewController::loadView() {
    auto* page = makeOpaquePage(Qt::black, Qt::white);

    auto* buttons = new QHBoxLayout;
    auto* back = new QPushButton(NSLocalizedString(QStringLiteral("Map")));
    auto* settings = new QPushButton(NSLocalizedString(QStringLiteral("Settings")));
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(settings);
    QObject::connect(back, &QPushButton::clicked, this,
                     [this] { performSegue(unwindToMapSegue, this); });
    QObject::connect(settings, &QPushButton::clicked, this,
                     [this] { performSegue(settingsSegue, this); });

    imageLabel_ = new QLabel;
    imageLabel_->setAlignment(Qt::AlignCenter);
    imageLabel_->setMinimumSize(1, 1);
    imageLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    nameLabel_ = new QLabel;
    nameLabel_->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(imageLabel_, 1);
    layout->addWidget(nameLabel_);
    setContentWidget(page);
}

void ImageViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    requestImage();
}

QString ImageViewController::shownFileName() const {
    return nameLabel_ ? nameLabel_->text() : QString();
}

void ImageViewController::requestImage() {
    if (!initialAsset_)
        return;
    const PHAsset& asset = *initialAsset_;
    nameLabel_->setText(asset.data().originalFilename.isEmpty() ? asset.data().filePath.fileName()
                                                                : asset.data().originalFilename);
    if (request_)
        PHImageManager::defaultManager().cancelImageRequest(request_);
    PHImageRequestOptions options;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
    options.networkAccessAllowed = true;
    const QSize target = imageLabel_->size().expandedTo(QSize(800, 600)) * 2;
    QPointer<QLabel> label = imageLabel_;
    request_ = PHImageManager::defaultManager().requestImage(
        asset, target, PHImageContentMode::aspectFit, options,
        [label](const QImage& image, const QVariantMap&) {
            if (!label || image.isNull())
                return;
            const QSize room = label->size();
            label->setPixmap(QPixmap::fromImage(
                image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        });
}

}  // namespace vorla
