#pragma once

#include "ui/controls/VadroDlg.h"
#include "ui/people/GroupManagerSession.h"

#include <string>

class CVadroListCtrl;

// "Groups": creates, renames and deletes contact groups, puts confirmed
// contacts into them and takes them out, and opens the album permissions of
// a group. Every change is stored at once; "&Done" tells the contact pane
// and the online contacts.
class CGroupMgrDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 5123;
    static constexpr int kGroups = 4112;
    static constexpr int kCreate = 4021;
    static constexpr int kEdit = 4022;
    static constexpr int kDelete = 4028;
    static constexpr int kPermissions = 4023;
    static constexpr int kContacts = 4111;
    static constexpr int kAdd = 2021;
    static constexpr int kRemove = 2023;
    static constexpr int kMembers = 4113;

    explicit CGroupMgrDlg(QWidget* parent);
    ~CGroupMgrDlg() override;

    // The group to select when the dialog opens (exact GroupGUID).
    void SetInitialGroup(const std::string& groupGuid) { m_initialGroup = groupGuid; }

    CVadroListCtrl& GroupList() const { return *m_groups; }
    CVadroListCtrl& ContactList() const { return *m_contacts; }
    CVadroListCtrl& MemberList() const { return *m_members; }
    // The GroupGUID of the selected group row; empty when none.
    std::string SelectedGroup() const;

    void OnCreate();
    void OnEdit();
    void OnDelete();
    void OnPermissions();
    void OnAdd();
    void OnRemove();
    void OnDone();

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void AddGroupRow(const ContactGroup& group);
    void FillMembers();
    void UpdateControls();

    CGroupManagerSession m_session;
    std::string m_initialGroup;
    CVadroListCtrl* m_groups = nullptr;
    CVadroListCtrl* m_contacts = nullptr;
    CVadroListCtrl* m_members = nullptr;
};

// Opens the manager modally, with the group selected when one is given: the
// contact pane's and the main frame's way in. The dialog's result.
int OpenGroupManager(QWidget* parent, const std::string& groupGuid);
