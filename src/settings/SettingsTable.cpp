/*
 * Builds the rows of the settings table and moves values between their controls and a
 * SettingsForm. Small helper functions create a control, wrap it in a cell that lays it out and
 * append the cell to a section's list; build() hands each finished list to the table and keeps
 * pointers to the controls needed later. show() and form() are the two directions of the transfer
 * and both dereference those pointers, so build() must have run first. Neither reads or writes the
 * stored settings.
 */
#include "settings/SettingsTable.h"

#include "platform/ui/Localization.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UITextView.h"

#include <algorithm>

namespace vorla {

namespace {

// The English text doubles as the lookup key, so rewording a caption in this code also changes the
// key under which its translations are found.
QString tr(const char* key) {
    return NSLocalizedString(QString::fromUtf8(key));
}

// A row with its caption at the left and a control (and, for sliders, a
// value label before it) at the right.
class SettingsRowCell : public UITableViewCell {
  public:
    // A controlWidth of 0 asks for the control's own fitting width at each layout. The value label
    // may be null, and then no space is set aside for it.
    SettingsRowCell(const QString& caption, UIView* control, double controlWidth,
                    UILabel* valueLabel = nullptr)
        : control_(control), controlWidth_(controlWidth), valueLabel_(valueLabel) {
        setSelectionStyle(UITableViewCellSelectionStyle::none);
        textLabel()->setText(caption);
        contentView()->addSubview(control);
        if (valueLabel != nullptr) {
            valueLabel->setTextAlignment(NSTextAlignment::right);
            contentView()->addSubview(valueLabel);
        }
    }

    void layoutSubviews() override {
        // The base class places the caption first; the code below reads that frame and only
        // changes its width.
        UITableViewCell::layoutSubviews();
        const QRectF content = contentView()->bounds();
        const QSizeF fitted = control_->sizeThatFits(content.size());
        const double width = controlWidth_ > 0 ? controlWidth_ : fitted.width();
        // At least 28 high, but never higher than the row: a control fitting 20 gets 28 in a row
        // of 44 and 24 in a row of 24.
        const double height = std::min(content.height(), std::max(fitted.height(), 28.0));
        // Works from the right edge inwards. With a content width of 600 and a slider of 200, the
        // slider starts at 384, its value label covers 320 to 376, and the caption ends at 312;
        // without a label the caption would end at 376.
        double x = content.width() - 16 - width;
        control_->setFrame(QRectF(x, (content.height() - height) / 2, width, height));
        if (valueLabel_ != nullptr) {
            x -= 64;
            valueLabel_->setFrame(QRectF(x, 0, 56, content.height()));
        }
        const QRectF caption = textLabel()->frame();
        textLabel()->setFrame(
            QRectF(caption.x(), caption.y(), std::max(0.0, x - 8 - caption.x()), caption.height()));
    }

  private:
    UIView* control_;
    double controlWidth_;
    UILabel* valueLabel_;
};

// A row that is one button across its width.
class SettingsButtonCell : public UITableViewCell {
  public:
    explicit SettingsButtonCell(UIButton* button) : button_(button) {
        setSelectionStyle(UITableViewCellSelectionStyle::none);
        contentView()->addSubview(button);
    }
    void layoutSubviews() override {
        UITableViewCell::layoutSubviews();
        const QRectF content = contentView()->bounds();
        const double width = std::max(0.0, content.width() - 32);
        button_->setFrame(QRectF(16, 0, width, content.height()));
    }

  private:
    UIButton* button_;
};

// The credits: a text view as wide as the row.
class SettingsTextCell : public UITableViewCell {
  public:
    explicit SettingsTextCell(UITextView* text) : text_(text) {
        setSelectionStyle(UITableViewCellSelectionStyle::none);
        setFrame(QRectF(0, 0, 320, 150));
        contentView()->addSubview(text);
    }
    void layoutSubviews() override {
        UITableViewCell::layoutSubviews();
        text_->setFrame(contentView()->bounds().adjusted(11, 4, -11, -4));
    }

  private:
    UITextView* text_;
};

// The action passes its sender, which a switch's handler does not take, so the call is wrapped. An
// empty handler is not attached, because calling an empty std::function throws.
UISwitch* addSwitch(std::vector<UITableViewCell*>& rows, const char* caption,
                    std::function<void()> changed = {}) {
    auto* control = new UISwitch;
    if (changed)
        control->addAction(UIControlEvents::valueChanged, [changed](QObject*) { changed(); });
    rows.push_back(new SettingsRowCell(tr(caption), control, UISwitch::width));
    return control;
}

UISegmentedControl* addSegments(std::vector<UITableViewCell*>& rows, const char* caption,
                                std::initializer_list<const char*> titles,
                                std::function<void(QObject*)> changed = {}) {
    std::vector<QString> texts;
    for (const char* title : titles)
        texts.push_back(tr(title));
    auto* control = new UISegmentedControl(texts);
    if (changed)
        control->addAction(UIControlEvents::valueChanged, std::move(changed));
    // Width 0 makes the row cell size the control to fit, since the translated titles differ in
    // length.
    rows.push_back(new SettingsRowCell(tr(caption), control, 0));
    return control;
}

// The caller creates the value label, because its text has to be updated later; null means a
// slider without one. The range is set here, before show() gives the slider its value.
UISlider* addSlider(std::vector<UITableViewCell*>& rows, const char* caption, float minimum,
                    float maximum, UILabel* valueLabel, std::function<void()> changed = {}) {
    auto* control = new UISlider;
    control->setMinimumValue(minimum);
    control->setMaximumValue(maximum);
    if (changed)
        control->addAction(UIControlEvents::valueChanged, [changed](QObject*) { changed(); });
    rows.push_back(new SettingsRowCell(tr(caption), control, 200, valueLabel));
    return control;
}

// The tag lets one handler serve several buttons: h.gotoMap is attached to two of them and
// receives the pressed button as its argument.
UIButton* addButton(std::vector<UITableViewCell*>& rows, const char* title,
                    std::function<void(QObject*)> pressed, int tag = 0) {
    auto* button = new UIButton(UIButtonType::system);
    button->setTitle(tr(title), UIControlState::normal);
    button->setTag(tag);
    if (pressed)
        button->addAction(UIControlEvents::touchUpInside, std::move(pressed));
    rows.push_back(new SettingsButtonCell(button));
    return button;
}

void addLink(std::vector<UITableViewCell*>& rows, const char* title, const QString& segue) {
    auto* cell = new UITableViewCell;
    cell->textLabel()->setText(tr(title));
    cell->setAccessoryType(UITableViewCellAccessoryType::disclosureIndicator);
    cell->setSegueIdentifier(segue);
    rows.push_back(cell);
}

int selectedIndex(const UISegmentedControl* control) {
    return control->selectedSegmentIndex();
}

}  // namespace

QString SettingsTable::slideshowLabelText(float sliderValue) {
    return QString::asprintf("%.1lf s", roundedSlideshowTime(sliderValue));
}

// The order of the addStaticSection calls sets the section numbers, 0 for Map to 6 for Viewer
// Colours, and sectionHeaderIcon chooses icons by these numbers; a section moved or inserted here
// needs that function changed too. The lambdas capture the handlers by copy, because h is a
// reference and the actions run after build() has returned.
void SettingsTable::build(UITableViewController& owner, const Handlers& h, bool withRate) {
    std::vector<UITableViewCell*> map;
    mapModeControl = addSegments(map, "Map Background", {"Light", "Dark"});
    fillHolesSwitch = addSwitch(map, "Fill Holes");
    limitZoomSwitch = addSwitch(map, "Limit Zoom");
    filterButtonSwitch = addSegments(map, "Filter Button", {"Dark", "Light", "Transparent"});
    drawBackgroundSwitch = addSwitch(map, "Draw Background", h.drawBackgroundChanged);
    resetMapViewButton = addButton(map, "Reset Map View", h.gotoMap, resetMapViewTag);
    owner.addStaticSection(tr("Map"), map);

    std::vector<UITableViewCell*> albums;
    // The lambda is never empty, so it is attached whatever h.sortModeChanged holds; that handler
    // must be set before the control is used. The same goes for the other handlers wrapped in
    // lambdas below.
    collectionSortControl =
        addSegments(albums, "Sort Order", {"Name", "Newest First", "Oldest First"},
                    [h](QObject*) { h.sortModeChanged(); });
    prefixSortSwitch = addSwitch(albums, "Dates in Names First");
    // Must directly follow the line that adds the switch: back() is the row appended last, and
    // another row in between would put its label here.
    prefixSortLabel = albums.back()->textLabel();
    selectionImageSizeControl = addSegments(albums, "Row Size", {"Small", "Medium", "Large"});
    owner.addStaticSection(tr("Albums"), albums);

    std::vector<UITableViewCell*> viewer;
    imageViewerModeControl =
        addSegments(viewer, "Viewer Mode", {"Light", "Dark"}, h.viewerModeChanged);
    slideshowTimeLabel = new UILabel;
    slideshowTimeSlider =
        addSlider(viewer, "Slideshow", 1, 10, slideshowTimeLabel, h.slideshowChanged);
    fullScreenZoomSwitch = addSwitch(viewer, "Full Screen When Zooming");
    disableSwipeBackSwitch = addSwitch(viewer, "Disable Swipe Back");
    showImageSizeInfoSwitch = addSwitch(viewer, "Show Image Sizes");
    distancesSegmentedControl = addSegments(viewer, "Distances", {"Metric", "Imperial", "None"});
    clearHistorySwitch = addSwitch(viewer, "Do Not Keep History");
    addButton(viewer, "Clear History", [h](QObject*) { h.clearHistory(); });
    owner.addStaticSection(tr("Viewer"), viewer);

    std::vector<UITableViewCell*> about;
    showUsageButton = addButton(about, "Show Tutorial", h.gotoMap, showTutorialTag);
    addButton(about, "Reset All Messages", [h](QObject*) { h.resetAllMessages(); });
    // Without this row the ones after it move up: counted from 0, Privacy is row 3 with it and row
    // 2 without.
    if (withRate)
        addButton(about, "Rate", [h](QObject*) { h.rateApp(); });
    addLink(about, "Privacy", privacySegue);
    addLink(about, "Notice", noticeSegue);
    creditsTextView = new UITextView;
    creditsTextView->setFont(UIFont::systemFont(13));
    // Both literals join into one key, so the localisation tables must hold the whole text, line
    // break included.
    creditsTextView->setText(
        tr("Photos lie on one map, similar images side by side.\nMade with Qt, libheif, "
           "exiv2, FFmpeg, SQLite, XNNPACK and OpenBLAS."));
    about.push_back(new SettingsTextCell(creditsTextView));
    owner.addStaticSection(tr("About"), about);

    std::vector<UITableViewCell*> drawing;
    highResultionSwitch = addSwitch(drawing, "High Resolution");
    adjustHorizonDisabledSwitch = addSwitch(drawing, "Disable Horizon", h.adjustHorizonChanged);
    limitTiltAngleSwitch = addSwitch(drawing, "Limit Tilt Angle");
    smoothBackgroundSwitch = addSwitch(drawing, "Smooth Background");
    disableImageCache = addSwitch(drawing, "Disable Image Cache");
    owner.addStaticSection(tr("Map Drawing"), drawing);

    std::vector<UITableViewCell*> sorting;
    featureTypeSegmentedControl = addSegments(
        sorting, "Features", {"Descriptor", "Classifier", "Both", "All"}, h.featureTypeChanged);
    ssmSegmentedControl = addSegments(
        sorting, "Sorting", {"Default", "SSM1", "SSM2", "SSM3", "SSM4"}, h.featureTypeChanged);
    featureWeigthingSlider = addSlider(sorting, "Weighting", 0, 4, nullptr);
    addButton(sorting, "Reset Weighting", [h](QObject*) { h.resetFeatureWeighting(); });
    recalculateFeaturesSwitch =
        addSwitch(sorting, "Recalculate Features", h.recalculateFeaturesChanged);
    owner.addStaticSection(tr("Sorting"), sorting);

    std::vector<UITableViewCell*> expertViewer;
    // Only this control offers mode 2; saveSettings uses its index instead of the two-segment one
    // when showExpert is true.
    imageViewerExpertModeControl =
        addSegments(expertViewer, "Viewer Mode", {"Light", "Dark", "Black"}, h.viewerModeChanged);
    owner.addStaticSection(tr("Viewer Colours"), expertViewer);
}

// Covers every field of SettingsForm. One left out would keep the struct's default, and saving
// would overwrite the user's setting with it. Values are taken raw: −1 for a control without a
// selection, and the unrounded slider position.
SettingsForm SettingsTable::form() const {
    SettingsForm f;
    f.mapModeIndex = selectedIndex(mapModeControl);
    f.fillHoles = fillHolesSwitch->isOn();
    f.limitZoom = limitZoomSwitch->isOn();
    f.filterButtonIndex = selectedIndex(filterButtonSwitch);
    f.drawBackground = drawBackgroundSwitch->isOn();
    f.collectionSortIndex = selectedIndex(collectionSortControl);
    f.prefixSort = prefixSortSwitch->isOn();
    f.selectionImageSizeIndex = selectedIndex(selectionImageSizeControl);
    f.imageViewerModeIndex = selectedIndex(imageViewerModeControl);
    f.slideshowTime = slideshowTimeSlider->value();
    f.fullScreenZoom = fullScreenZoomSwitch->isOn();
    f.disableSwipeBack = disableSwipeBackSwitch->isOn();
    f.showImageSizeInfo = showImageSizeInfoSwitch->isOn();
    f.distancesIndex = selectedIndex(distancesSegmentedControl);
    f.clearHistory = clearHistorySwitch->isOn();
    f.highResolution = highResultionSwitch->isOn();
    f.adjustHorizonDisabled = adjustHorizonDisabledSwitch->isOn();
    f.limitTiltAngle = limitTiltAngleSwitch->isOn();
    f.smoothBackground = smoothBackgroundSwitch->isOn();
    f.disableImageCache = disableImageCache->isOn();
    f.featureTypeIndex = selectedIndex(featureTypeSegmentedControl);
    f.ssmIndex = selectedIndex(ssmSegmentedControl);
    f.featureWeigthing = featureWeigthingSlider->value();
    f.recalculateFeatures = recalculateFeaturesSwitch->isOn();
    f.imageViewerExpertModeIndex = selectedIndex(imageViewerExpertModeControl);
    return f;
}

void SettingsTable::show(const SettingsForm& f) {
    // An index the control does not have (a hand-edited store) shows as no
    // selection.
    const auto select = [](UISegmentedControl* control, int index) {
        // With four feature segments, an index of 9 is refused and the selection is cleared.
        // form() then reads −1, for which saveSettings stores the default 2.
        if (!control->setSelectedSegmentIndex(index))
            control->setSelectedSegmentIndex(UISegmentedControl::noSegment);
    };
    highResultionSwitch->setOn(f.highResolution);
    slideshowTimeSlider->setValue(f.slideshowTime);
    // Reads the slider back instead of using f.slideshowTime, so the label matches the position
    // the slider really took.
    slideshowTimeLabel->setText(slideshowLabelText(slideshowTimeSlider->value()));
    select(mapModeControl, f.mapModeIndex);
    select(imageViewerModeControl, f.imageViewerModeIndex);
    select(imageViewerExpertModeControl, f.imageViewerExpertModeIndex);
    fullScreenZoomSwitch->setOn(f.fullScreenZoom);
    disableSwipeBackSwitch->setOn(f.disableSwipeBack);
    showImageSizeInfoSwitch->setOn(f.showImageSizeInfo);
    fillHolesSwitch->setOn(f.fillHoles);
    adjustHorizonDisabledSwitch->setOn(f.adjustHorizonDisabled);
    limitTiltAngleSwitch->setOn(f.limitTiltAngle);
    // The tilt limit can be changed only while the horizon is disabled. The switch still shows its
    // stored state when it is not enabled, and form() reads it either way.
    limitTiltAngleSwitch->setEnabled(f.adjustHorizonDisabled);
    drawBackgroundSwitch->setOn(f.drawBackground);
    smoothBackgroundSwitch->setOn(f.smoothBackground);
    select(collectionSortControl, f.collectionSortIndex);
    prefixSortSwitch->setOn(f.prefixSort);
    limitZoomSwitch->setOn(f.limitZoom);
    select(filterButtonSwitch, f.filterButtonIndex);
    select(featureTypeSegmentedControl, f.featureTypeIndex);
    recalculateFeaturesSwitch->setOn(f.recalculateFeatures);
    disableImageCache->setOn(f.disableImageCache);
    clearHistorySwitch->setOn(f.clearHistory);
    select(ssmSegmentedControl, f.ssmIndex);
    featureWeigthingSlider->setValue(f.featureWeigthing);
    select(selectionImageSizeControl, f.selectionImageSizeIndex);
    select(distancesSegmentedControl, f.distancesIndex);
}

}  // namespace vorla
