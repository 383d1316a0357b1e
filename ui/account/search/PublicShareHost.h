#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace csm {
class message;
}

// What the announcement of public files needs of the program around it:
// the sign-in state, the way to the server, the status bar and a source of
// chance. Called on the announcing thread.
class IPublicShareHost {
public:
    virtual ~IPublicShareHost() = default;
    virtual bool IsSignedIn() = 0;
    // Hands one "PublicShareFileNotify" to the server.
    virtual void SendShareList(std::unique_ptr<csm::message> message) = 0;
    // The status bar's text; empty clears it.
    virtual void ShowStatusText(const std::string& text) = 0;
    // A uniformly chosen index in 0..highest.
    virtual std::size_t PickStartIndex(std::size_t highest) = 0;
};
