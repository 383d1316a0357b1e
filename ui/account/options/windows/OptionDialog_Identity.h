#pragma once

#include "ui/account/options/windows/OptionDialog.h"

// "Project Tulk Identity": screen name and e-mail address bound, and a
// password change checked against the stored sign-in password. An accepted
// new password goes to the frame, which sends it with the identity and
// keeps it only once the server took it.
class COptionDialog_Identity : public COptionDialog {
public:
    static constexpr int kTemplateId = 15000;
    static constexpr int kDescriptionId = 11000;
    static constexpr int kEmailId = 11004;
    static constexpr int kScreenNameId = 11005;
    static constexpr int kNewPasswordId = 11006;
    static constexpr int kCurrentPasswordId = 11007;
    static constexpr int kConfirmId = 11008;

    explicit COptionDialog_Identity(CLiveOption& options);

    bool OnPageChange(int reason) override;

protected:
    void PreparePage() override;
    void PageLoaded() override;
};
