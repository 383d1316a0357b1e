#pragma once

class Bitmap32;
class QWidget;

// The picture the watermark previews are laid on: chosen from the user's
// shared albums when one holds files, else from the disk, and decoded within
// 640 x 480. The choice is remembered in the settings for the next preview.
// False when nothing was chosen or the picture does not decode.
bool ChoosePreviewPicture(QWidget* parent, Bitmap32& picture);
