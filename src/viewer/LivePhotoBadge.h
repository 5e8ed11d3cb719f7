#pragma once
// The viewer's "LIVE" badge over the top left of a live photo: the live
// photo mark and its label on a small blur panel. It takes the viewer's
// colours with `applyScheme`: on the black image background a dark blur
// with a white mark and label, else an extra light blur with dark gray ones,
// so it reads on either background. Main thread only.

#include "platform/ui/UIVisualEffectView.h"

namespace vorla {

class UIImageView;
class UILabel;

class LivePhotoBadge : public UIVisualEffectView {
  public:
    explicit LivePhotoBadge(const QRectF& frame);

    void applyScheme(bool blackBackground);

    UIImageView* mark() const { return mark_; }
    UILabel* label() const { return label_; }

  private:
    UIImageView* mark_;
    UILabel* label_;
};

}  // namespace vorla
