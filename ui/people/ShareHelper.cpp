/*
 * Guards the way into the quick share and asks its confirmations. QuickShare checks the sign-in
 * first, then the albums, and opens the dialog through m_host only when both are in order. The
 * confirmations are static, so CQuickShareSession can call them without a helper object.
 */
#include "ui/people/ShareHelper.h"

#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/people/ShareHelperHost.h"

bool CShareHelper::QuickShare(const std::string& albumGuid, const std::vector<ShareRecipient>& recipients)
{
    // Tested before IsOnline, so that no second sign-in is offered while one is under way.
    if (m_host.IsSignInInProgress()) {
        (void)AskPrompt({IDS_WAIT_UNTIL_SIGNED_IN, {}, {}, PromptKind::Notice});
        return false;
    }
    if (!m_host.IsOnline()) {
        // Even when the member accepts, this share ends here and has to be started again.
        OfferSignIn();
        return false;
    }
    std::string newAlbum;
    if (!HasShareableAlbum()) {
        newAlbum = m_host.SuggestAddAlbum();
        // The member made no album he can share: the share ends silently.
        if (!HasShareableAlbum())
            return false;
    }
    // A folder scan can leave newAlbum empty although a shareable album now exists; the caller's
    // choice then stands.
    return m_host.RunQuickShare(newAlbum.empty() ? albumGuid : newAlbum, recipients);
}

bool CShareHelper::CheckSignedIn()
{
    if (m_host.IsOnline())
        return true;
    OfferSignIn();
    return false;
}

void CShareHelper::OfferSignIn()
{
    if (m_host.ConfirmSignIn())
        m_host.SignIn();
}

bool CShareHelper::UploadPublicCheck(const std::string& albumName)
{
    return AskYes({IDS_SHARE_PUBLIC_CONFIRM, {albumName}, "UploadPublicCheck", PromptKind::SharePublic});
}

bool CShareHelper::UploadPrivateCheck(const std::string& albumName)
{
    return AskYes({IDS_SHARE_PRIVATE_CONFIRM, {albumName}, "UploadPrivateCheck", PromptKind::SharePrivate});
}

bool CShareHelper::UploadPrivateCheckSub(const std::string& subAlbumName, const std::string& topAlbumName)
{
    return AskYes({IDS_SHARE_PRIVATE_SUB_CONFIRM, {subAlbumName, topAlbumName}, "UploadPrivateCheckSub",
                   PromptKind::SharePrivate});
}
