#pragma once

#include "ui/account/options/windows/OptionDialog.h"

// "Downloads": the viewing size of downloaded pictures and the download
// folder, chosen with the folder chooser.
class COptionDialog_Downloads : public COptionDialog {
public:
    explicit COptionDialog_Downloads(CLiveOption& options);

    static constexpr int kTemplateId = 15017;
    static constexpr int kViewingSizeId = 11025;
    static constexpr int kFolderId = 11004;
    static constexpr int kBrowseId = 11046;

protected:
    void PreparePage() override;

private:
    void OnBrowse();
};
