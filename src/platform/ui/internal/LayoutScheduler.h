#pragma once
// Runs `layoutSubviews` for the views that asked for it: top down, before the
// next paint of a viewport or at the next turn of the main event loop, and at
// once for `layoutIfNeeded`.
//
// Main thread only.

namespace vorla {
class UIView;
}

namespace vorla::internal {

class LayoutScheduler {
  public:
    static void viewNeedsLayout(UIView& view);
    static void layoutIfNeeded(UIView& view);
    // Lays out every tree with pending layout.
    static void layoutPendingViews();
    static void viewWillBeDeleted(UIView& view);

  private:
    static void layoutTree(UIView& view);
};

}  // namespace vorla::internal
