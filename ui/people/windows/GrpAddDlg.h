#pragma once

#include "ui/controls/VadroDlg.h"
#include "ui/people/GroupManagerSession.h"

// "Group": the name (at most 40 characters) and description (at most 60) of
// a new group, or of one being edited. OK stores the group and keeps it as
// stored in Group(); an empty name keeps OK disabled.
class CGrpAddDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 5124;
    static constexpr int kName = 4067;
    static constexpr int kDescription = 4064;
    static constexpr int kMaxName = 40;
    static constexpr int kMaxDescription = 60;

    enum Mode { kCreate = 0, kEdit = 1 };

    CGrpAddDlg(QWidget* parent, Mode mode);

    // Edit mode, before the dialog runs.
    void SetGroup(const ContactGroup& group);
    const ContactGroup& Group() const { return m_group; }
    void OnOk();

protected:
    bool OnInitDialog() override;

private:
    void UpdateOk();

    Mode m_mode;
    ContactGroup m_group;
};
