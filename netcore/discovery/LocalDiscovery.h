/*
 * Describes the XML carried in a discovery datagram as a root with two optional children. Senders
 * create the one child they need, and the listener tells the kinds apart by which pointer is set.
 */
#pragma once

#include "protocol/XmlBinding.h"

#include <memory>
#include <string>
#include <string_view>

// The XML payload of a discovery datagram: a query or an announcement.
class LocalDiscovery : public BoundDocument<LocalDiscovery> {
public:
    static constexpr std::string_view kElement = "LocalDiscovery";

    // Has no fields to bind, since a query says everything by being there.
    class Query : public BoundDocument<Query> {
    public:
        static constexpr std::string_view kElement = "Query";
    };

    class Announce : public BoundDocument<Announce> {
    public:
        static constexpr std::string_view kElement = "Announce";

        std::string ClientGUID;
        std::string Username;
        std::string Alias;

        template <class B>
        void Bind(B& b)
        {
            b.Field("ClientGUID", ClientGUID);
            b.Field("Username", Username);
            b.Field("Alias", Alias);
        }
    };

    // Nothing here enforces that only one is set; the listener looks at the query first and then
    // ignores an announcement.
    std::unique_ptr<Query> query;
    std::unique_ptr<Announce> announce;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Query", query);
        b.Field("Announce", announce);
    }
};

// Keeps including files from instantiating these bases themselves; LocalDiscovery.cpp holds the
// one instantiation of each.
extern template class BoundDocument<LocalDiscovery>;
extern template class BoundDocument<LocalDiscovery::Query>;
extern template class BoundDocument<LocalDiscovery::Announce>;
