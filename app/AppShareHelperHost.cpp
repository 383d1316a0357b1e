/*
 * Answers the share helper by passing its questions to the main frame, the frame services and
 * modal dialogs. RunQuickShare hands this object to its dialog, which can then reach the pickers
 * and the profile options while it is open. A dialog that is cancelled comes back to the caller as
 * an empty GUID, an empty list or false.
 */
#include "app/AppShareHelperHost.h"

#include "app/FrameServices.h"
#include "app/MissingWindows.h"
#include "app/VadroFrame.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/account/options/windows/ShowOptionsDialog.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/SuggestAddDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/people/HostedInviteUploader.h"
#include "ui/people/windows/EmailPickers.h"
#include "ui/people/windows/GetVadroDlg.h"
#include "ui/people/windows/QuickShareDlg.h"

#include <map>

bool CAppShareHelperHost::IsSignInInProgress()
{
    CVadroFrame* const frame = GetMainFrame();
    return frame != nullptr && frame->IsSignInInProgress();
}

bool CAppShareHelperHost::IsOnline()
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::IsOnline();
}

bool CAppShareHelperHost::ConfirmSignIn()
{
    return m_services.ConfirmSignIn(m_parent) == IDOK;
}

void CAppShareHelperHost::SignIn()
{
    // With no main frame the request is dropped, and the caller is not told.
    if (CVadroFrame* const frame = GetMainFrame())
        (void)frame->SignIn(true, false);
}

std::string CAppShareHelperHost::SuggestAddAlbum()
{
    CSuggestAddDlg suggestion(m_parent);
    (void)RunModal(suggestion);
    // A scan has no single album to report, so it returns the same empty GUID as a refused
    // suggestion.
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

bool CAppShareHelperHost::RunQuickShare(const std::string& albumGuid, const std::vector<ShareRecipient>& recipients)
{
    // Declared before the dialog that is given it, so it is destroyed after the dialog.
    CHostedInviteUploader uploads;
    CQuickShareDlg dialog(m_parent, *this, uploads, GetUserSettings());
    if (!albumGuid.empty())
        dialog.SetAlbum(albumGuid);
    for (const ShareRecipient& recipient : recipients)
        dialog.SetRecipient(recipient);
    return RunModal(dialog) == IDOK;
}

std::vector<ShareRecipient> CAppShareHelperHost::PickEmailRecipients(QWidget* parent)
{
    std::map<std::string, EmailListEntry> chosen;
    std::vector<ShareRecipient> rows;
    // The rows follow the map's key order, not the order of picking. An e-mail row leaves the GUID
    // empty and fills the address; PickContacts does the reverse.
    if (SelectEmailRecipients(parent, chosen, true, GetUserSettings()))
        for (const auto& [key, entry] : chosen)
            rows.push_back({ShareRecipientKind::Email, std::string(), entry.address, entry.name});
    return rows;
}

std::vector<ShareRecipient> CAppShareHelperHost::PickContacts(QWidget* parent)
{
    CPrivateAccessSelection chosen;
    CGetVadroDlg picker(parent, chosen);
    std::vector<ShareRecipient> rows;
    if (RunModal(picker) == IDOK)
        for (const PrivateAccessEntry& entry : chosen.Entries())
            rows.push_back({entry.isGroup ? ShareRecipientKind::Group : ShareRecipientKind::Contact, entry.memberGuid,
                            std::string(), entry.name});
    return rows;
}

bool CAppShareHelperHost::ShowProfileOptions(QWidget* parent)
{
    return ::ShowProfileOptions(parent);
}
