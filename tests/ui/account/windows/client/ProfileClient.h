#pragma once

#include "app/services/ProfileService.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/ImageDispatch.h"
#include "ui/account/ProfileService.h"

#include <optional>
#include <string>

class CLiveOption;
class INetworkCoreSource;

namespace tulk::test {

// What the sign-in client adds for the profile demonstration: the session's
// profile service current (the server's profile answers and avatar lists
// land in the contacts), the own profile sent by command, and a contact's
// profile dialog drawn offscreen into a picture file.
//     myprofile <alias>      fills the own profile (Alice Liddell, born 4 July
//                            1999, female, of Oxford) and the alias, and sends
//                            "SetProfile" and "UpdateNetworkIdentity", each
//                            waited for: "ok", or "error <element>"
//     myavatar <jpeg path>   makes the picture the own avatar and uploads it:
//                            "ok <its MD5>", or "error upload"
//     profile <guid> <png>   opens the contact's profile dialog, waits until
//                            it shows the full name and a picture and grabs
//                            it: "ok <shown>", where <shown> is the alias,
//                            user name, full name, gender, birthday and city
//                            as shown and "avatar" (or "no avatar"), with "|"
//                            between them; "error timeout <shown>" when the
//                            answers did not come in half the tests' bound
class ProfileClient {
public:
    // The requests go through the core `cores` runs, which outlives this.
    ProfileClient(CLiveOption& settings, const INetworkCoreSource& cores);

    // The answer of a line this client knows; nothing for any other.
    std::optional<std::string> Run(const std::string& line);

private:
    std::string SendOwnProfile(const std::string& alias);
    std::string UploadAvatar(const std::string& path);
    std::string ShowProfile(const std::string& guid, const std::string& path);

    CLiveOption& m_settings;
    const INetworkCoreSource& m_cores;
    CProfileService m_service;
    CurrentInstance<IProfileService>::Scope m_serviceCurrent {m_service};
    // The session's picture dispatcher, which decodes the avatar the dialog shows.
    ImageDispatch m_images;
    CurrentInstance<ImageDispatch>::Scope m_imagesCurrent {m_images};
};

} // namespace tulk::test
