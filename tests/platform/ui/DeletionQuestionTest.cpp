// The library's question before a deletion: the alert's text for one photo,
// one video and several items, and its answers (Move to Trash, Cancel,
// Escape, the window closing while it asks, the question gone); the library
// thread waits for the answer while the main loop runs on.
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/DeletionQuestion.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"

#include "TestSupport.h"

#include <QDialog>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace vorla {
namespace {

// The static counter gives every asset its own identifier (asset-1, asset-2 and so on), so several
// assets in one question never pass for the same one.
PHAsset assetOf(PHAssetMediaType type, quint32 subtypes = PHAssetMediaSubtype::none) {
    static int next = 0;
    auto data = std::make_shared<PHAssetData>();
    data->localIdentifier = QStringLiteral("asset-%1").arg(++next);
    data->mediaType = type;
    data->mediaSubtypes = subtypes;
    return PHAsset(data);
}

PHAsset photo() {
    return assetOf(PHAssetMediaType::image);
}
PHAsset video() {
    return assetOf(PHAssetMediaType::video);
}
PHAsset livePhoto() {
    return assetOf(PHAssetMediaType::image, PHAssetMediaSubtype::photoLive);
}

// Asks on a thread of its own, as the library does.
class Asking {
  public:
    // The thread starts while the object is still being built and calls the blocking handler at
    // once. The lambda copies the handler and the assets, so neither argument has to outlive this
    // call.
    Asking(const PHPhotoLibrary::DeletionConfirmation& handler, QVector<PHAsset> assets)
        : thread_([this, handler, assets] { answer_ = handler(assets) ? 1 : 0; }) {}
    // Joining blocks the main thread without running its loop, so a test takes its answer before
    // the object leaves scope; a handler still waiting for a click would otherwise never return.
    ~Asking() { thread_.join(); }
    // The answer once given (the main loop runs meanwhile).
    std::optional<bool> answer(int timeoutMs = 5000) {
        // Running out of time gives an empty optional rather than false, so a handler that hangs
        // can't pass for one that said no.
        test::waitUntil([this] { return answer_ >= 0; }, timeoutMs);
        if (answer_ < 0)
            return std::nullopt;
        return answer_ == 1;
    }
    bool answered() const { return answer_ >= 0; }

  private:
    // Holds -1 until the handler returns, then 0 for no or 1 for yes. It is atomic because the
    // asking thread writes it while the main thread polls it, and it stands before the thread
    // member because members are built in order and the thread may write at once.
    std::atomic<int> answer_{-1};
    std::thread thread_;
};

class DeletionQuestionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<ApplicationWindow>();
        window->resize(600, 400);
        UIApplication::shared().setRootViewController(window.get(), new UIViewController);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    UIAlertController* waitForAlert() {
        // The alert, its dialog and the dialog's visibility are checked in that order, each
        // guarding the next. After a timeout the caller gets whatever alert there is, possibly
        // null, and so asserts on it before use.
        test::waitUntil([this] {
            return question.currentAlert() != nullptr &&
                   question.currentAlert()->dialog() != nullptr &&
                   question.currentAlert()->dialog()->isVisible();
        });
        return question.currentAlert();
    }

    std::unique_ptr<ApplicationWindow> window;
    // Declared after the window, so it is destroyed first at the end of a test; only a test that
    // resets the window itself makes the question outlive it.
    DeletionQuestion question;
};

// Closing leaves the window object alive but hidden, while destroying deletes it with the alert
// still up; both have to release the waiting thread with a no.
enum class Reply { moveToTrash, cancel, escape, closeWindow, destroyWindow };

struct Case {
    const char* name;
    QVector<PHAsset> assets;
    QString text;
    Reply reply;
    bool answer;
};

TEST_F(DeletionQuestionTest, AsksInAWindowModalAlertAndWaitsForTheAnswer) {
    // One asset is named by its media type, so a live photo counts as a photo. Several are only
    // counted, whatever their mix: a photo, a video and a live photo make "3 items".
    const Case cases[] = {
        {"photo, yes", {photo()}, "Move this photo to the trash?", Reply::moveToTrash, true},
        {"live photo, cancel",
         {livePhoto()},
         "Move this photo to the trash?",
         Reply::cancel,
         false},
        {"video, escape", {video()}, "Move this video to the trash?", Reply::escape, false},
        {"several, yes",
         {photo(), video(), livePhoto()},
         "Move these 3 items to the trash?",
         Reply::moveToTrash,
         true},
        {"several, window closed",
         {photo(), video()},
         "Move these 2 items to the trash?",
         Reply::closeWindow,
         false},
        {"video, window gone",
         {video()},
         "Move this video to the trash?",
         Reply::destroyWindow,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may leave the window closed, as "several, window closed" does for the one after
        // it. Without a visible window the handler says no at once and no alert would come to wait
        // for.
        if (!window) {
            SetUp();
        } else if (!window->isVisible()) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        Asking asking(question.handler(), c.assets);
        UIAlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->alertTitle(), c.text);
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0].title, "Move to Trash");
        EXPECT_EQ(alert->actions()[0].style, UIAlertActionStyle::destructive);
        EXPECT_EQ(alert->actions()[1].title, "Cancel");
        EXPECT_EQ(alert->dialog()->windowModality(), Qt::WindowModal);
        // The library's thread waits: nothing is decided while the alert is up.
        // A fixed time: no condition shows that an answer does not come.
        QTest::qWait(50);
        EXPECT_FALSE(asking.answered());
        switch (c.reply) {
            case Reply::moveToTrash:
                // The indexes follow the order of actions checked above: 0 is Move to Trash, 1 is
                // Cancel.
                alert->choose(0);
                break;
            case Reply::cancel:
                alert->choose(1);
                break;
            case Reply::escape:
                QTest::keyClick(alert->dialog(), Qt::Key_Escape);
                break;
            case Reply::closeWindow:
                window->close();
                break;
            case Reply::destroyWindow:
                window.reset();
                break;
        }
        EXPECT_EQ(asking.answer(), std::optional<bool>(c.answer));
        // The old alert has to be gone before the next round, or waitForAlert could return it in
        // place of the new one.
        test::waitUntil([this] { return question.currentAlert() == nullptr; });
        EXPECT_EQ(question.currentAlert(), nullptr);
    }
}

TEST_F(DeletionQuestionTest, AnswersNoWithoutAWindowOnTheMainThreadAndOnceGone) {
    {
        // The window still exists but is hidden, and that alone must bring a no without any alert
        // being made.
        window->hide();
        Asking asking(question.handler(), {photo()});
        EXPECT_EQ(asking.answer(), std::optional<bool>(false));
        EXPECT_EQ(question.currentAlert(), nullptr);
        window->show();
    }
    // The main thread cannot wait for the user without a loop of its own.
    EXPECT_FALSE(question.handler()({photo()}));

    PHPhotoLibrary::DeletionConfirmation handler;
    {
        auto gone = std::make_unique<DeletionQuestion>();
        handler = gone->handler();
        Asking asking(handler, {video()});
        ASSERT_TRUE(test::waitUntil([&] { return gone->currentAlert() != nullptr; }));
        // The question goes while its alert is up and the other thread is blocked in the handler.
        // That thread must be woken with a no, or the join at the end of this block would never
        // finish.
        gone.reset();
        EXPECT_EQ(asking.answer(), std::optional<bool>(false));
    }
    // This copy of the handler has outlived its question, so a call must find that out and answer
    // no instead of reaching for the destroyed object.
    Asking later(handler, {photo()});
    EXPECT_EQ(later.answer(), std::optional<bool>(false));
}

TEST_F(DeletionQuestionTest, LetsTheLibraryDeleteOnlyWhatTheUserConfirmed) {
    FakePhotoLibrary fake({FakeAsset{}, FakeAsset{}});
    PHPhotoLibrary::setShared(fake.library());
    fake.library()->setDeletionConfirmationHandler(question.handler());
    const PHFetchResult<PHAsset> all = PHAsset::fetchAssets();
    ASSERT_EQ(all.count(), 2);

    // Cancelling comes first because it must leave both assets in place: the count stays 2, and
    // all[0] is still there for the confirmed round, which brings it to 1.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        // The completion writes here by reference, -1 meaning not yet called, so each round waits
        // for a value before the variable goes out of scope.
        std::atomic<int> result{-1};
        fake.library()->performChanges([&] { PHAssetChangeRequest::deleteAssets({all[0]}); },
                                       [&](bool success, const QString&) { result = success; });
        UIAlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->alertTitle(), "Move this photo to the trash?");
        alert->choose(confirm ? 0 : 1);
        ASSERT_TRUE(test::waitUntil([&] { return result >= 0; }));
        EXPECT_EQ(result, confirm ? 1 : 0);
        ASSERT_TRUE(fake.waitUntilIdle());
        EXPECT_EQ(PHAsset::fetchAssets().count(), confirm ? 1 : 2);
    }
    // The fake is local to this test, so the shared library is cleared before the fake is
    // destroyed.
    PHPhotoLibrary::setShared(nullptr);
}

}  // namespace
}  // namespace vorla
