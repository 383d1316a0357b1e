#pragma once

#include <string>
#include <tuple>

// Source client, destination client and a message or sequence id; ordered
// byte-wise by the first text, then the second, then the third.
struct RouteKey {
    std::string source;
    std::string destination;
    std::string id;

    friend bool operator<(const RouteKey& a, const RouteKey& b)
    {
        return std::tie(a.source, a.destination, a.id) < std::tie(b.source, b.destination, b.id);
    }
    friend bool operator==(const RouteKey& a, const RouteKey& b)
    {
        return std::tie(a.source, a.destination, a.id) == std::tie(b.source, b.destination, b.id);
    }
};
