#pragma once
// One change of the library, as delivered to the change observers. It keeps
// the library as it was before and after the change, so that the details of
// any fetch result can be asked for later, on any thread, whatever happened
// to the library since.

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchResultChangeDetails.h"

#include <memory>
#include <optional>

namespace vorla {

class PhotoLibraryState;
struct PhotoChangeSet;

class PHChange {
  public:
    PHChange(std::shared_ptr<const PhotoLibraryState> before,
             std::shared_ptr<const PhotoLibraryState> after,
             std::shared_ptr<const PhotoChangeSet> changes);

    // None when nothing in the result changed.
    std::optional<PHFetchResultChangeDetails<PHAsset>> changeDetails(
        const PHFetchResult<PHAsset>& fetchResult) const;
    std::optional<PHFetchResultChangeDetails<PHAssetCollection>> changeDetails(
        const PHFetchResult<PHAssetCollection>& fetchResult) const;

    // True when the change replaced the whole library (no incremental details).
    bool isReset() const;

  private:
    std::shared_ptr<const PhotoLibraryState> before_;
    std::shared_ptr<const PhotoLibraryState> after_;
    std::shared_ptr<const PhotoChangeSet> changes_;
};

}  // namespace vorla
