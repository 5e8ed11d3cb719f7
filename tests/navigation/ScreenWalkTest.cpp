// Screens in sequence as a user walks them: the real map screen on a small
// photo folder at the bottom of the application's navigation controller, the
// program's own storyboard and segues, and after every step the screen on
// top checked against its own rule for the bar, the window and its buttons.
// Each walk runs with the viewer modes 0, 1 and 2, under a light and under a
// dark desktop; a screen that relied on the one before it having set
// something shows here as the wrong bar after some other screen.

#include "DesktopPalette.h"
#include "MapScreenFixture.h"
#include "ViewerTestAccess.h"
#include "app/MainStoryboard.h"
#include "filter/DetailTableViewCell2.h"
#include "filter/FilterViewController.h"
#include "grid/CollectionViewController.h"
#include "model/CollectionInfo.h"
#include "model/CollectionSelection.h"
#include "model/Settings.h"
#include "model/ViewerSettings.h"
#include "navigation/NavigationController.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewport.h"
#include "settings/SettingsContainerController.h"
#include "settings/SettingsViewController.h"
#include "viewer/GeographicMapViewController.h"
#include "viewer/ImageViewController.h"
#include "viewer/LivePhotoBadge.h"
#include "viewer/ViewerBars.h"
#include "viewer/ViewerDisplay.h"
#include "viewer/ViewerInput.h"

#include <QApplication>

namespace vorla::test {
namespace {

enum class Step {
    openViewerFromMap,     // a click on the map
    browse,                // the viewer's Next (Previous on the last photo)
    openFilter,            // the map's filter button
    showAlbums,            // the filter's Albums tab
    selectNothing,         // the filter's albums all off
    openRecents,           // a click on the row of Recents
    openFirstPhoto,        // a click on the grid's first cell
    openSettings,          // the viewer's gear, above the map
    openSettingsOfFilter,  // the filter's gear
    changeViewerMode,      // settings: the other viewer mode
    clearHistory,          // settings: Clear History, Clear
    openGeographicMap,     // the viewer's location button
    searchSimilar,         // the viewer's Similar
    openFilterOfViewer,    // the viewer's filter button
    back,                  // the bar's back button
};

struct Walk {
    const char* name;
    std::vector<Step> steps;
};

// The walks; the first ones are those that showed a screen in another's
// colours.
const Walk walks[] = {
    {"map_viewer_map", {Step::openViewerFromMap, Step::back}},
    {"map_filter_grid_viewer_grid_filter_map",
     {Step::openFilter, Step::showAlbums, Step::openRecents, Step::openFirstPhoto, Step::back,
      Step::back, Step::back, Step::openFilter, Step::back}},
    // Clear History on a history of several photos.
    {"viewer_settings_viewer",
     {Step::openViewerFromMap, Step::browse, Step::browse, Step::openSettings,
      Step::changeViewerMode, Step::clearHistory, Step::back, Step::back}},
    {"viewer_geographicMap_viewer",
     {Step::openViewerFromMap, Step::openGeographicMap, Step::back, Step::back}},
    {"grid_viewer_settings_viewer_grid",
     {Step::openFilter, Step::showAlbums, Step::openRecents, Step::openFirstPhoto,
      Step::openFilterOfViewer, Step::openSettingsOfFilter, Step::changeViewerMode, Step::back,
      Step::back, Step::back, Step::back, Step::back}},
    {"viewer_searchGrid_viewer_searchGrid_viewer",
     {Step::openViewerFromMap, Step::searchSimilar, Step::openFirstPhoto, Step::back, Step::back,
      Step::back}},
    {"nothingSelected_grid_viewer",
     {Step::openFilter, Step::showAlbums, Step::selectNothing, Step::openRecents,
      Step::openFirstPhoto, Step::back, Step::back, Step::back}},
};

const QColor white(Qt::white);
const QColor black(Qt::black);

void PrintTo(const Walk& walk, std::ostream* os) {
    *os << walk.name;
}

class ScreenWalk : public MapScreenFixture, public ::testing::WithParamInterface<Walk> {
  protected:
    void SetUp() override {
        MapScreenFixture::SetUp();
        registerMainStoryboard(delegate);
        writePhotos(11);
        PhotoSpec placed;
        placed.color = QColor(30, 160, 90);
        placed.dateTaken = utc(2021, 6, 1);
        placed.location = FixtureLocation{47.37, 8.54};
        ASSERT_TRUE(MediaFixtures::writeJpeg(library.path(QStringLiteral("placed.jpg")), placed));

        start(QSize(900, 700),
              [](MapViewController* map) { return new NavigationController(map); });
        ASSERT_FALSE(HasFatalFailure());
        // The map is there, and so is its filter button (after the key
        // photos).
        ASSERT_TRUE(waitUntil(
            [&] {
                return !screen->window().globalSize.isEmpty() && !screen->filterButtonsHidden() &&
                       screen->isIdle();
            },
            60000));
        waitForMessageBoxHidden();
        settleNormalizations();
    }
    void TearDown() override {
        QApplication::setPalette(desktopPalette(false));
        MapScreenFixture::TearDown();
        UIStoryboard::storyboard(QStringLiteral("Main")).clear();
    }

    long long viewerMode() const {
        return Settings::imageViewerMode.valueOr(ViewerSettings::defaultImageViewerMode());
    }
    static void setViewerMode(long long mode) { Settings::imageViewerMode.store(mode); }

    UIViewController* top() const { return navigation->topViewController(); }
    template <typename Screen>
    Screen* topAs() const {
        return dynamic_cast<Screen*>(top());
    }
    template <typename Screen>
    Screen* below() const {
        const auto& stack = navigation->viewControllers();
        return stack.size() < 2 ? nullptr : dynamic_cast<Screen*>(stack[stack.size() - 2]);
    }
    // The stack holds `count` screens and none moves.
    bool settled(std::size_t count) {
        return waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !navigation->isTransitioning() &&
                       navigation->viewControllers().size() == count &&
                       !top()->presentedViewController();
            },
            20000);
    }

    // A click at `at` in `view`'s coordinates, as the mouse gives it.
    static void click(UIView* view, QPointF at) {
        UIViewport* port = view->viewport();
        ASSERT_NE(port, nullptr);
        const QPoint p = view->convertPointToView(at, nullptr).toPoint();
        QTest::mouseClick(port->viewport(), Qt::LeftButton, {}, p);
        QCoreApplication::processEvents();
    }

    void run(Step step);
    void checkTop(const char* after);
    void checkViewer(ImageViewController& viewer, const QColor& onBlack);
    // Set by Clear History until the next viewer has been checked.
    bool historyCleared = false;

    std::size_t depth() const { return navigation->viewControllers().size(); }
};

void ScreenWalk::run(Step step) {
    const std::size_t before = depth();
    // A viewer reads the application-wide selection once, when it appears,
    // and a rebuild of the map below (set off by a late library change)
    // widens an empty selection: let the map end its work before a viewer
    // comes, so that the viewer is checked against the selection it read.
    if (step == Step::openViewerFromMap || step == Step::openFirstPhoto)
        ASSERT_TRUE(waitUntil([&] { return screen->isIdle(); }, 240000));
    switch (step) {
        case Step::openViewerFromMap: {
            QWidget* surface = screen->viewport()->viewport();
            QTest::mouseClick(surface, Qt::LeftButton, {},
                              QPoint(surface->width() / 2, surface->height() / 2));
            break;
        }
        case Step::browse: {
            auto* viewer = topAs<ImageViewController>();
            ASSERT_NE(viewer, nullptr);
            const std::optional<qint64> from = viewer->currentPhotoIndex();
            if (viewer->canPerformAction(ImageViewController::nextPhotoAction, nullptr))
                barsOf(viewer).nextButton->trigger();
            else
                barsOf(viewer).previousButton->trigger();
            ASSERT_TRUE(waitUntil([&] { return viewer->currentPhotoIndex() != from; }));
            // The photo before is in the history to step back to.
            EXPECT_TRUE(barsOf(viewer).historyBackButton->isEnabled());
            return;
        }
        case Step::openFilter:
            screen->performSegue(QStringLiteral("Filter"), screen);
            break;
        case Step::showAlbums: {
            auto* filter = topAs<FilterViewController>();
            ASSERT_NE(filter, nullptr);
            filter->tabBarDidSelectItem(int(CollectionType::albums));
            ASSERT_EQ(CollectionSelection::selectedCollectionType(), CollectionType::albums);
            return;
        }
        case Step::selectNothing: {
            auto* filter = topAs<FilterViewController>();
            ASSERT_NE(filter, nullptr);
            filter->setAllEnabled(false);
            ASSERT_FALSE(CollectionSelection::hasSelectedCollections());
            return;
        }
        case Step::openRecents: {
            auto* filter = topAs<FilterViewController>();
            ASSERT_NE(filter, nullptr);
            UITableView* table = filter->tableView();
            DetailTableViewCell2* recents = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                table->layoutIfNeeded();
                for (UITableViewCell* shown : table->visibleCells())
                    if (auto* row = dynamic_cast<DetailTableViewCell2*>(shown);
                        row && row->collectionInfo &&
                        row->collectionInfo->asset().assetCollectionSubtype() ==
                            PHAssetCollectionSubtype::smartAlbumUserLibrary)
                        recents = row;
                return recents != nullptr;
            }));
            click(recents, QPointF(20, recents->bounds().height() / 2));
            break;
        }
        case Step::openFirstPhoto: {
            auto* grid = topAs<CollectionViewController>();
            ASSERT_NE(grid, nullptr);
            UICollectionView* cells = grid->collectionView();
            ASSERT_TRUE(waitUntil([&] {
                cells->layoutIfNeeded();
                return cells->cellForItem(IndexPath::forItem(0, 0)) != nullptr;
            }));
            UICollectionViewCell* first = cells->cellForItem(IndexPath::forItem(0, 0));
            click(first, first->bounds().center());
            break;
        }
        case Step::openSettings: {
            auto* viewer = topAs<ImageViewController>();
            ASSERT_NE(viewer, nullptr);
            ASSERT_FALSE(viewer->hasGotoMapButton()) << "the gear shows above the map";
            barsOf(viewer).gotoMapButton->trigger();
            break;
        }
        case Step::openSettingsOfFilter: {
            auto* filter = topAs<FilterViewController>();
            ASSERT_NE(filter, nullptr);
            const auto& items = filter->navigationItem().rightBarButtonItems();
            ASSERT_FALSE(items.empty());
            items.front()->trigger();
            break;
        }
        case Step::changeViewerMode: {
            auto* container = topAs<SettingsContainerController>();
            ASSERT_NE(container, nullptr);
            SettingsViewController* settings = container->settingsScreen();
            UISegmentedControl* control = settings->outlets().imageViewerModeControl;
            control->setSelectedSegmentIndex(viewerMode() == 1 ? 0 : 1);
            settings->viewerModeChanged(control);
            return;
        }
        case Step::clearHistory: {
            auto* container = topAs<SettingsContainerController>();
            ASSERT_NE(container, nullptr);
            SettingsViewController* settings = container->settingsScreen();
            settings->clearHistory();
            auto* alert = dynamic_cast<UIAlertController*>(settings->presentedViewController());
            ASSERT_NE(alert, nullptr);
            const UIAlertAction clear = alert->actions().at(std::size_t(alert->preferredAction()));
            settings->dismiss(false);
            clear.handler(clear);
            ASSERT_TRUE(settled(before));
            historyCleared = true;
            return;
        }
        case Step::openGeographicMap: {
            auto* viewer = topAs<ImageViewController>();
            ASSERT_NE(viewer, nullptr);
            // The placed photo, the one with a capture place.
            for (int i = 0; i < 20 && !barsOf(viewer).locationButton->isEnabled(); ++i) {
                viewer->nextPhoto();
                QCoreApplication::processEvents();
            }
            ASSERT_TRUE(barsOf(viewer).locationButton->isEnabled());
            barsOf(viewer).locationButton->trigger();
            break;
        }
        case Step::searchSimilar: {
            auto* viewer = topAs<ImageViewController>();
            ASSERT_NE(viewer, nullptr);
            barsOf(viewer).searchSimilarButton->trigger();
            break;
        }
        case Step::openFilterOfViewer: {
            auto* viewer = topAs<ImageViewController>();
            ASSERT_NE(viewer, nullptr);
            viewer->showFilter(nullptr);
            break;
        }
        case Step::back:
            ASSERT_GT(before, 1u);
            navigation->navigationBar()->pressBackButton();
            ASSERT_TRUE(settled(before - 1));
            return;
    }
    ASSERT_TRUE(settled(before + 1)) << "no screen came";
}

// The viewer's own buttons and colours: the way to the map open unless no
// collection is selected for it (the gear above the map is always open),
// the history buttons from the history as it stands, and, on the black
// background (`onBlack` valid), the history pictures in their own colours
// and the live badge white on a dark blur.
void ScreenWalk::checkViewer(ImageViewController& viewer, const QColor& onBlack) {
    const ViewerBars::Views& bars = barsOf(&viewer);
    const bool aboveMap = below<MapViewController>() != nullptr;
    EXPECT_EQ(viewer.hasGotoMapButton(), !aboveMap);
    EXPECT_EQ(bars.gotoMapButton->isEnabled(),
              aboveMap || CollectionSelection::hasSelectedCollections())
        << "the Map button";
    const History<QString> history = delegate.store.get()->history();
    EXPECT_EQ(bars.historyBackButton->isEnabled(), canStepBack(history)) << "Back";
    EXPECT_EQ(bars.historyFwdButton->isEnabled(), canStepForward(history)) << "Forward";
    if (std::exchange(historyCleared, false)) {
        EXPECT_TRUE(history.items.empty()) << "the history after Clear History";
        EXPECT_FALSE(bars.historyBackButton->isEnabled()) << "Back after Clear History";
        EXPECT_FALSE(bars.historyFwdButton->isEnabled()) << "Forward after Clear History";
    }
    EXPECT_EQ(viewer.navigationItem().largeTitleDisplayMode(),
              UINavigationItemLargeTitleDisplayMode::never);

    const bool black = onBlack.isValid();
    for (UIBarButtonItem* item : {bars.historyBackButton, bars.historyFwdButton}) {
        const QImage shown = item->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QString name = item == bars.historyBackButton ? QStringLiteral("HistoryBack")
                                                            : QStringLiteral("HistoryFwd");
        const QImage expected =
            (black ? UIImage::named(name)
                   : tintedTemplate(UIImage::named(name), ViewerTestAccess::bars(viewer).tint()))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(shown == expected)
            << name.toStdString() << (black ? " in its own colours" : " in the tint");
    }
    auto* badge = dynamic_cast<LivePhotoBadge*>(ViewerTestAccess::livePhotoBadgeView(viewer));
    ASSERT_NE(badge, nullptr);
    const QColor badgeColour = black ? white : QColor(Qt::darkGray);
    EXPECT_EQ(badge->mark()->tintColor().name(), badgeColour.name()) << "the badge's mark";
    EXPECT_EQ(badge->label()->textColor().name(), badgeColour.name()) << "the badge's label";
    ASSERT_TRUE(badge->effect().has_value());
    EXPECT_EQ(badge->effect()->style,
              black ? UIBlurEffectStyle::dark : UIBlurEffectStyle::extraLight);
}

// The screen on top against its own rule.
void ScreenWalk::checkTop(const char* after) {
    SCOPED_TRACE(after);
    const long long mode = viewerMode();
    const bool darkDesktop =
        UITraitCollection::current().userInterfaceStyle == UIUserInterfaceStyle::dark;
    const QColor systemTint = UIView().tintColor();
    UINavigationBar* bar = navigation->navigationBar();
    struct Rule {
        const char* screen = "";
        bool hidden = false;
        bool darkOverride = false;
        QColor tint;
        bool largeTitle = false;
        QColor window = white;
    };
    Rule rule;
    UIViewController* shown = top();
    if (shown == screen) {
        rule.screen = "map";
        rule.hidden = true;
        rule.window = black;
    } else if (topAs<FilterViewController>()) {
        rule.screen = "filter";
        rule.tint = systemTint;
    } else if (auto* grid = topAs<CollectionViewController>()) {
        const bool dark = grid->showSimilarImages() && mode == 1;
        rule.screen = "grid";
        rule.darkOverride = dark && !darkDesktop;
        rule.tint = dark || darkDesktop ? white : systemTint;
        rule.largeTitle = true;
        ASSERT_NE(grid->toolbar(), nullptr);
        EXPECT_EQ(grid->toolbar()->tintColor().name(), rule.tint.name()) << "the grid's toolbar";
    } else if (topAs<SettingsContainerController>()) {
        rule.screen = "settings";
        rule.tint = systemTint;
        rule.largeTitle = true;
    } else if (topAs<GeographicMapViewController>()) {
        rule.screen = "geographic map";
        rule.tint = systemTint;
    } else if (auto* viewer = topAs<ImageViewController>()) {
        rule.screen = "viewer";
        rule.darkOverride = mode == 1 && !darkDesktop;
        rule.tint = mode == 1 || darkDesktop ? white : systemTint;
        rule.window = mode != 0 ? black : white;
        checkViewer(*viewer, mode == 0 && !darkDesktop ? QColor() : white);
    } else {
        FAIL() << "an unknown screen on top";
    }
    SCOPED_TRACE(rule.screen);
    EXPECT_EQ(navigation->isNavigationBarHidden(), rule.hidden);
    EXPECT_EQ(window->backgroundColor().name(), rule.window.name()) << "the window";
    if (rule.hidden)
        return;
    EXPECT_EQ(bar->overrideUserInterfaceStyle(),
              rule.darkOverride ? UIUserInterfaceStyle::dark : UIUserInterfaceStyle::unspecified);
    EXPECT_EQ(bar->isDark(), rule.darkOverride || darkDesktop) << "the bar's look";
    EXPECT_EQ(bar->barStyle(), UIBarStyle::defaultStyle);
    EXPECT_FALSE(bar->hasTransparentBackground());
    EXPECT_FALSE(bar->shadowImage().has_value());
    EXPECT_EQ(bar->tintColor().name(), rule.tint.name()) << "the bar's tint";
    EXPECT_EQ(bar->showsLargeTitle(), rule.largeTitle) << "the large title row";
}

TEST_P(ScreenWalk, EveryScreenShowsItsOwnBarAndColoursAfterAnyOther) {
    const Walk& walk = GetParam();
    for (const bool dark : {false, true}) {
        for (const long long mode : {0LL, 1LL, 2LL}) {
            SCOPED_TRACE(testing::Message()
                         << (dark ? "dark" : "light") << " desktop, mode " << mode);
            ASSERT_EQ(top(), screen);
            QApplication::setPalette(desktopPalette(dark));
            ASSERT_EQ(UITraitCollection::current().userInterfaceStyle == UIUserInterfaceStyle::dark,
                      dark);
            setViewerMode(mode);
            CollectionSelection::setSelectedCollectionType(CollectionType::years);
            checkTop("the start");
            int index = 0;
            for (Step step : walk.steps) {
                ASSERT_NO_FATAL_FAILURE(run(step));
                checkTop(("step " + std::to_string(index++)).c_str());
                if (HasFailure())
                    return;
            }
            ASSERT_EQ(top(), screen) << "a walk ends on the map";
            // The map comes back with every album on for the next round.
            for (const std::shared_ptr<CollectionInfo>& info : delegate.collectionInfos.get())
                info->setEnabled(true);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, ScreenWalk, ::testing::ValuesIn(walks),
                         [](const testing::TestParamInfo<Walk>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vorla::test
