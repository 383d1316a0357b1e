#pragma once

#include "imaging/watermarks/WatermarkManagerMirror.h"
#include "imaging/windows/WatermarkDialogRunner.h"
#include "ui/controls/VadroMenuDlg.h"

class CVadroListCtrl;
class CWatermarkWnd;

// "Watermark Manager": the list of watermarks with New, Edit, Copy, Delete
// and Preview over an editing copy, written to the manager only on OK.
class CWatermarkManagerDlg : public CVadroMenuDlg {
public:
    CWatermarkManagerDlg(int allowDelete, QWidget* parent);

    CVadroListCtrl* GetList() const { return m_list; }
    // The copy's index of the selected item, or -1.
    int GetSelectedEntry() const;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void FillList(int select);
    void OnSelectionChanged();
    void OnNew();
    void OnEdit();
    void OnCopy();
    void OnDelete();
    void OnPreview();
    void ShowContextMenu(const QPoint& at);

    CWatermarkDialogRunner m_runner;
    CWatermarkManagerMirror m_mirror;
    int m_allowDelete;
    CVadroListCtrl* m_list = nullptr;
    CWatermarkWnd* m_preview = nullptr;
};
