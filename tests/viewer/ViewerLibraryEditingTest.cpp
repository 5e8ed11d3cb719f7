// The viewer's deletion, removal, "Add to Album", new album and camera, in a
// shown window over a fake library (and a folder library where files and the
// catalog matter). The library's deletion question is answered by the test,
// on the library's thread, and can be held to let the user move on first.

#include "MediaFixtures.h"
#include "PhotoLibraryTestSupport.h"
#include "ShownScreenTest.h"
#include "TestSupport.h"
#include "ViewerTestAccess.h"
#include "imageviews/ImgContainerView.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/Settings.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/DeletionQuestion.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIToolbar.h"
#include "viewer/ImageViewController.h"
#include "viewer/PickerViewController.h"
#include "viewer/ViewerLibraryEditing.h"
#include "viewer/ViewerOverlays.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vorla::test {
namespace {

// Answers the library's deletion question as told, optionally holding the
// library's thread until released; counts and words the questions.
class Answerer {
  public:
    // The handler keeps a pointer to this object, so the Answerer must exist for as long as the
    // library may still ask.
    PHPhotoLibrary::DeletionConfirmation handler() {
        return [this](const QVector<PHAsset>& assets) {
            // A unique_lock, because the wait has to give the mutex back while it blocks;
            // otherwise release() and questions() could not get in from the test's thread.
            std::unique_lock lock(mutex_);
            // Noted before the wait, so that a test can see the question while it is still held
            // and act in between.
            questions_ << DeletionQuestion::questionText(assets);
            asked_.notify_all();
            // The predicate lets a question pass at once when nothing is held, and keeps a
            // spurious wake-up from answering early. The answer is read after the wait, so it is
            // the one set last.
            released_.wait(lock, [this] { return !hold_; });
            return yes_;
        };
    }
    // To be called before the deletion starts, since it sets the answer and the hold together. It
    // wakes no one: a question already held goes on through release().
    void answer(bool yes, bool hold = false) {
        std::lock_guard lock(mutex_);
        yes_ = yes;
        hold_ = hold;
    }
    // Does no harm when no question is held, which is why TearDown can call it after every test.
    void release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        released_.notify_all();
    }
    // Returns a copy taken under the lock, as the library's thread may append to the list at the
    // same time.
    QStringList questions() {
        std::lock_guard lock(mutex_);
        return questions_;
    }

  private:
    // Guards the questions, the answer and the hold, which the test's thread and the library's
    // thread share.
    std::mutex mutex_;
    std::condition_variable asked_, released_;
    QStringList questions_;
    // Without a call to answer() a deletion is refused, so a test that does not expect one loses
    // no photo.
    bool yes_ = false;
    bool hold_ = false;
};

// Button texts double an ampersand that is to be shown, so "Create && Add" is compared as "Create
// & Add". A null dialog or an unknown title gives null. The dialog must have a button box, and the
// cast relies on the box holding push buttons.
QPushButton* buttonTitled(QDialog* dialog, const QString& title) {
    if (!dialog)
        return nullptr;
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        if (button->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == title)
            return static_cast<QPushButton*>(button);
    return nullptr;
}

// Keeps the order of the actions, so comparing the list also checks which button comes first and
// that Cancel comes last.
QStringList actionTitles(const UIAlertController& alert) {
    QStringList titles;
    for (const UIAlertAction& action : alert.actions())
        titles << action.title;
    return titles;
}

// Gives -1 when no action has the title; a caller that indexes with the result has to check for
// that first.
int actionIndex(const UIAlertController& alert, const QString& title) {
    const QStringList titles = actionTitles(alert);
    return int(titles.indexOf(title));
}

// The user albums of the shared library as the application delegate's
// records, the way the library pass fills them.
void recordUserAlbums(AppDelegate& delegate) {
    // Adds to the records that are already set instead of starting afresh. It takes the albums as
    // they are at the call, so a test that inserts albums later calls it again.
    CollectionInfoDictionary infos = delegate.collectionInfos.get();
    // The album type also covers shared albums such as "Nature". It is recorded like the others,
    // and the dialog has to leave it out by itself.
    const auto albums = PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album,
                                                                 PHAssetCollectionSubtype::any);
    for (qint64 i = 0; i < albums.count(); ++i)
        infos.insert(albums[i].localIdentifier(),
                     std::make_shared<CollectionInfo>(albums[i], true, albums[i].localizedTitle(),
                                                      std::nullopt, std::nullopt));
    delegate.collectionInfos.set(infos);
}

// Compares code unit by code unit: a composed and a decomposed "Café" are two titles here,
// although the viewer treats them as one name. The new album tests rely on that difference.
std::optional<PHAssetCollection> albumTitled(const QString& title) {
    const auto albums = PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album,
                                                                 PHAssetCollectionSubtype::any);
    for (qint64 i = 0; i < albums.count(); ++i)
        if (albums[i].localizedTitle() == title)
            return albums[i];
    return std::nullopt;
}

// The tests name assets by their position in ids: 0 to 4 are the photos of "Five", 5 is a video
// and 6 a shared photo, both in "Clips", and 7 is a photo in no album. Reordering SetUp changes
// what these numbers mean throughout.
class ViewerEditing : public ShownScreenTest {
  protected:
    void SetUp() override {
        QVector<FakeAsset> assets;
        // Five photos that differ in colour and day; at i = 4 the colour is (160, 100, 80), still
        // within a channel's range.
        for (int i = 0; i < 5; ++i)
            assets.push_back(photo(QStringLiteral("p%1").arg(i), QSize(160, 120),
                                   QColor(40 * i, 100, 200 - 30 * i), day(10 + i)));
        FakeAsset video;
        video.mediaType = PHAssetMediaType::video;
        video.duration = 4;
        video.creationDate = QDateTime(QDate(2019, 8, 1), QTime(10, 0));
        assets.push_back(video);
        // Lies in the shared album "Nature" and, further down, in "Clips" as well. That gives one
        // asset which may leave one of its albums but not the other, and which cannot be deleted.
        FakeAsset shared;
        shared.sharedAlbum = QStringLiteral("Nature");
        shared.creationDate = QDateTime(QDate(2019, 8, 2), QTime(10, 0));
        assets.push_back(shared);
        FakeAsset lone;
        lone.creationDate = QDateTime(QDate(2019, 8, 3), QTime(10, 0));
        assets.push_back(lone);
        startLibrary(assets);
        // Set before any test can start a deletion, so that each question reaches the answerer.
        fake->library()->setDeletionConfirmationHandler(answerer.handler());
        five = album(QStringLiteral("Five"), ids.mid(0, 5));
        clips = album(QStringLiteral("Clips"), {ids[5], ids[6]});
        // After the two albums are made, because the records are read from the library at this
        // moment; made earlier, they would lack "Five" and "Clips".
        recordUserAlbums(startDelegate());
        // With no album remembered the dialog starts on row 0, "New Album". A test that expects
        // another row writes the key itself.
        Settings::lastAddAlbumIdentifier.remove();

        // The viewer gets its dialog from the storyboard by identifier, so it has to be registered
        // before a test opens "Add to Album". Each request makes a new controller; TearDown clears
        // the registration.
        UIStoryboard::storyboard(QStringLiteral("Main"))
            .registerViewController(PickerDialogEntry::storyboardIdentifier,
                                    [] { return new PickerViewController; });
        showWindow();
    }
    void TearDown() override {
        // First of all, because a test that failed while holding the question leaves the library's
        // thread blocked in the handler, where it could not finish its work for the rest of the
        // teardown.
        answerer.release();
        UIStoryboard::storyboard(QStringLiteral("Main")).clear();
        ShownScreenTest::TearDown();
    }
    // Opens asset i, in the given collection or, with an empty identifier, in none. The wait ends
    // when that very asset is current and, with a collection, when the viewer has its collections;
    // the Delete button's choice depends on both. The pointer is good until the viewer is popped,
    // so tests that look at it afterwards hold a QPointer.
    ImageViewController* open(int i, const QString& collection) {
        auto* viewer = new ImageViewController(delegate.get());
        viewer->setInitialAsset(asset(i));
        if (!collection.isEmpty())
            viewer->setInitialCollectionIdentifier(collection);
        return push(viewer, [&] {
            return viewer->currentlyViewedAsset() &&
                   viewer->currentlyViewedAsset()->localIdentifier() == ids[i] &&
                   (collection.isEmpty() || !viewer->collections().empty());
        });
    }
    // Keeps polling while nothing, or a controller of another type, is presented, so a dialog that
    // is still closing is passed over. An earlier controller of the same type is not told apart;
    // tests that go from alert to alert compare pointers as well. A timeout records a failure and
    // gives null, which callers have to check.
    template <typename T>
    T* presented(ImageViewController* viewer) {
        T* shown = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            shown = dynamic_cast<T*>(viewer->presentedViewController());
            return shown != nullptr;
        }));
        return shown;
    }
    // Waits until the library and the main queue have done what they were
    // given.
    void settle() {
        // Two rounds, because the work feeds itself: the library's completions run as events of
        // the main thread, and those may give the library new work whose completions need the
        // second round. A failed assertion here leaves this function but not the test that called
        // it.
        ASSERT_TRUE(fake->waitUntilIdle());
        QCoreApplication::processEvents();
        ASSERT_TRUE(fake->waitUntilIdle());
        QCoreApplication::processEvents();
    }
    // In the viewer's order, so comparing two of these lists also shows a photo that changed its
    // place.
    QStringList shownIds(ImageViewController* viewer) const {
        QStringList out;
        for (const PHAsset& photo : viewer->photos())
            out << photo.localIdentifier();
        return out;
    }
    // Asks the library and not the viewer, so a test can tell a photo that left the album from one
    // that merely left the viewer's list. An unknown album gives an empty list.
    QStringList membersOf(const QString& albumId) const {
        const auto albums = PHAssetCollection::fetchAssetCollections(QStringList{albumId});
        QStringList out;
        if (albums.count() == 0)
            return out;
        for (const PHAsset& member : PHAsset::fetchAssets(albums[0]))
            out << member.localIdentifier();
        return out;
    }
    // Opens "Add to Album" and waits for its picker.
    PickerViewController* openAddToAlbum(ImageViewController* viewer) {
        // Goes through the bar button, as a user would. The dialog is presented before its picker
        // exists, and selecting a row needs the picker, hence the second wait. After a timeout the
        // result may be null.
        barsOf(viewer).addToAlbumButton->trigger();
        PickerViewController* dialog = presented<PickerViewController>(viewer);
        EXPECT_TRUE(dialog && waitUntil([&] { return dialog->albumPickerView() != nullptr; }));
        return dialog;
    }
    // Chooses `row` in the open dialog and applies; waits for its dismissal.
    void applyRow(PickerViewController* dialog, int row) {
        // The dialog is deleted once it is dismissed. The guarded pointer turns null then, where
        // the plain one would dangle, and that marks the end of the dismissal.
        QPointer<PickerViewController> open = dialog;
        dialog->albumPickerView()->selectRow(row, 0, false);
        dialog->apply();
        ASSERT_TRUE(waitUntil([&] { return open.isNull(); }));
    }
    // From the dialog's "New Album" row to the name alert.
    UIAlertController* openNewAlbumAlert(ImageViewController* viewer) {
        PickerViewController* dialog = openAddToAlbum(viewer);
        if (!dialog)
            return nullptr;
        // Row 0 is "New Album" in every list the dialog offers here, whatever albums follow.
        // Choosing it closes the picker first and then brings the name alert.
        applyRow(dialog, 0);
        auto* alert = presented<UIAlertController>(viewer);
        // The alert is presented before its dialog is built, and the tests look for buttons and
        // send keys to that dialog.
        EXPECT_TRUE(alert && waitUntil([&] { return alert->dialog() != nullptr; }));
        return alert;
    }
    void createAlbum(ImageViewController* viewer, const QString& name) {
        UIAlertController* alert = openNewAlbumAlert(viewer);
        ASSERT_NE(alert, nullptr);
        alert->textFields().front()->setText(name);
        QPushButton* create = buttonTitled(alert->dialog(), QStringLiteral("Create & Add"));
        ASSERT_NE(create, nullptr);
        ASSERT_TRUE(create->isEnabled());
        create->click();
        ASSERT_TRUE(waitUntil([&] { return viewer->presentedViewController() == nullptr; }));
    }

    Answerer answerer;
    QString five, clips;
};

// ---- The editing on a counting screen, without the viewer -----------------

// What ViewerLibraryEditing asks of its screen, counted; what it presents is
// kept (and deleted with the screen) but never shown.
class CountingEditingScreen : public ViewerEditingScreen {
  public:
    ~CountingEditingScreen() override {
        for (UIViewController* controller : presented)
            delete controller;
    }
    std::optional<PHAsset> currentlyViewedAsset() const override { return shown; }
    std::optional<PHAssetCollection> currentAlbum() const override { return album; }
    AppDelegate* appDelegate() const override { return delegate; }
    // Counts before it looks at the identifier, so a request for an unknown dialog is counted as
    // well. The controller belongs to this screen once it comes back through presentModally.
    UIViewController* instantiateDialog(const QString& identifier) override {
        ++dialogsMade;
        if (identifier != PickerDialogEntry::storyboardIdentifier)
            return nullptr;
        return new PickerViewController;
    }
    void presentModally(UIViewController* controller) override { presented.push_back(controller); }
    void dismissPresented() override { ++dismissals; }
    void anchorSheetAtToolbar(UIAlertController&) override { ++sheetsAtToolbar; }
    void hideOverlays() override { ++overlaysHidden; }
    // Notes the identifier and leaves `shown` as it is; a test sees what the editing asked for,
    // without the effects a real viewer would add.
    void removeCurrentPhoto(const PHAsset& asset) override { removed << asset.localIdentifier(); }

    // Looks at the newest presented controller and at no earlier one. Null means that nothing was
    // presented or that the newest is of another type.
    template <class T>
    T* last() const {
        return presented.empty() ? nullptr : dynamic_cast<T*>(presented.back());
    }

    // What the editing reads from its screen. A test fills these before it calls an action; left
    // empty they mean no photo, no album and no delegate.
    std::optional<PHAsset> shown;
    std::optional<PHAssetCollection> album;
    AppDelegate* delegate = nullptr;
    std::vector<UIViewController*> presented;
    int dialogsMade = 0;
    int dismissals = 0;
    int sheetsAtToolbar = 0;
    int overlaysHidden = 0;
    QStringList removed;
};

class ViewerEditingOnACountingScreen : public ViewerEditing {
  protected:
    // Empty for an identifier the library does not know, which the screen then reports as being in
    // no album.
    std::optional<PHAssetCollection> albumWithId(const QString& id) const {
        const auto albums = PHAssetCollection::fetchAssetCollections(QStringList{id});
        return albums.count() ? std::optional(albums[0]) : std::nullopt;
    }
    // Calls the action's handler directly, since a sheet on this screen is kept but not shown and
    // so has no button to click.
    static void run(UIAlertController& sheet, const QString& title) {
        const int index = actionIndex(sheet, title);
        // Stops at -1, which the conversion to an unsigned index below would turn into a huge
        // position.
        ASSERT_GE(index, 0) << title.toStdString();
        const UIAlertAction& action = sheet.actions()[std::size_t(index)];
        ASSERT_TRUE(action.handler);
        action.handler(action);
    }
};

TEST_F(ViewerEditingOnACountingScreen, TheDeleteButtonAsksItsScreenForThePhotoAndTheAlbum) {
    struct Case {
        const char* name;
        std::optional<int> photo;
        bool inAlbum;
        QStringList sheet;    // the actions of the sheet presented; none: no sheet
        bool askedAtOnce;     // the deletion asked without a sheet
        const char* chosen;   // the sheet's action then run
        QStringList removed;  // what the screen was told to drop
    };
    const QString remove = QStringLiteral("Remove from Album");
    const QString del = QStringLiteral("Delete");
    const QString cancel = QStringLiteral("Cancel");
    // The cases share one library and do change it: p0 and p2 are deleted and p1 leaves "Five".
    // Each case therefore takes a photo that no earlier case has touched.
    const Case cases[] = {
        {"nothing shown", std::nullopt, true, {}, false, nullptr, {}},
        {"a photo in no album", 0, false, {}, true, nullptr, {QStringLiteral("p0")}},
        {"a photo of an album, removed",
         1,
         true,
         {remove, del, cancel},
         false,
         "Remove from Album",
         {QStringLiteral("p1")}},
        {"a photo of an album, deleted",
         2,
         true,
         {remove, del, cancel},
         false,
         "Delete",
         {QStringLiteral("p2")}},
        {"a shared photo in no album", 6, false, {}, false, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerer.answer(true);
        // The answerer gathers questions over all cases, so a case is judged by what was added
        // since this point.
        const qsizetype asked = answerer.questions().size();
        CountingEditingScreen screen;
        screen.delegate = delegate.get();
        if (c.photo)
            screen.shown = asset(*c.photo);
        if (c.inAlbum)
            screen.album = albumWithId(five);
        // Made after the screen and therefore destroyed before it, so the editing does not outlive
        // the screen it was given.
        ViewerLibraryEditing editing(screen);
        editing.deleteImage(nullptr);
        auto* sheet = screen.last<UIAlertController>();
        if (c.sheet.isEmpty()) {
            EXPECT_EQ(sheet, nullptr);
        } else {
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(actionTitles(*sheet), c.sheet);
            // No bar button sent it: the screen places it.
            EXPECT_EQ(screen.sheetsAtToolbar, 1);
            run(*sheet, QString::fromUtf8(c.chosen));
        }
        // A removal or deletion is reported to the screen from the library's completion, so
        // `removed` is complete only after this.
        settle();
        // A question is due when the deletion was asked at once or when "Delete" was run from the
        // sheet. For p1 "Remove from Album" was run, so both sides are false: leaving an album
        // asks nothing.
        EXPECT_EQ(answerer.questions().size() > asked,
                  c.askedAtOnce || (c.chosen && QString::fromUtf8(c.chosen) == del));
        // Turns identifiers back into the names of the table by their position in ids; one that is
        // not there would read "p-1" and fail the comparison.
        QStringList removed;
        for (const QString& id : screen.removed)
            removed << QStringLiteral("p%1").arg(ids.indexOf(id));
        EXPECT_EQ(removed, c.removed);
    }
}

TEST_F(ViewerEditingOnACountingScreen, AddToAlbumAndTheCameraNeedWhatTheScreenGives) {
    CountingEditingScreen screen;
    screen.shown = asset(0);
    ViewerLibraryEditing editing(screen);
    // Without the delegate there are no album records to offer.
    editing.addImage(nullptr);
    EXPECT_TRUE(screen.presented.empty());
    screen.delegate = delegate.get();
    editing.addImage(nullptr);
    auto* dialog = screen.last<PickerViewController>();
    ASSERT_NE(dialog, nullptr);
    // "Clips" comes before "Five" although it was made after it: the albums are sorted by title
    // behind the fixed first row. The shared "Nature" is recorded but not offered.
    EXPECT_EQ(dialog->pickerTitles(),
              (QStringList{QStringLiteral("New Album"), QStringLiteral("Clips"),
                           QStringLiteral("Five")}));
    // The camera: the overlays close; without a camera nothing opens.
    UIImagePickerController::setSourceFactoryForTesting({});
    const std::size_t before = screen.presented.size();
    const int dialogsBefore = screen.dialogsMade;
    editing.makePhoto();
    EXPECT_EQ(screen.overlaysHidden, 1);
    if (!ViewerLibraryEditing::hasCamera())
        EXPECT_EQ(screen.presented.size(), before);
    // The camera is no dialog of the storyboard.
    EXPECT_EQ(screen.dialogsMade, dialogsBefore);
}

// ---- Delete and remove ---------------------------------------------------

TEST_F(ViewerEditing, TheDeleteButtonOffersWhatThePhotoAndTheAlbumAllow) {
    // The fixture does not keep the shared album's identifier, so it is looked up through its
    // photo. Asset 6 is in "Clips" too, and the subtype tells the two albums apart.
    const QString nature = [&] {
        const auto shared = PHAssetCollection::fetchAssetCollectionsContaining(
            asset(6), PHAssetCollectionType::album);
        for (qint64 i = 0; i < shared.count(); ++i)
            if (shared[i].assetCollectionSubtype() == PHAssetCollectionSubtype::albumCloudShared)
                return shared[i].localIdentifier();
        return QString();
    }();
    ASSERT_FALSE(nature.isEmpty());
    struct Case {
        const char* name;
        int photo;
        QString collection;
        QString message;  // empty: no sheet
        QStringList actions;
        QStringList questions;  // asked at once, without a sheet
    };
    const QString remove = QStringLiteral("Remove from Album");
    const QString cancel = QStringLiteral("Cancel");
    // The sheet offers what is possible: both ways for one's own photo in one's own album, removal
    // without "Delete" for a shared photo in one's own album, and no sheet where one way or none
    // is left. Photo 7 can just be deleted, so the library's question comes directly; photo 6 in
    // "Nature" can do neither.
    const Case cases[] = {
        {"a photo in an album it may leave",
         1,
         five,
         QStringLiteral("Do you want to delete this photo or remove it from the album \"Five\"?"),
         {remove, QStringLiteral("Delete"), cancel},
         {}},
        {"a video in an album it may leave",
         5,
         clips,
         QStringLiteral("Do you want to delete this video or remove it from the album \"Clips\"?"),
         {remove, QStringLiteral("Delete"), cancel},
         {}},
        {"a photo in no album", 7, {}, {}, {}, {QStringLiteral("Move this photo to the trash?")}},
        {"a shared photo in an album of one's own",
         6,
         clips,
         QStringLiteral("This photo will be removed from the album \"Clips\", but will remain in "
                        "your Photo Library."),
         {remove, cancel},
         {}},
        {"a shared photo in its shared album", 6, nature, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refusing leaves the library as it was, which lets the later cases use photo 6 and the
        // album "Clips" again.
        answerer.answer(false);
        const qsizetype asked = answerer.questions().size();
        ImageViewController* viewer = open(c.photo, c.collection);
        const QStringList before = shownIds(viewer);
        barsOf(viewer).deleteImageButton->trigger();
        // Without a sheet there is nothing to wait for, so the library is left to finish before
        // the absence of a dialog is checked.
        if (c.message.isEmpty()) {
            settle();
            EXPECT_EQ(viewer->presentedViewController(), nullptr);
        } else {
            auto* sheet = presented<UIAlertController>(viewer);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->preferredStyle(), UIAlertControllerStyle::actionSheet);
            EXPECT_TRUE(sheet->alertTitle().isEmpty());
            EXPECT_EQ(sheet->message(), c.message);
            EXPECT_EQ(actionTitles(*sheet), c.actions);
            EXPECT_EQ(sheet->actions().back().style, UIAlertActionStyle::cancel);
            // Cancel is the last action: index 2 with "Delete" in the sheet, index 1 without it.
            sheet->choose(int(sheet->actions().size()) - 1);
            ASSERT_TRUE(waitUntil([&] { return viewer->presentedViewController() == nullptr; }));
            settle();
        }
        // The questions added by this case, compared as a list: their number and wording both have
        // to fit.
        EXPECT_EQ(answerer.questions().mid(asked), c.questions);
        // Cancelled or refused: nothing changed.
        EXPECT_EQ(shownIds(viewer), before);
        EXPECT_EQ(PHAsset::fetchAssets(QStringList{ids[c.photo]}).count(), 1);
        // Back to the root before the next case, so that each viewer is opened on the same stack.
        navigation->popViewController(false);
        ASSERT_TRUE(waitUntil([&] { return navigation->topViewController() == root; }));
    }
}

TEST_F(ViewerEditing, DeleteAndRemoveAnsweredYesAndNo) {
    struct Case {
        const char* name;
        const char* action;
        bool yes;
        bool removed;  // from the viewer's list
        bool deleted;  // from the library
        QStringList questions;
    };
    // The removal runs with the answer set to no. Were the question asked after all, the photo
    // would stay and the case would fail, even apart from the check of the questions.
    const Case cases[] = {
        {"delete, yes",
         "Delete",
         true,
         true,
         true,
         {QStringLiteral("Move this photo to the trash?")}},
        {"delete, no",
         "Delete",
         false,
         false,
         false,
         {QStringLiteral("Move this photo to the trash?")}},
        {"remove, never asked", "Remove from Album", false, true, false, {}},
    };
    // Moves on only when a photo has left the list. The first case deletes p0, the second keeps
    // p1, and so the third can still remove p1 from "Five".
    int photo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerer.answer(c.yes);
        const qsizetype asked = answerer.questions().size();
        ImageViewController* viewer = open(photo, five);
        // Kept before the action, because afterwards the viewer's current asset is another one.
        const QString shown = ids[photo];
        const QStringList before = shownIds(viewer);
        barsOf(viewer).deleteImageButton->trigger();
        auto* sheet = presented<UIAlertController>(viewer);
        ASSERT_NE(sheet, nullptr);
        sheet->choose(actionIndex(*sheet, QString::fromUtf8(c.action)));
        ASSERT_TRUE(waitUntil([&] { return viewer->presentedViewController() == nullptr; }));
        settle();
        EXPECT_EQ(answerer.questions().mid(asked), c.questions);
        // Three places are checked apart: the viewer's list, the library and the album. A removed
        // photo is gone from the first and the last but is still in the library; a deleted one is
        // gone from all three.
        EXPECT_EQ(!shownIds(viewer).contains(shown), c.removed);
        EXPECT_EQ(!PHAsset::fetchAssets(QStringList{shown}).count(), c.deleted);
        EXPECT_EQ(!membersOf(five).contains(shown), c.removed);
        if (!c.removed)
            EXPECT_EQ(shownIds(viewer), before);
        else
            ++photo;
        navigation->popViewController(false);
        ASSERT_TRUE(waitUntil([&] { return navigation->topViewController() == root; }));
    }
}

// The list starts as p0 to p4 at position 2. Deleting p2 leaves p0, p1, p3, p4, and position 2 now
// holds p3. Removing p4 from position 3 leaves three photos, so the position falls back to 2,
// again p3.
TEST_F(ViewerEditing, AfterARemovalTheSamePositionTheNewLastOrAnEmptyViewerShows) {
    answerer.answer(true);
    ImageViewController* viewer = open(2, five);
    ASSERT_EQ(viewer->currentPhotoIndex(), 2);
    // Called on the editing itself, past the button and its sheet, because this test is about what
    // the viewer shows afterwards.
    ViewerTestAccess::libraryEditing(*viewer)->deleteImageFromLibrary();
    ASSERT_TRUE(waitUntil([&] { return viewer->photos().size() == 4; }));
    EXPECT_EQ(viewer->currentPhotoIndex(), 2);
    EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[3]);
    // The view in the middle has to follow too, not just the viewer's index; otherwise the deleted
    // photo would still be on the screen.
    ASSERT_TRUE(containerOf(viewer)->centerView->asset());
    EXPECT_EQ(containerOf(viewer)->centerView->asset()->localIdentifier(), ids[3]);

    // The last photo: the new last one shows.
    viewer->showAsset(asset(4));
    ASSERT_EQ(viewer->currentPhotoIndex(), 3);
    ViewerTestAccess::libraryEditing(*viewer)->removeImageFromAlbum();
    ASSERT_TRUE(waitUntil([&] { return viewer->photos().size() == 3; }));
    EXPECT_EQ(viewer->currentPhotoIndex(), 2);
    EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[3]);

    // The only photo: an empty viewer with its buttons off.
    const QString single = fake->insertAlbum(QStringLiteral("Single"), {ids[1]});
    // The new album must be in the library before a viewer is opened on it.
    ASSERT_TRUE(fake->waitUntilIdle());
    navigation->popViewController(false);
    viewer = open(1, single);
    ASSERT_EQ(viewer->photos().size(), 1);
    ViewerTestAccess::libraryEditing(*viewer)->removeImageFromAlbum();
    ASSERT_TRUE(waitUntil([&] { return viewer->photos().isEmpty(); }));
    EXPECT_FALSE(viewer->currentPhotoIndex());
    EXPECT_FALSE(viewer->currentlyViewedAsset());
    for (UIBarButtonItem* button :
         {barsOf(viewer).deleteImageButton, barsOf(viewer).addToAlbumButton,
          barsOf(viewer).nextButton, barsOf(viewer).infoButton})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // Nothing left to act on.
    barsOf(viewer).deleteImageButton->trigger();
    // Called directly, past the button that is now disabled, so the action itself has to cope with
    // having no photo.
    viewer->addImage(nullptr);
    EXPECT_EQ(viewer->presentedViewController(), nullptr);
}

TEST_F(ViewerEditing, ARemovalTheAlbumDoesNotAllowIsNoSuccess) {
    // Browsing the shared album, whose photos cannot leave it: asked all
    // the same, the library records nothing, which is no removal.
    const auto shared =
        PHAssetCollection::fetchAssetCollectionsContaining(asset(6), PHAssetCollectionType::album);
    QString nature;
    for (qint64 i = 0; i < shared.count(); ++i)
        if (shared[i].assetCollectionSubtype() == PHAssetCollectionSubtype::albumCloudShared)
            nature = shared[i].localIdentifier();
    ImageViewController* viewer = open(6, nature);
    ASSERT_EQ(viewer->photos().size(), 1);
    // The Delete button offers no removal for a shared photo in its shared album, so the removal
    // is started directly.
    ViewerTestAccess::libraryEditing(*viewer)->removeImageFromAlbum();
    settle();
    EXPECT_EQ(viewer->photos().size(), 1);
    EXPECT_TRUE(viewer->currentlyViewedAsset());
}

TEST_F(ViewerEditing, MovingOnBeforeTheDeletionCompletesKeepsTheList) {
    // The hold keeps the deletion open while the user browses. It is set before the deletion
    // starts, since the library could otherwise answer first.
    answerer.answer(true, /*hold=*/true);
    ImageViewController* viewer = open(1, five);
    ViewerTestAccess::libraryEditing(*viewer)->deleteImageFromLibrary();
    ASSERT_TRUE(waitUntil([&] { return answerer.questions().size() == 1; }));
    // The user browses on while the library still asks.
    ImgContainerView* container = containerOf(viewer);
    // The two swaps do what browsing to the right does to the three views. From left, centre,
    // right = a, b, c the first gives b, a, c and the second b, c, a: the right view is in the
    // middle now, and the old middle one is at the left. The viewer is told afterwards, because it
    // reads its new photo from there.
    std::swap(container->leftView, container->centerView);
    std::swap(container->centerView, container->rightView);
    viewer->containerViewDidBrowse(BorderType::right);
    ASSERT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[2]);
    answerer.release();
    settle();
    // The photo is gone from the library, but the completion belongs to p1 while p2 is showing.
    // Dropping the current photo at this point would take out the wrong one.
    EXPECT_EQ(PHAsset::fetchAssets(QStringList{ids[1]}).count(), 0);
    // The library's change notification updates the list later.
    EXPECT_EQ(viewer->photos().size(), 5);
    EXPECT_EQ(viewer->currentlyViewedAsset()->localIdentifier(), ids[2]);
}

TEST_F(ViewerEditing, CompletionsAndHandlersAfterBackChangeNothing) {
    // A deletion that completes after Back.
    answerer.answer(true, /*hold=*/true);
    // A guarded pointer, since the test has to see the moment at which the viewer is deleted.
    QPointer<ImageViewController> viewer = open(1, five);
    ViewerTestAccess::libraryEditing(*viewer)->deleteImageFromLibrary();
    ASSERT_TRUE(waitUntil([&] { return answerer.questions().size() == 1; }));
    navigation->popViewController(false);
    // The question is released only after the viewer is gone, so the completion is certain to come
    // too late for it. The deletion itself still has to take effect.
    ASSERT_TRUE(waitUntil([&] { return viewer.isNull(); }));
    answerer.release();
    settle();
    EXPECT_EQ(PHAsset::fetchAssets(QStringList{ids[1]}).count(), 0);

    // A removal whose completion finds the viewer gone.
    viewer = open(2, five);
    // Nothing is held this time: the removal is requested and the viewer popped right after it.
    // The album must lose the photo whether or not a viewer is left to hear of it.
    ViewerTestAccess::libraryEditing(*viewer)->removeImageFromAlbum();
    navigation->popViewController(false);
    ASSERT_TRUE(waitUntil([&] { return viewer.isNull(); }));
    settle();
    EXPECT_FALSE(membersOf(five).contains(ids[2]));

    // The picker's Apply, with the viewer popped during the dismissal.
    viewer = open(3, five);
    PickerViewController* dialog = openAddToAlbum(viewer);
    ASSERT_NE(dialog, nullptr);
    // Row 0 would bring the name alert once the dialog is dismissed. With the viewer popped there
    // is no screen for it, and it must not turn up on the root either.
    dialog->albumPickerView()->selectRow(0, 0, false);
    dialog->apply();
    navigation->popViewController(false);
    ASSERT_TRUE(waitUntil([&] { return viewer.isNull(); }));
    settle();
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// ---- Add to Album --------------------------------------------------------

TEST_F(ViewerEditing, AddToAlbumListsTheAlbumsThatTakePhotosByTitle) {
    // A desktop's collation, which orders numbers by value (the C locale's
    // compares plainly); each case runs in a process of its own.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Titles in the desktop's order with numbers by value, a record without
    // a title, and collections that take no photos (smart and shared).
    FakePhotoLibrary::Batch batch;
    // "Album 10" goes in before "Album 2", so neither the order of insertion nor a plain
    // comparison of the characters gives the expected list.
    const QString album10 = batch.insertAlbum(QStringLiteral("Album 10"));
    const QString album2 = batch.insertAlbum(QStringLiteral("Album 2"));
    const QString untitled = batch.insertAlbum(QStringLiteral("No Title Kept"));
    fake->apply(std::move(batch));
    ASSERT_TRUE(fake->waitUntilIdle());
    // Before the title is taken away below: the record for the untitled album has to exist by
    // then, and this call makes it.
    recordUserAlbums(*delegate);
    CollectionInfoDictionary infos = delegate->collectionInfos.get();
    // The dictionary holds shared records, so changing the one that value() returns changes the
    // entry without inserting it again.
    infos.value(untitled)->setTitle(std::nullopt);
    const auto smart = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumFavorites);
    ASSERT_GT(smart.count(), 0);
    // Marked like the records of the user albums, so it has to be left out because of the kind of
    // its collection.
    infos.insert(smart[0].localIdentifier(),
                 std::make_shared<CollectionInfo>(smart[0], true, QStringLiteral("Favorites"),
                                                  std::nullopt, std::nullopt));
    // A record made with no collection at all: there is no album to add a photo to, so it must not
    // become a row.
    infos.insert(QStringLiteral("placeholder"), std::make_shared<CollectionInfo>());
    delegate->collectionInfos.set(infos);

    ImageViewController* viewer = open(1, five);
    PickerViewController* dialog = openAddToAlbum(viewer);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->alertTitle(), QStringLiteral("Add to Album"));
    EXPECT_EQ(dialog->alertMessage(), QString());
    EXPECT_EQ(
        dialog->pickerTitles(),
        (QStringList{QStringLiteral("New Album"), QStringLiteral("---"), QStringLiteral("Album 2"),
                     QStringLiteral("Album 10"), QStringLiteral("Clips"), QStringLiteral("Five")}));
    // Nothing remembered: "New Album".
    EXPECT_EQ(dialog->albumPickerView()->selectedRow(0), 0);
    // The rows are 0 "New Album", 1 the record without a title, shown as "---", 2 "Album 2" and 3
    // "Album 10". The identifier is stored by the time the dialog has closed, and the photo is
    // checked after the library has settled.
    applyRow(dialog, 3);
    EXPECT_EQ(Settings::lastAddAlbumIdentifier.read(), album10);
    settle();
    EXPECT_TRUE(membersOf(album10).contains(ids[1]));

    // The remembered album is preselected; a gone one or a number is row 0.
    struct Remembered {
        const char* name;
        std::function<void()> store;
        int row;
    };
    // Each store runs just before its dialog opens, since the row is chosen on opening. The number
    // 3 lies under the same key and would be a valid row; expecting row 0 shows that it is not
    // taken for one.
    const Remembered remembered[] = {
        {"Album 10", [&] { Settings::lastAddAlbumIdentifier.write(album10); }, 3},
        {"Album 2", [&] { Settings::lastAddAlbumIdentifier.write(album2); }, 2},
        {"a gone album", [&] { Settings::lastAddAlbumIdentifier.write(QStringLiteral("gone")); },
         0},
        {"a number",
         [&] { UserDefaults::standard().setInteger(QStringLiteral("lastAddAlbumIdentifier"), 3); },
         0},
    };
    for (const Remembered& r : remembered) {
        SCOPED_TRACE(r.name);
        r.store();
        dialog = openAddToAlbum(viewer);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->albumPickerView()->selectedRow(0), r.row);
        QPointer<PickerViewController> open = dialog;
        // Cancel instead of Apply, so that no photo is added and no album is remembered by the
        // dialog itself.
        dialog->cancel();
        ASSERT_TRUE(waitUntil([&] { return open.isNull(); }));
    }
}

TEST_F(ViewerEditing, TheKeyIsWrittenBeforeTheChangeAlsoWhenItFails) {
    ImageViewController* viewer = open(1, five);
    PickerViewController* dialog = openAddToAlbum(viewer);
    ASSERT_NE(dialog, nullptr);
    // Makes sure that row 1 is the album which is about to go, as the rest of the test chooses by
    // row.
    ASSERT_EQ(dialog->pickerTitles().value(1), QStringLiteral("Clips"));
    // The album goes while the dialog is open: the addition fails.
    fake->removeAlbum(clips);
    ASSERT_TRUE(fake->waitUntilIdle());
    // The open dialog still has its old rows, so row 1 stands for "Clips" even though that album
    // no longer exists. Its identifier is remembered all the same.
    applyRow(dialog, 1);
    EXPECT_EQ(Settings::lastAddAlbumIdentifier.read(), clips);
    settle();
    // The failed addition must neither bring the album back nor do anything to the photo.
    EXPECT_FALSE(albumTitled(QStringLiteral("Clips")));
    EXPECT_TRUE(PHAsset::fetchAssets(QStringList{ids[1]}).count() == 1);
}

TEST_F(ViewerEditing, WithoutAnAlbumThatTakesPhotosOnlyNewAlbumIsOffered) {
    // Empties the records while the albums stay in the library, which shows that the dialog's list
    // comes from the records.
    delegate->collectionInfos.set({});
    ImageViewController* viewer = open(1, five);
    PickerViewController* dialog = openAddToAlbum(viewer);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->pickerTitles(), QStringList{QStringLiteral("New Album")});
}

// ---- New album -----------------------------------------------------------

TEST_F(ViewerEditing, CreateAndAddFollowsTheNameAsOneTypesAndEscapeCancels) {
    // Asset 5 is the video, so the alert's title has to say "Add Video" where the other tests get
    // "Add Photo".
    ImageViewController* viewer = open(5, clips);
    UIAlertController* alert = openNewAlbumAlert(viewer);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), QStringLiteral("Create New Album and Add Video"));
    EXPECT_EQ(alert->message(), QStringLiteral("Enter a name for this album."));
    ASSERT_EQ(alert->textFields().size(), 1u);
    QLineEdit* field = alert->textFields().front();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Title"));
    // The index of the action that depends on the text field. It has a value while the name alert
    // is open and is empty again afterwards, so the tests use it both to choose the action and to
    // see that the alert is done.
    const std::optional<int> action =
        ViewerTestAccess::libraryEditing(*viewer)->textFieldInputAction();
    ASSERT_TRUE(action);
    EXPECT_EQ(alert->actions()[std::size_t(*action)].title, QStringLiteral("Create & Add"));
    EXPECT_EQ(alert->preferredAction(), *action);
    QPushButton* create = buttonTitled(alert->dialog(), QStringLiteral("Create & Add"));
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create->isEnabled());
    // Real key events, so the button has to follow each change: "Tr" and "T" enable it, and the
    // second Backspace leaves an empty field and disables it.
    QTest::keyClicks(field, QStringLiteral("Tr"));
    EXPECT_TRUE(create->isEnabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(create->isEnabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(create->isEnabled());
    // Blanks are a name.
    QTest::keyClicks(field, QStringLiteral("  "));
    EXPECT_TRUE(create->isEnabled());
    // Clearing the field by program sends no key events, and the button has to follow that as
    // well.
    field->clear();
    EXPECT_FALSE(create->isEnabled());

    QTest::keyClick(alert->dialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return viewer->presentedViewController() == nullptr; }));
    // The index has to be cleared on Escape too, not just after a chosen action; a stale one would
    // point into an alert that is gone.
    ASSERT_TRUE(waitUntil(
        [&] { return !ViewerTestAccess::libraryEditing(*viewer)->textFieldInputAction(); }));
    settle();
    // The regular subtype leaves out the shared "Nature", so the two are "Five" and "Clips":
    // nothing was created.
    EXPECT_EQ(PHAssetCollection::fetchAssetCollections(PHAssetCollectionType::album,
                                                       PHAssetCollectionSubtype::albumRegular)
                  .count(),
              2);
}

TEST_F(ViewerEditing, ANewAlbumNameIsRefusedOnlyWhenCanonicallyEqual) {
    // An "e" followed by a combining accent. Unicode counts this as canonically equal to the
    // single letter typed in the second case, although the code units differ.
    fake->insertAlbum(QStringLiteral("Cafe\u0301"));
    ASSERT_TRUE(fake->waitUntilIdle());
    recordUserAlbums(*delegate);
    struct Case {
        const char* name;
        QString typed;
        bool refused;
    };
    // Equality goes as far as canonical equivalence and no further: case and a trailing blank make
    // a new name. The last two cases create their albums, so "five" is already there when "Five "
    // is tried.
    const Case cases[] = {
        {"exactly equal", QStringLiteral("Five"), true},
        {"composed against decomposed", QStringLiteral("Caf\u00e9"), true},
        {"only the case differs", QStringLiteral("five"), false},
        {"a trailing blank", QStringLiteral("Five "), false},
    };
    ImageViewController* viewer = open(1, five);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIAlertController* alert = openNewAlbumAlert(viewer);
        ASSERT_NE(alert, nullptr);
        alert->textFields().front()->setText(c.typed);
        // Chooses "Create & Add" by the index the editing keeps, so the test does not depend on
        // the order of the actions.
        alert->choose(*ViewerTestAccess::libraryEditing(*viewer)->textFieldInputAction());
        EXPECT_TRUE(waitUntil(
            [&] { return !ViewerTestAccess::libraryEditing(*viewer)->textFieldInputAction(); }));
        if (c.refused) {
            auto* notice = presented<UIAlertController>(viewer);
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->message(),
                      QStringLiteral("An album \"%1\" does already exist. Please enter a "
                                     "different name.")
                          .arg(c.typed));
            EXPECT_EQ(actionTitles(*notice), QStringList{QStringLiteral("OK")});
            // OK opens the name alert again, empty: a new one, which may lie
            // where the freed notice lay, so it is told from the notice by a
            // guarded pointer, which knows when the notice is gone.
            const QPointer<UIAlertController> chosen = notice;
            notice->choose(0);
            // Three conditions: an alert is presented, it is not the notice, and its dialog is
            // built. Once the notice is deleted the guarded pointer is null, and any alert differs
            // from that, even one at the same address.
            ASSERT_TRUE(waitUntil([&] {
                auto* again = dynamic_cast<UIAlertController*>(viewer->presentedViewController());
                return again && again != chosen.data() && again->dialog();
            }));
            // Fetched again because the pointer in the lambda is gone with it; the wait has just
            // shown that there is one.
            auto* again = dynamic_cast<UIAlertController*>(viewer->presentedViewController());
            EXPECT_EQ(again->alertTitle(), QStringLiteral("Create New Album and Add Photo"));
            EXPECT_TRUE(again->textFields().front()->text().isEmpty());
            EXPECT_TRUE(ViewerTestAccess::libraryEditing(*viewer)->textFieldInputAction());
            again->choose(actionIndex(*again, QStringLiteral("Cancel")));
            ASSERT_TRUE(waitUntil([&] { return viewer->presentedViewController() == nullptr; }));
            settle();
            // "Five" exists from the start and is exempt. For the composed "Café" nothing may be
            // found, which works because albumTitled does not match the decomposed album.
            EXPECT_FALSE(albumTitled(c.typed) && c.typed != QStringLiteral("Five"));
        } else {
            ASSERT_TRUE(waitUntil([&] { return viewer->presentedViewController() == nullptr; }));
            // The album is made first and filled later, so the wait asks for both: an album of
            // this title and the photo in it.
            ASSERT_TRUE(waitUntil([&] {
                const auto made = albumTitled(c.typed);
                return made && membersOf(made->localIdentifier()).contains(ids[1]);
            }));
            EXPECT_EQ(Settings::lastAddAlbumIdentifier.read(),
                      albumTitled(c.typed)->localIdentifier());
            // Brings the new album into the records before the next name is tried.
            recordUserAlbums(*delegate);
        }
    }
}

TEST_F(ViewerEditing, ACreationThatFailsSaysSoAndAddsNothing) {
    ImageViewController* viewer = open(1, five);
    UIAlertController* alert = openNewAlbumAlert(viewer);
    ASSERT_NE(alert, nullptr);
    // The name is entered while the library may still be changed, so the dialogs come up normally
    // and the creation is the step that fails.
    alert->textFields().front()->setText(QStringLiteral("Trip"));
    // A library that may no longer be changed.
    fake->setAuthorization(PHAuthorizationStatus::denied);
    ASSERT_TRUE(fake->waitUntilIdle());
    // The notice may lie where the freed name alert lay: it is told from the
    // alert by a guarded pointer, which knows when the alert is gone.
    const QPointer<UIAlertController> chosen = alert;
    alert->choose(*ViewerTestAccess::libraryEditing(*viewer)->textFieldInputAction());
    UIAlertController* notice = nullptr;
    // Waits for an alert that is not the name alert; stopping at the first alert found could give
    // the one that is just closing.
    ASSERT_TRUE(waitUntil([&] {
        notice = dynamic_cast<UIAlertController*>(viewer->presentedViewController());
        return notice && notice != chosen.data();
    }));
    EXPECT_EQ(notice->message(), QStringLiteral("An album \"Trip\" could not be created."));
    EXPECT_EQ(actionTitles(*notice), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(notice->preferredAction(), 0);
    // Unlike an addition to an existing album, which is remembered even if it fails, a creation
    // that fails leaves no identifier to remember.
    EXPECT_TRUE(Settings::lastAddAlbumIdentifier.read().isEmpty());
    notice->choose(0);
    ASSERT_TRUE(waitUntil([&] { return viewer->presentedViewController() == nullptr; }));
}

TEST_F(ViewerEditing, ACreationFailureAfterBackShowsNothing) {
    QPointer<ImageViewController> viewer = open(1, five);
    UIAlertController* alert = openNewAlbumAlert(viewer);
    ASSERT_NE(alert, nullptr);
    alert->textFields().front()->setText(QStringLiteral("Trip"));
    fake->setAuthorization(PHAuthorizationStatus::denied);
    ASSERT_TRUE(fake->waitUntilIdle());
    // The creation is started and the viewer popped before the failure is dealt with, so the
    // notice has no screen left. The root must not show it instead.
    alert->choose(*ViewerTestAccess::libraryEditing(*viewer)->textFieldInputAction());
    navigation->popViewController(false);
    ASSERT_TRUE(waitUntil([&] { return viewer.isNull(); }));
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// ---- A folder library: the trash, the camera, names as data -----------------

class ViewerEditingOnFolder : public ShownScreenTest {
  protected:
    void SetUp() override {
        // The files are written before the library is opened, so that p0 to p2 are there when it
        // first reads the folder.
        for (int i = 0; i < 3; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(QColor(60 * i, 120, 90));
            ASSERT_TRUE(writeJpeg(library.path(QStringLiteral("p%1.jpg").arg(i)), image, 90));
        }
        library.open();
        library.library->setDeletionConfirmationHandler(answerer.handler());
        startDelegate();
        UIStoryboard::storyboard(QStringLiteral("Main"))
            .registerViewController(PickerDialogEntry::storyboardIdentifier,
                                    [] { return new PickerViewController; });
        showWindow();
    }
    void TearDown() override {
        answerer.release();
        // The factory is shared by the whole process and not kept by this fixture, so it is taken
        // away here and no later test finds a fake camera.
        UIImagePickerController::setSourceFactoryForTesting({});
        UIStoryboard::storyboard(QStringLiteral("Main")).clear();
        ShownScreenTest::TearDown();
        // Last, so the library is still open while the base class takes down the window and the
        // delegate. The answerer, a member of this fixture, still exists as well.
        library.close();
    }
    // The file must be in the library, as the asset found is dereferenced without a check. No
    // collection is set, so Delete asks at once, without a sheet.
    ImageViewController* open(const QString& fileName) {
        auto* viewer = new ImageViewController(delegate.get());
        viewer->setInitialAsset(*TemporaryLibrary::assetNamed(fileName));
        return push(viewer, [viewer] { return viewer->currentlyViewedAsset().has_value(); });
    }
    void settle() {
        ASSERT_TRUE(library.library->waitUntilIdle());
        QCoreApplication::processEvents();
        ASSERT_TRUE(library.library->waitUntilIdle());
    }
    // Looks among the toolbar's items and not at the enabled state: without a camera the button is
    // left out of the toolbar altogether.
    bool hasCameraButton(ImageViewController* viewer) const {
        const auto& items = overlaysOf(viewer)->moreToolbar2()->items();
        return std::find(items.begin(), items.end(), barsOf(viewer).cameraButton) != items.end();
    }

    TemporaryLibrary library;
    Answerer answerer;
};

TEST_F(ViewerEditingOnFolder, ADeletedPhotosFileGoesToTheTrash) {
    answerer.answer(true);
    ImageViewController* viewer = open(QStringLiteral("p1.jpg"));
    barsOf(viewer).deleteImageButton->trigger();
    settle();
    EXPECT_EQ(answerer.questions(), QStringList{QStringLiteral("Move this photo to the trash?")});
    EXPECT_FALSE(QFile::exists(library.path(QStringLiteral("p1.jpg"))));
    // The desktop's trash lies under XDG_DATA_HOME, so the test needs that variable to be set. The
    // file has to turn up there under its own name, which tells moving it from deleting it.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/p1.jpg")));
    EXPECT_FALSE(TemporaryLibrary::assetNamed(QStringLiteral("p1.jpg")));
}

TEST_F(ViewerEditingOnFolder, ACapturedPhotoBecomesAnImportedAssetAndCancelGivesNothing) {
    // Asked before a fake source is set, so this is the machine's own state. With a real camera
    // attached the part without one is skipped.
    if (!UIImagePickerController::isSourceTypeAvailable(
            UIImagePickerControllerSourceType::camera)) {
        // No camera: no button, and the action only closes the overlays.
        ImageViewController* bare = open(QStringLiteral("p0.jpg"));
        EXPECT_FALSE(hasCameraButton(bare));
        // Called directly, since there is no button to press.
        bare->makePhoto(nullptr);
        EXPECT_EQ(bare->presentedViewController(), nullptr);
        navigation->popViewController(false);
        ASSERT_TRUE(waitUntil([&] { return navigation->topViewController() == root; }));
    }
    // Set before the next viewer is opened: the one above was built without a camera and has no
    // button for it.
    UIImagePickerController::setSourceFactoryForTesting(
        [] { return std::make_unique<FakeCameraSource>(QSize(320, 240)); });
    ImageViewController* viewer = open(QStringLiteral("p0.jpg"));
    EXPECT_TRUE(hasCameraButton(viewer));
    const qint64 before = TemporaryLibrary::allAssets().count();

    // Cancel first, then the photo, with one count taken before both. Exactly one more asset at
    // the end means that Cancel added none.
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take ? "Take Photo" : "Cancel");
        barsOf(viewer).cameraButton->trigger();
        auto* picker = dynamic_cast<UIImagePickerController*>(viewer->presentedViewController());
        ASSERT_NE(picker, nullptr);
        // The button is enabled later than the picker appears, and a click on it before that would
        // do nothing.
        ASSERT_TRUE(waitUntil([&] { return picker->takePhotoButton()->isEnabled(); }));
        QPointer<UIImagePickerController> open = picker;
        (take ? picker->takePhotoButton() : picker->cancelButton())->click();
        ASSERT_TRUE(waitUntil([&] { return open.isNull(); }));
        settle();
    }
    // The import goes on after the picker has closed, so the new asset is waited for and not just
    // looked up.
    ASSERT_TRUE(waitUntil([&] { return TemporaryLibrary::allAssets().count() == before + 1; }));
    QString imported;
    // The captured photo is told from the three others by the folder its file lies in. Reading
    // that file back shows that it was written whole, in the camera's size.
    for (const PHAsset& a : TemporaryLibrary::allAssets())
        if (a.filePath().displayString().contains(QStringLiteral("/Imported/")))
            imported = a.filePath().displayString();
    ASSERT_FALSE(imported.isEmpty());
    EXPECT_EQ(QImage(imported).size(), QSize(320, 240));
}

TEST_F(ViewerEditingOnFolder, AlbumNamesStayDataAndShowAsTyped) {
    // Names that would go wrong if they were used as a path, pasted into an SQL statement or taken
    // for a format pattern, then text from right to left, an emoji, a decomposed accent, blanks
    // alone and a title of 5000 characters. Each has to come back unchanged.
    const QStringList names = {
        QStringLiteral("/"),
        QStringLiteral(".."),
        QStringLiteral("../../etc"),
        QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("x'); DROP TABLE albums; --"),
        QStringLiteral("%1 %@ %d"),
        QStringLiteral("\u05D0\u05DC\u05D1\u05D5\u05DD \u05E9\u05DC\u05D9"),
        QStringLiteral("Beach \U0001F3D6\uFE0F"),
        QStringLiteral("Cafe\u0301"),
        QStringLiteral("   "),
        QString(5000, QLatin1Char('w')),
    };
    ImageViewController* viewer = open(QStringLiteral("p2.jpg"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.left(40).toStdString());
        // Opens the name alert directly for the photo shown, without the picker before it.
        ViewerTestAccess::libraryEditing(*viewer)->showNewAlbumAlert(
            *viewer->currentlyViewedAsset());
        UIAlertController* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            alert = dynamic_cast<UIAlertController*>(viewer->presentedViewController());
            return alert && alert->dialog();
        }));
        alert->textFields().front()->setText(name);
        alert->choose(*ViewerTestAccess::libraryEditing(*viewer)->textFieldInputAction());
        ASSERT_TRUE(waitUntil([&] { return viewer->presentedViewController() == nullptr; }));
        // The album must be found under exactly the typed title and hold the one photo, so the
        // addition is complete before the next name is entered.
        ASSERT_TRUE(waitUntil([&] {
            const auto made = albumTitled(name);
            return made && PHAsset::fetchAssets(*made).count() == 1;
        }));
    }
    // Kept by the catalog across a restart, and listed as typed.
    library.open();
    // Still the three photos: names such as "../../etc" have added no asset and taken none away.
    EXPECT_EQ(TemporaryLibrary::allAssets().count(), 3);
    // Filled from the reopened library, so the titles listed below come from what the catalog
    // kept.
    recordUserAlbums(*delegate);
    PickerViewController* dialog = nullptr;
    viewer->addImage(barsOf(viewer).addToAlbumButton);
    ASSERT_TRUE(waitUntil([&] {
        dialog = dynamic_cast<PickerViewController*>(viewer->presentedViewController());
        return dialog != nullptr;
    }));
    QStringList listed = dialog->pickerTitles();
    // One row for each of the eleven names plus "New Album", which makes twelve. That first row is
    // dropped, and the rest are looked up without regard to their order, as sorting is not the
    // subject here.
    ASSERT_EQ(listed.size(), names.size() + 1);
    listed.removeFirst();
    for (const QString& name : names)
        EXPECT_TRUE(listed.contains(name)) << name.left(40).toStdString();
}

}  // namespace
}  // namespace vorla::test
