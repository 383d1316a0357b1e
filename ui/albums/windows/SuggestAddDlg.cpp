/*
 * Offers adding an album or scanning for files, and records which button closed the dialog before
 * ending it, so GetChoice is valid once the modal run returns.
 */
#include "ui/albums/windows/SuggestAddDlg.h"

#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"

CSuggestAddDlg::CSuggestAddDlg(QWidget* parent) : CVadroDlg(AlbumTemplate(IDD_SUGGEST_ADD), parent)
{
    OnCommandId(IDC_SUGGEST_ADD, [this] {
        m_choice = kAddAlbum;
        accept();
    });
    OnCommandId(IDC_SUGGEST_SCAN, [this] {
        m_choice = kScan;
        accept();
    });
    OnCommandId(IDCANCEL, [this] {
        m_choice = kCancelled;
        reject();
    });
}
