// The camera picker on a fake camera: a capture reaches the delegate, Cancel
// and Escape cancel, and a missing or failing camera says so in the page.
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/UIImagePickerController.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QCameraDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace vorla {
namespace {

// Runs the image picker against a fake camera inside a real, shown window. A test installs the
// fake through the picker's source factory, presents the picker, waits until it is ready and then
// presses its buttons. The delegate records the image or the cancel and dismisses the picker
// itself, so a test can finish by waiting for the picker to be destroyed. The source factory is
// shared by all pickers, so tear-down resets it.
struct Outcome : UIImagePickerControllerDelegate {
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController& picker, const UIImagePickerControllerInfo& info) override {
        image = info.originalImage;
        picker.dismiss(false);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
        ++cancels;
        picker.dismiss(false);
    }
    std::optional<QImage> image;
    int cancels = 0;
};

class UIImagePickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = new UIViewController;
        window.resize(800, 600);
        window.setCentralWidget(screen->pageWidget());
        // The window becomes the screen's QObject parent and so deletes it; the fixture's pointer
        // does not own it.
        screen->setParent(&window);
        // A widget reports itself visible only inside a shown window, and the message label test
        // relies on that.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The factory from useFake captures this fixture, so it has to go before the fixture does.
    void TearDown() override { UIImagePickerController::setSourceFactoryForTesting({}); }
    void useFake(FakeCameraSource::Failure failure = FakeCameraSource::Failure::none) {
        UIImagePickerController::setSourceFactoryForTesting([this, failure] {
            auto source = std::make_unique<FakeCameraSource>(QSize(320, 240), failure);
            // A non-owning watch, taken before ownership passes to the caller. It turns null when
            // the source is destroyed, which the capture test checks after the picker has gone.
            fake = source.get();
            return source;
        });
    }
    // The picker is deleted some time after its dismissal, so callers get a guarded pointer they
    // can compare with null.
    QPointer<UIImagePickerController> present() {
        auto* picker = new UIImagePickerController;
        picker->setDelegate(&outcome);
        screen->present(picker, false);
        return picker;
    }

    ApplicationWindow window;
    UIViewController* screen = nullptr;
    Outcome outcome;
    QPointer<FakeCameraSource> fake;
};

TEST_F(UIImagePickerTest, TakePhotoHandsTheCamerasStillToTheDelegate) {
    useFake();
    EXPECT_TRUE(
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::camera));
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(
        UIImagePickerControllerSourceType::photoLibrary));
    QPointer<UIImagePickerController> picker = present();
    // Clicking a disabled button does nothing in Qt, so the button has to be ready first.
    ASSERT_TRUE(test::waitUntil([&] { return picker->takePhotoButton()->isEnabled(); }));
    EXPECT_EQ(picker->viewfinderFrame().size(), QSize(320, 240));
    EXPECT_TRUE(fake->isRunning());
    picker->takePhotoButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.image.has_value(); }));
    EXPECT_EQ(outcome.image->size(), QSize(320, 240));
    EXPECT_TRUE(test::showsQuadrantsUpright(*outcome.image));
    EXPECT_EQ(outcome.cancels, 0);
    ASSERT_TRUE(test::waitUntil([&] { return picker == nullptr; }));
    EXPECT_EQ(fake, nullptr);
}

TEST_F(UIImagePickerTest, CancelAndEscapeTellTheDelegate) {
    useFake();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        // Assigned in place: the record starts from zero for this pass while its address, held by
        // the picker as delegate, stays the same.
        outcome = Outcome();
        QPointer<UIImagePickerController> picker = present();
        ASSERT_TRUE(test::waitUntil([&] { return fake != nullptr && fake->isRunning(); }));
        if (escape) {
            // The page under the button bar takes the key.
            QTest::keyClick(picker->takePhotoButton()->parentWidget()->parentWidget(),
                            Qt::Key_Escape);
        } else {
            picker->cancelButton()->click();
        }
        // Checked without waiting: both ways of cancelling reach the delegate before the input
        // call returns.
        EXPECT_EQ(outcome.cancels, 1);
        EXPECT_FALSE(outcome.image);
        ASSERT_TRUE(test::waitUntil([&] { return picker == nullptr; }));
    }
}

TEST_F(UIImagePickerTest, AMissingOrFailingCameraSaysSoInThePage) {
    struct Case {
        const char* name;
        // Without a value no fake is installed at all, which differs from a fake that fails.
        std::optional<FakeCameraSource::Failure> fake;
        const char* message;
        // Decides whether the test takes a photo first, and also whether the button must be
        // enabled once the message shows.
        bool canRetry;
    };
    const Case cases[] = {
        {"no camera", std::nullopt, "No camera is available.", false},
        {"busy camera", FakeCameraSource::Failure::atStart, "The camera could not be started.",
         false},
        {"failed capture", FakeCameraSource::Failure::atCapture, "The photo could not be taken.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = Outcome();
        if (c.fake) {
            useFake(*c.fake);
        } else {
            UIImagePickerController::setSourceFactoryForTesting({});
            if (!QMediaDevices::videoInputs().isEmpty())
                continue;  // this machine has a camera
            EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(
                UIImagePickerControllerSourceType::camera));
        }
        QPointer<UIImagePickerController> picker = present();
        // A capture failure needs a shot to bring it out; the other cases show their message on
        // presentation alone.
        if (c.canRetry) {
            ASSERT_TRUE(test::waitUntil([&] { return picker->takePhotoButton()->isEnabled(); }));
            picker->takePhotoButton()->click();
        }
        ASSERT_TRUE(test::waitUntil([&] { return picker->messageLabel()->isVisible(); }));
        EXPECT_EQ(picker->messageLabel()->text(), c.message);
        EXPECT_EQ(picker->takePhotoButton()->isEnabled(), c.canRetry);
        EXPECT_FALSE(outcome.image);
        // Cancel has to work while an error is shown, and it leads to the dismissal through the
        // delegate.
        picker->cancelButton()->click();
        EXPECT_EQ(outcome.cancels, 1);
        ASSERT_TRUE(test::waitUntil([&] { return picker == nullptr; }));
    }
}

}  // namespace
}  // namespace vorla
