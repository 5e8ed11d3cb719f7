#pragma once
// The library's way to the map screen's message box: forwards to the box
// once the screen's view has made it; before that there is nothing to show
// (a message is only logged) and the box counts as hidden.
//
// Threading: as LibraryMessageBox (library/LibraryScreen.h). The box is
// handed over on the main thread before any background work starts and
// lives as long as the screen's view.

#include "library/LibraryScreen.h"

#include <atomic>

namespace vorla {

class MapInfoView;

class MapScreenMessageBox final : public LibraryMessageBox {
  public:
    void setBox(MapInfoView* box) { box_.store(box); }

    void show(const QString& message, ButtonMode buttonMode, BackgroundMode backgroundMode,
              const QString& title, bool resize, bool animated) override;
    void setMessage(const QString& text, bool displayOnly) override;
    void dismiss(bool force, bool immediately) override;
    ButtonMode buttonMode() const override;
    void setButtonMode(ButtonMode mode) override;
    bool isShowingWaitingInfo() const override;
    bool isHidden() const override;

  private:
    std::atomic<MapInfoView*> box_{nullptr};
};

}  // namespace vorla
