#pragma once
// The tutorial over the map screen: a blurred panel that shows one way of
// moving around the map at a time, with a picture each for the touchpad, the
// mouse and the keyboard, and Back and Next buttons.
//
// The tour: none (hidden) -> intro -> pan -> zoom -> perspective -> tap ->
// longPress -> select -> none. Next past `select` hides the overlay and
// records "userHasSeenUsage"; hiding it any other way records nothing. A tour
// begins at `intro` (first launch, `includesIntro` true) or at `pan` (every
// help action, `includesIntro` false); Back is disabled at its first step.
//
// Built in code with one set-up function (`configure`), every outlet a
// member. The panel in use is the desktop one (`macTutorialView`); the
// touch-screen variant's views exist hidden. A step's picture that a device
// has no binding for does not exist: its image view stays empty.
//
// Main thread only.

#include "mapscreen/LocalizedText.h"
#include "platform/ui/UIView.h"

#include <QString>

#include <optional>
#include <vector>

namespace vorla {

class ArrowView;
class EllipseView;
class UIButton;
class UIImageView;
class UILabel;
class UIVisualEffectView;

class UsageOverlayView : public UIView {
  public:
    enum class GestureInfo {
        none = 0,
        intro = 1,
        pan = 2,
        zoom = 3,
        perspective = 4,
        tap = 5,
        longPress = 6,
        select = 7
    };

    explicit UsageOverlayView(const QRectF& frame = QRectF());

    // Shows step `info`; `includesIntro`, when given, is kept for the tour.
    void show(GestureInfo info, std::optional<bool> includesIntro = std::nullopt);
    // The Next and Back actions (the sender is not used).
    void next(QObject* sender);
    void back(QObject* sender);

    // The names of the step's touchpad, mouse and keyboard pictures (empty
    // for the steps without pictures).
    static std::vector<QString> pictureNames(GestureInfo info);
    // The caption under a picture's gesture ("two fingers", "click"),
    // localised; empty for a picture without one (the keyboard's keys say
    // it themselves). The pictures leave room for it at their bottom.
    static QString pictureCaption(const QString& pictureName);
    // The step's text, localised.
    static QString stepText(GestureInfo info);
    static QString introText();

    void layoutSubviews() override;
    // Only the panel takes touches: around it the map stays usable, so the
    // user can try each step's gesture.
    UIView* hitTest(const QPointF& point, UIEvent* event) override;

    GestureInfo currentInfo = GestureInfo::pan;
    bool includesIntro = false;

    // Outlets.
    UIVisualEffectView* visualEffectView = nullptr;
    UIView* contentView = nullptr;
    UILabel* textLabel = nullptr;
    UIView* singleTapView = nullptr;
    UIView* doubleTapView = nullptr;
    UIView* longPressView = nullptr;
    std::vector<ArrowView*> singleTapArrows;
    std::vector<ArrowView*> doubleTapUpDownArrows;
    std::vector<ArrowView*> doubleTapLeftRightArrows;
    UIButton* iOSNextButton = nullptr;
    UIButton* iOSBackButton = nullptr;
    // The ring around the selection icon at the upper right of the screen;
    // the map screen may move it onto its filter button.
    EllipseView* selectionTapButton = nullptr;
    UIView* macTutorialView = nullptr;
    UIImageView* macTutorialTrackpadImageView = nullptr;
    UIImageView* macTutorialMouseImageView = nullptr;
    UIImageView* macTutorialKeyboardImageView = nullptr;
    UILabel* macTutorialLabel = nullptr;
    UILabel* macTutorialFooterLabel = nullptr;
    UILabel* macTutorialIntroLabel = nullptr;
    // The pictures' captions, one on each picture, in the same order.
    std::vector<UILabel*> macTutorialCaptionLabels;
    UIButton* macBackButton = nullptr;
    UIButton* macNextButton = nullptr;
    UIVisualEffectView* textView = nullptr;
    UIVisualEffectView* backView = nullptr;
    UIVisualEffectView* nextView = nullptr;

    // The buttons in use: the desktop panel's.
    UIButton* nextButton = nullptr;
    UIButton* backButton = nullptr;

    // The ring's size and its distance from the upper right corner.
    static constexpr double selectionRingSize = 76;
    static constexpr double selectionRingMargin = 7;

  private:
    void configure();
    void buildViews();
    void setPictures(const std::vector<QString>& names);

    static QString tr(const char* english, const char* value = nullptr) {
        return localizedText(english, value);
    }
};

}  // namespace vorla
