#pragma once

#include <cstdint>
#include <string>

class QWidget;

// The choosers the watermark dialogs open: the album UI's file pickers and
// the colour dialog. The album UI makes its own current; until then, and in
// tests, the plain ones below answer.
class IWatermarkPickers {
public:
    virtual ~IWatermarkPickers() = default;
    // One file from the disk, starting in the folder; true and the file's
    // GUID when exactly one was chosen.
    virtual bool PickFile(QWidget* parent, const std::string& folder, std::string* fileGuid) = 0;
    // One file of the user's albums, opening on the album; true with the
    // album and the file chosen.
    virtual bool PickAlbumFile(QWidget* parent, const std::string& albumGuid, std::string* chosenAlbum,
                               std::string* fileGuid) = 0;
    // A colour (0x00BBGGRR) starting from start; true on OK.
    virtual bool PickColor(QWidget* parent, std::uint32_t start, std::uint32_t* chosen) = 0;
};

// The current pickers, or the plain ones: a file chooser of the built-in
// picture types that registers the chosen file in the database, no album
// picker, and the system colour dialog.
IWatermarkPickers& GetWatermarkPickers();
