#pragma once

#include "protocol/CsmMessage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pre-populated roster offered for a language, and the actions that the
// server holds for the client until it purges them.
namespace csm {

class GetPrePopulatedRoster : public Payload<GetPrePopulatedRoster, request> {
public:
    static constexpr std::string_view kElement = "GetPrePopulatedRoster";

    std::string ISOLanguage;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ISOLanguage", ISOLanguage);
    }
};

// One entry of a roster group.
class RosterSubItem : public BoundDocument<RosterSubItem> {
public:
    static constexpr std::string_view kElement = "RosterSubItem";

    std::string Name;
    bool IsDefault = false;
    std::string ImageType;
    std::string ImageData;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Name", Name);
        b.Field("IsDefault", IsDefault);
        b.Field("ImageType", ImageType);
        b.Field("ImageData", ImageData);
    }
};

// One named group of the roster.
class RosterItem : public BoundDocument<RosterItem> {
public:
    static constexpr std::string_view kElement = "RosterItem";

    std::string Name;
    std::vector<std::unique_ptr<RosterSubItem>> SubItems; // element "RosterSubItem"

    template <class B>
    void Bind(B& b)
    {
        b.Field("Name", Name);
        b.Field("RosterSubItem", SubItems);
    }
};

class GetPrePopulatedRosterResponse : public Payload<GetPrePopulatedRosterResponse, response> {
public:
    static constexpr std::string_view kElement = "GetPrePopulatedRosterResponse";

    std::vector<std::unique_ptr<RosterItem>> Items; // element "RosterItem"

    template <class B>
    void Bind(B& b)
    {
        b.Field("RosterItem", Items);
    }
};

// One action held by the server. Its "Data" is the XML text of a relayed peer
// message (ActionType 3, from PeerGUID) or of a pending server action body
// (ActionType 6); other types are not acted on.
class Action : public BoundDocument<Action> {
public:
    static constexpr std::string_view kElement = "Action";

    static constexpr std::int32_t kRelayedPeerMessage = 3;
    static constexpr std::int32_t kServerAction = 6;

    std::string ID;
    std::optional<std::string> PeerGUID;
    std::int32_t ActionType = 0;
    std::int32_t Length = 0; // carried, not interpreted
    std::optional<std::string> Data;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ID", ID);
        b.Field("PeerGUID", PeerGUID);
        b.Field("ActionType", ActionType);
        b.Field("Length", Length);
        b.Field("Data", Data);
    }
};

class GetPendingActions : public Payload<GetPendingActions, request> {
public:
    static constexpr std::string_view kElement = "GetPendingActions";
};

class GetPendingActionsResponse : public Payload<GetPendingActionsResponse, response> {
public:
    static constexpr std::string_view kElement = "GetPendingActionsResponse";

    std::vector<std::unique_ptr<Action>> Actions; // element "Action"

    template <class B>
    void Bind(B& b)
    {
        b.Field("Action", Actions);
    }
};

// The ids of the actions the client has handled.
class PurgeActions : public Payload<PurgeActions, request> {
public:
    static constexpr std::string_view kElement = "PurgeActions";

    std::vector<std::string> ActionIDs; // element "ActionID"

    template <class B>
    void Bind(B& b)
    {
        b.Field("ActionID", ActionIDs);
    }
};

class PurgeActionsResponse : public Payload<PurgeActionsResponse, response> {
public:
    static constexpr std::string_view kElement = "PurgeActionsResponse";
};

} // namespace csm

// The reading and writing of these documents are compiled once, in RosterMessages.cpp.
extern template class BoundDocument<csm::GetPrePopulatedRoster>;
extern template class BoundDocument<csm::RosterSubItem>;
extern template class BoundDocument<csm::RosterItem>;
extern template class BoundDocument<csm::GetPrePopulatedRosterResponse>;
extern template class BoundDocument<csm::Action>;
extern template class BoundDocument<csm::GetPendingActions>;
extern template class BoundDocument<csm::GetPendingActionsResponse>;
extern template class BoundDocument<csm::PurgeActions>;
extern template class BoundDocument<csm::PurgeActionsResponse>;
