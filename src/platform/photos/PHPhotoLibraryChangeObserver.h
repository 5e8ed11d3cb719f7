#pragma once
// Receives the library's changes: one call per change, in order, on the
// library's notification thread (never the main thread, never the thread that
// runs change-request completions). The library holds no lock during the
// call, so an observer may block, fetch, request images and ask for changes.

namespace vorla {

class PHChange;

class PHPhotoLibraryChangeObserver {
  public:
    virtual ~PHPhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const PHChange& change) = 0;
};

}  // namespace vorla
