#pragma once

#include "ui/albums/AlbumPermitSession.h"
#include "ui/controls/VadroDlg.h"

#include <memory>
#include <string>

class CAccessTrees;

// The album pane's "Albums" dialog: an album's visibility and its private
// access list, written on OK. The trees and their buttons count only while
// the album is private.
class CAlbumPermitDlg : public CVadroDlg {
public:
    CAlbumPermitDlg(QWidget* parent, const std::string& albumGuid);
    ~CAlbumPermitDlg() override;

    CAlbumPermitSession& Session() { return m_session; }
    CAccessTrees& Trees() { return *m_trees; }

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void SetVisibility(AlbumVisibility visibility);
    void UpdateControls();

    CAlbumPermitSession m_session;
    std::unique_ptr<CAccessTrees> m_trees;
};
