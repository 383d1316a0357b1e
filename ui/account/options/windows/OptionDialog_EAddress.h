#pragma once

#include "ui/account/options/windows/OptionDialog.h"

// "Electronic Address": the e-mail address and web site of the profile.
class COptionDialog_EAddress : public COptionDialog {
public:
    static constexpr int kTemplateId = 15007;
    static constexpr int kEmailId = 11004;
    static constexpr int kWebsiteId = 11005;

    explicit COptionDialog_EAddress(CLiveOption& options);

    bool OnPageChange(int reason) override;

protected:
    void PreparePage() override;
    void PageLoaded() override;
};
