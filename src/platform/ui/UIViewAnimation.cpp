#include "platform/ui/MainThread.h"
#include "platform/ui/UIView.h"

#include <QCoreApplication>

namespace vorla {

void UIView::animate(double, double, unsigned, const AnimationBlock& animations,
                     AnimationCompletion completion) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (animations)
        animations();
    if (completion)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [completion] { completion(true); }, Qt::QueuedConnection);
}

void UIView::animate(double duration, const AnimationBlock& animations,
                     AnimationCompletion completion) {
    animate(duration, 0, 0, animations, std::move(completion));
}

void UIView::performWithoutAnimation(const AnimationBlock& block) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    if (block)
        block();
}

}  // namespace vorla
