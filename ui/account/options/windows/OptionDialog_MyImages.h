#pragma once

#include "ui/account/options/windows/OptionDialog.h"

// "Media Files": the smallest picture to select, the kinds of media to scan,
// playing on a double click, and the adult content, locked by a password
// that is asked before the box may change.
class COptionDialog_MyImages : public COptionDialog {
public:
    explicit COptionDialog_MyImages(CLiveOption& options);

    static constexpr int kTemplateId = 15003;
    static constexpr int kMinimumSizeId = 11011;
    static constexpr int kScanPicturesId = 11057;
    static constexpr int kScanVideoId = 11058;
    static constexpr int kScanAudioId = 11059;
    static constexpr int kAdultContentId = 11030;
    static constexpr int kAdultPasswordId = 11031;
    static constexpr int kPlayLocalId = 11060;
    static constexpr int kPlayRemoteId = 11061;

protected:
    void PreparePage() override;

private:
    void OnAdultContentClicked();
    void OnSetAdultPassword();
};
