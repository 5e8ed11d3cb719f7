// The document picker through what the user does: choose a folder or cancel,
// cancel the copy; the files arrive under free names off the main thread,
// the delegate hears the outcome, and a failure says so and keeps every
// source.
#include "platform/system/UserDefaults.h"
#include "platform/ui/ApplicationWindow.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIViewController.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

namespace vorla {
namespace {

// Replaces the content of an existing file; a short write counts as failure.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Records what the picker tells its delegate. The optional tells "not called yet" from "called
// with an empty list", and told() turns true on either callback, which is what the tests wait for.
struct Outcome : UIDocumentPickerDelegate {
    void documentPickerDidPickDocumentsAt(UIDocumentPickerViewController&,
                                          const QVector<QUrl>& urls) override {
        picked = urls;
    }
    void documentPickerWasCancelled(UIDocumentPickerViewController&) override { cancelled = true; }
    bool told() const { return picked.has_value() || cancelled; }
    std::optional<QVector<QUrl>> picked;
    bool cancelled = false;
};

// Shows a window with one screen that presents the pickers, over a temporary directory with two
// folders: export holds the sources and chosen is the destination. A test presents a picker, waits
// for its folder dialog, answers it in code, waits for the outcome and then checks the files on
// disk. The dialogs and transfers finish through the event loop, hence the many waits.
class UIDocumentPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = new UIViewController;
        window.resize(800, 600);
        window.setCentralWidget(screen->pageWidget());
        // Ties the screen's lifetime to the window, which deletes it as a child; no test deletes
        // it.
        screen->setParent(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QDir().mkpath(exportFolder());
        QDir().mkpath(chosen());
    }
    QString exportFolder() const { return dir.filePath("export"); }
    QString chosen() const { return dir.filePath("chosen"); }
    QUrl exported(const QString& name, const QByteArray& bytes) const {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(write(exportFolder() + "/" + name, bytes));
        return QUrl::fromLocalFile(exportFolder() + "/" + name);
    }
    // As a container tells a screen it is on screen.
    static void appear(UIViewController& controller) {
        // The two calls belong together and in this order; isShown is checked once the transition
        // has ended. A failed ASSERT leaves only this helper, not the calling test.
        controller.beginAppearanceTransition(true, false);
        controller.endAppearanceTransition();
        ASSERT_TRUE(controller.isShown());
    }
    UIDocumentPickerViewController* present(QVector<QUrl> urls, UIDocumentPickerMode mode) {
        auto* picker = new UIDocumentPickerViewController(std::move(urls), mode);
        // Set before the picker is presented, so that no outcome can come before there is someone
        // to hear it. The picker goes away by itself after its outcome, so a test that looks at it
        // later holds it in a QPointer.
        picker->setDelegate(&outcome);
        screen->present(picker, true);
        return picker;
    }

    // Declared before the window and so destroyed after it: the files outlast the widgets and
    // controllers.
    QTemporaryDir dir;
    ApplicationWindow window;
    UIViewController* screen = nullptr;
    Outcome outcome;
};

TEST_F(UIDocumentPickerTest, ExportsCopiesUnderFreeNamesAndRemembersTheFolder) {
    // The defaults are shared by the whole process, so a folder remembered by another test has to
    // go before the initial folder is checked.
    UserDefaults::standard().removeObjectForKey("DocumentPickerLastFolder");
    ASSERT_TRUE(write(chosen() + "/IMG_0001.JPG", "already there"));
    // A link to nowhere still occupies its name, although QFile::exists, which follows links,
    // would say the name is free. The export must notice the link itself and go on to "video1
    // 2.mov".
    ASSERT_EQ(::symlink("/nonexistent", (chosen() + "/video1.mov").toUtf8().constData()), 0);
    const QUrl photo = exported("IMG_0001.JPG", "photo");
    const QUrl video = exported("video1.mov", "video");

    QPointer<UIDocumentPickerViewController> picker =
        present({photo, video}, UIDocumentPickerMode::exportToService);
    ASSERT_TRUE(test::waitUntil(
        [&] { return picker->folderDialog() != nullptr && picker->folderDialog()->isVisible(); }));
    EXPECT_EQ(picker->folderDialog()->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(picker->folderDialog()->windowModality(), Qt::WindowModal);
    // Both sides go through QDir, so that the paths are compared in the same absolute form.
    EXPECT_EQ(QDir(picker->folderDialog()->directory()).absolutePath(),
              QDir(UIDocumentPickerViewController::initialFolder()).absolutePath());
    picker->chooseFolder(chosen());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.told(); }));
    // Must stop the test on failure, since the next line reads the optional.
    ASSERT_TRUE(outcome.picked);
    // The URLs come back in the order they were given, with the number set before the extension:
    // IMG_0001.JPG is taken, so the copy becomes "IMG_0001 2.JPG".
    EXPECT_EQ(*outcome.picked, QVector<QUrl>({QUrl::fromLocalFile(chosen() + "/IMG_0001 2.JPG"),
                                              QUrl::fromLocalFile(chosen() + "/video1 2.mov")}));
    EXPECT_EQ(read(chosen() + "/IMG_0001 2.JPG"), "photo");
    EXPECT_EQ(read(chosen() + "/IMG_0001.JPG"), "already there");
    // The link is still a link, so it was neither replaced nor removed by the export.
    EXPECT_TRUE(QFileInfo(chosen() + "/video1.mov").isSymLink());
    // A copy keeps its sources; the picker goes.
    EXPECT_EQ(read(exportFolder() + "/IMG_0001.JPG"), "photo");
    ASSERT_TRUE(test::waitUntil([&] { return picker == nullptr; }));
    // The successful export stored its folder, which is now where the next chooser starts.
    EXPECT_EQ(UIDocumentPickerViewController::initialFolder(), chosen());
}

// Under German the chooser is German throughout: its title and its accept
// button from the program's table, its labels, Cancel and the rest from Qt's.
TEST_F(UIDocumentPickerTest, UnderGermanTheChooserIsGerman) {
    // The default locale and the translations belong to the whole process, so both are set before
    // the dialog is built and put back at the end of the test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(installTranslations("de"));
    QPointer<UIDocumentPickerViewController> picker =
        present({exported("IMG_0005.JPG", "photo")}, UIDocumentPickerMode::exportToService);
    ASSERT_TRUE(test::waitUntil(
        [&] { return picker->folderDialog() != nullptr && picker->folderDialog()->isVisible(); }));
    QFileDialog* dialog = picker->folderDialog();
    EXPECT_EQ(dialog->windowTitle(), "Ordner wählen");
    QStringList shown;
    // Only visible widgets count, since a file dialog also holds widgets it hides in some modes.
    // Buttons without text, such as those showing just an icon, are left out below.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible())
            shown << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty())
            shown << button->text();
    // One line with all the texts, printed when a check fails, to show what the dialog said
    // instead.
    const std::string texts = shown.join(" | ").toStdString();
    // The list is searched for whole entries, so a label that only contains the words would not
    // match.
    EXPECT_TRUE(shown.contains("Suchen in:")) << texts;
    EXPECT_TRUE(shown.contains("Verzeichnis:")) << texts;
    EXPECT_TRUE(shown.contains("Wählen")) << texts;
    EXPECT_TRUE(shown.contains("Abbrechen")) << texts;
    for (const char* english : {"Look in:", "Directory:", "Files of type:", "Cancel", "Choose"})
        EXPECT_FALSE(shown.contains(english)) << texts;
    // Rejecting the dialog ends the picker as cancelled. The test waits for the picker to be gone
    // before it changes the language back.
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.cancelled && picker == nullptr; }));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installTranslations("en");
}

TEST_F(UIDocumentPickerTest, APreparedDialogIsTheOneShownAtTheFolderChosenSince) {
    UserDefaults::standard().setString("DocumentPickerLastFolder", chosen());
    UIDocumentPickerViewController::prepareFolderDialog(*screen);
    // The second call must find the dialog built by the first and add none, as the count of one
    // shows.
    UIDocumentPickerViewController::prepareFolderDialog(*screen);
    // The prepared dialog is found as a descendant of the screen's window. The size is asserted
    // because the first entry is read right after.
    const QList<QFileDialog*> built = window.findChildren<QFileDialog*>();
    ASSERT_EQ(built.size(), 1);
    QPointer<QFileDialog> prepared = built[0];
    EXPECT_FALSE(prepared->isVisible());
    // The user chose another folder in between.
    UserDefaults::standard().setString("DocumentPickerLastFolder", exportFolder());
    QPointer<UIDocumentPickerViewController> picker =
        present({exported("IMG_0003.JPG", "photo")}, UIDocumentPickerMode::exportToService);
    ASSERT_TRUE(test::waitUntil(
        [&] { return picker->folderDialog() != nullptr && picker->folderDialog()->isVisible(); }));
    // The very dialog prepared earlier, not an equal one. Its folder was looked up again on
    // presenting: it was built for the chosen folder and opens at the export folder.
    EXPECT_EQ(picker->folderDialog(), prepared.data());
    EXPECT_EQ(picker->folderDialog()->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(QDir(picker->folderDialog()->directory()).absolutePath(),
              QDir(exportFolder()).absolutePath());
    picker->folderDialog()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.cancelled && picker == nullptr; }));
    // Taken by that picker, it went with it; the next picker builds its own.
    EXPECT_TRUE(prepared.isNull());
    // Without the reset, cancelled would still be true from the first round and the wait below
    // would no longer depend on the second picker's answer.
    outcome = Outcome();
    picker = present({exported("IMG_0004.JPG", "photo")}, UIDocumentPickerMode::exportToService);
    ASSERT_TRUE(test::waitUntil([&] { return picker->folderDialog() != nullptr; }));
    picker->folderDialog()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.cancelled && picker == nullptr; }));
    // The second picker's own dialog went with it too, and nothing prepared another in its place.
    EXPECT_TRUE(window.findChildren<QFileDialog*>().isEmpty());
}

TEST_F(UIDocumentPickerTest, AnIdleScreenGetsItsDialogAheadAndAgainAfterAChooserTookIt) {
    UIViewController* idle = screen;
    // Showing the window does not tell the screen that it appeared, so the test does so before it
    // makes the idle request.
    appear(*idle);
    // Only files a request; the dialog is built later from the event loop. The check that follows
    // runs before any event is processed and so must find no dialog.
    UIDocumentPickerViewController::prepareFolderDialogWhenIdle(*idle);
    // Nothing is built in the event that asks.
    EXPECT_TRUE(window.findChildren<QFileDialog*>().isEmpty());
    ASSERT_TRUE(test::waitUntil(
        [&] { return UIDocumentPickerViewController::preparedFolderDialog(&window) != nullptr; }));
    // A QPointer, so that the end of the test can see this dialog being deleted.
    QPointer<QFileDialog> first = UIDocumentPickerViewController::preparedFolderDialog(&window);
    EXPECT_FALSE(first->isVisible());
    // Asked again while one waits: still one.
    UIDocumentPickerViewController::prepareFolderDialogWhenIdle(*idle);
    EXPECT_FALSE(UIDocumentPickerViewController::isFolderDialogRequestPending());
    EXPECT_EQ(window.findChildren<QFileDialog*>().size(), 1);

    // A folder chosen since the dialog was built is where it opens.
    UserDefaults::standard().setString("DocumentPickerLastFolder", chosen());
    auto* picker = new UIDocumentPickerViewController({exported("IMG_0005.JPG", "photo")},
                                                      UIDocumentPickerMode::exportToService);
    picker->setDelegate(&outcome);
    QPointer<UIDocumentPickerViewController> shown(picker);
    idle->present(picker, true);
    ASSERT_TRUE(test::waitUntil(
        [&] { return shown->folderDialog() != nullptr && shown->folderDialog()->isVisible(); }));
    // The chooser takes over the dialog that was built ahead, and the checks below make sure it
    // was set up for this use: folders only, modal to the window and opened at the folder stored
    // since.
    EXPECT_EQ(shown->folderDialog(), first.data());
    EXPECT_EQ(shown->folderDialog()->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(shown->folderDialog()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QDir(shown->folderDialog()->directory()).absolutePath(),
              QDir(chosen()).absolutePath());
    shown->chooseFolder(chosen());
    // Waits for the picker to be gone as well as for the outcome, because the replacement is
    // looked for only after that.
    ASSERT_TRUE(test::waitUntil([&] { return outcome.told() && shown == nullptr; }));
    ASSERT_TRUE(outcome.picked);
    EXPECT_EQ(read(chosen() + "/IMG_0005.JPG"), "photo");

    // The spent dialog went with its chooser; a fresh one follows, hidden.
    ASSERT_TRUE(test::waitUntil([&] {
        return first.isNull() &&
               UIDocumentPickerViewController::preparedFolderDialog(&window) != nullptr;
    }));
    EXPECT_FALSE(UIDocumentPickerViewController::preparedFolderDialog(&window)->isVisible());
    EXPECT_EQ(window.findChildren<QFileDialog*>().size(), 1);
}

TEST_F(UIDocumentPickerTest, AnIdleRequestForAScreenThatWentBuildsNothing) {
    // A screen in a window of its own, closed before the quiet moment.
    auto* other = new ApplicationWindow;
    auto* gone = new UIViewController;
    other->setCentralWidget(gone->pageWidget());
    gone->setParent(other);
    other->show();
    appear(*gone);
    UIDocumentPickerViewController::prepareFolderDialogWhenIdle(*gone);
    // Deletes the window and its screen before the event loop has run, so the request is still
    // pending when its screen disappears.
    delete other;
    // Once nothing is pending the request has been dealt with, and only then does the absence of a
    // dialog mean something.
    ASSERT_TRUE(test::waitUntil(
        [] { return !UIDocumentPickerViewController::isFolderDialogRequestPending(); }));
    // The window that would have held the dialog is gone, so all widgets of the application are
    // searched.
    for (QWidget* widget : QApplication::allWidgets())
        EXPECT_EQ(qobject_cast<QFileDialog*>(widget), nullptr);
}

// Each case ends in one of two states: the file is in the chosen folder and gone from the source,
// or it is still at the source and the chosen folder is empty.
TEST_F(UIDocumentPickerTest, MovesAcrossFileSystemsAndCancelsWithoutTouchingAFile) {
    const struct {
        const char* name;
        bool cancelDialog;
        bool cancelTransfer;
    } cases[] = {
        {"moved", false, false},
        {"folder dialog cancelled", true, false},
        {"copy cancelled", false, true},
    };
    // 24 << 20 is 25,165,824 bytes, or 24 MiB, so the transfer has real work to do.
    const QByteArray big(24 << 20, 'm');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcome = Outcome();
        // The first case leaves video.MOV behind; with it still there the name would be taken in
        // later cases, and the folder listing would be wrong. The source is written anew as well,
        // since a move removes it.
        QDir(chosen()).removeRecursively();
        QDir().mkpath(chosen());
        const QUrl video = exported("video.MOV", big);
        UIDocumentPickerViewController* picker =
            present({video}, UIDocumentPickerMode::moveToService);
        // Set before a folder is chosen, because the choice starts the transfer.
        picker->setTransferSeam({true, false});
        ASSERT_TRUE(test::waitUntil([&] { return picker->folderDialog() != nullptr; }));
        if (c.cancelDialog) {
            picker->folderDialog()->reject();
        } else {
            // The cancel follows directly, with no turn of the event loop in this test between the
            // two calls.
            picker->chooseFolder(chosen());
            if (c.cancelTransfer)
                picker->cancelTransfer();
        }
        // A longer limit than the default, for the size of the file.
        ASSERT_TRUE(test::waitUntil([&] { return outcome.told(); }, 20000));
        const bool moved = !c.cancelDialog && !c.cancelTransfer;
        EXPECT_EQ(outcome.cancelled, !moved);
        EXPECT_EQ(QFile::exists(exportFolder() + "/video.MOV"), !moved);
        // Hidden entries are listed too, so a partial copy left under a hidden name would also
        // fail the check.
        EXPECT_EQ(QDir(chosen()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  moved ? QStringList{"video.MOV"} : QStringList{});
        if (moved)
            EXPECT_EQ(read(chosen() + "/video.MOV"), big);
        // The next case presents on the same screen, so the last picker has to be gone first.
        test::waitUntil([&] { return screen->presentedViewController() == nullptr; });
    }
}

TEST_F(UIDocumentPickerTest, AFailureSaysSoAndKeepsTheSource) {
    // Unwritable even for root: sysfs refuses new files.
    const QString unwritable = ::geteuid() == 0 ? QStringLiteral("/sys/kernel") : chosen();
    if (::geteuid() != 0)
        QFile::setPermissions(chosen(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QUrl photo = exported("IMG_0002.PNG", "photo");
    UIDocumentPickerViewController* picker = present({photo}, UIDocumentPickerMode::moveToService);
    picker->setTransferSeam({true, false});
    ASSERT_TRUE(test::waitUntil([&] { return picker->folderDialog() != nullptr; }));
    picker->chooseFolder(unwritable);
    ASSERT_TRUE(test::waitUntil([&] { return outcome.told(); }));
    // A failed transfer reaches the delegate as a cancellation, not as a pick with an empty list;
    // the reason is shown to the user in an alert.
    EXPECT_TRUE(outcome.cancelled);
    // Even in move mode the source may go only after its copy has succeeded.
    EXPECT_EQ(read(exportFolder() + "/IMG_0002.PNG"), "photo");
    UIAlertController* alert = nullptr;
    // The alert may come after the delegate was told. Until then the screen presents the picker or
    // nothing, and the cast gives null, so the wait goes on.
    ASSERT_TRUE(test::waitUntil([&] {
        alert = dynamic_cast<UIAlertController*>(screen->presentedViewController());
        return alert != nullptr && alert->dialog() != nullptr && alert->dialog()->isVisible();
    }));
    EXPECT_EQ(alert->message(), "The file could not be saved in the chosen folder.");
    // Answers the alert with its first action, as a user would to close it.
    alert->choose(0);
    // Gives the owner write permission back before the temporary directory is cleaned up.
    QFile::setPermissions(chosen(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace vorla
