#pragma once
// What a player plays: the asset of one video. Immutable; the player (Qt
// Multimedia, in the viewer) plays `asset()->url()`.

#include "platform/media/AVURLAsset.h"

#include <memory>

namespace vorla {

class AVPlayerItem {
  public:
    explicit AVPlayerItem(std::shared_ptr<const AVURLAsset> asset) : asset_(std::move(asset)) {}

    const std::shared_ptr<const AVURLAsset>& asset() const { return asset_; }
    QUrl url() const { return asset_ ? asset_->url() : QUrl(); }

  private:
    std::shared_ptr<const AVURLAsset> asset_;
};

}  // namespace vorla
