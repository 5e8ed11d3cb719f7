#pragma once
// The help of every screen the user reaches from the map: back to the map,
// where the tutorial starts at its pan step without the introduction. The
// map screen has its own help; the other screens register `showHelpAction`
// with a handler that calls helpAction(*this), which also enables the Help
// menu command on them (NavigationController disables it elsewhere).
// Main thread only.

#include <QString>

namespace vorla {

class UIViewController;

inline const QString showHelpAction = QStringLiteral("showHelp:");

// When `screen` is on a navigation stack whose first controller is the map
// screen: writes "userHasSeenUsage" = false and "userHasSeenIntro" = true,
// starts the map's tutorial at the pan step without the intro and pops the
// stack back to the map, animated. Otherwise nothing: no key is written and
// no screen changes.
void helpAction(UIViewController& screen);

}  // namespace vorla
