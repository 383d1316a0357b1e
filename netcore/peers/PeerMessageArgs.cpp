/*
 * Fills argument lists with values whose lifetime the list takes over, and settles who frees them
 * when the list is fired or dropped. Each owned value travels with the function that releases it.
 */
#include "netcore/peers/PeerMessageArgs.h"

#include "core/text/Guid.h"
#include "core/live/LiveEvent.h"
#include "protocol/CcmMessage.h"

#include <cstring>

void AddOwnedPeerKey(ArgList& args, const std::string& peerId)
{
    GuidKey key;
    key.SetStdString(peerId);
    // Allocated with new[] to match the delete[] in the deleter; the extra byte carries the
    // terminator.
    auto* const owned = new char[GuidKey::kLength + 1];
    std::memcpy(owned, key.c_str(), GuidKey::kLength + 1);
    args.AddOwned(reinterpret_cast<std::uintptr_t>(owned), [](void* text) { delete[] static_cast<char*>(text); });
}

void AddPeerMessage(ArgList& args, MixinRefCountedImpl<ccm::message>* envelope)
{
    if (envelope == nullptr) {
        // A zero still takes the slot, so later arguments keep their positions.
        args.AddValue(std::uintptr_t {0});
        return;
    }
    envelope->AddRef();
    ccm::message* const message = envelope;
    // Message and envelope addresses may differ, so the envelope is the owner that Release is
    // called on.
    args.AddWithOwner(reinterpret_cast<std::uintptr_t>(message),
                      [](void* owner) { static_cast<MixinRefCountedImpl<ccm::message>*>(owner)->Release(); },
                      envelope);
}

void FireOrRelease(CLiveEvent* event, ArgList& args)
{
    if (event != nullptr)
        event->Fire(args);
    else
        args.Release();
}

CLiveEvent* HoldEvent(CLiveEvent* event)
{
    if (event != nullptr)
        static_cast<RefCountImpl<CLiveEvent>*>(event)->AddRef();
    return event;
}

void LetGoEvent(CLiveEvent* event)
{
    if (event != nullptr)
        static_cast<RefCountImpl<CLiveEvent>*>(event)->Release();
}
