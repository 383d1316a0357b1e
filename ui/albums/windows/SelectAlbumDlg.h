#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

class CAlbumTreeCtrl;
class CStaticThumbPreview;

// "Album": the member picks one of his own albums from the album tree; with
// its "&New..." button shown he may make one on the spot. The result follows
// the tree's selection (empty for a group or a placeholder) and Cancel
// empties it.
class CSelectAlbumDlg : public CVadroDlg {
public:
    CSelectAlbumDlg(QWidget* parent, bool includeOffline);

    void ShowNewButton(bool show) { m_showNew = show; }
    void ShowPrivateAlbums(bool show) { m_showPrivate = show; }
    void SetSelectedAlbumGuid(const std::string& albumGuid) { m_selected = albumGuid; }
    const std::string& GetSelectedAlbumGuid() const { return m_selected; }
    // The album selected in the tree when the dialog closed, also after
    // Cancel (empty for a group or a placeholder).
    const std::string& GetPickedAlbumGuid() const { return m_picked; }

    CAlbumTreeCtrl* Tree() const;
    // The selected album's files; null when the program has no previews.
    CStaticThumbPreview* Preview() const;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnSelectionChanged();
    void OnNew();

    bool m_includeOffline;
    bool m_showNew = false;
    bool m_showPrivate = true;
    std::string m_selected;
    std::string m_picked;
};
