#pragma once
// The image viewer's application-wide values that other parts set or read
// before the viewer exists. Safe from any thread.
// - defaultImageViewerMode: the mode used when "imageViewerMode" is absent or
//   holds 3 or more; initially 0; set to 1 on the very first launch and by the
//   map screen when photo access has not been decided yet.
// - enterFullScreenWhenZooming: the read-once setting of that name
//   (model/Settings.h); the settings screen writes the key and this value.

namespace vorla::ViewerSettings {

long long defaultImageViewerMode();
void setDefaultImageViewerMode(long long mode);

bool enterFullScreenWhenZooming();
void setEnterFullScreenWhenZooming(bool enter);

}  // namespace vorla::ViewerSettings
