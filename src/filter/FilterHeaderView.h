#pragma once
// The header above the filter table and what it says.
//
// filterHeaderContent: the texts and visibilities for a collection type and
// its selection state:
// - no items: "No %@. Please select another collection type." with the plural
//   noun, left; nothing selected: "Please select at least one %@!" with the
//   singular noun ("Bitte mindestens ein%@ %@ auswählen!" in German, "e" for
//   people), left, neither looked up; title and instruction hidden for both;
// - some or all: "select for map view" centred, the type's title shown, the
//   instruction "click for list view" shown while the go-to-map button is
//   hidden. The go-to-map button shows only while something is selected, a
//   search is active and the screen allows it; the add button only while
//   filtering with a found item (shared albums not counted) not selected.
// - select all is offered for the states none and some, select none for some
//   and all, neither for a type without items.
//
// FilterHeaderView: the type control (Years, Albums, People, always all
// three), the title, instruction and message labels and the select-all,
// select-none, go-to-map and add buttons; its actions go to the callbacks,
// which the screen sets (and which do nothing once it is gone). Its height
// follows what it shows (preferredHeight): the control, the title and the
// instruction while shown, the message on as many lines as it needs at that
// width, then the buttons, on a second row where one row is too narrow for
// them. Main thread only.

#include "filter/FilterLists.h"
#include "model/CollectionSelection.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <QString>

#include <functional>

namespace vorla {

class UIButton;
class UISegmentedControl;

struct FilterHeaderInput {
    CollectionType type = CollectionType::years;
    SelectionState state = SelectionState::empty;
    QString languageCode;
    bool searchActive = false;
    bool isFiltering = false;
    bool showGotoMapButtonOnSearch = true;
    // Every found item but the shared albums is enabled.
    bool searchResultsAllEnabled = true;
};

struct FilterHeaderContent {
    QString title;
    QString instruction;
    QString message;
    NSTextAlignment messageAlignment = NSTextAlignment::left;
    bool titleHidden = true;
    bool instructionHidden = true;
    bool gotoMapHidden = true;
    bool addHidden = true;
    bool selectAllEnabled = false;
    bool selectNoneEnabled = false;
    bool hasSelectedCollections = false;
};

FilterHeaderContent filterHeaderContent(const FilterHeaderInput& input);

class FilterHeaderView : public UIView {
  public:
    explicit FilterHeaderView(const QRectF& frame = QRectF());

    UILabel* titleLabel() const { return title_; }
    UILabel* instructionLabel() const { return instruction_; }
    UILabel* messageLabel() const { return message_; }
    UIButton* selectAllButton() const { return selectAll_; }
    UIButton* selectNoneButton() const { return selectNone_; }
    UIButton* gotoMapButton() const { return gotoMap_; }
    UIButton* addButton() const { return add_; }

    void show(const FilterHeaderContent& content, CollectionType type);
    // The height that shows everything shown now at this width.
    double preferredHeight(double width) const;

    std::function<void(int segment)> collectionTypeChanged;
    std::function<void()> selectAllCollections;
    std::function<void()> selectNoCollection;
    std::function<void()> gotoMap;
    std::function<void()> addSearchResult;

    void layoutSubviews() override;

  private:
    struct Frames {
        QRectF control, title, instruction, message, selectAll, selectNone, add, gotoMap;
        double height = 0;
    };
    void setUp();
    Frames frames(double width) const;

    UISegmentedControl* typeControl_ = nullptr;
    UILabel* title_ = nullptr;
    UILabel* instruction_ = nullptr;
    UILabel* message_ = nullptr;
    UIButton* selectAll_ = nullptr;
    UIButton* selectNone_ = nullptr;
    UIButton* gotoMap_ = nullptr;
    UIButton* add_ = nullptr;
};

}  // namespace vorla
