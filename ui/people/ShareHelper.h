#pragma once

#include "ui/people/ShareRecipient.h"

#include <string>
#include <vector>

class IShareHelperHost;

// The one place through which the windows start sharing an album: it makes
// sure the member is signed in and owns a shareable album before the quick
// share opens, and asks before a public album, a private album or a private
// sub-album is shared. Runs on the UI thread.
class CShareHelper {
public:
    explicit CShareHelper(IShareHelperHost& host) : m_host(host) {}

    // The quick share of the album (empty: none preselected) with the
    // recipients listed already; true when the dialog shared.
    bool QuickShare(const std::string& albumGuid, const std::vector<ShareRecipient>& recipients = {});
    // True when the member is signed in; otherwise offers the sign-in and
    // answers false (the sign-in goes on in the background).
    bool CheckSignedIn();

    // The confirmations, true meaning "go on"; each answers true at once
    // while its option ("UploadPublicCheck", "UploadPrivateCheck",
    // "UploadPrivateCheckSub") is 0.
    static bool UploadPublicCheck(const std::string& albumName);
    static bool UploadPrivateCheck(const std::string& albumName);
    static bool UploadPrivateCheckSub(const std::string& subAlbumName, const std::string& topAlbumName);

private:
    void OfferSignIn();

    IShareHelperHost& m_host;
};
