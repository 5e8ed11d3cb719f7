// The filter in the language the program starts in, on a library folder
// read by the library pass: the smart albums' and search collections' titles
// are that language's, the search finds them by its words, and a selection
// stored under one language selects the same collections under another.
#include "LibraryTestSupport.h"
#include "filter/FilterLists.h"
#include "model/SmartCollectionInfo.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/ui/Localization.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace vorla {
namespace {

using test::TemporaryLibrary;

// One run of the program: the language it starts in, its delegate with the
// stored state, and the start-up pass over the library.
class ProgramRun {
  public:
    ProgramRun(TemporaryLibrary& library, const QLocale& locale) : library_(library) {
        QLocale::setDefault(locale);
        installTranslations(preferredLanguageCode());
        // The library reads its collections' titles when it opens, as at a
        // start.
        library.open();
        screen.processor = &processor;
        processor.setFeatureComputation(
            [](ImageInfo& record, const PHAsset& asset, bool, std::atomic<bool>&) {
                record.setFeatures(test::fakeVector(asset.localIdentifier()));
                record.setFeatureVectorValid(true);
            });
        // On a thread of its own, as the start-up work runs it.
        EXPECT_TRUE(test::runOffMain([&] { processor.loadAndProcessLibrary(); }));
        settle();
        lists.rebuild(FilterRecords::fromDelegate(delegate), FilterSortType::byName, false);
    }
    ~ProgramRun() {
        delegate.saveData(true);
        settle();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        installTranslations(QStringLiteral("en"));
    }

    std::shared_ptr<CollectionInfo> album(const QString& identifier) const {
        return delegate.collectionInfos.get().value(identifier);
    }
    // Waits until the library and the processor are done, the key photos'
    // fetch included, and the main queue has run what they handed it.
    void settle() {
        EXPECT_TRUE(test::waitUntil(
            [&] { return library_.library->waitUntilIdle(0) && processor.isIdle(); }, 60000));
        QCoreApplication::processEvents();
    }
    // Gives the delegate both search collections, each holding the one photo.
    void addSearchCollections(const QString& photo, long long similarCount) {
        SmartCollectionInfoDictionary searches;
        for (const auto& [type, count] :
             {std::pair{SmartCollectionType::lastSimilaritySearchResult, 1LL},
              std::pair{SmartCollectionType::tempSimilaritySearch, similarCount}}) {
            auto record = std::make_shared<SmartCollectionInfo>(type, count);
            record->setPhotos({photo});
            searches.insert(static_cast<long long>(type), record);
        }
        delegate.smartCollectionInfos.set(searches);
    }
    std::shared_ptr<SmartCollectionInfo> search(SmartCollectionType type) const {
        return delegate.smartCollectionInfos.get().value(static_cast<long long>(type));
    }
    QStringList smartAlbumTitles(const QString& text) const {
        const FilterLists found = lists.filtered(CollectionType::albums, text);
        QStringList titles;
        for (const auto& record : found.sortedSmartAlbumInfos())
            titles << record->title().value_or(QString());
        return titles;
    }
    QStringList searchTitles(const QString& text) const {
        const FilterLists found = lists.filtered(CollectionType::albums, text);
        QStringList titles;
        for (const auto& record : found.sortedSmartCollectionInfos())
            titles << record->title();
        return titles;
    }

    TemporaryLibrary& library_;
    AppDelegate delegate;
    test::FakeLibraryScreen screen;
    LibraryProcessor processor{&delegate, screen};
    FilterLists lists;
};

class FilterLanguages : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"a.jpg", "b.jpg"})
            ASSERT_TRUE(test::MediaFixtures::writeJpeg(library.path(QString::fromLatin1(name)),
                                                       test::PhotoSpec{}));
        library.open();
        const PHAsset favourite = *TemporaryLibrary::assetNamed(QStringLiteral("a.jpg"));
        ASSERT_TRUE(library
                        .change([&] {
                            PHAssetChangeRequest::changeRequestForAsset(favourite)->setFavorite(
                                true);
                        })
                        .first);
        photo = favourite.localIdentifier();
    }
    void TearDown() override { library.close(); }

    TemporaryLibrary library;
    QString photo;
    const QLocale german{QLocale::German, QLocale::Germany};
    const QLocale english{QLocale::English, QLocale::UnitedStates};
};

TEST_F(FilterLanguages, TheSmartAlbumsAndSearchesAreGermanAndFoundByGermanWords) {
    ProgramRun run(library, german);
    const auto cameraRoll = run.album(run.delegate.cameraRollLocalIdentifier.get());
    const auto favourites = run.album(run.delegate.favoritesLocalIdentifier.get());
    ASSERT_TRUE(cameraRoll && favourites);
    EXPECT_EQ(cameraRoll->title(), QStringLiteral("Neueste"));
    EXPECT_EQ(favourites->title(), QStringLiteral("Favoriten"));
    // Every smart album of the library, listed or not.
    QStringList smartAlbums;
    for (const auto& record : run.delegate.collectionInfos.get())
        if (record->asset().assetCollectionType() == PHAssetCollectionType::smartAlbum)
            smartAlbums << record->title().value_or(QString());
    for (const char* title : {"Videos", "Live-Fotos", "Panoramen", "Bildschirmfotos", "Selfies",
                              "Zuletzt hinzugefügt", "Porträt", "Animiert"})
        EXPECT_TRUE(smartAlbums.contains(QString::fromUtf8(title))) << title;
    for (const char* english :
         {"Recents", "Favorites", "Live Photos", "Panoramas", "Screenshots", "Recently Added"})
        EXPECT_FALSE(smartAlbums.contains(QString::fromUtf8(english))) << english;

    // The search goes by the shown words, in any case.
    EXPECT_EQ(run.smartAlbumTitles(QStringLiteral("favor")), QStringList{"Favoriten"});
    EXPECT_EQ(run.smartAlbumTitles(QStringLiteral("NEUE")), QStringList{"Neueste"});
    EXPECT_TRUE(run.smartAlbumTitles(QStringLiteral("Favorites")).isEmpty());

    run.addSearchCollections(photo, 3);
    EXPECT_EQ(run.search(SmartCollectionType::lastSimilaritySearchResult)->title(),
              QStringLiteral("Zuletzt gesucht"));
    EXPECT_EQ(run.search(SmartCollectionType::tempSimilaritySearch)->title(),
              QStringLiteral("Ähnliche Bilder 3"));
    run.lists.rebuild(FilterRecords::fromDelegate(run.delegate), FilterSortType::byName, false);
    EXPECT_EQ(run.searchTitles(QStringLiteral("zuletzt")), QStringList{"Zuletzt gesucht"});
    EXPECT_EQ(run.searchTitles(QStringLiteral("ähnlich")), QStringList{"Ähnliche Bilder 3"});
    EXPECT_TRUE(run.searchTitles(QStringLiteral("Recently")).isEmpty());
}

// Albums keep to their language-free identifiers and search collections to
// their kind, so a restart in another language selects what was selected,
// under that language's titles.
TEST_F(FilterLanguages, ASelectionStoredInOneLanguageSelectsTheSameInAnother) {
    QString favouritesId;
    QString cameraRollId;
    {
        ProgramRun run(library, german);
        favouritesId = run.delegate.favoritesLocalIdentifier.get();
        cameraRollId = run.delegate.cameraRollLocalIdentifier.get();
        run.album(favouritesId)->setEnabled(false);
        run.addSearchCollections(photo, 1);
        run.search(SmartCollectionType::lastSimilaritySearchResult)->setEnabled(false);
    }
    {
        ProgramRun run(library, QLocale::c());
        const auto favourites = run.album(favouritesId);
        const auto cameraRoll = run.album(cameraRollId);
        ASSERT_TRUE(favourites && cameraRoll);
        EXPECT_EQ(favourites->title(), QStringLiteral("Favorites"));
        EXPECT_FALSE(favourites->isEnabled());
        EXPECT_EQ(cameraRoll->title(), QStringLiteral("Recents"));
        EXPECT_TRUE(cameraRoll->isEnabled());
        const auto searched = run.search(SmartCollectionType::lastSimilaritySearchResult);
        const auto similar = run.search(SmartCollectionType::tempSimilaritySearch);
        ASSERT_TRUE(searched && similar);
        EXPECT_EQ(searched->title(), QStringLiteral("Recently Searched"));
        EXPECT_FALSE(searched->isEnabled());
        EXPECT_EQ(searched->photos(), QStringList{photo});
        EXPECT_EQ(similar->title(), QStringLiteral("Similar Images"));
        EXPECT_TRUE(similar->isEnabled());
        // And back, after a change made in English.
        favourites->setEnabled(true);
        cameraRoll->setEnabled(false);
        similar->setEnabled(false);
    }
    {
        ProgramRun run(library, german);
        EXPECT_EQ(run.album(favouritesId)->title(), QStringLiteral("Favoriten"));
        EXPECT_TRUE(run.album(favouritesId)->isEnabled());
        EXPECT_EQ(run.album(cameraRollId)->title(), QStringLiteral("Neueste"));
        EXPECT_FALSE(run.album(cameraRollId)->isEnabled());
        const auto searched = run.search(SmartCollectionType::lastSimilaritySearchResult);
        const auto similar = run.search(SmartCollectionType::tempSimilaritySearch);
        ASSERT_TRUE(searched && similar);
        EXPECT_EQ(searched->title(), QStringLiteral("Zuletzt gesucht"));
        EXPECT_FALSE(searched->isEnabled());
        EXPECT_EQ(similar->title(), QStringLiteral("Ähnliche Bilder"));
        EXPECT_FALSE(similar->isEnabled());
    }
}

}  // namespace
}  // namespace vorla
