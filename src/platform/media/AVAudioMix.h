#pragma once
// The audio mix that comes with a video request. Library videos play their
// audio as recorded, so it carries no parameters.

namespace vorla {

class AVAudioMix {};

}  // namespace vorla
