// What the header and the rows say, in English and German.
#include "FilterRecordsFixture.h"
#include "filter/CheckboxView.h"
#include "filter/FilterHeaderView.h"
#include "filter/FilterTableRows.h"
#include "platform/photos/PHTypes.h"
#include "platform/ui/Localization.h"

#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

using test::day;
using Subtype = PHAssetCollectionSubtype;

// The default locale and the installed translations are process-wide, so each test has to leave
// them in English. The two are switched together because a subtitle such as "2 Bilder, März 2019"
// mixes a translated word with a month name.
class FilterTexts : public ::testing::Test {
  protected:
    // Also called in the middle of a test to go back to English, so it has to bear running more
    // than once.
    void TearDown() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        installTranslations("en");
    }
    // A failed ASSERT_TRUE returns from this helper only: the test is marked as failed but goes on
    // with whatever texts are installed.
    void german() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(installTranslations("de"));
    }
};

TEST_F(FilterTexts, TheHeaderMessagesByTypeStateAndLanguage) {
    struct Case {
        const char* language;
        CollectionType type;
        SelectionState state;
        QString message;
        NSTextAlignment alignment;
        bool titleHidden;
    };
    // In the states none and empty the message names what is missing for the type, stands at the
    // left and hides the title. In the state some it is centred and the title stays.
    const std::vector<Case> cases = {
        {"en", CollectionType::years, SelectionState::none,
         QStringLiteral("Please select at least one year!"), NSTextAlignment::left, true},
        {"en", CollectionType::faces, SelectionState::empty,
         QStringLiteral("No people. Please select another collection type."), NSTextAlignment::left,
         true},
        {"en", CollectionType::faces, SelectionState::none,
         QStringLiteral("Please select at least one person!"), NSTextAlignment::left, true},
        {"en", CollectionType::albums, SelectionState::some, QStringLiteral("select for map view"),
         NSTextAlignment::center, false},
        {"de", CollectionType::faces, SelectionState::none,
         QStringLiteral("Bitte mindestens eine Person auswählen!"), NSTextAlignment::left, true},
        {"de", CollectionType::years, SelectionState::none,
         QStringLiteral("Bitte mindestens ein Jahr auswählen!"), NSTextAlignment::left, true},
        {"de", CollectionType::faces, SelectionState::empty,
         QStringLiteral("Keine Personen. Bitte eine andere Sammlungsart wählen."),
         NSTextAlignment::left, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        if (QString::fromLatin1(c.language) == QStringLiteral("de"))
            german();
        else
            TearDown();
        // The language goes in twice, as the installed translations above and as languageCode
        // below, and the two have to agree in each case.
        FilterHeaderInput input;
        input.type = c.type;
        input.state = c.state;
        input.languageCode = QString::fromLatin1(c.language);
        const FilterHeaderContent content = filterHeaderContent(input);
        EXPECT_EQ(content.message, c.message);
        EXPECT_EQ(content.messageAlignment, c.alignment);
        EXPECT_EQ(content.titleHidden, c.titleHidden);
        // One expected value covers three fields: a hidden title goes with a hidden instruction
        // and with no selected collections.
        EXPECT_EQ(content.instructionHidden, c.titleHidden);
        EXPECT_EQ(content.hasSelectedCollections, !c.titleHidden);
    }
}

TEST_F(FilterTexts, TheHeaderButtonsFollowTheStateAndTheSearch) {
    struct Case {
        SelectionState state;
        bool selectAll;
        bool selectNone;
    };
    // A button is enabled just when it would change something. With some records selected both
    // would, with all selected only "none" would, and without records neither would.
    for (const Case& c : std::vector<Case>{{SelectionState::empty, false, false},
                                           {SelectionState::none, true, false},
                                           {SelectionState::some, true, true},
                                           {SelectionState::all, false, true}}) {
        FilterHeaderInput input;
        input.state = c.state;
        const FilterHeaderContent content = filterHeaderContent(input);
        EXPECT_EQ(content.selectAllEnabled, c.selectAll) << int(c.state);
        EXPECT_EQ(content.selectNoneEnabled, c.selectNone) << int(c.state);
    }
    // A search with some results still off: the add button shows because there is something left
    // to add, and the go-to-map button displaces the instruction.
    FilterHeaderInput searching;
    searching.state = SelectionState::some;
    searching.searchActive = true;
    searching.isFiltering = true;
    searching.searchResultsAllEnabled = false;
    FilterHeaderContent content = filterHeaderContent(searching);
    EXPECT_FALSE(content.addHidden);
    EXPECT_FALSE(content.gotoMapHidden);
    EXPECT_TRUE(content.instructionHidden);
    // Opened from the viewer: no go-to-map button, the instruction stays.
    searching.showGotoMapButtonOnSearch = false;
    content = filterHeaderContent(searching);
    EXPECT_TRUE(content.gotoMapHidden);
    EXPECT_FALSE(content.instructionHidden);
    // Once all results are enabled nothing is left to add, so the add button goes.
    searching.searchResultsAllEnabled = true;
    EXPECT_TRUE(filterHeaderContent(searching).addHidden);
}

TEST_F(FilterTexts, RowSubtitlesAndTitles) {
    // Set here as well because the month names below come from the default locale, and TearDown
    // sets it only after a test has run.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A count of zero has two wordings, chosen by the second argument. An unknown count,
    // PHNotFound, gives an empty text and not a number.
    EXPECT_EQ(FilterTableRows::countText(0), QStringLiteral("Empty Collection"));
    EXPECT_EQ(FilterTableRows::countText(0, false), QStringLiteral("0 Images"));
    EXPECT_EQ(FilterTableRows::countText(1), QStringLiteral("1 Image"));
    EXPECT_EQ(FilterTableRows::countText(PHNotFound), QString());
    EXPECT_EQ(FilterTableRows::withMonth(QStringLiteral("1 Image"), day(2019, 3, 4)),
              QStringLiteral("1 Image, March 2019"));
    // Without a count the separator goes too, so the month stands alone with no leading comma.
    EXPECT_EQ(FilterTableRows::withMonth(QString(), day(2019, 3, 4)), QStringLiteral("March 2019"));
    EXPECT_EQ(FilterTableRows::yearTitle(0), QStringLiteral("Unknown Year"));
    EXPECT_EQ(FilterTableRows::yearTitle(2019), QStringLiteral("2019"));

    struct Case {
        Subtype subtype;
        qint64 estimate;
        bool withDate;
        QString subtitle;
    };
    // The 2 handed to collectionSubtitle below is added for the favorites but not for a regular
    // album: an estimate of 3 becomes 3 + 2 = 5 images for the one and stays 3 for the other. An
    // unknown estimate leaves just the month, and withDate false just the count.
    const std::vector<Case> cases = {
        {Subtype::albumRegular, 3, true, QStringLiteral("3 Images, May 2020")},
        {Subtype::albumRegular, PHNotFound, true, QStringLiteral("May 2020")},
        {Subtype::smartAlbumFavorites, 3, true, QStringLiteral("5 Images, May 2020")},
        {Subtype::albumSyncedFaces, 1, false, QStringLiteral("1 Image")},
    };
    for (const Case& c : cases) {
        auto data = std::make_shared<PHAssetCollectionData>();
        data->localIdentifier = QStringLiteral("x");
        data->assetCollectionSubtype = c.subtype;
        data->estimatedAssetCount = c.estimate;
        // The key asset supplies the date of the subtitle: its creation on 1 May 2020 becomes "May
        // 2020".
        auto key = std::make_shared<PHAssetData>();
        key->localIdentifier = QStringLiteral("k");
        key->creationDate = day(2020, 5, 1);
        CollectionInfo record(PHAssetCollection(data), true, QStringLiteral("x"), PHAsset(key),
                              std::nullopt);
        EXPECT_EQ(FilterTableRows::collectionSubtitle(record, 2, c.withDate), c.subtitle);
    }

    german();
    EXPECT_EQ(FilterTableRows::withMonth(FilterTableRows::countText(2), day(2019, 3, 4)),
              QStringLiteral("2 Bilder, März 2019"));
}

TEST_F(FilterTexts, SectionsTakeNoRoomWhenEmpty) {
    FilterRecords records;
    test::addAlbum(records, {"trip", "Trip"});
    FilterLists lists;
    lists.rebuild(records, FilterSortType::byName, false);
    FilterTableRows rows;
    rows.show(&lists, CollectionType::albums);
    EXPECT_EQ(rows.numberOfSections(), 3);
    // Only "trip" was added. Section 1 is empty, so its header shrinks to almost nothing and loses
    // its title, while the first header keeps its 71 points and the section holding "trip" has 30.
    EXPECT_EQ(rows.heightForHeader(0), 71);
    EXPECT_LT(rows.heightForHeader(1), 0.01);
    EXPECT_EQ(rows.titleForHeader(1), QString());
    EXPECT_EQ(rows.heightForHeader(2), 30);
    EXPECT_EQ(rows.titleForHeader(2), QStringLiteral("My Albums"));
    EXPECT_FALSE(rows.item(IndexPath::forRow(0, 1)).exists());
    // Section 2 has a single row, so row 5 lies past its end. Like row 0 of the empty section
    // above, it gives an item that doesn't exist.
    EXPECT_FALSE(rows.item(IndexPath::forRow(5, 2)).exists());
    EXPECT_TRUE(rows.item(IndexPath::forRow(0, 2)).collectionInfo);
    // The same rows object can be shown again with another type: three album sections become one,
    // which is empty because no year was added.
    rows.show(&lists, CollectionType::years);
    EXPECT_EQ(rows.numberOfSections(), 1);
    EXPECT_EQ(rows.numberOfRows(0), 0);
}

// The offset is checked twice: as computed by boxOrigin, which is told the language and gives 13
// in English and 13 - 3 = 10 in German, and on painted pixels, where draw gets no language and has
// to use the installed one.
TEST_F(FilterTexts, TheGermanCheckboxSitsThreePointsFurtherLeft) {
    CheckboxView view(QRectF(0, 0, 44, 44));
    const QPointF english = view.boxOrigin(view.bounds(), QStringLiteral("en"));
    const QPointF inGerman = view.boxOrigin(view.bounds(), QStringLiteral("de"));
    EXPECT_DOUBLE_EQ(english.x() - inGerman.x(), 3);
    EXPECT_DOUBLE_EQ(english.x(), 13);

    // On the rendered image: the box's left edge is where its first column
    // of ink is.
    const auto firstInkColumn = [](const QImage& image) {
        // Columns are scanned from the left, so the first hit is the leftmost ink. The alpha limit
        // of 100 out of 255 passes over faint antialiased edges, and dividing by the pixel ratio
        // turns pixels into points.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int x = 0; x < argb.width(); ++x)
            for (int y = 0; y < argb.height(); ++y)
                if (qAlpha(argb.pixel(x, y)) > 100)
                    return x / image.devicePixelRatio();
        // Two blank images would both give -1 and thus a difference of 0, so the expected 3 isn't
        // met when nothing is drawn.
        return -1.0;
    };
    QImage drawn[2];
    // The English box has to be drawn first, because german() changes the texts for whatever
    // follows in this test.
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            german();
        CheckboxView box(QRectF(0, 0, 44, 44));
        box.isChecked = false;
        box.borderColor = QColor(0, 0, 0);
        QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        box.draw(painter, box.bounds());
        // Ended before the image is copied, so that the drawing is complete and no painter is
        // active on pixels the copy shares.
        painter.end();
        drawn[i] = image;
    }
    // Half a point of tolerance lets antialiasing move the first column that passes the alpha
    // limit.
    EXPECT_NEAR(firstInkColumn(drawn[0]) - firstInkColumn(drawn[1]), 3, 0.5);
}

}  // namespace
}  // namespace vorla
