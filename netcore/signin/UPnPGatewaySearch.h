#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// What a port mapping needs of the Internet gateway: its control address and
// the service type of its WAN connection.
struct UPnPGateway {
    std::string controlUrl;
    std::string serviceType;
};

// The search for the Internet gateway that the relay's listen port is mapped
// on. A search waits for answers that a network without a gateway never
// sends, so it runs on a thread of its own and nobody waits for it: a mapping
// asked for while it runs is answered 2 (no gateway yet) and carried out
// once the gateway answers. The gateway found is kept for the address it was
// searched at ("" for the local network); a search that found none is tried
// again by the next Start or Map.
class UPnPGatewaySearch {
public:
    // Asks the network (or the description address, when not empty) for the
    // gateway; empty when none answers.
    using Finder = std::function<std::optional<UPnPGateway>(const std::string& descriptionUrl)>;
    // One mapping on the gateway, with AddUPnPPortMapping's results; the
    // gateway's external address goes to `external` when that is not null.
    using Mapping = std::function<int(const UPnPGateway& gateway, std::string* external)>;

    explicit UPnPGatewaySearch(Finder finder);
    // Waits for a running search.
    ~UPnPGatewaySearch();
    UPnPGatewaySearch(const UPnPGatewaySearch&) = delete;
    UPnPGatewaySearch& operator=(const UPnPGatewaySearch&) = delete;

    // The process's search, over the network.
    static UPnPGatewaySearch& Instance();

    // Starts a search at the address unless one runs or its gateway is known.
    void Start(const std::string& descriptionUrl);
    // The mapping's result on the address's gateway when that is known (with
    // `external`). Else 2, a search started when none runs there, and the
    // mapping kept to run (without `external`) when the search finds the
    // gateway; a later Map replaces a kept one.
    int Map(const std::string& descriptionUrl, Mapping mapping, std::string* external);
    // Waits until no search runs (nor its kept mapping).
    void Wait();

private:
    // Under the lock, which it may let go while it collects an ended search.
    void StartLocked(std::unique_lock<std::mutex>& lock, const std::string& descriptionUrl);
    [[nodiscard]] bool KnowsGateway(const std::string& descriptionUrl) const
    {
        return m_gateway && m_address == descriptionUrl;
    }
    void Search(const std::string& descriptionUrl);

    Finder m_finder;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_searching = false;
    std::string m_address;                // where the gateway below was searched
    std::optional<UPnPGateway> m_gateway; // found there
    Mapping m_pending;
    std::thread m_thread;
};
