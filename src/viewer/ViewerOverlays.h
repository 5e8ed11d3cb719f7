#pragma once
// The viewer's two pop-up overlays above the main toolbar: the history
// overlay (back and forward through the viewed photos) and the more overlay
// (two rows of further actions). Each is a blurred panel filled by its
// AnchorView, whose bubble is the panel's even-odd mask, so the panel points
// at its toolbar button.
//
// The overlays are exclusive: opening one closes the other at once. Closing
// fades the panel out over 0.3 s; its flag stays true until the fade ends
// (the container reads the flags: a tap then closes the overlays instead of
// toggling the bars). Completions hold the owner by a weak reference.
//
// Main thread only.

#include "platform/ui/UIVisualEffectView.h"

#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <vector>

namespace vorla {

class AnchorView;
class UIBarButtonItem;
class UILabel;
class UIToolbar;
class UIView;
class UIWidgetView;

class ViewerOverlays : public QObject {
  public:
    // Builds both overlays (hidden) as subviews of `parent`, with the items
    // given; the overlays take the items over.
    ViewerOverlays(UIView* parent, std::vector<UIBarButtonItem*> historyItems,
                   std::vector<UIBarButtonItem*> moreItems1,
                   std::vector<UIBarButtonItem*> moreItems2);

    UIVisualEffectView* historyOverlay() const { return historyOverlay_; }
    UIVisualEffectView* moreOverlay() const { return moreOverlay_; }
    AnchorView* historyAnchorView() const { return historyAnchor_; }
    AnchorView* moreAnchorView() const { return moreAnchor_; }
    UIToolbar* moreToolbar2() const { return moreToolbar2_; }

    bool historyOverlayIsVisible() const { return historyVisible_; }
    bool moreOverlayIsVisible() const { return moreVisible_; }

    // The actions of the two toolbar buttons: open, or (when open) close.
    void showHistoryOverlay();
    void showMoreOverlay();
    // Fades one or both out; nothing for a closed one.
    void fadeOutHistoryOverlay();
    void hideMoreOverlay();
    void hideOverlays();
    // Called when the more overlay begins to close (the owner stops an
    // export and places the progress view again).
    std::function<void()> onMoreOverlayClosing;
    std::function<void()> onMoreOverlayOpened;

    // Shown and hidden with the bars, as their flags say.
    void applyBarsHidden(bool hidden);
    // Colours: the blur's style, the bubble masks, the label's colour.
    void applyScheme(bool blackBackground, const QColor& text, const QColor& tint);
    // Above the main toolbar of a page of size `view`, each centred over
    // its button (the more overlay with its pointer 4 points left of the
    // button's centre) where it fits, else moved just inside the page with
    // its pointer still at its button.
    void place(const QSizeF& view, double toolbarHeight, double bottomInset,
               std::optional<QRectF> historyButton, std::optional<QRectF> moreButton);
    // The more overlay's second row anew; the overlay fits its rows.
    void setMoreRow2Items(std::vector<UIBarButtonItem*> items);

  private:
    void fadeOut(UIVisualEffectView* overlay, bool* flag);
    // The more overlay as wide as its rows.
    void fitMoreOverlay();
    // Each panel shows its blur inside its bubble only.
    void applyMasks();

    UIVisualEffectView* historyOverlay_ = nullptr;
    UIVisualEffectView* moreOverlay_ = nullptr;
    AnchorView* historyAnchor_ = nullptr;
    AnchorView* moreAnchor_ = nullptr;
    UILabel* historyLabel_ = nullptr;
    UIToolbar* historyToolbar_ = nullptr;
    UIToolbar* moreToolbar1_ = nullptr;
    UIToolbar* moreToolbar2_ = nullptr;
    bool historyVisible_ = false;
    bool moreVisible_ = false;
};

}  // namespace vorla
