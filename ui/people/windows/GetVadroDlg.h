#pragma once

#include "ui/albums/AccessSelectionSession.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "ui/controls/VadroDlg.h"

#include <memory>

class CAccessTrees;

// "Share": the confirmed contacts and the groups who are to receive an album
// invitation, picked from the left tree into the right one as in the album
// access dialog. On OK the result receives the chosen, contacts first;
// Cancel leaves it as it was.
class CGetVadroDlg : public CVadroDlg {
public:
    CGetVadroDlg(QWidget* parent, CPrivateAccessSelection& result);
    ~CGetVadroDlg() override;

    CAccessTrees& Trees() { return *m_trees; }

    static constexpr int kTemplateId = 14117;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    CPrivateAccessSelection& m_result;
    CAccessSelectionSession m_session;
    std::unique_ptr<CAccessTrees> m_trees;
};
