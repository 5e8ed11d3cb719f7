#pragma once
// The full-size image viewer, for now a placeholder behind the map's segue
// "ImageView": it shows the image it was opened with and its file name,
// browses nothing (`photos` is that one asset, `currentPhotoIndex` 0),
// opens the settings ("settings"), returns to the map ("unwindToMap") and has
// the help of the screens above the map ("showHelp:").
// Main thread only.

#include "library/LibraryChangeScreens.h"
#include "model/ScreenEntries.h"
#include "platform/imagemanager/PHImageManager.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/UIViewController.h"

#include <optional>

class QLabel;

namespace vorla {

class ImageViewController : public UIViewController,
                            public ImageViewerEntry,
                            public LibraryViewerScreen {
  public:
    static inline const QString storyboardIdentifier = QStringLiteral("ImageViewControllerId");
    static inline const QString settingsSegue = QStringLiteral("settings");
    static inline const QString unwindToMapSegue = QStringLiteral("unwindToMap");

    ImageViewController();
    ~ImageViewController() override;

    void setInitialAsset(const PHAsset& asset) override { initialAsset_ = asset; }
    const std::optional<PHAsset>& initialAsset() const { return initialAsset_; }

    QVector<PHAsset> photos() const override;
    std::optional<qint64> currentPhotoIndex() const override;
    void reloadCurrentCollection(bool keepCenterImage) override;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // The file name shown under the image ("" without an image).
    QString shownFileName() const;

  private:
    void requestImage();

    std::optional<PHAsset> initialAsset_;
    QLabel* imageLabel_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    PHImageRequestID request_ = 0;
};

}  // namespace vorla
