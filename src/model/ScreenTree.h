#pragma once
// The screens of a navigation stack together with the screens their
// containers hold (ScreenContainer), so that a screen shown inside another
// one is found as if it were on the stack. Main thread only.

#include <QObject>

#include <vector>

namespace vorla {

// Every controller of `stack` in its order, each followed by its children,
// depth first; a controller met again is left out.
std::vector<QObject*> screensWithChildren(const std::vector<QObject*>& stack);

}  // namespace vorla
