/*
 * Puts a journal in front of an application: most overrides turn some of their arguments into one
 * line of text through Record and pass the same arguments on to the wrapped object, whose result
 * goes back unchanged. Requests from peers go to the separate answerer, the other calls to the
 * application. The mutex guards the journal alone and is free again before a call is passed on, so
 * the wrapped object can call back in here without a deadlock. Whether a line is added before or
 * after the forwarded call decides what a test may conclude from seeing it.
 */
#include "tests/support/RecordingNetworkApplication.h"

#include "netcore/requests/PeerRequestAnswerer.h"
#include "protocol/ActionBody.h"
#include "protocol/CcmMessage.h"
#include "protocol/ProfileMessages.h"

namespace tulk::test {

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording. Lines added later show up only in a new call.
std::vector<std::string> RecordingNetworkApplication::Calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

// Lines from several threads land in the order in which those threads get the mutex, which need
// not be the order in which the forwarded calls finish.
void RecordingNetworkApplication::Record(const std::string& line)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(line);
}

CLiveEvent* RecordingNetworkApplication::GetEvent(NetEvent which)
{
    // The core asks for this event once the member's own identity is stored.
    if (which == NetEvent::MyPeerIdentityChange)
        Record("own identity stored");
    // Any other event is looked up without leaving a line.
    return m_application.GetEvent(which);
}

void RecordingNetworkApplication::Answer(const std::string& peerId, ccm::message& request, SignatureStatus status,
                                         ccm::message& reply)
{
    // Stays "(none)" both when the message holds no request and when the request has no slot
    // present.
    std::string kind = "(none)";
    if (request.request) {
        const int slot = request.request->FirstPresentSlot();
        // The sign has to be checked before the cast: -1 as a std::size_t would be a huge index
        // into kSlots.
        if (slot >= 0)
            kind = std::string(ccm::request::kSlots[static_cast<std::size_t>(slot)].element);
    }
    // The level is the number SenderVerification makes of the signature status, not the status
    // itself. The line is written before the answerer runs, which gets the request by a non-const
    // reference and could change it.
    Record("peer request " + kind + " from " + peerId + " at level " + std::to_string(SenderVerification(status)));
    m_peerRequests.Answer(peerId, request, status, reply);
}

void RecordingNetworkApplication::HandleInviteAction(const scm::Action& action)
{
    // The first member set, in this order, names the line: an action with both PeerInvite and
    // InviteFailureNotification is recorded as "PeerInvite". The last name is what remains when
    // none of the four is set; InviteExpiryNotification itself is not looked at.
    const char* kind = action.PeerInvite                  ? "PeerInvite"
                       : action.InviteViewNotification    ? "InviteViewNotification"
                       : action.InvitePublishNotification ? "InvitePublishNotification"
                       : action.InviteFailureNotification ? "InviteFailureNotification"
                                                          : "InviteExpiryNotification";
    Record(std::string("invitation action ") + kind);
    m_application.HandleInviteAction(action);
}

void RecordingNetworkApplication::HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status)
{
    Record("invitation recipient " + status.ClientCoupon + " " + status.Status);
    m_application.HandleInviteRecipientStatus(status);
}

void RecordingNetworkApplication::AddServerMessageToInbox(const std::string& text, const std::string& fromName,
                                                          const std::string& description, const std::string& linkName,
                                                          const std::string& linkAddress)
{
    // The description and the link name are passed on but do not appear in the line. With an empty
    // link address the line ends in a space, which an exact comparison has to include.
    Record("server message to the inbox from " + fromName + ": " + text + " " + linkAddress);
    m_application.AddServerMessageToInbox(text, fromName, description, linkName, linkAddress);
}

void RecordingNetworkApplication::ShowServerMessage(const std::string& text)
{
    Record("server message shown: " + text);
    m_application.ShowServerMessage(text);
}

void RecordingNetworkApplication::DownloadRelayedPackage(const scm::RelayedPackage& package)
{
    Record("relayed package " + package.Filename + " for " + package.AlbumName);
    m_application.DownloadRelayedPackage(package);
}

void RecordingNetworkApplication::StorePeerProfile(const std::string& peerId,
                                                   const csm::GetPeerProfileResponse& profile)
{
    m_application.StorePeerProfile(peerId, profile);
    // The number counts the values the response carried, not the ones the application took over or
    // changed.
    Record("profile of " + peerId + " with " + std::to_string(profile.Values.size()) + " values");
}

void RecordingNetworkApplication::StorePeerAvatarList(const std::string& peerId,
                                                      const csm::GetPeerAvatarListResponse& avatars)
{
    m_application.StorePeerAvatarList(peerId, avatars);
    Record("avatars of " + peerId + ": " + std::to_string(avatars.Avatars.size()));
}

int RecordingNetworkApplication::StorePublicSearchResults(const std::string& collectionId,
                                                          const csm::PublicSearchResponse& results)
{
    // Recorded before the results are stored, unlike a profile: the line tells that they arrived,
    // not that they can be read back already. The number returned is the application's own and is
    // not recorded.
    Record("search results for " + collectionId);
    return m_application.StorePublicSearchResults(collectionId, results);
}

void RecordingNetworkApplication::SetCollectionMessage(const std::string& collectionId, unsigned stringId)
{
    // The number comes before the collection: string 12 for collection "abc" gives "collection
    // message 12 for abc".
    Record("collection message " + std::to_string(stringId) + " for " + collectionId);
    m_application.SetCollectionMessage(collectionId, stringId);
}

void RecordingNetworkApplication::RemovePrePopulatedEntries()
{
    // The line precedes the removal, so a test that sees it from another thread may still find the
    // old entries.
    Record("roster cleared");
    m_application.RemovePrePopulatedEntries();
}

void RecordingNetworkApplication::AddPrePopulatedEntry(const std::string& name, bool isDefault,
                                                       const std::string& path)
{
    // Whether the entry is the default one is passed on but left out of the line.
    Record("roster entry " + name + " " + path);
    m_application.AddPrePopulatedEntry(name, isDefault, path);
}

void RecordingNetworkApplication::ExpandRosterNode()
{
    Record("roster expanded");
    m_application.ExpandRosterNode();
}

void RecordingNetworkApplication::IndexPublicAlbumFiles()
{
    // Written before the indexing starts, so the line marks the request and not its completion.
    Record("public files indexed");
    m_application.IndexPublicAlbumFiles();
}

void RecordingNetworkApplication::AnnouncePublicFiles()
{
    // Passed on without a line, as is the call for new files below, so Calls tells nothing about
    // announcements.
    m_application.AnnouncePublicFiles();
}

void RecordingNetworkApplication::AnnounceNewPublicFiles()
{
    m_application.AnnounceNewPublicFiles();
}

} // namespace tulk::test
