#include "model/ScreenTree.h"

#include "model/DelegateScreens.h"

#include <QSet>

namespace vorla {

namespace {

void collect(QObject* screen, std::vector<QObject*>& found, QSet<QObject*>& seen) {
    // A container that lists itself or an ancestor would otherwise never end.
    if (!screen || seen.contains(screen))
        return;
    seen.insert(screen);
    found.push_back(screen);
    if (const auto* container = dynamic_cast<const ScreenContainer*>(screen)) {
        for (QObject* child : container->childScreens())
            collect(child, found, seen);
    }
}

}  // namespace

std::vector<QObject*> screensWithChildren(const std::vector<QObject*>& stack) {
    std::vector<QObject*> found;
    QSet<QObject*> seen;
    for (QObject* screen : stack)
        collect(screen, found, seen);
    return found;
}

}  // namespace vorla
