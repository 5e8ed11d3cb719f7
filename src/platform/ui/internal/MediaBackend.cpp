#include "platform/ui/internal/MediaBackend.h"

#include <QtGlobal>

namespace vorla::internal {

// Qt 6.4's GStreamer backend cannot play the videos cameras write without
// plug-ins Debian does not install by default; its FFmpeg backend can. The
// backend is chosen when the first player is made, so the choice is made
// here unless the environment already names one.
void chooseMediaBackend() {
    static const bool chosen = [] {
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    (void)chosen;
}

}  // namespace vorla::internal
