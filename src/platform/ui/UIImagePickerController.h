#pragma once
// The image picker with the camera as its source: a full-window viewfinder
// with "Take Photo" and "Cancel" (Escape). Taking a photo hands the
// camera's still, as it is, to the delegate
// (imagePickerControllerDidFinishPickingMediaWithInfo); Cancel tells the
// delegate (imagePickerControllerDidCancel). The delegate dismisses the
// picker; without one it dismisses itself. A camera that is missing, busy or
// removed shows its message in the page ("No camera is available.", "The
// camera could not be started.", "The photo could not be taken."); only
// Cancel is left then, or Take Photo again after a failed capture.
//
// The camera is available while Qt Multimedia lists a video input, or while
// a test's camera source factory is installed.
//
// Main thread only (asserted in test builds); the delegate is called there.

#include "platform/ui/CameraSource.h"
#include "platform/ui/UIViewController.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace vorla {

namespace internal {
class VideoFrameView;
}

class UIImagePickerController;

enum class UIImagePickerControllerSourceType { photoLibrary = 0, camera = 1, savedPhotosAlbum = 2 };

struct UIImagePickerControllerInfo {
    QImage originalImage;
};

class UIImagePickerControllerDelegate {
  public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController& picker, const UIImagePickerControllerInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(UIImagePickerController& picker) = 0;
};

class UIImagePickerController : public UIViewController {
  public:
    using SourceFactory = std::function<std::unique_ptr<CameraSource>()>;

    UIImagePickerController();
    ~UIImagePickerController() override;

    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
    // Only the camera is offered.
    UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
    void setSourceType(UIImagePickerControllerSourceType type) { sourceType_ = type; }
    // Not owned; must outlive the picker or be reset.
    void setDelegate(UIImagePickerControllerDelegate* delegate) { delegate_ = delegate; }

    // Tests and the gallery: where new pickers get their camera (empty: the
    // machine's).
    static void setSourceFactoryForTesting(SourceFactory factory);

    // The page's parts (tests).
    QPushButton* takePhotoButton() const;
    QPushButton* cancelButton() const;
    QLabel* messageLabel() const;
    QImage viewfinderFrame() const;

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

  private:
    void takePhoto();
    void cancel();
    void showMessage(const QString& message);

    UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceType::camera;
    UIImagePickerControllerDelegate* delegate_ = nullptr;
    std::unique_ptr<CameraSource> source_;
    QPointer<internal::VideoFrameView> viewfinder_;
    QPointer<QPushButton> take_;
    QPointer<QPushButton> cancel_;
    QPointer<QLabel> message_;
    bool capturing_ = false;
    bool done_ = false;
};

}  // namespace vorla
