#include "tests/ui/people/client/PeopleClient.h"

#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/live/RefCounted.h"
#include "core/threads/PPL_Event.h"
#include "database/people/BlockedContacts.h"
#include "netcore/requests/ContactHelpers.h"
#include "protocol/CsmMessage.h"
#include "tests/support/WaitFor.h"
#include "ui/people/ContactFindSession.h"
#include "ui/people/ContactPermissions.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace tulk::test {

std::optional<std::string> PeopleClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "find") {
        std::string mode;
        std::string text;
        words >> mode;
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
        return AddOrUpdateContact(guid, user, user, std::nullopt, std::string("0004")) != 0 ? "ok" : "error casual";
    }
    if (name == "permits") {
        std::string kind;
        std::string guid;
        words >> kind >> guid;
        const std::vector<std::string> albums{std::istream_iterator<std::string>(words),
                                              std::istream_iterator<std::string>()};
        return CommitContactPermissions(guid, kind == "group", albums) ? "ok" : "error permits";
    }
    return std::nullopt;
}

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
            answer = "error waiting";
            break;
        }
        const auto* const request = args->size() > 1 ? args->Get<const csm::message*>(1) : nullptr;
        const auto* const reply = args->size() > 2 ? args->Get<const csm::message*>(2) : nullptr;
        const CContactFindSession::Reply found = session.OnReply(args->Get<std::int32_t>(0), request, reply);
        args->Release();
        if (!found.error.empty()) {
            answer = "error " + found.error;
            break;
        }
        answer = "ok " + std::to_string(found.statusId);
        for (const FoundPeer& peer : found.peers)
            answer += " " + peer.guid;
        break;
    }
    }
    (void)event->Unsubscribe(cookie);
    return answer;
}

} // namespace tulk::test
