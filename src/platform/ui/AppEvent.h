#pragma once
// One input event that the event adapter plug-in reports: a scroll-wheel
// movement (type 1) or a change of the modifier keys (type 0). The plug-in
// makes these records itself, with this definition.

#include <cstdint>

namespace vorla {

struct AppEvent {
    static constexpr int32_t typeFlagsChanged = 0;
    static constexpr int32_t typeScrollWheel = 1;

    // Modifier flags as the map screen reads them, combined as bits: a plain
    // wheel pans, Control zooms, Alt tilts.
    static constexpr int32_t flagControl = 1;
    static constexpr int32_t flagShift = 2;
    static constexpr int32_t flagAlt = 4;
    static constexpr int32_t flagMeta = 8;

    int32_t type = typeFlagsChanged;
    int32_t flags = 0;
    int32_t scrollingDeltaX = 0;
    int32_t scrollingDeltaY = 0;
};

}  // namespace vorla
