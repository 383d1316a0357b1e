#pragma once

#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumContactNotifier.h"
#include "netcore/requests/AlbumContactNotifier.h"

#include <optional>
#include <string>
#include <vector>

class CLiveOption;

namespace tulk::test {

// Invitations, their server notices and relayed files over a headless
// sign-in client whose server actions and peer requests reach the session's
// inbox handlers. Answers the invitation commands of the client program:
//   batch <batch> <album> <invite type> <batch status> <invite>:<member>...
//                          the rows a share leaves on the main database: the
//                          batch and a member record for each invitation
//   batch? <batch>         "ok <status> <web address or ->"
//   invite? <invite>       "ok <sent> <web views> <client views> <first
//                          claimer or ->"
//   invitation? <coupon>   the inbox's item of the coupon: "ok <type>
//                          <sender> <album> <album name> <server coupon or
//                          -> <bytes of text>", or "error none"
//   openinvite <path>      opens an invitation file as the program does:
//                          "ok <items added> <own invitation 0|1>"
//   accept <coupon>        accepts the item as the inbox does: "ok sent"
//                          when the inviter's claim went out, else "ok kept"
//   albumnamed <name>      "ok <guid> <type>" of the own album of the name
// The relay folder is "Relay" in the data folder; the album counters start
// as the program's do; the contacts are told of changed albums as the
// program tells them.
class InvitationClient {
public:
    explicit InvitationClient(CLiveOption& settings);

    // The answer of a line this client knows; nothing for any other.
    std::optional<std::string> Run(const std::string& line);

private:
    static std::string AddBatch(const std::vector<std::string>& words);
    static std::string Batch(const std::string& batch);
    static std::string Invite(const std::string& invite);
    static std::string Invitation(const std::string& coupon);
    static std::string OpenInvite(const std::string& path);
    static std::string Accept(const std::string& coupon);
    static std::string AlbumNamed(const std::string& name);

    CAlbumContactNotifier m_notifier;
    CurrentInstance<IAlbumContactNotifier>::Scope m_notifierCurrent{m_notifier};
};

} // namespace tulk::test
