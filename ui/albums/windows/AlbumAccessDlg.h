#pragma once

#include "ui/albums/AccessSelectionSession.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "ui/controls/VadroDlg.h"

#include <memory>
#include <string>

class CAccessTrees;

// "Album Private Access": picks the contacts and groups that may see a
// private album. The current selection is only read; on OK the result
// receives the chosen members, contacts first.
class CAlbumAccessDlg : public CVadroDlg {
public:
    CAlbumAccessDlg(QWidget* parent, const std::string& albumName, const CPrivateAccessSelection& current,
                    CPrivateAccessSelection& result);
    ~CAlbumAccessDlg() override;

    CAccessTrees& Trees() { return *m_trees; }

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    std::string m_albumName;
    const CPrivateAccessSelection& m_current;
    CPrivateAccessSelection& m_result;
    CAccessSelectionSession m_session;
    std::unique_ptr<CAccessTrees> m_trees;
};
