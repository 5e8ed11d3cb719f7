#pragma once
// The one fixture of the screen tests: a fake library of photos generated in
// code, the application delegate when a test asks for it, and a shown
// window whose navigation controller holds a root screen, onto which a test
// pushes the screen it tests. Link vorla_screen_test_support.
//
//   class MyScreen : public ShownScreenTest {
//       void SetUp() override {
//           startLibrary({photo("p0", {400, 300}, Qt::red, day(10)), ...});
//           showWindow();
//       }
//   };
//   TEST_F(MyScreen, ...) { auto* screen = push(new Screen, [&] { return ready; }); }
//
// TearDown closes the window first (the screens go with it), lets the
// queued work of the screens and the image decodes still running on the
// pool end, and only then takes its library and the delegate away, so that
// nothing a screen started outlives what it reads; last it empties the
// storyboards the case registered on and drops the screen's scale. A
// subclass that needs more order calls ShownScreenTest::TearDown() from its
// own.
//
// Main thread only; the waits run the event loop.

#include "platform/photos/FakePhotoLibrary.h"

#include <QColor>
#include <QDateTime>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorla {

class AppDelegate;
class ApplicationWindow;
class CollectionInfo;
class UIStoryboard;
class UINavigationController;
class UIViewController;

namespace test {

class ShownScreenTest : public ::testing::Test {
  protected:
    ShownScreenTest();
    ~ShownScreenTest() override;
    void TearDown() override;

    // 2019-07-`day` at 09:30:05 local time.
    static QDateTime day(int day);
    // A still photo: a JPEG of `size` in one `colour`, written as `name`.jpg
    // into the fixture's folder, dated `date`; its pixel size is set.
    FakeAsset photo(const QString& name, QSize size, const QColor& colour, const QDateTime& date);
    // The shared library of `assets`, once idle; `ids` in their order.
    void startLibrary(const QVector<FakeAsset>& assets);
    // An album of `members`, once the library has it; its identifier.
    QString album(const QString& title, const QStringList& members);
    // The asset of `ids[i]` as the library has it now.
    PHAsset asset(int i) const;
    // The identifiers of `assets`, in their order.
    static QStringList identifiers(const QVector<PHAsset>& assets);

    // The application delegate (made once); it outlives the window.
    AppDelegate& startDelegate();
    // A record of every asset of the library, in the library's order, set as
    // the delegate's store's; with `features`, the i-th carries features(i).
    void recordEveryAsset(const std::function<std::vector<float>(int)>& features = {});
    // An album of `members` and its record in the delegate's list; `title`
    // none: an untitled album whose record has no title.
    std::shared_ptr<CollectionInfo> albumRecord(const std::optional<QString>& title,
                                                const QStringList& members = {});

    // The storyboard `name`, emptied again in TearDown.
    UIStoryboard& storyboard(const QString& name = QStringLiteral("Main"));
    // The screen has `scale` pixels per point until TearDown.
    static void setScreenScale(double scale);

    // The window of `size` showing a navigation controller over `root` (a
    // plain screen when none), once it is exposed.
    void showWindow(UIViewController* rootScreen = nullptr, QSize size = QSize(1000, 750));
    // Pushes `screen` without animation and waits until the push is over
    // and `ready` (when given) holds; the screen.
    template <class Screen>
    Screen* push(Screen* screen, const std::function<bool()>& ready = {}) {
        pushScreen(screen, ready);
        return screen;
    }
    // Pops the top screen without animation and waits until it is gone.
    void pop();
    // Closes the window and with it every screen it shows.
    void closeWindow();

    QTemporaryDir dir;
    std::unique_ptr<FakePhotoLibrary> fake;
    QStringList ids;
    std::unique_ptr<AppDelegate> delegate;
    UIViewController* root = nullptr;
    UINavigationController* navigation = nullptr;
    ApplicationWindow* window = nullptr;

  private:
    void pushScreen(UIViewController* screen, const std::function<bool()>& ready);

    QStringList storyboards_;
};

}  // namespace test
}  // namespace vorla
