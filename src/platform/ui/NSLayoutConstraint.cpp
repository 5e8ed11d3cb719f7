/*
 * Keeps the constant finite: the constructor turns NaN or infinity into 0, while the setter
 * refuses them and leaves the old value.
 */
#include "platform/ui/NSLayoutConstraint.h"

#include "platform/system/DebugLog.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UIView.h"

#include <cmath>

namespace vorla {

NSLayoutConstraint::NSLayoutConstraint(UIView* owner, double constant)
    : owner_(owner), constant_(std::isfinite(constant) ? constant : 0) {}

void NSLayoutConstraint::setConstant(double constant) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (!std::isfinite(constant)) {
        debugLog(QStringLiteral("NSLayoutConstraint: refused the constant %1").arg(constant));
        return;
    }
    // An unchanged value asks for no new layout.
    if (constant == constant_)
        return;
    constant_ = constant;
    if (owner_)
        owner_->setNeedsLayout();
}

}  // namespace vorla
