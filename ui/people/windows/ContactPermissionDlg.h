#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

class CAlbumTreeCtrl;
class CStaticThumbPreview;

// "Manage Album Permissions": which of the member's private albums one
// contact or one group may see. The local albums on the left, the albums
// granted on the right (and, for a contact, those it sees through its
// groups); OK stores the granted ones, Cancel nothing.
class CContactPermissionDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 14220;
    static constexpr int kLine = 12434;
    static constexpr int kLocalTree = 12428;
    static constexpr int kGrantedFrame = 4086;
    static constexpr int kGrantedTree = 12427;
    static constexpr int kViaGroupsFrame = 4087;
    static constexpr int kViaGroupsTree = 12430;
    static constexpr int kAddAlbum = 12178;
    static constexpr int kRemoveAlbum = 12179;
    static constexpr int kPreview = 12429;
    static constexpr int kContextMenu = 14222;
    static constexpr int kMenuAddAlbum = 10302;
    static constexpr int kMenuRemoveAlbum = 10301;

    enum Mode { kContact = 0, kGroup = 1 };

    CContactPermissionDlg(const std::string& permitGuid, Mode mode, QWidget* parent);
    ~CContactPermissionDlg() override;

    CAlbumTreeCtrl& LocalTree() const;
    CAlbumTreeCtrl& GrantedTree() const;
    CAlbumTreeCtrl& ViaGroupsTree() const;
    // The preview of the selected album; null when the program has no
    // thumbnail source (the place stays blank).
    CStaticThumbPreview* Preview() const;
    void OnAdd();
    void OnRemove();
    void OnOk();

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateControls();

    std::string m_permitGuid;
    Mode m_mode;
    std::string m_name;
};

// Opens the dialog modally for the contact's UserGUID or the group's
// GroupGUID: the contact pane's, the group manager's and the chat window's
// way in. The dialog's result (IDOK, IDCANCEL).
int OpenContactPermissions(QWidget* parent, const std::string& permitGuid, bool isGroup);
