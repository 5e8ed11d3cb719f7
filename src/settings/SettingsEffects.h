#pragma once
// What saving the settings does to the rest of the program, one call per
// effect, so that the saving rules (SettingsSaving.h) are apart from the
// screens they reach and every effect can be counted.
//
// ScreenSettingsEffects is the program's: the map screen's map view and
// services, the filter and grid screens on the navigation stack (also inside
// containers), the store of the application delegate it is handed. The map-screen calls do
// nothing without the map screen (hasMapScreen); the stack calls nothing
// without a navigation controller; the store calls nothing without the
// application delegate. Main thread only.

#include <QPointer>

namespace vorla {

class AppDelegate;
class MapScreenServices;
class MapView;
class UIViewController;

class SettingsEffects {
  public:
    virtual ~SettingsEffects() = default;

    virtual bool hasMapScreen() const = 0;
    // The map view (MapView's operations of the same names).
    virtual void clearImageCache() = 0;
    virtual void limitAngle() = 0;
    virtual void dropBackingImage() = 0;
    virtual void drawMap() = 0;
    virtual void drawBackground() = 0;
    virtual void updateBackgroundTransform() = 0;
    // Tilt, zoom and offset back to their start, animated, then normalized.
    virtual void resetView() = 0;
    // The map screen.
    virtual void normalizeMapView() = 0;
    virtual bool filterButtonsHidden() const = 0;
    virtual void updateFilterButton(bool hidden) = 0;
    virtual void setForceResortingOfMap() = 0;
    virtual void showTutorialAtPan() = 0;
    // The screens on the stack: every filter's header and table, every
    // grid's collection view.
    virtual void refreshFilterScreens() = 0;
    virtual void reloadGridCollectionViews() = 0;
    // The application state: the stored sorted map goes; the history of
    // viewed images is emptied.
    virtual void dropSortedMap() = 0;
    virtual void clearHistory() = 0;
};

class ScreenSettingsEffects : public SettingsEffects {
  public:
    // `screen` is the settings screen (its stack is searched); `map` the map
    // screen, or none; `delegate` the screen's application delegate, or none.
    ScreenSettingsEffects(UIViewController& screen, UIViewController* map, AppDelegate* delegate);

    bool hasMapScreen() const override;
    void clearImageCache() override;
    void limitAngle() override;
    void dropBackingImage() override;
    void drawMap() override;
    void drawBackground() override;
    void updateBackgroundTransform() override;
    void resetView() override;
    void normalizeMapView() override;
    bool filterButtonsHidden() const override;
    void updateFilterButton(bool hidden) override;
    void setForceResortingOfMap() override;
    void showTutorialAtPan() override;
    void refreshFilterScreens() override;
    void reloadGridCollectionViews() override;
    void dropSortedMap() override;
    void clearHistory() override;

  private:
    MapScreenServices* services() const;
    MapView* mapView() const;

    QPointer<UIViewController> screen_;
    QPointer<UIViewController> map_;
    AppDelegate* delegate_ = nullptr;
};

}  // namespace vorla
