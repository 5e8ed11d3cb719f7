#pragma once
// Saving the settings screen: every setting of `form` is written to the
// user-defaults store and assigned to its application-wide value, and each
// change reaches what depends on it through `effects`:
//
// - resolution: the size set is applied; the map normalizes, and turning it
//   off also empties the thumbnail caches;
// - map mode, fill holes, horizon and tilt limit: the map view clamps its
//   tilt, drops its backing image and redraws once;
// - background and its smoothing: the mini-map is redrawn and placed (with
//   the map screen only: without it the values keep their old state until
//   the next start, as only the store changes);
// - filter row size: every filter refreshes its header and table;
// - feature weight: similar-image grids search again, the filter's next
//   comparison reports a change, the stored sorted map goes and the map sorts
//   anew;
// - distance unit: every grid reloads its collection view;
// - the filter button is shown again in its mode; a disabled image cache is
//   emptied.
//
// Nothing changed: only the unconditional writes and the filter button's
// update, no redraw and no reload.
//
// Indexes outside a setting's range (−1 when a control has no selection)
// are stored as its read rule's default: feature type 2, sorting variant 0,
// viewer mode 0, distance unit 0; a filter button or filter row control
// without a selection keeps the setting as it is. `showExpert` says which
// viewer-mode control counts (the three-segment one of the expert sections,
// else the two-segment one). Main thread only.

#include "settings/SettingsForm.h"

namespace vorla {

class SettingsEffects;

void saveSettings(const SettingsForm& form, bool showExpert, SettingsEffects& effects);

}  // namespace vorla
