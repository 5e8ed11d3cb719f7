/*
 * Runs the settings screen by wiring the controls of one SettingsTable to handlers here and
 * carrying values between those controls and the stored settings. viewDidLoad builds the table
 * first, because the control pointers are null until then, and afterwards fills it from the
 * settings. Most edits stay in the controls until saveSettings reads them back as a form, while
 * some handlers write a setting or act on the map at once. Work outside the screen goes through
 * the object returned by effects(), which is created on first use and dropped when the map screen
 * changes.
 */
#include "settings/SettingsViewController.h"

#include "model/CollectionSelection.h"
#include "model/ExpertAccess.h"
#include "model/Settings.h"
#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "navigation/MapScreenServices.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Localization.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextView.h"
#include "settings/SectionHeaderView.h"
#include "settings/SettingsEffects.h"
#include "settings/SettingsLinks.h"
#include "settings/SettingsSaving.h"

#include <QDialog>
#include <QMenu>

namespace vorla {

SettingsViewController::SettingsViewController(AppDelegate* appDelegate)
    : UITableViewController(UITableViewStyle::grouped), appDelegate_(appDelegate) {
    setTitle(NSLocalizedString(QStringLiteral("Settings")));
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
}

// Defined here rather than in the header because destroying the unique_ptr member needs the full
// SettingsEffects type, which the header only forward-declares.
SettingsViewController::~SettingsViewController() = default;

// Dropping the effects makes the next effects() call build them over the new map. This also
// discards an object given to setEffects, so a caller that wants its own effects sets the map
// first.
void SettingsViewController::setMapViewController(UIViewController* map) {
    mapViewController_ = map;
    effects_.reset();
}

void SettingsViewController::setEffects(std::unique_ptr<SettingsEffects> effects) {
    effects_ = std::move(effects);
}

// Builds the default effects on demand. The returned reference ends with the next
// setMapViewController or setEffects call, so fetch it anew instead of keeping it.
SettingsEffects& SettingsViewController::effects() {
    if (!effects_)
        effects_ = std::make_unique<ScreenSettingsEffects>(*this, mapViewController_, appDelegate_);
    return *effects_;
}

// Does nothing before the view has loaded; a flag changed that early is picked up when
// numberOfSections is asked later.
void SettingsViewController::reloadTableData() {
    if (isViewLoaded())
        tableView()->reloadData();
}

void SettingsViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    UITableView* table = tableView();
    table->registerHeaderFooter(SectionHeaderView::reuseIdentifier,
                                [] { return new SectionHeaderView; });
    table->registerHeaderFooter(SectionPlainHeaderView::reuseIdentifier,
                                [] { return new SectionPlainHeaderView; });

    SettingsTable::Handlers handlers;
    handlers.gotoMap = [this](QObject* sender) { gotoMap(sender); };
    handlers.slideshowChanged = [this] { updateSlideshowTimeLabel(); };
    handlers.sortModeChanged = [this] { updatePrefixSortControls(); };
    handlers.adjustHorizonChanged = [this] { adjustHorizonChanged(); };
    handlers.drawBackgroundChanged = [this] { drawBackgroundChanged(); };
    handlers.featureTypeChanged = [this](QObject* sender) { featureTypeChanged(sender); };
    handlers.recalculateFeaturesChanged = [this] { recalculateFeaturesChanged(); };
    handlers.viewerModeChanged = [this](QObject* sender) { viewerModeChanged(sender); };
    handlers.clearHistory = [this] { clearHistory(); };
    handlers.resetFeatureWeighting = [this] { resetFeatureWeighting(); };
    handlers.rateApp = [this] { rateApp(); };
    handlers.resetAllMessages = [this] { resetAllMessages(); };
    // The rate row exists only if the review address yields a page URL. rateApp repeats the same
    // test before opening it.
    table_.build(*this, handlers, reviewPageURL(storeReviewAddress()).has_value());

    auto* gotoMapButton = new UIBarButtonItem(NSLocalizedString(QStringLiteral("Map")), this);
    gotoMapButton->setTarget([this](QObject* sender) { gotoMap(sender); });
    navigationItem().setRightBarButtonItem(gotoMapButton);

    checkExpertSettings();
    // A map that was already set wins. Otherwise the bottom controller of the navigation stack is
    // taken, but only if it offers MapScreenServices; with any other root the map stays null.
    if (!mapViewController_ && navigationController() != nullptr) {
        const auto& stack = navigationController()->viewControllers();
        if (!stack.empty() && dynamic_cast<MapScreenServices*>(stack.front()) != nullptr)
            setMapViewController(stack.front());
    }
    loadSettings();

    // Without a selected collection, the three controls that lead to the map are disabled.
    const bool selected = CollectionSelection::hasSelectedCollections();
    gotoMapButton->setEnabled(selected);
    table_.showUsageButton->setEnabled(selected);
    table_.resetMapViewButton->setEnabled(selected);
    // Has to follow loadSettings, since it reads the draw background switch that loadSettings has
    // just set. Later changes go through drawBackgroundChanged.
    table_.smoothBackgroundSwitch->setEnabled(table_.drawBackgroundSwitch->isOn());

    table_.creditsTextView->setText(creditsText(
        Bundle::infoString(QStringLiteral("CFBundleShortVersionString")),
        Bundle::infoString(QStringLiteral("CFBundleVersion")), table_.creditsTextView->text()));
}

void SettingsViewController::checkExpertSettings() {
    // The key is set outside the program: read the settings file as it is now.
    UserDefaults::standard().synchronize();
    const bool granted = ExpertAccess::isGranted(UserDefaults::standard());
    if (granted == showExpertSettings_)
        return;
    // The flag changes before the reload because numberOfSections reads it while the table
    // reloads. The early return above avoids a reload when access is unchanged, such as on a first
    // load without access.
    showExpertSettings_ = granted;
    reloadTableData();
}

void SettingsViewController::loadSettings() {
    table_.show(SettingsForm::fromSettings());
    updatePrefixSortControls();
}

// Segment 0 disables the prefix label and switch, and any other index enables them. Only the
// enabled state changes, so the switch keeps its on or off value while disabled.
void SettingsViewController::updatePrefixSortControls() {
    const bool byDate = table_.collectionSortControl->selectedSegmentIndex() != 0;
    table_.prefixSortLabel->setEnabled(byDate);
    table_.prefixSortSwitch->setEnabled(byDate);
}

// Before the view loads the control pointers are still null, so there is no form to read. The
// vorla:: prefix is needed because this method hides the free function of the same name. One
// return to the map can save twice, from gotoMap and again from viewWillDisappear.
void SettingsViewController::saveSettings() {
    if (!isViewLoaded())
        return;
    vorla::saveSettings(table_.form(), showExpertSettings_, effects());
}

void SettingsViewController::updateSlideshowTimeLabel() {
    table_.slideshowTimeLabel->setText(
        SettingsTable::slideshowLabelText(table_.slideshowTimeSlider->value()));
}

// A null sender or one that is not a view counts as tag 0, which saves and returns without
// resetting the view. Tag 1 resets the view; tag 2 starts the tutorial, updates the two flags and
// then resets as well. Saving comes before the map check, so the settings are kept even when there
// is no map to return to.
void SettingsViewController::gotoMap(QObject* sender) {
    const auto* view = dynamic_cast<const UIView*>(sender);
    const int tag = view != nullptr ? view->tag() : 0;
    saveSettings();
    if (!effects().hasMapScreen())
        return;
    if (tag == SettingsTable::showTutorialTag) {
        effects().showTutorialAtPan();
        Settings::userHasSeenUsage.write(false);
        Settings::userHasSeenIntro.write(true);
    }
    if (tag != 0)
        effects().resetView();
    unwindToMap();
}

void SettingsViewController::unwindToMap() {
    // Inside the container the unwind starts from the container, which is
    // the screen on the navigation stack.
    UIViewController* source = this;
    if (dynamic_cast<ScreenContainer*>(parentViewController()) != nullptr)
        source = parentViewController();
    source->performSegue(unwindToMapSegue, this);
}

void SettingsViewController::adjustHorizonChanged() {
    table_.limitTiltAngleSwitch->setEnabled(table_.adjustHorizonDisabledSwitch->isOn());
}

void SettingsViewController::drawBackgroundChanged() {
    table_.smoothBackgroundSwitch->setEnabled(table_.drawBackgroundSwitch->isOn());
}

// The sorted map is dropped even when no map screen exists. The request to sort again is made
// before gotoMap, so it is in place by the time the new choice is saved and the map returns.
void SettingsViewController::featureTypeChanged(QObject* sender) {
    effects().dropSortedMap();
    if (effects().hasMapScreen())
        effects().setForceResortingOfMap();
    gotoMap(sender);
}

// Written at once instead of waiting for saveSettings. Switching either way clears both seen
// flags, whereas the tutorial path in gotoMap clears one and sets the other.
void SettingsViewController::recalculateFeaturesChanged() {
    Settings::recalculateFeatures.write(table_.recalculateFeaturesSwitch->isOn());
    Settings::userHasSeenUsage.write(false);
    Settings::userHasSeenIntro.write(false);
}

// Keeps the normal and expert mode controls in step, whichever one was used. Index 1 selects
// segment 1 in both; index 2 exists only in the expert control, so the normal one gets -1, meaning
// no selection.
void SettingsViewController::viewerModeChanged(QObject* sender) {
    const auto* control = dynamic_cast<const UISegmentedControl*>(sender);
    if (control == nullptr)
        return;
    const int index = control->selectedSegmentIndex();
    table_.imageViewerModeControl->setSelectedSegmentIndex(index == 0 || index == 1 ? index : -1);
    table_.imageViewerExpertModeControl->setSelectedSegmentIndex(index);
}

void SettingsViewController::clearHistory() {
    auto* alert = new UIAlertController(
        NSLocalizedString(QStringLiteral("Clear History")),
        NSLocalizedString(QStringLiteral("Clear all entries in history of viewed images?")),
        UIAlertControllerStyle::alert);
    alert->addAction({NSLocalizedString(QStringLiteral("Cancel")), UIAlertActionStyle::cancel, {}});
    // The action may run after this screen is gone, so it holds a guarded pointer that turns null
    // instead of a bare this.
    QPointer<SettingsViewController> self(this);
    const int clear =
        alert->addAction({NSLocalizedString(QStringLiteral("Clear")),
                          UIAlertActionStyle::destructive, [self](const UIAlertAction&) {
                              if (self)
                                  self->effects().clearHistory();
                          }});
    alert->setPreferredAction(clear);
    present(alert, true);
}

// Moves only the slider and writes no setting here; the value is read with the rest of the form on
// the next save.
void SettingsViewController::resetFeatureWeighting() {
    table_.featureWeigthingSlider->setValue(1.0f);
}

void SettingsViewController::rateApp() {
    if (const std::optional<QUrl> url = reviewPageURL(storeReviewAddress()))
        UIApplication::shared().open(*url);
}

void SettingsViewController::resetAllMessages() {
    Settings::noFavoriteInfo.write(false);
    auto* alert = new UIAlertController(
        QString(), NSLocalizedString(QStringLiteral("All messages will be shown again.")),
        UIAlertControllerStyle::alert);
    alert->addAction({NSLocalizedString(QStringLiteral("OK")), UIAlertActionStyle::cancel, {}});
    present(alert, true);
}

void SettingsViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    applyBarStyle(*this, standardBarLook(UINavigationItemLargeTitleDisplayMode::always));
}

void SettingsViewController::viewDidAppear(bool animated) {
    UITableViewController::viewDidAppear(animated);
    whiteWindow(appDelegate_);
}

// Catches every way of leaving the screen, including those that bypass gotoMap.
void SettingsViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    saveSettings();
}

// Hides sections by cutting the count from the end, so expert sections must stay last: 7 sections
// become 4 without access. The minimum keeps the count from exceeding what the table really holds.
qint64 SettingsViewController::numberOfSections(UITableView& tableView) {
    const qint64 all = UITableViewController::numberOfSections(tableView);
    return showExpertSettings_ ? all : std::min(all, SettingsTable::normalSectionCount);
}

QString SettingsViewController::titleForHeaderInSection(UITableView&, qint64) {
    // The header views show the title; a blank keeps the table's room for it.
    return QStringLiteral(" ");
}

double SettingsViewController::heightForHeaderInSection(UITableView&, qint64) {
    return 48;
}

// Relies on the header class registered in viewDidLoad and gives no header if the dequeued view is
// of another type. A section index out of range gets an empty title.
UIView* SettingsViewController::viewForHeaderInSection(UITableView& tableView, qint64 section) {
    auto* header = dynamic_cast<SectionHeaderView*>(
        tableView.dequeueReusableHeaderFooterView(SectionHeaderView::reuseIdentifier));
    if (header == nullptr)
        return nullptr;
    const auto& sections = staticSections();
    const QString title = section >= 0 && section < qint64(sections.size())
                              ? sections[std::size_t(section)].headerTitle
                              : QString();
    header->titleLabel()->setText(title.toUpper());
    // Template rendering draws the icon in the tint colour, which is taken from the title label so
    // that both match.
    const SectionHeaderIcon icon = sectionHeaderIcon(section);
    header->iconImageView()->setImage(UIImage::withRenderingMode(
        UIImage::named(icon.imageName), UIImageRenderingMode::alwaysTemplate));
    header->iconImageView()->setContentMode(icon.contentMode);
    header->iconImageView()->setTintColor(header->titleLabel()->textColor());
    return header;
}

}  // namespace vorla
