#pragma once

#include "ui/account/options/windows/OptionDialog.h"

// "Chat and Privacy": who may chat, the automatic away status and its
// minutes (1 to 120), the hidden anonymous browsing, and the ignored
// contacts' dialog.
class COptionDialog_ChatAndPrivacy : public COptionDialog {
public:
    explicit COptionDialog_ChatAndPrivacy(CLiveOption& options);

    static constexpr int kTemplateId = 15004;
    static constexpr int kEveryoneId = 11012;
    static constexpr int kContactsOnlyId = 11013;
    static constexpr int kAutoAwayId = 11038;
    static constexpr int kMinutesId = 11004;
    static constexpr int kMinutesSpinId = 11039;
    static constexpr int kAnonymousId = 11040;
    static constexpr int kAnonymityGroupId = 11051;
    static constexpr int kIgnoredListId = 11003;

protected:
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void PreparePage() override;

private:
    void OnAutoAwayClicked();
};
