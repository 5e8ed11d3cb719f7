#pragma once
// The storyboard "Main": the screens by identifier, the segues between them
// and the unwinds back to the map. Screens never include each other; they
// meet here. The program registers it once at its start, tests that walk
// the screens as a user does before their first screen.
//
// Main thread only.

namespace vorla {

class AppDelegate;

// The viewers it makes are handed `delegate`.
void registerMainStoryboard(AppDelegate& delegate);

}  // namespace vorla
