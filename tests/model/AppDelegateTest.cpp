// The application delegate: the Documents files across runs (a run is one
// delegate; the next run is a new one reading what the first wrote), the
// version rules, the save flag, the history setting, the export folder, the
// days of use, the expert settings check, the life-cycle saves and the years
// icon.

#include "DamagedArchives.h"
#include "HostileArchives.h"
#include "ModelFixtures.h"

#include "features/FeatureVector.h"
#include "model/AppDelegate.h"
#include "model/ArchiveSettings.h"
#include "model/CollectionSelection.h"
#include "model/DelegateScreens.h"
#include "model/ExpertAccess.h"
#include "model/LocalFavorites.h"
#include "model/ModelArchive.h"
#include "model/ScreenTree.h"
#include "model/ViewerSettings.h"
#include "model/YearsImage.h"
#include "platform/system/FileLocations.h"
#include "platform/system/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TestSupport.h"

namespace vorla {
namespace {

// Drives AppDelegate against real files in the Documents folder, where destroying one delegate and
// loading another stands for the next start of the program. SetUp clears the folders, the defaults
// and the process-wide settings, and fillAndSave leaves a known set of state files that tests then
// alter, damage or block before the next loadData. Later tests call the life-cycle methods with a
// fake window and fake screens and judge them by counters, colours and the files that appear. The
// last test stands apart and inspects the pixels of the years icon.
QString documentsFile(const char* name) {
    return QDir(FileLocations::documentsDirectory()).filePath(QString::fromLatin1(name));
}

// A file that is missing or cannot be opened gives an empty array, just as an empty file does.
// Some checks use this: comparing with QByteArray() passes when there is no file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders, so callers can name files in folders that do not exist yet. A
// failed ASSERT_TRUE leaves only this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class AppDelegateFiles : public ::testing::Test {
  protected:
    // Several tests call this again for each of their cases, so it has to reset what outlives a
    // delegate: files, stored defaults, the history setting and the selected collection type. A
    // value left from an earlier case could otherwise make a later check pass or fail for the
    // wrong reason.
    void SetUp() override {
        QDir(FileLocations::documentsDirectory()).removeRecursively();
        QDir(FileLocations::temporaryDirectory()).removeRecursively();
        FileLocations::documentsDirectory();
        FileLocations::temporaryDirectory();
        UserDefaults& defaults = UserDefaults::standard();
        for (const char* key : {"recalculateFeatures", "lastAppUsageDay", "appUsageCount",
                                "imageViewerMode", "ServiceKey"}) {
            defaults.removeObjectForKey(key);
        }
        ArchiveSettings::setStoreHistory(true);
        CollectionSelection::setSelectedCollectionType(CollectionType::years);
    }

    // What one run leaves: two records (one a local favourite), a sorted map
    // with a filler copy, a history, an album, a search and a year record.
    static void fillAndSave(AppDelegate& run) {
        auto a = std::make_shared<ImageInfo>(test::makeAsset("A", false),
                                             test::utc("2017-03-04T05:06:07.089"), std::nullopt);
        a->calculateYear();
        // 0.25 has an exact binary form, so the loaded vector can be compared with == after its
        // trip through the archive.
        a->setFeatures(std::vector<float>(featureVectorLength, 0.25f));
        a->setFeatureVectorValid(true);
        a->setLocalFavorite(true);
        auto b =
            std::make_shared<ImageInfo>(test::makeAsset("B", false), std::nullopt, std::nullopt);
        auto storage = run.store.get();
        storage->setImageInfos({{"A", a}, {"B", b}});
        auto map = std::make_shared<Map>();
        // One row with three cells: the two records themselves and a clone of the first, which
        // refers to its source by identifier.
        map->places = {{a, b, a->clone()}};
        storage->setSortedMap(map);
        // Adding two items and going back once keeps both items but moves the position, so the
        // next run must find two items and nextIndex 1. This tells a stored position apart from
        // one recomputed from the item count.
        storage->updateHistory([](History<QString>& h) {
            h.addItem("A");
            h.addItem("B");
            h.goBack();
        });
        run.collectionInfos.set(
            {{"album", std::make_shared<CollectionInfo>(PHAssetCollection(), false, QString("Trip"),
                                                        std::nullopt, std::nullopt)}});
        auto search = std::make_shared<SmartCollectionInfo>(
            SmartCollectionType::lastSimilaritySearchResult, 1);
        search->setPhotos({"B"});
        run.smartCollectionInfos.set({{0, search}});
        run.yearInfos.set({{2017, std::make_shared<YearInfo>(2017)}});
        run.localIdentifierShownInMapCenter.set("A");
        // Differs from the years that SetUp selects, so a later load can prove that it read the
        // value from the file.
        CollectionSelection::setSelectedCollectionType(CollectionType::faces);
        // An unforced save writes the images archive only while this flag is set, so it must be
        // raised before saveData(false).
        run.imageInfosAndSortedMapNeedSave = true;
        run.saveData(false);
    }
};

TEST_F(AppDelegateFiles, FirstStartLeavesEverythingEmptyAndWritesTheVersion) {
    // Set although there is nothing to recalculate: the first load has to clear the request as
    // well, or it would still be pending at the next start.
    UserDefaults::standard().setBool("recalculateFeatures", true);
    AppDelegate run;
    run.loadData();
    EXPECT_TRUE(run.store.get()->imageInfos().isEmpty());
    EXPECT_FALSE(run.store.get()->sortedMap());
    EXPECT_TRUE(run.collectionInfos.get().isEmpty());
    EXPECT_TRUE(run.store.get()->history().items.empty());
    EXPECT_EQ(readAll(documentsFile("featureVersion.txt")), QByteArray(featureVersion));
    EXPECT_FALSE(UserDefaults::standard().boolForKey("recalculateFeatures"));
    EXPECT_TRUE(QFileInfo(run.exportDirURL.get()).isDir());
    // On disk, never on the runtime folder's RAM disk.
    EXPECT_EQ(run.exportDirURL.get(), FileLocations::diskTemporaryDirectory() + "/export");
    EXPECT_FALSE(run.exportDirURL.get().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    EXPECT_EQ(run.imageInfoArchivePath.get(), documentsFile("images.archive"));
}

TEST_F(AppDelegateFiles, WhatOneRunSavesTheNextRunLoads) {
    {
        AppDelegate first;
        first.loadData();
        fillAndSave(first);
        EXPECT_FALSE(first.imageInfosAndSortedMapNeedSave);
    }
    // The selected type is process-wide and would survive the first delegate. Setting it back to
    // years means that the faces found below can only have come from the selection file.
    CollectionSelection::setSelectedCollectionType(CollectionType::years);
    AppDelegate next;
    next.loadData();
    const auto storage = next.store.get();
    const ImageInfoDictionary infos = storage->imageInfos();
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos["A"]->creationDate(), test::utc("2017-03-04T05:06:07.089"));
    EXPECT_EQ(infos["A"]->featuresSnapshot(), std::vector<float>(featureVectorLength, 0.25f));
    ASSERT_TRUE(storage->sortedMap());
    // Compares pointers, not contents: after loading, the map's cells must be the very objects in
    // the dictionary, or a change to a record would not reach the map.
    EXPECT_EQ(storage->sortedMap()->places[0][0], infos["A"]);
    EXPECT_EQ(storage->sortedMap()->places[0][1], infos["B"]);
    EXPECT_FALSE(next.imageInfosAndSortedMapNeedSave);
    EXPECT_EQ(storage->history().items, (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(storage->history().nextIndex, 1);
    EXPECT_FALSE(next.collectionInfos.get()["album"]->isEnabled());
    EXPECT_EQ(next.smartCollectionInfos.get()[0]->photos(), QStringList{"B"});
    EXPECT_TRUE(next.yearInfos.get().contains(2017));
    EXPECT_EQ(next.localIdentifierShownInMapCenter.get(), "A");
    EXPECT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::faces);
}

TEST_F(AppDelegateFiles, ArchivesOfAnotherVersionAreSetAsideNotTrusted) {
    struct Case {
        const char* what;
        QByteArray storedVersion;
        bool recalculate;
    };
    const Case cases[] = {
        {"another version", "Dravim1 + something older", false},
        {"recalculation asked for", QByteArray(featureVersion), true},
        {"no version file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once for the whole test, so each case calls it again to start
        // from empty folders.
        SetUp();
        {
            AppDelegate first;
            first.loadData();
            fillAndSave(first);
        }
        // An empty stored version stands for no version file, so the file is removed instead of
        // being written empty.
        if (c.storedVersion.isEmpty()) {
            QFile::remove(documentsFile("featureVersion.txt"));
        } else {
            writeFile(documentsFile("featureVersion.txt"), c.storedVersion);
        }
        // Set only after the first run has ended, because loadData clears the request and the
        // second run would not see it.
        UserDefaults::standard().setBool("recalculateFeatures", c.recalculate);
        {
            AppDelegate second;
            second.loadData();
            EXPECT_TRUE(second.store.get()->imageInfos().isEmpty());
            // The selection and the history are read all the same.
            EXPECT_EQ(second.localIdentifierShownInMapCenter.get(), "A");
            EXPECT_EQ(second.store.get()->history().items.size(), 2u);
            EXPECT_FALSE(UserDefaults::standard().boolForKey("recalculateFeatures"));
            EXPECT_EQ(readAll(documentsFile("featureVersion.txt")), QByteArray(featureVersion));
            EXPECT_FALSE(QFileInfo::exists(documentsFile("images.archive")));
            // Quitting now, before any save: the next start must not take the
            // old vectors for current ones.
        }
        // The version file is current by now, so the version check would accept an images archive.
        // Only the fact that the second run moved the old archive away keeps its vectors out of
        // this run.
        AppDelegate third;
        third.loadData();
        EXPECT_TRUE(third.store.get()->imageInfos().isEmpty());
    }
}

TEST_F(AppDelegateFiles, UnreadableCurrentArchivesAreSetAsideNotOverwritten) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Three different ways to fail with a matching version: bytes that do not parse, an archive
    // that costs too much to decode, and a well-formed archive whose root is of another class.
    const Case cases[] = {
        {"bytes that are no archive", "bplist00 and then nothing that holds together"},
        {"an archive over the decoding budget", test::hostile::sharedRowMap(3000, 3000)},
        {"an archive of another root", KeyedArchiver::archivedData(ArchiveValue::object(
                                           std::make_shared<ImageSelectionStorage>()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        writeFile(documentsFile("images.archive"), c.bytes);
        // With the current version on file, the load gets as far as decoding the archive; any
        // other version would turn it away earlier and the case would test nothing new.
        writeFile(documentsFile("featureVersion.txt"), featureVersion);
        AppDelegate run;
        run.loadData();
        EXPECT_TRUE(run.store.get()->imageInfos().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(documentsFile("images.archive")));
        EXPECT_EQ(readAll(documentsFile("images.archive.rejected")), c.bytes);
        // Raises the flag so that the save really writes a new images archive. The copy set aside
        // must keep its bytes through that save, since it is all that is left of the old data.
        run.imageInfosAndSortedMapNeedSave = true;
        run.saveData(false);
        EXPECT_TRUE(QFileInfo::exists(documentsFile("images.archive")));
        EXPECT_EQ(readAll(documentsFile("images.archive.rejected")), c.bytes);
    }
}

// Cells of the map that are neither a record of the dictionary, a filler
// copy of one, nor an empty filler.
int cellsWithoutTheirRecord(const ImageInfoStorage& storage) {
    const auto [infos, map] = storage.contents();
    if (!map)
        return 0;
    // QList::contains compares shared pointers by address, so a cell counts as a record only if it
    // is the dictionary's own object and not an equal copy.
    const QList<std::shared_ptr<ImageInfo>> records = infos.values();
    int without = 0;
    for (const Map::Row& row : map->places) {
        for (const auto& cell : row) {
            const auto info = std::dynamic_pointer_cast<ImageInfo>(cell);
            const auto source = info ? info->isCloneOfLocalIdentifier() : std::nullopt;
            // A cell that is null or of another class counts at once. A clone counts when the
            // dictionary lacks its source: a clone of "A" is fine as long as "A" is a key. Any
            // other cell counts when it is not one of the dictionary's objects and has a creation
            // date; one without a date passes as an empty filler.
            if (!info || (source ? !infos.contains(*source)
                                 : !records.contains(info) && info->creationDate()))
                ++without;
        }
    }
    return without;
}

TEST_F(AppDelegateFiles, DamagedArchivesLoseOnlyTheirDamagedPartAndAreKeptOnce) {
    using test::damaged::Damage;
    struct Case {
        const char* what;
        Damage damage;
    };
    const Case cases[] = {
        {"undamaged", Damage::none},
        {"one record of an unknown class", Damage::unknownClass},
        {"one integer key", Damage::integerKey},
        {"map cells of records the dictionary lacks", Damage::cellsOfOtherRecords},
        {"a truncated vector", Damage::truncatedVector},
        {"a dictionary that is an array", Damage::dictionaryOfOtherType},
        {"a flipped byte in the dictionary's key", Damage::dictionaryKey},
        {"a flipped byte in the sorted map's key", Damage::mapKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const test::damaged::DamagedArchive archive = test::damaged::damagedArchive(c.damage);
        writeFile(documentsFile("images.archive"), archive.bytes);
        writeFile(documentsFile("featureVersion.txt"), featureVersion);
        // In every case but the first the load must notice damage, which decides both whether a
        // rejected copy exists and whether a save is due.
        const bool damaged = c.damage != Damage::none;
        {
            AppDelegate run;
            run.loadData();
            const auto [infos, map] = run.store.get()->contents();
            // The exact count, together with the identifiers checked below, shows that no good
            // record was lost and no damaged one slipped in.
            EXPECT_EQ(infos.size(), static_cast<qsizetype>(archive.goodIds.size()));
            for (const QString& id : archive.goodIds)
                EXPECT_TRUE(infos.contains(id)) << id.toStdString();
            EXPECT_EQ(static_cast<bool>(map), archive.mapKept);
            EXPECT_EQ(cellsWithoutTheirRecord(*run.store.get()), 0);
            if (c.damage == Damage::truncatedVector) {
                // Kept, but its vector is computed again.
                EXPECT_FALSE(infos.value(test::damaged::recordId(test::damaged::damagedIndex))
                                 ->isFeatureVectorValid());
            }
            // Loading alone must not rewrite the archive, damaged or not. The damaged bytes are
            // copied aside, and the original file changes only at the save below.
            EXPECT_EQ(readAll(documentsFile("images.archive")), archive.bytes);
            EXPECT_EQ(readAll(documentsFile("images.archive.rejected")),
                      damaged ? archive.bytes : QByteArray());
            // Damage raises the save flag, so the unforced save that follows replaces the file
            // with what could be kept. For the undamaged archive the flag stays down.
            EXPECT_EQ(run.imageInfosAndSortedMapNeedSave.load(), damaged);
            run.saveData(false);
        }
        // The next start finds what was kept, whole; the copy stays as it was.
        auto saved = ModelArchive::readImageInfoStorage(documentsFile("images.archive"));
        ASSERT_TRUE(saved);
        EXPECT_FALSE(saved->decodingDamage().any());
        EXPECT_EQ(saved->imageInfos().size(), static_cast<qsizetype>(archive.goodIds.size()));
        EXPECT_EQ(static_cast<bool>(saved->sortedMap()), archive.mapKept);
        EXPECT_EQ(cellsWithoutTheirRecord(*saved), 0);
        // Removed so that the file can exist again only if the next load rejects something; its
        // absence at the end shows that the repair was complete.
        QFile::remove(documentsFile("images.archive.rejected"));
        AppDelegate next;
        next.loadData();
        EXPECT_EQ(next.store.get()->imageInfos().size(),
                  static_cast<qsizetype>(archive.goodIds.size()));
        EXPECT_FALSE(QFileInfo::exists(documentsFile("images.archive.rejected")));
    }
}

TEST_F(AppDelegateFiles, TemporariesThatKilledSavesLeftAreRemovedAtLoad) {
    {
        AppDelegate first;
        first.loadData();
        fillAndSave(first);
    }
    // Taken before the leftovers are planted, so the comparison at the end covers both the
    // planting and the clean-up.
    const QByteArray archive = readAll(documentsFile("images.archive"));
    struct Item {
        const char* name;
        bool removed;
    };
    // A name is removed only if it is a dot, the name of one of the four state files,
    // ".vorla-tmp-" and exactly six letters or digits. The near misses each break one part: five
    // or seven characters, a hyphen among the six, no leading dot, another file's name, or a
    // missing dot before the marker.
    const Item items[] = {
        // What the state-file writer names its temporaries.
        {".images.archive.vorla-tmp-Ab3xQ9", true},
        {".selection.archive.vorla-tmp-000000", true},
        {".history.plist.vorla-tmp-zzzzzz", true},
        {".featureVersion.txt.vorla-tmp-K2mP7w", true},
        // Copies people make by hand, and what a damaged load kept.
        {"images.archive.backup", false},
        {"selection.archive.backup", false},
        {"history.plist.old001", false},
        {"featureVersion.txt.K2mP7w", false},
        {"images.archive.rejected", false},
        // Near the writer's form, but not it.
        {".images.archive.vorla-tmp-Ab3xQ", false},
        {".images.archive.vorla-tmp-Ab3xQ9x", false},
        {".images.archive.vorla-tmp-Ab-xQ9", false},
        {"images.archive.vorla-tmp-Ab3xQ9", false},
        {".photo.jpg.vorla-tmp-Ab3xQ9", false},  // not one of our files
        {".images.archivevorla-tmp-Ab3xQ9", false},
        {"sub/.images.archive.vorla-tmp-Ab3xQ9", false},  // not in the data folder itself
    };
    for (const Item& item : items)
        writeFile(documentsFile(item.name), "left over");
    // A folder of that form is no temporary file of ours.
    ASSERT_TRUE(QDir().mkpath(documentsFile(".images.archive.vorla-tmp-F0lder")));

    AppDelegate next;
    next.loadData();
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(QFileInfo::exists(documentsFile(item.name)), !item.removed);
    }
    EXPECT_TRUE(QFileInfo(documentsFile(".images.archive.vorla-tmp-F0lder")).isDir());
    // The files themselves are untouched, and still load.
    EXPECT_EQ(readAll(documentsFile("images.archive")), archive);
    EXPECT_EQ(next.store.get()->imageInfos().size(), 2);
}

TEST_F(AppDelegateFiles, AFullDiskLeavesEveryStateFileAsItWas) {
    // A start and saves on a disk with no room (or room for part of a file)
    // write nothing over the four files; with room again, the next start
    // trusts the archive and loads every vector.
    const char* const names[] = {"images.archive", "selection.archive", "history.plist",
                                 "featureVersion.txt"};
    // With 0 bytes of room a write fails at once; with 40 it can begin and then break off, which
    // would leave a torn file if the target were written directly.
    for (const rlim_t room : {rlim_t(0), rlim_t(40)}) {
        SCOPED_TRACE(room);
        SetUp();
        {
            AppDelegate first;
            first.loadData();
            fillAndSave(first);
        }
        QHash<QString, QByteArray> before;
        for (const char* name : names)
            before.insert(name, readAll(documentsFile(name)));
        {
            AppDelegate onFullDisk;
            // Declared after the delegate, so the limit covers the load and both saves and is
            // lifted before the delegate is destroyed.
            test::FileSizeLimit full(room);
            onFullDisk.loadData();
            // This change and the emptied collections make a wrongly successful write visible: the
            // next run would find three history items instead of two, and no album instead of one.
            onFullDisk.store.get()->updateHistory([](History<QString>& h) { h.addItem("C"); });
            onFullDisk.collectionInfos.set({});
            onFullDisk.imageInfosAndSortedMapNeedSave = true;
            onFullDisk.saveData(false);
            // The failed save must leave the flag up, or the changes would not be tried again once
            // there is room.
            EXPECT_TRUE(onFullDisk.imageInfosAndSortedMapNeedSave.load());
            onFullDisk.saveData(true);
        }
        for (const char* name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(readAll(documentsFile(name)), before.value(name));
        }
        // The writer's temporaries start with a dot, so QDir::Hidden is needed to see them. An
        // empty list shows that failed writes clean up after themselves.
        EXPECT_EQ(QDir(FileLocations::documentsDirectory())
                      .entryList(QDir::Files | QDir::Hidden)
                      .filter("vorla-tmp"),
                  QStringList());

        AppDelegate next;
        next.loadData();
        EXPECT_FALSE(QFileInfo::exists(documentsFile("images.archive.rejected")));
        const ImageInfoDictionary infos = next.store.get()->imageInfos();
        ASSERT_EQ(infos.size(), 2);
        // A valid vector shows that the version file still matched. Had the failed start harmed
        // it, the archive would have been put aside and its records lost.
        EXPECT_TRUE(infos.value("A")->isFeatureVectorValid());
        EXPECT_EQ(next.collectionInfos.get().size(), 1);
        EXPECT_EQ(next.store.get()->history().items.size(), 2u);
    }
}

TEST_F(AppDelegateFiles, StateFilesAreReplacedWholeNeverWrittenInPlace) {
    // A file written in place keeps its inode, so a second link to it sees
    // the write; a file replaced by a rename leaves the link with the old
    // one. (A kill in the middle of an in-place write leaves a torn file.)
    auto linkedToItsOldSelf = [](const QString& path) {
        struct stat info {};
        // Straight after ::link the count is 2. Once a new file is renamed over the name, that
        // name has an inode of its own with a count of 1, while the ".link" name keeps the old
        // one.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_nlink > 1;
    };
    const char* const names[] = {"images.archive", "selection.archive", "history.plist",
                                 "featureVersion.txt"};
    AppDelegate run;
    run.loadData();
    fillAndSave(run);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::link(QFile::encodeName(documentsFile(name)).constData(),
                         QFile::encodeName(documentsFile(name) + ".link").constData()),
                  0);
        // Confirms the starting state; without it, a link that did not raise the count would make
        // the checks after the save pass for nothing.
        ASSERT_TRUE(linkedToItsOldSelf(documentsFile(name)));
    }
    // Gives history.plist new contents, so that the file and its old link must differ in the
    // comparison below.
    run.store.get()->updateHistory([](History<QString>& h) { h.addItem("C"); });
    run.imageInfosAndSortedMapNeedSave = true;
    run.saveData(false);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(linkedToItsOldSelf(documentsFile(name)));
    }
    EXPECT_NE(readAll(documentsFile("history.plist")),
              readAll(documentsFile("history.plist") + ".link"));

    // The start-up load rewrites the version file the same way.
    QFile::remove(documentsFile("featureVersion.txt.link"));
    ASSERT_EQ(::link(QFile::encodeName(documentsFile("featureVersion.txt")).constData(),
                     QFile::encodeName(documentsFile("featureVersion.txt.link")).constData()),
              0);
    AppDelegate next;
    // The stored version is already current here, and the load still replaces the file instead of
    // leaving it alone.
    next.loadData();
    EXPECT_FALSE(linkedToItsOldSelf(documentsFile("featureVersion.txt")));
    EXPECT_EQ(readAll(documentsFile("featureVersion.txt")), QByteArray(featureVersion));
}

TEST_F(AppDelegateFiles, OldVectorFormIsRewrittenAtTheNextSave) {
    // The old form stores a vector as an archive array with one real number per element. The file
    // is put together from raw archive values, so its form does not depend on what ImageInfo
    // writes today.
    ArchiveArray legacy;
    for (int i = 0; i < featureVectorLength; ++i)
        legacy.push_back(ArchiveValue::real(i));
    const ArchiveValue record =
        test::raw(ImageInfo::className, {{"features", ArchiveValue::array(legacy)}});
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(
        test::raw(
            ImageInfoStorage::className,
            {{"imageInfos", ArchiveValue::dictionary({{ArchiveValue::string("A"), record}})}}),
        documentsFile("images.archive")));
    writeFile(documentsFile("featureVersion.txt"), featureVersion);
    AppDelegate run;
    run.loadData();
    ASSERT_EQ(run.store.get()->imageInfos().size(), 1);
    // Decoding the old form raises the save flag by itself, so an ordinary save moves the file to
    // the current form without any change by the user.
    EXPECT_TRUE(run.imageInfosAndSortedMapNeedSave);
    run.saveData(false);
    EXPECT_FALSE(run.imageInfosAndSortedMapNeedSave);
    // This marker is static and was set by the load above. It is cleared so that reading the
    // rewritten file is the only thing that could set it again.
    ImageInfo::legacyFeaturesDecoded = false;
    auto rewritten = ModelArchive::readImageInfoStorage(documentsFile("images.archive"));
    ASSERT_TRUE(rewritten);
    EXPECT_FALSE(ImageInfo::legacyFeaturesDecoded);
    // The length is written out instead of taken from featureVectorLength, so a change to that
    // constant fails here and draws attention to archives already on disk.
    EXPECT_EQ(rewritten->imageInfos()["A"]->featuresSnapshot().size(), 117u);
}

TEST_F(AppDelegateFiles, LocalFavoritesSurviveAStartAlsoBesideAHostileSelection) {
    {
        AppDelegate first;
        first.loadData();
        ImageInfoDictionary infos;
        for (int i = 0; i < 20; ++i) {
            const QString id = QStringLiteral("F%1").arg(i);
            auto info =
                std::make_shared<ImageInfo>(test::makeAsset(id, false), std::nullopt, std::nullopt);
            // F0 to F17 become favourites, while F18 and F19 do not. The two extra records show
            // that loading restores the chosen set and not simply every identifier.
            info->setLocalFavorite(i < 18);
            infos.insert(id, info);
        }
        first.store.get()->setImageInfos(infos);
        first.imageInfosAndSortedMapNeedSave = true;
        first.saveData(false);
    }
    QSet<QString> expected;
    for (int i = 0; i < 18; ++i)
        expected.insert(QStringLiteral("F%1").arg(i));

    // An image storage without favourites hidden in the selection file: its
    // reader knows no such class, so it changes nothing.
    const ArchiveValue emptyStorage =
        test::raw(ImageInfoStorage::className, {{"imageInfos", ArchiveValue::dictionary({})}});
    // Puts the foreign storage in two places where the selection reader expects something else: as
    // a collection's record and as the identifier of the map's centre.
    const ArchiveValue hostile =
        test::raw(ImageSelectionStorage::className,
                  {{"collectionInfos",
                    ArchiveValue::dictionary({{ArchiveValue::string("album"), emptyStorage}})},
                   {"localIdentifierShownInMapCenter", emptyStorage}});
    const QByteArray goodSelection = readAll(documentsFile("selection.archive"));
    for (bool hostileSelection : {false, true}) {
        SCOPED_TRACE(hostileSelection ? "hostile selection.archive" : "its own selection.archive");
        if (hostileSelection) {
            ASSERT_TRUE(
                KeyedArchiver::archiveRootObject(hostile, documentsFile("selection.archive")));
        } else {
            writeFile(documentsFile("selection.archive"), goodSelection);
        }
        // The favourites are process-wide, so without this reset the set from the round before
        // would satisfy the check even if the load restored nothing.
        LocalFavorites::replace({});  // a new process
        AppDelegate next;
        next.loadData();
        EXPECT_EQ(next.store.get()->imageInfos().size(), 20);
        EXPECT_EQ(LocalFavorites::snapshot(), expected);
    }
    // The selection file alone never touches them either, even as the root.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(emptyStorage, documentsFile("selection.archive")));
    // The root is of the wrong class, so the reader returns nothing, and the favourites must still
    // be the ones that the last load restored.
    EXPECT_FALSE(ModelArchive::readImageSelectionStorage(documentsFile("selection.archive")));
    EXPECT_EQ(LocalFavorites::snapshot(), expected);
}

TEST_F(AppDelegateFiles, SaveFlagFollowsWhatWasWritten) {
    AppDelegate run;
    run.loadData();
    const QString images = documentsFile("images.archive");

    // With the flag down, the images archive is skipped but the selection is written all the same.
    run.saveData(false);  // nothing to save
    EXPECT_FALSE(QFileInfo::exists(images));
    EXPECT_TRUE(QFileInfo::exists(documentsFile("selection.archive")));

    run.imageInfosAndSortedMapNeedSave = true;
    run.saveData(true);
    EXPECT_TRUE(QFileInfo::exists(images));
    EXPECT_TRUE(run.imageInfosAndSortedMapNeedSave);  // a forced save leaves it
    // Deleted so that its return proves that the unforced save wrote it, and not the forced one
    // before.
    QFile::remove(images);
    run.saveData(false);
    EXPECT_TRUE(QFileInfo::exists(images));
    EXPECT_FALSE(run.imageInfosAndSortedMapNeedSave);

    // A write that fails keeps the flag, so the next save tries again.
    QFile::remove(images);
    // A folder under the archive's name makes the write fail without any need for a full disk or
    // changed permissions. The folder itself must also survive the attempt.
    ASSERT_TRUE(QDir().mkdir(images));
    run.imageInfosAndSortedMapNeedSave = true;
    run.saveData(false);
    EXPECT_TRUE(run.imageInfosAndSortedMapNeedSave);
    EXPECT_TRUE(QFileInfo(images).isDir());
}

TEST_F(AppDelegateFiles, HistoryFileFollowsTheSetting) {
    {
        AppDelegate first;
        first.loadData();
        fillAndSave(first);
    }
    ASSERT_TRUE(QFileInfo::exists(documentsFile("history.plist")));
    // Switched off between two runs while a history file exists. The new run has to ignore that
    // file when loading and, by the end of its save, have removed it.
    ArchiveSettings::setStoreHistory(false);
    AppDelegate run;
    run.loadData();
    EXPECT_TRUE(run.store.get()->history().items.empty());
    run.saveData(false);
    EXPECT_FALSE(QFileInfo::exists(documentsFile("history.plist")));

    // A history file that does not decode leaves the history empty.
    ArchiveSettings::setStoreHistory(true);
    writeFile(documentsFile("history.plist"), "bplist00 not really");
    AppDelegate again;
    again.loadData();
    EXPECT_TRUE(again.store.get()->history().items.empty());
}

TEST_F(AppDelegateFiles, StoredCollectionTypeOutsideItsRangeGivesYears) {
    // 7 and -1 lie outside the known types and fall back to years. 1 is a real type, albums, and
    // shows that the stored number is read and not always replaced by the fallback.
    for (long long raw : {7LL, -1LL, 1LL}) {
        SCOPED_TRACE(raw);
        auto selection = std::make_shared<ImageSelectionStorage>();
        selection->selectedCollectionTypeRawValue = raw;
        ASSERT_TRUE(ModelArchive::write(selection, documentsFile("selection.archive")));
        // Starts from faces, which none of the three cases expects, so a load that left the
        // selection alone would fail every one of them.
        CollectionSelection::setSelectedCollectionType(CollectionType::faces);
        AppDelegate run;
        run.loadData();
        EXPECT_EQ(CollectionSelection::selectedCollectionType(),
                  raw == 1 ? CollectionType::albums : CollectionType::years);
    }
}

TEST_F(AppDelegateFiles, EmptyingTheExportFolderStaysInsideIt) {
    AppDelegate run;
    run.loadData();
    QDir exportDir(run.exportDirURL.get());
    const QDir temporary(FileLocations::temporaryDirectory());
    // Outside the program's folders: must survive everything below.
    const QString outside = QDir(FileLocations::documentsDirectory()).filePath("outside");
    writeFile(outside + "/precious.jpg", "keep me");

    writeFile(exportDir.filePath("photo.jpg"), "x");
    writeFile(exportDir.filePath(".hidden"), "x");
    writeFile(exportDir.filePath("folder/inner.jpg"), "x");
    // Two links lead to the outside folder, one at the top level and one inside a subfolder. A
    // removal that followed either of them would delete precious.jpg.
    ASSERT_TRUE(QFile::link(outside, exportDir.filePath("folder/link")));
    ASSERT_TRUE(QFile::link(outside, exportDir.filePath("link")));
    run.emptyExportDirectory();
    // The mark that loadData gave the folder stays with the hidden file.
    EXPECT_EQ(
        exportDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{".hidden", ".vorla-export-folder"}));
    EXPECT_EQ(readAll(outside + "/precious.jpg"), "keep me");

    // A folder "export" in the Documents folder goes only when it is the
    // program's export folder of an older layout, as its mark tells, and then
    // only with what the program put there; with it goes every visible item
    // of the temporary folder but the export folder. A user's own folder of
    // that name, or a link of that name, stays as it is, and so does the
    // temporary folder.
    struct Case {
        const char* what;
        std::function<void()> make;
        QStringList left;  // in Documents/export afterwards; none: no such folder
        bool temporaryEmptied;
    };
    // The same path serves all the cases below, as a real folder in three of them and as a link in
    // the last.
    const QString old = documentsFile("export");
    const QString elsewhere = QDir(FileLocations::documentsDirectory()).filePath("elsewhere");
    const Case cases[] = {
        {"a user's folder",
         [&] {
             writeFile(old + "/holiday.jpg", "mine");
             writeFile(old + "/trip/day1.jpg", "mine");
         },
         {"holiday.jpg", "trip"},
         false},
        {"an old export folder",
         [&] {
             writeFile(old + "/.vorla-export-folder", "");
             writeFile(old + "/IMG_0001.JPG", "x");
             writeFile(old + "/video.MOV", "x");
         },
         {},
         true},
        {"an old export folder the user put a hidden file into",
         [&] {
             writeFile(old + "/.vorla-export-folder", "");
             writeFile(old + "/image.jpg", "x");
             writeFile(old + "/.notes", "mine");
         },
         {".notes"},
         true},
        {"a link to an old export folder",
         [&] {
             writeFile(elsewhere + "/.vorla-export-folder", "");
             writeFile(elsewhere + "/image.jpg", "x");
             ASSERT_TRUE(QFile::link(elsewhere, old));
         },
         {".vorla-export-folder", "image.jpg"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QFile::remove takes away a link but not a folder, so it runs first. If a link were still
        // there, removeRecursively could go through it and empty the folder behind it.
        QFile::remove(old);
        QDir(old).removeRecursively();
        QDir(elsewhere).removeRecursively();
        c.make();
        // Each case plants its own files: a visible one that goes only with an old export folder,
        // a hidden one that always stays, and one in the current export folder that always goes.
        writeFile(temporary.filePath("leftover.jpg"), "x");
        writeFile(temporary.filePath(".kept"), "x");
        writeFile(exportDir.filePath("current.jpg"), "x");
        run.emptyExportDirectory();
        if (c.left.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(old));
        } else {
            // For the link case this lists the folder behind the link, so it shows both that the
            // link still stands and that its target kept its contents.
            EXPECT_EQ(QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      c.left);
        }
        // EXPECT_NE because the two are opposites: the leftover must be gone exactly when
        // temporaryEmptied is true. For a user's folder that value is false, so the file must
        // still exist.
        EXPECT_NE(QFileInfo::exists(temporary.filePath("leftover.jpg")), c.temporaryEmptied);
        EXPECT_TRUE(QFileInfo::exists(temporary.filePath(".kept")));
        EXPECT_TRUE(exportDir.exists());
        EXPECT_FALSE(QFileInfo::exists(exportDir.filePath("current.jpg")));
    }

    // A link put in place of the export folder is removed, not followed.
    ASSERT_TRUE(exportDir.removeRecursively());
    ASSERT_TRUE(QFile::link(outside, run.exportDirURL.get()));
    run.emptyExportDirectory();
    EXPECT_FALSE(QFileInfo(run.exportDirURL.get()).isSymLink());
    EXPECT_EQ(readAll(outside + "/precious.jpg"), "keep me");
}

TEST_F(AppDelegateFiles, DaysOfUse) {
    AppDelegate run;
    QDate day(2026, 3, 10);
    // The lambda refers to the local day, so assigning to that variable moves the delegate's clock
    // for every later call.
    run.today = [&day] { return day; };
    UserDefaults& defaults = UserDefaults::standard();
    // Starts at 0 so that the switch to 1 on the first launch can be seen.
    ViewerSettings::setDefaultImageViewerMode(0);

    run.countAppUsage();  // the very first launch
    EXPECT_EQ(ViewerSettings::defaultImageViewerMode(), 1);
    EXPECT_EQ(defaults.integerForKey("imageViewerMode"), 1);
    EXPECT_EQ(defaults.integerForKey("appUsageCount"), 1);
    EXPECT_EQ(defaults.stringForKey("lastAppUsageDay"), "2026-03-10");

    struct Step {
        QDate day;
        long long count;
        const char* lastDay;
    };
    // Counts days on which the program was used, not days that passed. The count stays at 1 on the
    // same day and becomes 2 on the next. An earlier date changes neither the count nor the stored
    // day, and the jump to 2027 adds only one, giving 3. Keeping 11 March after the clock went
    // back prevents that day from being counted twice.
    const Step steps[] = {
        {QDate(2026, 3, 10), 1, "2026-03-10"},  // the same day again
        {QDate(2026, 3, 11), 2, "2026-03-11"},
        {QDate(2026, 3, 9), 2, "2026-03-11"},  // the clock was set back
        {QDate(2027, 1, 1), 3, "2027-01-01"},
    };
    // Back to 0, so the check after the loop can show that entering the foreground later does not
    // choose the viewer mode again.
    ViewerSettings::setDefaultImageViewerMode(0);
    for (const Step& s : steps) {
        day = s.day;
        run.applicationWillEnterForeground();
        EXPECT_EQ(defaults.integerForKey("appUsageCount"), s.count);
        EXPECT_EQ(defaults.stringForKey("lastAppUsageDay"), s.lastDay);
    }
    EXPECT_EQ(ViewerSettings::defaultImageViewerMode(), 0);  // only on the first launch
    EXPECT_TRUE(run.skipNextRemainingTimeCalculation);
}

class FakeWindow : public UIWindow {
  public:
    void setBackgroundColor(const QColor& color) override { colour = color; }
    QColor backgroundColor() const override { return colour; }
    // Starts black, so white can only have come from the delegate.
    QColor colour = Qt::black;
};

TEST_F(AppDelegateFiles, LaunchingMakesTheWindowWhite) {
    AppDelegate run;
    // The window pointer has not been set yet, so this call must cope with having none.
    run.applicationDidFinishLaunching();  // without a window: nothing to colour
    FakeWindow window;
    run.window = &window;
    run.applicationDidFinishLaunching();
    EXPECT_EQ(window.colour, QColor(Qt::white));
}

// Plays the selection, map and settings screens in one object, so a single entry in the navigation
// stack receives all of the delegate's calls. The overrides only count or record, and the tests
// set changed and expert to steer what the delegate sees.
class FakeScreens : public QObject,
                    public FilterSelectionScreen,
                    public LibraryMapScreen,
                    public ExpertSettingsScreen {
  public:
    bool selectionHasChanged() override { return changed; }
    void storeImageShownInMapCenter() override { ++centreStored; }
    void resumeLibraryPass() override { ++passes; }
    bool showExpertSettings() const override { return expert; }
    void setShowExpertSettings(bool show) override { expert = show; }
    void reloadTableData() override { ++reloads; }

    bool changed = false;
    int centreStored = 0;
    std::atomic<int> passes{0};
    bool expert = false;
    int reloads = 0;
};

TEST_F(AppDelegateFiles, BecomingActiveChecksExpertAccessAndResumesPasses) {
    AppDelegate run;
    FakeScreens screens;
    // The delegate asks for the stack through this function, so a test can supply its screens
    // without building a user interface.
    run.rootNavigationStack = [&screens] { return std::vector<QObject*>{&screens}; };
    UserDefaults& defaults = UserDefaults::standard();

    // No key is stored and the screen is not in expert mode, so nothing differs and the table is
    // not reloaded.
    run.applicationDidBecomeActive();
    EXPECT_EQ(screens.reloads, 0);  // unchanged: no reload
    EXPECT_TRUE(run.skipNextRemainingTimeCalculation);
    defaults.setString("ServiceKey", ExpertAccess::accessCode());
    run.applicationDidBecomeActive();
    EXPECT_TRUE(screens.expert);
    EXPECT_EQ(screens.reloads, 1);
    // Nine of the ten characters: a mere beginning of the code must not be enough, and expert mode
    // is switched off again. That is a change, so the reload count goes from 1 to 2.
    defaults.setString("ServiceKey", ExpertAccess::accessCode().left(9));
    run.applicationDidBecomeActive();
    EXPECT_FALSE(screens.expert);
    EXPECT_EQ(screens.reloads, 2);
    // Expert mode is already off, so removing the key changes nothing and the count stays at 2.
    // The check must not store the key again either.
    defaults.removeObjectForKey("ServiceKey");
    run.applicationDidBecomeActive();
    EXPECT_EQ(screens.reloads, 2);
    EXPECT_FALSE(defaults.hasObjectForKey("ServiceKey"));
    EXPECT_EQ(ExpertAccess::accessCode().size(), 10);

    EXPECT_EQ(screens.passes, 0);  // no missing vectors: no pass
    // The same call now starts a pass, so the flag alone decides whether becoming active resumes
    // the work.
    run.hasMissingFeatureVectors = true;
    run.applicationDidBecomeActive();
    EXPECT_EQ(screens.passes, 1);
}

// The settings screen shown inside its container: the stack holds the
// container, and a container may hold further containers.
class FakeContainer : public QObject, public ScreenContainer {
  public:
    std::vector<QObject*> childScreens() const override { return children; }
    std::vector<QObject*> children;
};

TEST_F(AppDelegateFiles, BecomingActiveFindsTheSettingsScreenInsideItsContainer) {
    AppDelegate run;
    FakeScreens map;
    FakeScreens settings;
    FakeScreens nested;
    FakeContainer inner;
    FakeContainer container;
    // Because inner lists itself, a walk that did not remember visited screens would never finish.
    // Besides it stands the nested screen, two containers deep.
    inner.children = {&nested, &inner};  // listing itself ends nothing
    container.children = {&settings, &inner};
    run.rootNavigationStack = [&] { return std::vector<QObject*>{&map, &container}; };
    UserDefaults::standard().setString("ServiceKey", ExpertAccess::accessCode());
    run.hasMissingFeatureVectors = true;

    run.applicationDidBecomeActive();
    // All three screens must switch, and each must reload exactly once, including the one that is
    // reached through two containers.
    for (FakeScreens* screen : {&map, &settings, &nested}) {
        EXPECT_TRUE(screen->expert);
        EXPECT_EQ(screen->reloads, 1);
    }
    // Only the stack's own map screen resumes the pass.
    EXPECT_EQ(map.passes, 1);
    EXPECT_EQ(settings.passes, 0);
    // The stack's own entries come before anything found inside containers, and inner appears once
    // although it is listed twice.
    EXPECT_EQ(screensWithChildren({&map, &container}),
              (std::vector<QObject*>{&map, &container, &settings, &inner, &nested}));
}

TEST_F(AppDelegateFiles, BackgroundAndQuitSave) {
    AppDelegate run;
    run.loadData();
    FakeScreens screens;
    run.rootNavigationStack = [&screens] { return std::vector<QObject*>{&screens}; };
    const QString images = documentsFile("images.archive");

    // Going to the background stores the map's centre and writes the selection, but with the save
    // flag down the images archive is not created.
    run.applicationDidEnterBackground();
    EXPECT_EQ(screens.centreStored, 1);
    EXPECT_TRUE(QFileInfo::exists(documentsFile("selection.archive")));
    EXPECT_FALSE(QFileInfo::exists(images));  // nothing changed

    // The save flag is still down here, so the archive that appears next can only come from a
    // forced save.
    screens.changed = true;  // an unapplied selection change forces the save
    run.applicationDidEnterBackground();
    EXPECT_TRUE(QFileInfo::exists(images));

    // Both files are deleted so that quitting has to write them again. The screen still reports a
    // change, so the images archive is forced here too.
    QFile::remove(images);
    QFile::remove(documentsFile("selection.archive"));
    run.applicationWillTerminate();
    // Two trips to the background and one quit, each storing the map's centre once.
    EXPECT_EQ(screens.centreStored, 3);
    EXPECT_TRUE(QFileInfo::exists(images));
    EXPECT_TRUE(QFileInfo::exists(documentsFile("selection.archive")));
}

TEST(YearsIcon, YearIsCutOutOfTheBand) {
    // A 40 x 40 point icon at scale 2, opaque blue.
    QImage icon(80, 80, QImage::Format_ARGB32);
    // The fill is fully opaque, so any transparency in the result must come from the cut-out
    // digits.
    icon.fill(Qt::blue);
    icon.setDevicePixelRatio(2);
    const auto image = YearsImage::make(icon, 2026);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), icon.size());
    EXPECT_EQ(image->devicePixelRatio(), 2);
    int cutOut = 0;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            const int alpha = qAlpha(image->pixel(x, y));
            // The band is given in pixels: rows 24 to 63 of 80, which at scale 2 are points 12 to
            // 32 of the 40 point icon. Every pixel outside these rows must stay opaque.
            const bool inBand = y >= 24 && y < 64;
            if (!inBand) {
                ASSERT_EQ(alpha, 255) << x << "," << y;
            } else if (alpha < 128) {
                ++cutOut;
            }
        }
    }
    // Counts only pixels that are more than half transparent, so smoothed edges of the digits do
    // not add to it. The band has 40 rows of 80 pixels, 3200 in all, and a bound of 20 leaves room
    // for differences between fonts.
    EXPECT_GT(cutOut, 20);  // the digits are transparent text
    EXPECT_FALSE(YearsImage::make(QImage(), 2026));
    // The mask is 10 by 10 pixels and the icon 80 by 80. Sizes that do not match give no image,
    // and neither does the null icon above.
    EXPECT_FALSE(YearsImage::maskImage(icon, QImage(10, 10, QImage::Format_Grayscale8)));
}

}  // namespace
}  // namespace vorla
