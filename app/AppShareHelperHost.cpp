#include "app/AppShareHelperHost.h"

#include "app/FrameServices.h"
#include "app/MissingWindows.h"
#include "app/VadroFrame.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/NetworkApplication.h"
#include "netcore/signin/OnlineStatus.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/SuggestAddDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/people/HostedInviteUploader.h"
#include "ui/people/windows/QuickShareDlg.h"

bool CAppShareHelperHost::IsSignInInProgress()
{
    CVadroFrame* const frame = GetMainFrame();
    return frame != nullptr && frame->IsSignInInProgress();
}

bool CAppShareHelperHost::IsOnline()
{
    return ::IsOnline();
}

bool CAppShareHelperHost::ConfirmSignIn()
{
    return m_services.ConfirmSignIn(m_parent) == IDOK;
}

void CAppShareHelperHost::SignIn()
{
    if (CVadroFrame* const frame = GetMainFrame())
        (void)frame->SignIn(true, false);
}

std::string CAppShareHelperHost::SuggestAddAlbum()
{
    CSuggestAddDlg suggestion(m_parent);
    (void)RunModal(suggestion);
    if (suggestion.GetChoice() == CSuggestAddDlg::kScan) {
        (void)m_services.ScanFolderIntoAlbums(m_parent, {});
        return {};
    }
    if (suggestion.GetChoice() != CSuggestAddDlg::kAddAlbum)
        return {};
    CAddEditAlbumDlg album(true, m_parent);
    if (RunModal(album) != IDOK)
        return {};
    if (CAlbumPane* const pane = GetAlbumPane())
        pane->SortAlbumGroups();
    return album.GetNewAlbumGuid();
}

bool CAppShareHelperHost::RunQuickShare(const std::string& albumGuid)
{
    CHostedInviteUploader uploads;
    CQuickShareDlg dialog(m_parent, *this, uploads, GetUserSettings());
    if (!albumGuid.empty())
        dialog.SetAlbum(albumGuid);
    return RunModal(dialog) == IDOK;
}

std::vector<ShareRecipient> CAppShareHelperHost::PickEmailRecipients(QWidget* parent)
{
    (void)m_missing.Ask("Add e-mail addresses", parent);
    return {};
}

std::vector<ShareRecipient> CAppShareHelperHost::PickContacts(QWidget* parent)
{
    (void)m_missing.Ask("Add Project Tulk contacts", parent);
    return {};
}

bool CAppShareHelperHost::ShowProfileOptions(QWidget* parent)
{
    (void)m_missing.Ask("Preferences", parent);
    return false;
}
