#pragma once

#include <string>

class CAccessSelectionSession;
class CVadroDlg;
class QTreeWidget;
class QTreeWidgetItem;

// The two trees of the private access dialogs over their session: on the
// left every confirmed contact and group, on the right the chosen, each
// under a bold "Contacts" and "Groups" root that shows a placeholder while
// empty. Items carry the member's GUID; roots and placeholders none.
class CAccessTrees {
public:
    CAccessTrees(QTreeWidget& all, QTreeWidget& chosen, CAccessSelectionSession& session);

    // Both trees from the session, expanded; the first contact (else the
    // first group) selected on the left.
    void Fill();
    // The left tree's selected member to the chosen, the right tree's out.
    void AddSelected();
    void RemoveSelected();
    bool CanAdd() const;
    bool CanRemove() const;
    // The dialog's add and remove buttons (also a double-click in the left
    // or right tree) move the selected member, each button enabled while its
    // tree's selected item is a member.
    void Attach(CVadroDlg& dialog, int addId, int removeId);

    static std::string MemberOf(const QTreeWidgetItem* item);

private:
    void FillChosen();

    QTreeWidget& m_all;
    QTreeWidget& m_chosen;
    CAccessSelectionSession& m_session;
};
