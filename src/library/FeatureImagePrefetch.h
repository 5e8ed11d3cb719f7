#pragma once
// Decodes the feature images of the next records of a feature pass ahead of
// it, on worker threads, so that decoding photos overlaps the network and
// descriptor steps of the one before. Two workers, because a photo's decode
// takes longer than the rest of its computation: with one, the pass would
// wait for it and a core would idle during the network step. It asks the image manager for
// exactly the image the record's computation asks for and drops it: the
// image manager keeps the thumbnail it made, and the computation's own
// request is then served from it, with the same pixels as without the
// prefetch. So it is only used when the default image manager keeps
// thumbnails (usable() below), and only by a pass that computes one record
// at a time: with several workers each decodes its own photos.
//
// Threads: made, used and destroyed on the pass's thread; the workers only
// request images. The destructor stops the workers after their current
// decodes.

#include "platform/photos/PHAsset.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace vorla {

class FeatureImagePrefetch {
  public:
    // Whether prefetching helps: the default image manager keeps thumbnails.
    static bool usable();

    static constexpr std::size_t workerCount = 2;

    // Starts on `assets`, in the order the pass will compute them, at most
    // `ahead` images beyond the one the pass is at.
    FeatureImagePrefetch(std::vector<PHAsset> assets, std::size_t ahead);
    ~FeatureImagePrefetch();
    FeatureImagePrefetch(const FeatureImagePrefetch&) = delete;
    FeatureImagePrefetch& operator=(const FeatureImagePrefetch&) = delete;

    // The pass is about to compute assets[index]: waits until its decode is
    // done, if a worker has begun it, and lets the workers run on.
    void reached(std::size_t index);

  private:
    void run();

    const std::vector<PHAsset> assets_;
    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t reached_ = 0;     // guarded by mutex_
    std::size_t next_ = 0;        // the workers' next index; guarded by mutex_
    std::vector<bool> decoding_;  // per asset, a worker is at it; guarded by mutex_
    bool stopping_ = false;       // guarded by mutex_
    std::vector<std::thread> workers_;
};

}  // namespace vorla
