#pragma once
// The Qt Multimedia backend every player of the program uses (FFmpeg, unless
// the environment names another); call before the first player is made.
// Main thread only.

namespace vorla::internal {

void chooseMediaBackend();

}  // namespace vorla::internal
