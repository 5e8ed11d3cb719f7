#pragma once
// A timed audiovisual asset: what a video request hands back. Immutable after
// construction, so it may be shared between threads.

#include <QSize>

namespace vorla {

class AVAsset {
  public:
    virtual ~AVAsset() = default;

    // Seconds; 0 when unknown.
    double duration() const { return duration_; }
    // Upright pixel size of the video track; empty when there is none.
    QSize naturalSize() const { return naturalSize_; }

  protected:
    AVAsset(double duration, QSize naturalSize) : duration_(duration), naturalSize_(naturalSize) {}

  private:
    double duration_;
    QSize naturalSize_;
};

}  // namespace vorla
