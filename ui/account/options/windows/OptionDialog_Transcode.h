#pragma once

#include "ui/account/options/windows/OptionDialog.h"

class CBaseCollection;

// "Media Streams": the connection speed and the most concurrent connections
// it allows. Saving a change marks the local media for transcoding again and
// restarts the transcoder (CConnectionSpeed).
class COptionDialog_Transcode : public COptionDialog {
public:
    // `paneFiles`: the files the album pane shows, marked with their rows (may be null).
    COptionDialog_Transcode(CLiveOption& options, CBaseCollection* paneFiles);

    static constexpr int kTemplateId = 15018;
    static constexpr int kSpeedId = 11020;
    static constexpr int kConnectionsId = 12472;

    void SaveControls(int controlId) override;

protected:
    void PreparePage() override;

private:
    // The connections list "0" up to the selected speed's most, keeping the
    // selection as far as it fits; enabled when more than none fit.
    void RebuildConnections();

    CBaseCollection* m_paneFiles;
};
