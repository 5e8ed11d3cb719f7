#pragma once
// What a screen is handed when another one opens it. The destinations
// implement these next to their own classes; the opening screen finds them
// on the segue's destination by type, so that screens never include each
// other. Main thread only.

#include "platform/photos/PHAsset.h"

namespace vorla {

// The full-size image viewer, opened on one image.
class ImageViewerEntry {
  public:
    virtual ~ImageViewerEntry() = default;
    // The image the viewer opens with; set before its view loads.
    virtual void setInitialAsset(const PHAsset& asset) = 0;
};

}  // namespace vorla
