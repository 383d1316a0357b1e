#pragma once

#include <string>

class Bitmap32;
class QWidget;

// The picture the watermark previews are laid on: chosen from the user's
// shared albums when one holds files, else from the disk, and decoded within
// 640 x 480. The choice is remembered in the settings for the next preview.
// False when nothing was chosen or the picture does not decode (the user is
// told so).
bool ChoosePreviewPicture(QWidget* parent, Bitmap32& picture);

// The picture decoded within the previews' 640 x 480; false when it cannot be
// read (empty, damaged, too large, or no picture at all).
[[nodiscard]] bool DecodePreviewPicture(const std::string& path, Bitmap32& picture);
// Tells the user that the picture at the path could not be read.
void ShowPictureUnreadable(const std::string& path, QWidget* parent);
