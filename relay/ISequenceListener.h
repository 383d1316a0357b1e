#pragma once

#include "core/live/RefCounted.h"

// Told about a sending sequence's window room and its end. The relay calls
// both from its listener worker, never under its own lock, so an
// implementation may take the network core's lock.
class ISequenceListener : public IRefCounted {
public:
    // The sequence is being destroyed.
    virtual void OnSequenceClosed() = 0;
    // The window has room for more packets.
    virtual void OnWindowOpen() = 0;
};
