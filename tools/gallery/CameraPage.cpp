// The camera picker on the generated camera: its viewfinder turns, Take
// Photo prints the still's size.
#include "GalleryPage.h"

#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIViewController.h"

#include <QDebug>
#include <QMainWindow>
#include <QTimer>

namespace {

// Whether a photo is taken or the picker is cancelled, the callback prints the outcome and then
// dismisses the picker itself.
struct PrintOutcome : vorla::UIImagePickerControllerDelegate {
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        vorla::UIImagePickerController& picker,
        const vorla::UIImagePickerControllerInfo& info) override {
        qInfo() << "took" << info.originalImage.size();
        picker.dismiss(true);
    }
    void imagePickerControllerDidCancel(vorla::UIImagePickerController& picker) override {
        qInfo() << "cancelled";
        picker.dismiss(true);
    }
};

}  // namespace

VORLA_GALLERY_PAGE("camera", [](vorla::gallery::PageContext& context) {
    using namespace vorla;
    // Static because the picker gets only its address, and gets it after this builder has
    // returned; the timer's lambda can also use it without capturing it.
    static PrintOutcome outcome;
    // Set before the picker exists, so that its camera is the generated one; each call makes a new
    // 1280 by 720 source.
    UIImagePickerController::setSourceFactoryForTesting(
        [] { return std::make_unique<FakeCameraSource>(QSize(1280, 720)); });
    auto* screen = new UIViewController;
    context.window->setCentralWidget(screen->pageWidget());
    screen->setParent(context.window);
    // The timer fires from the event loop, which main enters only after showing the window. With
    // `screen` as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(300, screen, [screen] {
        auto* picker = new UIImagePickerController;
        picker->setDelegate(&outcome);
        screen->present(picker, false);
    });
});
