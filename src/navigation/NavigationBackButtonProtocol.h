#pragma once
// A screen that wants to hear of its own back button adopts this. The
// navigation controller's back handling pops one screen whether or not the
// top screen adopts it. Main thread only.

namespace vorla {

class NavigationBackButtonProtocol {
  public:
    virtual ~NavigationBackButtonProtocol() = default;
    virtual void backButtonAction() = 0;
};

}  // namespace vorla
