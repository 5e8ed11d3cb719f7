#pragma once
// The kind of browse the previous and next buttons, the slideshow and the end
// of a drag ask the image container for.

namespace vorla {

enum class BrowseMode : int {
    instant = 0,   // to the neighbour in the given direction, without animation
    animated = 1,  // to the neighbour in the given direction, animated
    byExtent = 2,  // animated, to the neighbour a drag brought furthest into view, if far enough
    none = 3,      // nowhere
};

}  // namespace vorla
