#pragma once

#include "core/live/RefCounted.h"

// A message made reference-counted so that it can cross threads whole:
// RefCountImpl<MixinRefCountedImpl<csm::message>>::CreateInstance makes one
// with a count of 1, and the last Release destroys it with both its parts.
template <class Message>
class MixinRefCountedImpl : public IRefCounted, public Message, public StandardRefCountImpl<MixinRefCountedImpl<Message>> {
};
