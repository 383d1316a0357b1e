#pragma once

#include "imaging/windows/WatermarkPickers.h"

class CBaseCollection;

// The album UI's file pickers behind the watermark dialogs: the disk file
// picker for one picture and the album file picker for one picture of the
// public, private and offline albums. Colours stay with the pickers it
// stands in front of.
class CAlbumFilePickers : public IWatermarkPickers {
public:
    // `pickerFiles` is the session's picker collection; `colours` answers
    // the colour question.
    CAlbumFilePickers(CBaseCollection* pickerFiles, IWatermarkPickers& colours);

    bool PickFile(QWidget* parent, const std::string& folder, std::string* fileGuid) override;
    bool PickAlbumFile(QWidget* parent, const std::string& albumGuid, std::string* chosenAlbum,
                       std::string* fileGuid) override;
    bool PickColor(QWidget* parent, std::uint32_t start, std::uint32_t* chosen) override;

private:
    CBaseCollection* m_pickerFiles;
    IWatermarkPickers& m_colours;
};
