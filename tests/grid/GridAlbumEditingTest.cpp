// Adding the grid's selection to an album, removing and deleting it, on a
// FakePhotoLibrary with the grid in a window: the picker's rows and their
// order, the remembered album, the create dialog with its duplicate check,
// the "Note" about shared items, the action sheet of the delete button, the
// library's deletion question answered yes and no, and a selection changed
// while a deletion runs. The editing's rules are also driven alone, against a
// counting fake of the screen it asks.
#include "grid/CollectionViewController.h"
#include "grid/GridAlbumEditing.h"
#include "grid/ImageViewCell.h"
#include "model/AppDelegate.h"
#include "model/CollectionInfo.h"
#include "model/ImageInfo.h"
#include "model/Settings.h"
#include "model/YearInfo.h"
#include "platform/photos/FakePhotoLibrary.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIStoryboard.h"

#include "GridTestSupport.h"
#include "ShownScreenTest.h"
#include "TestSupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace vorla {
namespace {

using gridtest::makeAsset;
using test::waitUntil;

// What the grid fills in; `choose` applies a row as the dialog does, after
// its dismissal.
class FakePicker : public UIViewController, public PickerDialogEntry {
  public:
    void setAlertTitle(const QString& text) override { title = text; }
    void setAlertMessage(const QString& text) override { message = text; }
    void setApplyButtonTitle(const QString& text) override { applyTitle = text; }
    void setPickerTitles(const QStringList& list) override { titles = list; }
    void setInitialSelectedRow(int row) override { initialRow = row; }
    void setApplyHandler(std::function<void(int)> handler) override { apply = std::move(handler); }
    // The handler is copied into the completion, so it can still run if the picker is gone once
    // its dismissal has ended. Running it after the dismissal matters, as the grid may present the
    // next dialog from within it.
    void choose(int row) {
        dismiss(false, [handler = apply, row] { handler(row); });
    }
    // The message starts as "unset" because the grid is expected to set an empty one: an empty
    // start could not tell a set message from a forgotten one.
    QString title, message = QStringLiteral("unset"), applyTitle;
    QStringList titles;
    // No row of a picker has this number, so a test can see whether the grid chose a row at all.
    int initialRow = -2;
    std::function<void(int)> apply;
};

// Puts a grid on a fake library and stands in for the user. Tests call startLibrary first, then
// create albums and show a grid, and work it through select and presented. What the library was
// asked, and how it is answered, goes through the two atomics at the end.
class GridAlbums : public test::ShownScreenTest {
  protected:
    void SetUp() override {
        setScreenScale(2.0);
        startDelegate();
        // From here on the grid gets a FakePicker whenever it instantiates the picker dialog, so
        // its rows can be read and chosen without any real widget.
        storyboard().registerViewController(PickerDialogEntry::storyboardIdentifier,
                                            [] { return new FakePicker; });
        // The remembered album is a stored setting and would otherwise carry over from an earlier
        // test and change the preselected row.
        Settings::lastAddAlbumIdentifier.remove();
    }

    void startLibrary(const QVector<FakeAsset>& assets) {
        // Hides the base version and calls it first, because the handler below is set on the
        // library that this call creates.
        ShownScreenTest::startLibrary(assets);
        fake->library()->setDeletionConfirmationHandler([this](const QVector<PHAsset>& asked) {
            // Adds one for a question about any number of assets, so the count tells how often the
            // user was asked and not how many photos were involved.
            questions += int(asked.size() > 0);
            return answer.load();
        });
        // Gives the assets their records in the delegate's store, which showGrid later reads to
        // fill a year.
        recordEveryAsset();
    }

    QStringList membersOf(const QString& albumId) {
        // Pending changes have to be finished first, or the list would show the album as it was
        // before them. An unknown album gives an empty list, just as an album without photos does.
        EXPECT_TRUE(fake->waitUntilIdle());
        const auto collections = PHAssetCollection::fetchAssetCollections({albumId});
        QStringList list;
        if (collections.count() == 1)
            for (const PHAsset& asset : PHAsset::fetchAssets(collections[0]))
                list << asset.localIdentifier();
        return list;
    }

    // The user album titled `title` in the library, if any.
    std::optional<PHAssetCollection> libraryAlbum(const QString& title) {
        // Titles are compared code unit by code unit, so "holiday" doesn't find "Holiday", nor
        // does a decomposed "é" find a composed one. If several albums share a title, the first
        // one fetched is returned.
        for (const PHAssetCollection& collection : PHAssetCollection::fetchAssetCollections(
                 PHAssetCollectionType::album, PHAssetCollectionSubtype::albumRegular))
            if (collection.localizedTitle() == title)
                return collection;
        return std::nullopt;
    }

    CollectionViewController* show(CollectionViewController* grid) {
        // The window comes before the push: the grid needs a real size to lay out the cells that
        // select works on.
        showWindow(nullptr, QSize(1024, 768));
        return push(grid, [grid] { return grid->isShown(); });
    }

    // A grid of an album, or of a year (no album) without `albumInfo`.
    CollectionViewController* showGrid(const std::shared_ptr<CollectionInfo>& albumInfo) {
        auto* grid = new CollectionViewController(delegate.get());
        if (albumInfo) {
            grid->setCollectionInfo(albumInfo);
        } else {
            // The year lists the images in the order of ids, so row n of such a grid is ids[n].
            // The tests count on this when they select by row.
            auto year = std::make_shared<YearInfo>(2020);
            std::vector<std::shared_ptr<ImageInfo>> infos;
            const ImageInfoDictionary records = delegate->store.get()->imageInfos();
            for (const QString& asset : ids)
                infos.push_back(records.value(asset));
            year->setImageInfos(infos);
            grid->setYearInfo(year);
        }
        return show(grid);
    }

    void select(CollectionViewController* grid, std::initializer_list<qint64> rows) {
        // The mode is switched on only if it is off, because toggling it again would leave it. A
        // second call therefore adds to a selection that is still going on.
        if (!grid->isSelectingItems())
            grid->toggleSelectionMode();
        for (const qint64 row : rows) {
            // Cells exist only for rows in view, so the row is scrolled in without animation and
            // laid out before its cell is asked for. Otherwise cellForItem could give null for a
            // row further down.
            grid->collectionView()->scrollToItem({0, row}, UICollectionViewScrollPosition::top,
                                                 false);
            grid->collectionView()->layoutIfNeeded();
            auto* cell =
                dynamic_cast<ImageViewCell*>(grid->collectionView()->cellForItem({0, row}));
            // Leaves this helper only, not the test: rows after a missing cell stay unselected.
            ASSERT_TRUE(cell);
            grid->imageSelected(*cell, false);
        }
    }

    // Waits until a controller of type T is presented and gives null if none comes. An older
    // controller of the same type that is still up satisfies it at once, so tests call settled
    // first when one dialog follows another of its kind.
    template <typename T>
    T* presented(CollectionViewController* grid) {
        T* shown = nullptr;
        waitUntil([&] { return (shown = dynamic_cast<T*>(grid->presentedViewController())); });
        return shown;
    }

    // Nothing presented any more (a dismissal has ended).
    static bool settled(CollectionViewController* grid) {
        return waitUntil([grid] { return grid->presentedViewController() == nullptr; });
    }

    static QStringList actionTitles(const UIAlertController& alert) {
        QStringList titles;
        for (const UIAlertAction& action : alert.actions())
            titles << action.title;
        return titles;
    }

    // What the user answers to the library's deletion question. It is atomic, like the counter
    // below, so that the handler may run on another thread than the test.
    std::atomic<bool> answer{true};
    std::atomic<int> questions{0};
};

// The titles are ordered by code unit, not by language: "Z" (90) comes before "a" (97), and "a"
// before "Ä" (196). An album without a title shows as "---" and comes first here.
TEST_F(GridAlbums, PickerRowsInPlainOrderWithTheRememberedAlbumPreselected) {
    startLibrary(QVector<FakeAsset>(2));
    const auto zoo = albumRecord(QStringLiteral("Zoo"));
    const auto anchor = albumRecord(QStringLiteral("anchor"));
    const auto umlaut = albumRecord(QStringLiteral("Ärger"));
    const auto untitled = albumRecord(std::nullopt);
    // Smart albums take no photos from the grid.
    const auto favorites = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumFavorites);
    ASSERT_EQ(favorites.count(), 1);
    const QString favoritesId = favorites[0].localIdentifier();
    // The favorites are put among the records on purpose: if they are then missing from the
    // choices, addToAlbumChoices has left them out, and they weren't just unknown.
    delegate->collectionInfos.update([&](CollectionInfoDictionary& infos) {
        infos.insert(favoritesId, std::make_shared<CollectionInfo>(favorites[0], true,
                                                                   QStringLiteral("Favorites"),
                                                                   std::nullopt, std::nullopt));
    });
    const CollectionInfoDictionary records = delegate->collectionInfos.get();

    // Row 0 is "New Album", so an album's row is its index among the albums plus one: "anchor" has
    // index 2 and row 3. A remembered album that is empty, gone or no valid target falls back to
    // row 0.
    const struct {
        QString remembered;
        int row;
    } cases[] = {
        {anchor->asset().localIdentifier(), 3},
        {untitled->asset().localIdentifier(), 1},
        {QString(), 0},
        {QStringLiteral("gone"), 0},
        {favoritesId, 0},
    };
    for (const auto& c : cases) {
        const AddToAlbumChoices choices = addToAlbumChoices(records, c.remembered);
        EXPECT_EQ(choices.pickerTitles,
                  QStringList({"New Album", "---", "Zoo", "anchor", QStringLiteral("Ärger")}));
        ASSERT_EQ(choices.albums.size(), 4u);
        EXPECT_EQ(choices.albums[1], zoo);
        EXPECT_EQ(choices.albums[3], umlaut);
        EXPECT_EQ(choices.initialSelectedRow, c.row) << c.remembered.toStdString();
    }

    // The grid hands them to the picker.
    auto* grid = showGrid(nullptr);
    select(grid, {0});
    // Written before the button is triggered, since the picker's first row is worked out from it.
    // "Zoo" has index 1 among the albums, which makes row 2.
    Settings::lastAddAlbumIdentifier.write(zoo->asset().localIdentifier());
    grid->addToButton()->trigger();
    FakePicker* picker = presented<FakePicker>(grid);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title, QStringLiteral("Add to Album"));
    EXPECT_EQ(picker->message, QString());
    EXPECT_EQ(picker->applyTitle, QStringLiteral("Add"));
    EXPECT_EQ(picker->titles.size(), 5);
    EXPECT_EQ(picker->initialRow, 2);
}

TEST(GridAlbumNames, DuplicatesAreCanonicallyEqualAndCaseSensitive) {
    auto named = [](const QString& title) {
        return std::make_shared<CollectionInfo>(PHAssetCollection(), true, title, std::nullopt,
                                                std::nullopt);
    };
    CollectionInfoDictionary records;
    records.insert("a", named(QStringLiteral("Holiday")));
    records.insert("b", named(QStringLiteral("Caf\u00e9")));
    // A record without a title: the empty name below must not count as taken because of it.
    records.insert("c", std::make_shared<CollectionInfo>());
    // Only canonical equivalence is evened out: "e" followed by U+0301 equals U+00E9. Case and
    // trailing spaces still make a different name.
    const struct {
        QString name;
        bool taken;
    } cases[] = {
        {"Holiday", true},   {"holiday", false},    {"Holiday ", false}, {"Cafe\u0301", true},
        {"Caf\u00e9", true}, {"cafe\u0301", false}, {"", false},         {"Zoo", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(albumTitleExists(records, c.name), c.taken) << c.name.toStdString();

    // Starts as true, so that false after the first call proves that addableToAlbums writes it
    // even when nothing is left out.
    bool dropped = true;
    const QVector<PHAsset> own = {makeAsset("a"), makeAsset("b")};
    EXPECT_EQ(addableToAlbums(own, &dropped).size(), 2);
    EXPECT_FALSE(dropped);
    // The shared item lies between two others, which shows that the remaining ones keep their
    // order: "b" moves from index 2 to 1.
    const QVector<PHAsset> mixed = {makeAsset("a"),
                                    makeAsset("s", std::nullopt, PHAssetMediaType::image,
                                              std::nullopt, PHAssetSourceType::cloudShared),
                                    makeAsset("b")};
    const QVector<PHAsset> kept = addableToAlbums(mixed, &dropped);
    EXPECT_TRUE(dropped);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[1].localIdentifier(), QStringLiteral("b"));
}

TEST_F(GridAlbums, AddingToAChosenAlbumLeavesOutSharedItemsWithANote) {
    QVector<FakeAsset> assets(3);
    // This makes the middle item one of a shared album, which can't be added to another album. The
    // two around it can.
    assets[1].sharedAlbum = QStringLiteral("Friends");
    startLibrary(assets);
    const auto zoo = albumRecord(QStringLiteral("Zoo"));
    albumRecord(QStringLiteral("anchor"));
    // Items of shared albums are in no year; an album shows them.
    auto* grid = showGrid(albumRecord(QStringLiteral("All"), ids));
    select(grid, {0, 1, 2});
    grid->addToAlbum();
    FakePicker* picker = presented<FakePicker>(grid);
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->titles, QStringList({"New Album", "All", "Zoo", "anchor"}));
    // Nothing is remembered after SetUp, so "New Album" is preselected.
    EXPECT_EQ(picker->initialRow, 0);
    // Row 2 of the titles checked above is "Zoo".
    picker->choose(2);

    auto* note = presented<UIAlertController>(grid);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->alertTitle(), QStringLiteral("Note"));
    EXPECT_TRUE(note->message().contains(QStringLiteral("\"Zoo\"")))
        << note->message().toStdString();
    // By the time the note is up, the selection mode has already been left: the note reports what
    // was done and doesn't ask for consent.
    EXPECT_FALSE(grid->isSelectingItems());
    // The shared ids[1] is missing while the others were added, so one item that can't be added
    // doesn't stop the rest.
    EXPECT_EQ(membersOf(zoo->asset().localIdentifier()), QStringList({ids[0], ids[2]}));
    EXPECT_EQ(Settings::lastAddAlbumIdentifier.read(), zoo->asset().localIdentifier());
    // The grid's own list stays as it is.
    EXPECT_EQ(grid->photos().size(), 3);
}

TEST_F(GridAlbums, NewAlbumDialogCreatesCaseVariantsAndRefusesEqualNames) {
    startLibrary(QVector<FakeAsset>(2));
    albumRecord(QStringLiteral("Holiday"));
    albumRecord(QStringLiteral("Caf\u00e9"));
    auto* grid = showGrid(nullptr);
    select(grid, {1});
    grid->addToAlbum();
    FakePicker* picker = presented<FakePicker>(grid);
    ASSERT_TRUE(picker);
    // Row 0 asks for a new album, so a second dialog follows once the picker is dismissed.
    picker->choose(0);

    auto* dialog = presented<UIAlertController>(grid);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog, grid->albumEditing().createAlbumAlert());
    EXPECT_EQ(dialog->alertTitle(), QStringLiteral("Create New Album and Add Selected Items"));
    EXPECT_EQ(dialog->message(), QStringLiteral("Enter a name for this album."));
    EXPECT_EQ(actionTitles(*dialog), QStringList({"Cancel", "Create & Add"}));
    // Actions are chosen by index. The editing tells which one creates the album, so the test
    // doesn't depend on its place in the list.
    const int create = grid->albumEditing().createActionIndex();
    EXPECT_EQ(dialog->preferredAction(), create);
    ASSERT_EQ(dialog->textFields().size(), 1u);
    QLineEdit* field = dialog->textFields().front();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Title"));
    QPushButton* createButton = nullptr;
    // In a Qt button text a single ampersand marks a shortcut, so the action's "Create & Add" has
    // to appear doubled on the button.
    for (QPushButton* button : dialog->dialog()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Create && Add"))
            createButton = button;
    ASSERT_TRUE(createButton);
    // Enabled exactly while the field holds text.
    const auto enabled = [&] { return dialog->actions()[size_t(create)].enabled; };
    // The action's flag and the real button are checked together, because a change to one that
    // misses the other would leave the dialog inconsistent.
    EXPECT_FALSE(enabled() || createButton->isEnabled());
    // Real key presses are sent, so that the field's own change signal has to update the button.
    QTest::keyClick(field, Qt::Key_H);
    EXPECT_TRUE(enabled() && createButton->isEnabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(enabled() || createButton->isEnabled());

    // Differing in case only is another album.
    field->setText(QStringLiteral("holiday"));
    dialog->choose(create);
    // The album and its member are awaited one after the other, as the album may be visible before
    // the photo is in it.
    ASSERT_TRUE(waitUntil([&] { return libraryAlbum(QStringLiteral("holiday")).has_value(); }));
    const PHAssetCollection created = *libraryAlbum(QStringLiteral("holiday"));
    ASSERT_TRUE(waitUntil([&] { return membersOf(created.localIdentifier()).size() == 1; }));
    EXPECT_EQ(membersOf(created.localIdentifier()), QStringList({ids[1]}));
    EXPECT_EQ(Settings::lastAddAlbumIdentifier.read(), created.localIdentifier());
    // The mode must have been left and the dialog gone before the next part: select would
    // otherwise add to the old selection, and presented could return the old dialog.
    ASSERT_TRUE(waitUntil([grid] { return !grid->isSelectingItems(); }));
    ASSERT_TRUE(settled(grid));

    // A decomposed "é" names the same album: refused, and OK asks again.
    select(grid, {0});
    // Opens the name dialog directly, without the picker, since only the check of the name matters
    // from here on.
    grid->albumEditing().showCreateAlbumDialog(grid->selection().assets());
    dialog = presented<UIAlertController>(grid);
    ASSERT_TRUE(dialog && !dialog->textFields().empty());
    dialog->textFields().front()->setText(QStringLiteral("Cafe\u0301"));
    // The refusal may lie where the freed dialog lay: it is told from the
    // dialog by a guarded pointer, which knows when the dialog is gone.
    const QPointer<UIAlertController> chosen = dialog;
    dialog->choose(grid->albumEditing().createActionIndex());
    UIAlertController* refusal = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        refusal = dynamic_cast<UIAlertController*>(grid->presentedViewController());
        return refusal && refusal != chosen.data();
    }));
    EXPECT_EQ(refusal->message(),
              QStringLiteral("An album \"Cafe\u0301\" does already exist. Please enter a "
                             "different name."));
    // While the refusal is shown there is no name dialog, so the editing must not keep a pointer
    // to the one just dismissed.
    EXPECT_EQ(grid->albumEditing().createAlbumAlert(), nullptr);
    refusal->choose(refusal->preferredAction());
    UIAlertController* again = nullptr;
    // The new name dialog exists before it is presented, so both are waited for.
    ASSERT_TRUE(waitUntil([&] {
        again = grid->albumEditing().createAlbumAlert();
        return again && grid->presentedViewController() == again;
    }));
    ASSERT_FALSE(again->textFields().empty());
    // The refused name isn't carried over: the user starts with an empty field, with the selection
    // still in place.
    EXPECT_EQ(again->textFields().front()->text(), QString());
    EXPECT_TRUE(grid->isSelectingItems());
    // The search by title takes the decomposed form literally, so it would find an album created
    // under the refused name and not the composed one made above.
    EXPECT_FALSE(libraryAlbum(QStringLiteral("Cafe\u0301")).has_value());
}

TEST_F(GridAlbums, OutsideAnAlbumDeleteAsksTheLibraryOnly) {
    startLibrary(QVector<FakeAsset>(3));
    auto* grid = showGrid(nullptr);
    select(grid, {0, 2});
    ASSERT_TRUE(grid->deleteButton()->isEnabled());

    // Refused: a failed change that leaves everything as it was.
    answer = false;
    grid->deleteButton()->trigger();
    // Outside an album there is nothing to remove from, so no sheet comes and the library's own
    // question is the only one.
    EXPECT_EQ(grid->presentedViewController(), nullptr);
    // The checks that nothing changed mean something only once the refusal has come back: the
    // library finishes, the question has been counted, and then the event loop delivers the report
    // to the grid.
    ASSERT_TRUE(fake->waitUntilIdle());
    ASSERT_TRUE(waitUntil([this] { return questions == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->isSelectingItems());
    EXPECT_EQ(grid->selection().count(), 2);
    EXPECT_EQ(grid->photos().size(), 3);
    EXPECT_EQ(PHAsset::fetchAssets().count(), 3);

    answer = true;
    // The refusal kept both mode and selection, so the same two photos are deleted without being
    // selected again.
    grid->deleteButton()->trigger();
    ASSERT_TRUE(waitUntil([grid] { return grid->photos().size() == 1; }));
    EXPECT_EQ(identifiers(grid->photos()), QStringList({ids[1]}));
    EXPECT_FALSE(grid->isSelectingItems());
    EXPECT_TRUE(grid->selection().isEmpty());
    // The counter runs on from the refused attempt: one question for each press of the button.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(identifiers(PHAsset::fetchAssets().objects()), QStringList({ids[1]}));
}

TEST_F(GridAlbums, InAnAlbumTheSheetOffersRemovingAndDeleting) {
    QVector<FakeAsset> assets(4);
    assets[3].sharedAlbum = QStringLiteral("Friends");
    // The last item belongs to a shared album. The first steps leave it out, so that the sheet at
    // first offers both actions.
    startLibrary(assets);
    const auto trip = albumRecord(QStringLiteral("Trip"), ids);
    const QString tripId = trip->asset().localIdentifier();
    ASSERT_EQ(membersOf(tripId).size(), 4);
    auto* grid = showGrid(trip);
    ASSERT_EQ(grid->photos().size(), 4);
    // Kept to show that removing from the album leaves the library as large as before.
    const qint64 libraryCount = PHAsset::fetchAssets().count();

    // Deletable and removable: which of the two?
    select(grid, {0, 1});
    grid->deleteImages(nullptr);
    auto* sheet = presented<UIAlertController>(grid);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), UIAlertControllerStyle::actionSheet);
    EXPECT_EQ(sheet->message(),
              QStringLiteral("Do you want to delete these photos or remove them from this album?"));
    EXPECT_EQ(actionTitles(*sheet), QStringList({"Remove from Album", "Delete", "Cancel"}));
    // Index 2 is "Cancel" in this sheet of three actions. The selection stays, so the next call
    // needs no new select.
    sheet->choose(2);
    ASSERT_TRUE(settled(grid));
    EXPECT_TRUE(grid->isSelectingItems());
    EXPECT_EQ(questions, 0);

    grid->deleteImages(nullptr);
    sheet = presented<UIAlertController>(grid);
    ASSERT_TRUE(sheet);
    // Index 0 removes the two photos from the album. The library asks no question for that, as the
    // unchanged counter shows below.
    sheet->choose(0);
    ASSERT_TRUE(waitUntil([grid] { return grid->photos().size() == 2; }));
    // The grid may drop its photos while the sheet is still being dismissed. The next call of
    // presented would then find the old sheet.
    ASSERT_TRUE(settled(grid));
    EXPECT_FALSE(grid->isSelectingItems());
    EXPECT_EQ(membersOf(tripId), QStringList({ids[2], ids[3]}));
    EXPECT_EQ(PHAsset::fetchAssets().count(), libraryCount);
    EXPECT_EQ(questions, 0);

    // A shared item cannot be deleted: removing is all the sheet offers.
    select(grid, {1});
    grid->deleteImages(nullptr);
    sheet = presented<UIAlertController>(grid);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->message(), QStringLiteral("This photo will be removed from this album, but "
                                               "will remain in your Photo Library."));
    EXPECT_EQ(actionTitles(*sheet), QStringList({"Remove from Album", "Cancel"}));
    sheet->choose(0);
    ASSERT_TRUE(waitUntil([grid] { return grid->photos().size() == 1; }));
    ASSERT_TRUE(settled(grid));
    EXPECT_EQ(membersOf(tripId), QStringList({ids[2]}));

    // Deleting from the album, refused and then confirmed.
    select(grid, {0});
    answer = false;
    grid->deleteImages(nullptr);
    sheet = presented<UIAlertController>(grid);
    ASSERT_TRUE(sheet);
    sheet->choose(1);
    // The question must have been asked and the change ended before the state is compared, or the
    // check would pass merely because nothing had happened yet.
    ASSERT_TRUE(waitUntil([this] { return questions == 1; }));
    ASSERT_TRUE(fake->waitUntilIdle());
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->isSelectingItems());
    EXPECT_EQ(grid->photos().size(), 1);
    ASSERT_TRUE(settled(grid));
    // The answer is changed only after the refused change has ended, so that it can't reach the
    // earlier question.
    answer = true;
    grid->deleteImages(nullptr);
    sheet = presented<UIAlertController>(grid);
    ASSERT_TRUE(sheet);
    sheet->choose(1);
    ASSERT_TRUE(waitUntil([grid] { return grid->photos().isEmpty(); }));
    EXPECT_FALSE(grid->isSelectingItems());
    // Unlike the removals before, this takes the photo out of the library itself.
    EXPECT_EQ(PHAsset::fetchAssets(QStringList{ids[2]}).count(), 0);
}

TEST_F(GridAlbums, ASelectionChangedWhileDeletingDropsNothing) {
    startLibrary(QVector<FakeAsset>(3));
    auto* grid = showGrid(nullptr);
    // These two are deleted below, and the click on row 2 then makes the selection differ from
    // what was sent to the library.
    select(grid, {0, 1});
    grid->deleteImages(nullptr);
    // The library reports back on the main queue, after this click.
    select(grid, {2});
    // Nothing between the deletion and this wait runs the event loop on purpose: the report has to
    // find the changed selection.
    ASSERT_TRUE(waitUntil([grid] { return !grid->isSelectingItems(); }));
    // Dropping works on the current selection, which now includes ids[2], a photo that still
    // exists. So the grid keeps its three photos for the moment and only leaves the mode, although
    // the library holds just one.
    EXPECT_EQ(grid->photos().size(), 3);
    EXPECT_TRUE(grid->selection().isEmpty());
    EXPECT_EQ(identifiers(PHAsset::fetchAssets().objects()), QStringList({ids[2]}));
}

// The grid as the editing sees it: what it reads is set by the test, what it
// is asked to do is counted; presented controllers are kept until the test
// ends.
class CountingEditingScreen : public GridEditingScreen {
  public:
    // Null until a test sets it, which lets a test run the editing without a delegate.
    AppDelegate* appDelegate() const override { return delegate; }
    QVector<PHAsset> selectedAssets() const override { return selection; }
    bool canDeleteSelectedAssets() const override { return deletable; }
    std::optional<PHAssetCollection> shownAlbum() const override { return album; }
    // Two distinct texts, so that the sheet's message shows which kind of text the editing asked
    // for.
    QString selectionText(SelectionTextKind kind) const override {
        return kind == SelectionTextKind::deleteQuestion ? QStringLiteral("delete or remove?")
                                                         : QStringLiteral("remove only");
    }
    void stopExport() override { ++stops; }
    // Any identifier gets a picker. The name asked for is recorded, so the test can check it.
    UIViewController* instantiateDialog(const QString& identifier) override {
        dialogs << identifier;
        return new FakePicker;
    }
    void presentModally(UIViewController* controller) override {
        // The screen takes ownership of the bare pointer. Earlier controllers stay alive too, so
        // their handlers can still be called after a later one has come.
        presented.emplace_back(controller);
    }
    void anchorSheetAtToolbar(UIAlertController&) override { ++anchored; }
    void leaveSelectionMode() override { ++leaves; }
    // Clears the whole selection, whatever it holds by now. That is why the editing must not call
    // it once the selection has changed.
    void dropSelectedPhotos() override {
        ++drops;
        selection.clear();
    }

    // Looks at the latest controller only and gives null if there is none or if it is of another
    // type, which also serves to check that no sheet came.
    template <typename T>
    T* last() const {
        return presented.empty() ? nullptr : dynamic_cast<T*>(presented.back().get());
    }

    AppDelegate* delegate = nullptr;
    QVector<PHAsset> selection;
    bool deletable = true;
    std::optional<PHAssetCollection> album;
    int stops = 0, anchored = 0, leaves = 0, drops = 0;
    QStringList dialogs;
    std::vector<std::unique_ptr<UIViewController>> presented;
};

// Runs the editing on a CountingEditingScreen instead of a grid. The library and the delegate's
// records are the same as for GridAlbums, so the effect on albums and assets can still be read
// back.
class GridEditingRules : public GridAlbums {
  protected:
    // Runs what the library and the main queue still hold for the change
    // just made.
    void settleChange() {
        // The order matters: the library has to finish first, because only then is its report
        // waiting in the main queue for processEvents to deliver.
        ASSERT_TRUE(fake->waitUntilIdle());
        QCoreApplication::processEvents();
    }
    // Calls the handler directly, as these sheets are never shown and have no button to press. An
    // action without a handler is passed over, and calling an empty std::function would throw.
    static void pick(UIAlertController& sheet, const QString& title) {
        for (const UIAlertAction& action : sheet.actions())
            if (action.title == title && action.handler)
                action.handler(action);
    }
};

TEST_F(GridEditingRules, DeleteAndRemoveByWhatTheAlbumAndTheAssetsAllow) {
    startLibrary(QVector<FakeAsset>(8));
    const auto trip = albumRecord(QStringLiteral("Trip"), ids);
    const auto favorites = PHAssetCollection::fetchAssetCollections(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumFavorites);
    ASSERT_EQ(favorites.count(), 1);
    const QString tripId = trip->asset().localIdentifier();

    // "removable" stands for the user's album "Trip" and "fixed" for the favorites, a smart album
    // that photos can't be removed from.
    enum class Album { none, removable, fixed };
    // A sheet comes only if the album allows removing. Otherwise assets that can be deleted go
    // straight to the library's question, and with neither possible nothing happens.
    const struct {
        const char* what;
        Album album;
        bool deletable;
        bool answer;
        QStringList sheet;  // empty: no sheet comes
        QString sheetMessage;
        QString choice;  // the sheet's action chosen
        int questions;
        bool removed;  // gone from the album, kept in the library
        bool deleted;  // gone from the library
        bool done;     // dropped from the grid, selection mode left
    } cases[] = {
        {"no album, deletable, yes", Album::none, true, true, {}, {}, {}, 1, false, true, true},
        {"no album, deletable, no", Album::none, true, false, {}, {}, {}, 1, false, false, false},
        {"no album, fixed assets", Album::none, false, true, {}, {}, {}, 0, false, false, false},
        {"smart album, deletable", Album::fixed, true, true, {}, {}, {}, 1, false, true, true},
        {"album, deletable, remove",
         Album::removable,
         true,
         true,
         {"Remove from Album", "Delete", "Cancel"},
         "delete or remove?",
         "Remove from Album",
         0,
         true,
         false,
         true},
        {"album, deletable, delete refused",
         Album::removable,
         true,
         false,
         {"Remove from Album", "Delete", "Cancel"},
         "delete or remove?",
         "Delete",
         1,
         false,
         false,
         false},
        {"album, fixed assets, remove",
         Album::removable,
         false,
         true,
         {"Remove from Album", "Cancel"},
         "remove only",
         "Remove from Album",
         0,
         true,
         false,
         true},
        {"album, fixed assets, cancel",
         Album::removable,
         false,
         true,
         {"Remove from Album", "Cancel"},
         "remove only",
         "Cancel",
         0,
         false,
         false,
         false},
    };
    int next = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses up an asset of its own, since it may be deleted or removed: eight assets
        // for eight cases. A new case needs one more in startLibrary above.
        ASSERT_LT(next, ids.size());
        const QString target = ids[next++];
        CountingEditingScreen screen;
        screen.delegate = delegate.get();
        screen.selection = PHAsset::fetchAssets(QStringList{target}).objects();
        screen.deletable = c.deletable;
        if (c.album == Album::removable)
            screen.album = trip->asset();
        else if (c.album == Album::fixed)
            screen.album = favorites[0];
        // Set before the editing runs, because the library may ask as soon as the change is made.
        answer = c.answer;
        questions = 0;
        // Declared after the screen, so it is destroyed before the screen it works on.
        GridAlbumEditing editing(screen);

        editing.deleteImages(nullptr);
        // Expected in every case, also where nothing can be deleted: the export is stopped before
        // it is decided what to offer.
        EXPECT_EQ(screen.stops, 1);
        auto* sheet = screen.last<UIAlertController>();
        // Without a sheet the call itself must already have started the deletion or given up, so
        // there is nothing to pick.
        if (c.sheet.isEmpty()) {
            EXPECT_EQ(sheet, nullptr);
        } else {
            ASSERT_TRUE(sheet);
            EXPECT_EQ(actionTitles(*sheet), c.sheet);
            EXPECT_EQ(sheet->message(), c.sheetMessage);
            EXPECT_EQ(screen.anchored, 1);
            pick(*sheet, c.choice);
        }
        settleChange();
        EXPECT_EQ(questions, c.questions);
        // All assets start in "Trip", and an asset deleted from the library leaves its albums as
        // well. So a deletion empties the place in "Trip" even where the screen showed the
        // favorites or no album.
        EXPECT_EQ(!membersOf(tripId).contains(target), c.removed || c.deleted);
        EXPECT_EQ(PHAsset::fetchAssets(QStringList{target}).count() == 0, c.deleted);
        // A refusal or a cancel must touch neither the photos nor the mode, so both counters stay
        // at 0 then.
        EXPECT_EQ(screen.drops, c.done ? 1 : 0);
        EXPECT_EQ(screen.leaves, c.done ? 1 : 0);
    }
}

TEST_F(GridEditingRules, AChangedSelectionLeavesTheModeButDropsNothing) {
    startLibrary(QVector<FakeAsset>(3));
    const auto trip = albumRecord(QStringLiteral("Trip"), ids);
    // Deletion and removal report back separately, so both are tried. They use ids[0] and ids[1],
    // because the first is gone from the library when the second run starts.
    for (const bool removal : {false, true}) {
        SCOPED_TRACE(removal ? "removal" : "deletion");
        CountingEditingScreen screen;
        screen.delegate = delegate.get();
        screen.album = trip->asset();
        const QString target = ids[removal ? 1 : 0];
        screen.selection = PHAsset::fetchAssets(QStringList{target}).objects();
        GridAlbumEditing editing(screen);
        if (removal)
            editing.removeImagesFromAlbum();
        else
            editing.deleteImagesFromLibrary();
        // The user picks another photo before the library reports back on
        // the main queue.
        screen.selection = PHAsset::fetchAssets(QStringList{ids[2]}).objects();
        // Waiting is what lets the report through. Until then the editing can't have noticed that
        // the selection is no longer the one it acted on.
        ASSERT_TRUE(waitUntil([&] { return screen.leaves == 1; }));
        EXPECT_EQ(screen.drops, 0);
        EXPECT_EQ(screen.selection.size(), 1);
        // The change itself went through for the original photo: only the screen's own list is
        // left alone.
        EXPECT_FALSE(membersOf(trip->asset().localIdentifier()).contains(target));
    }
}

TEST_F(GridEditingRules, AddingAsksThePickerOnlyWithTheDelegateAndLeavesTheMode) {
    QVector<FakeAsset> assets(2);
    assets[1].sharedAlbum = QStringLiteral("Friends");
    startLibrary(assets);
    const auto zoo = albumRecord(QStringLiteral("Zoo"));
    // Shared items are in no year; the album of both holds them.
    albumRecord(QStringLiteral("All"), ids);

    CountingEditingScreen screen;
    // One photo of the library itself and one of a shared album, so that adding them has to end in
    // the note.
    screen.selection = PHAsset::fetchAssets(QStringList{ids[0], ids[1]}).objects();
    {
        GridAlbumEditing editing(screen);
        editing.addToAlbum();
        // The export is stopped even though no picker follows: this happens before the missing
        // delegate ends the call.
        EXPECT_EQ(screen.stops, 1);
        EXPECT_TRUE(screen.dialogs.isEmpty());
        EXPECT_TRUE(screen.presented.empty());
    }

    screen.delegate = delegate.get();
    GridAlbumEditing editing(screen);
    editing.addToAlbum();
    EXPECT_EQ(screen.stops, 2);
    EXPECT_EQ(screen.dialogs, QStringList{PickerDialogEntry::storyboardIdentifier});
    auto* picker = screen.last<FakePicker>();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->titles, QStringList({"New Album", "All", "Zoo"}));
    // Calls the handler without a dismissal. Row 2 is "Zoo", the second album after "New Album".
    picker->apply(2);
    ASSERT_TRUE(waitUntil([&] { return screen.leaves == 1; }));
    auto* note = screen.last<UIAlertController>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->alertTitle(), QStringLiteral("Note"));
    // Adding leaves the photos where they are, so the mode is left but nothing is dropped.
    EXPECT_EQ(screen.drops, 0);
    EXPECT_EQ(membersOf(zoo->asset().localIdentifier()), QStringList({ids[0]}));
    EXPECT_EQ(Settings::lastAddAlbumIdentifier.read(), zoo->asset().localIdentifier());

    // Rows the picker does not have add nothing.
    for (const int row : {-1, 3, 7}) {
        // The picker has rows 0 to 2, so these lie before the first, just past the last and far
        // beyond. The picker is still alive because the screen keeps it, and its handler can be
        // called again.
        picker->apply(row);
        settleChange();
    }
    EXPECT_EQ(screen.leaves, 1);
    // Just the picker and the note: the invalid rows brought up no further dialog.
    EXPECT_EQ(screen.presented.size(), 2u);
}

}  // namespace
}  // namespace vorla
