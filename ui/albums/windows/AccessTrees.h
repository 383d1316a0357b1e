#pragma once

#include <QPixmap>

#include <string>
#include <vector>

class CAccessSelectionSession;
class CVadroDlg;
class CVadroTreeCtrl;
class QTreeWidgetItem;

// The two trees of the private access dialogs over their session: on the
// left every confirmed contact and group, on the right the chosen, each
// under a bold "Contacts" and "Groups" root that shows a dimmed placeholder
// while empty. Contacts show whether they are on line, groups their own
// picture. Items carry the member's GUID; roots and placeholders none.
class CAccessTrees {
public:
    // The images of the members, in the trees' image list.
    static constexpr int kOnlineImage = 0;
    static constexpr int kOfflineImage = 1;
    static constexpr int kGroupImage = 2;

    CAccessTrees(CVadroTreeCtrl& all, CVadroTreeCtrl& chosen, CAccessSelectionSession& session);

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

    CVadroTreeCtrl& m_all;
    CVadroTreeCtrl& m_chosen;
    CAccessSelectionSession& m_session;
    std::vector<QPixmap> m_images;
};
