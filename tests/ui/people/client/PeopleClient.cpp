/*
 * Drives contact search, the contact list and the contact tree from text commands and reports each
 * result as one line. Requests that need an answer from another client go out with an event; the
 * code waits for its arguments, hands them to the handling the program uses, and only then builds
 * the answer. The tree lives from one "pane" command to the next, so "expand" needs a "pane" first
 * and otherwise finds no contact.
 */
#include "tests/ui/people/client/PeopleClient.h"

#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "core/live/RefCounted.h"
#include "core/threads/PPL_Event.h"
#include "database/albums/AlbumManager.h"
#include "database/people/BlockedContacts.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/CsmMessage.h"
#include "tests/support/WaitFor.h"
#include "ui/people/ContactFindSession.h"
#include "ui/people/ContactPermissions.h"
#include "ui/people/ContactTreeModel.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace tulk::test {

// The cookie's initializer uses both the event and the signal, and members are initialised in the
// order of their declaration, so the class has to declare the cookie after those two.
PeopleClient::PeopleClient(CLiveOption& settings)
    : m_settings(settings),
      m_albumReplies(MakeRefCounted<CLiveEvent>()),
      m_albumReplied(PPL_CreateEvent(false, false)),
      m_albumCookie(m_albumReplies->SubscribeEvent(m_albumReplied.get()))
{
}

// The subscription was made with a bare pointer to the signal, so it is ended here, before the
// members are destroyed.
PeopleClient::~PeopleClient()
{
    (void)m_albumReplies->Unsubscribe(m_albumCookie);
}

std::optional<std::string> PeopleClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "find") {
        std::string mode;
        std::string text;
        words >> mode;
        // Takes the rest of the line, so a text with spaces stays whole: "find name Ann Lee" gives
        // the mode "name" and the text "Ann Lee".
        std::getline(words >> std::ws, text);
        return Find(mode, text);
    }
    if (name == "addfound") {
        FoundPeer peer;
        words >> peer.guid >> peer.username >> peer.alias;
        switch (CContactFindSession::Add(peer)) {
        case CContactFindSession::Added::Added: return "ok added";
        case CContactFindSession::Added::AlreadyListed: return "ok listed";
        case CContactFindSession::Added::Nothing: return "ok nothing";
        }
    }
    if (name == "ignore") {
        std::string guid;
        words >> guid;
        return DB_AddBlockedContact(guid, "ignored") != 0 ? "ok" : "error ignore";
    }
    if (name == "casual") {
        std::string guid;
        std::string user;
        words >> guid >> user;
        // The single name given is passed twice, so the command needs only a GUID and one word.
        return AddOrUpdateContact(guid, user, user, std::nullopt, std::string("0004")) != 0 ? "ok" : "error casual";
    }
    if (name == "permits") {
        std::string kind;
        std::string guid;
        words >> kind >> guid;
        // All remaining words are album GUIDs. With none left the list is empty and is committed
        // as such.
        const std::vector<std::string> albums{std::istream_iterator<std::string>(words),
                                              std::istream_iterator<std::string>()};
        return CommitContactPermissions(guid, kind == "group", albums) ? "ok" : "error permits";
    }
    if (name == "pane") {
        int showAdult = 0;
        words >> showAdult;
        // Set to zero before the new tree exists, so the count covers this pane alone. The
        // callback adds one only for a request that SendAlbumListRequest reports as sent.
        m_listsAsked = 0;
        m_tree = std::make_unique<CContactTreeModel>(
            ContactCollection.load(), RemoteAlbumCollection.load(), [this](const std::string& userGuid) {
                m_listsAsked += SendAlbumListRequest(userGuid, m_albumReplies.get()) ? 1 : 0;
            });
        // Set before Fill, so that the first filling already goes by it.
        m_tree->SetShowAdult(showAdult != 0);
        m_tree->Fill();
        return "ok";
    }
    if (name == "expand") {
        std::string contact;
        words >> contact;
        return Expand(contact);
    }
    return std::nullopt;
}

// The subscription is made before the search is sent, so a reply that arrives before the waiting
// starts is not missed. Each search has its own event, which keeps a late reply to an earlier one
// out of this answer.
std::string PeopleClient::Find(const std::string& mode, const std::string& text)
{
    const RefPtr<CLiveEvent> event = MakeRefCounted<CLiveEvent>();
    const std::unique_ptr<PPL_Event> signal(PPL_CreateEvent(false, false));
    const std::uint32_t cookie = event->SubscribeEvent(signal.get());
    CContactFindSession session(&m_settings);
    std::string answer;
    switch (session.Find(text, {mode == "email", false, false}, event.get())) {
    case CContactFindSession::Start::EmptyText: answer = "error refused 8142"; break;
    case CContactFindSession::Start::BadEmail: answer = "error refused 8205"; break;
    case CContactFindSession::Start::Refused: answer = "error not sent"; break;
    case CContactFindSession::Start::Sent: {
        ArgList* args = nullptr;
        if (!WaitFor([&] { return (args = event->PopArgs(cookie)) != nullptr; })) {
            // Leaves the switch instead of returning, so that the event is also unsubscribed after
            // a timeout.
            answer = "error waiting";
            break;
        }
        // The arguments are the status, the request and the reply in that order. The last two may
        // be absent, so the size is checked before each is read and null is passed on instead.
        // They are read by OnReply before the list is released.
        const auto* const request = args->size() > 1 ? args->Get<const csm::message*>(1) : nullptr;
        const auto* const reply = args->size() > 2 ? args->Get<const csm::message*>(2) : nullptr;
        const CContactFindSession::Reply found = session.OnReply(args->Get<std::int32_t>(0), request, reply);
        args->Release();
        if (!found.error.empty()) {
            answer = "error " + found.error;
            break;
        }
        // The status comes first and each found GUID follows after a space, so a search without
        // matches answers with the status alone.
        answer = "ok " + std::to_string(found.statusId);
        for (const FoundPeer& peer : found.peers)
            answer += " " + peer.guid;
        break;
    }
    }
    (void)event->Unsubscribe(cookie);
    return answer;
}

std::string PeopleClient::Expand(const std::string& contact)
{
    ContactTreeItem* const item = m_tree ? m_tree->FindContactItem(contact) : nullptr;
    if (!item)
        return "error none";
    // True means the rows depend on an album list still to come. Otherwise the wait is skipped, as
    // no reply would arrive to end it, and the present rows are listed at once.
    if (m_tree->OnItemExpanded(*item)) {
        ArgList* args = nullptr;
        if (!WaitFor([&] { return (args = m_albumReplies->PopArgs(m_albumCookie)) != nullptr; }))
            return "error waiting";
        // As the pane: the handler stores the albums and fires the album
        // tree's change, on which the pane rebuilds the contact's rows.
        if (CClientResponseHandler* const handler = GetClientResponseHandler())
            handler->ProcessReply(*args);
        args->Release();
        // Runs after the handler has processed the reply, because the rows are rebuilt from the
        // albums it stored.
        m_tree->OnAlbumReply(contact);
        m_tree->RebuildContactAlbums(contact);
    }
    // This is the total since the last "pane", not for this call, so expanding a contact twice
    // shows whether its list was asked for again.
    std::string answer = "ok " + std::to_string(m_listsAsked);
    // A std::function, since the lambda has to call itself by name. It lists each row before its
    // children with the full path: "Summer" holding "Beach" adds " Summer Summer/Beach".
    const std::function<void(const ContactTreeItem&, const std::string&)> list = [&](const ContactTreeItem& row,
                                                                                      const std::string& path) {
        for (const auto& child : row.children) {
            answer += " " + path + child->text;
            list(*child, path + child->text + "/");
        }
    };
    list(*item, "");
    return answer;
}

} // namespace tulk::test
