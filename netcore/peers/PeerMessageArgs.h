#pragma once

#include "core/live/ArgList.h"
#include "protocol/MixinRefCountedImpl.h"

#include <string>

class CLiveEvent;
namespace ccm {
class message;
}

// How the peer connectors put values into their lists: an owned 33-byte
// copy of the peer's key, and a message part kept alive by a reference on
// its envelope that the list gives back.
void AddOwnedPeerKey(ArgList& args, const std::string& peerId);
void AddPeerMessage(ArgList& args, MixinRefCountedImpl<ccm::message>* envelope);
// Fires the list on the event (which then owns what the list owned), or
// frees it when there is no event.
void FireOrRelease(CLiveEvent* event, ArgList& args);
// A reference on an event that a connector or worker keeps: the event with one reference more,
// and that reference given back.
CLiveEvent* HoldEvent(CLiveEvent* event);
void LetGoEvent(CLiveEvent* event);
