#pragma once
// Saves an image as a new photo of the shared library: the image is written
// as a JPEG into the program's temporary folder and the library copies it in
// through a creation change (its folder "Imported"); the temporary file goes
// once the change is done. There is no completion: the new asset reaches the
// library's observers as a change. A failure (no library, no temporary
// folder, a write or change that fails) is logged and changes nothing.
//
// Any thread; returns once the file is written and the change is handed to
// the library.

#include <QImage>

namespace vorla {

void UIImageWriteToSavedPhotosAlbum(const QImage& image);

}  // namespace vorla
