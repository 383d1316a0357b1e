/*
 * Packs the outcome of one server request into a four-entry argument list and fires it on the
 * sender's event. OnResponse and OnError both go through Fire, which shares the messages with the
 * list and gives the context away at most once. Whatever context is still held at the end is freed
 * by the destructor.
 */
#include "netcore/peers/LiveEventServerEventConnector.h"

#include "core/live/LiveEvent.h"
#include "protocol/CsmMessage.h"

#include <atomic>

namespace {

void ReleaseEnvelope(void* envelope)
{
    static_cast<MixinRefCountedImpl<csm::message>*>(envelope)->Release();
}

void AddMessage(ArgList& args, MixinRefCountedImpl<csm::message>* envelope)
{
    // A failure has no reply, so a plain 0 takes its place and the context stays the fourth entry
    // in both outcomes.
    if (envelope == nullptr) {
        args.AddValue(std::uintptr_t {0});
        return;
    }
    envelope->AddRef();
    // The list shows the message part but gives back the envelope. Converting to the base class
    // may change the address, so the envelope pointer travels separately: ReleaseEnvelope casts
    // from void* and must get exactly that pointer.
    csm::message* const message = envelope;
    args.AddWithOwner(reinterpret_cast<std::uintptr_t>(message), ReleaseEnvelope, envelope);
}

} // namespace

CLiveEventServerEventConnector::CLiveEventServerEventConnector(CLiveEvent* event, std::uintptr_t context,
                                                               ArgFreeFunc freeContext)
    : m_event(static_cast<RefCountImpl<CLiveEvent>*>(event)), m_context(context), m_freeContext(freeContext)
{
    if (m_event != nullptr)
        m_event->AddRef();
}

CLiveEventServerEventConnector::~CLiveEventServerEventConnector()
{
    // A context that was never handed to a list is still ours to free.
    if (m_freeContext != nullptr && m_context != 0)
        m_freeContext(reinterpret_cast<void*>(m_context));
    if (m_event != nullptr)
        m_event->Release();
}

void CLiveEventServerEventConnector::OnResponse(MixinRefCountedImpl<csm::message>* request,
                                                MixinRefCountedImpl<csm::message>* reply)
{
    Fire(VNC_OK, request, reply);
}

void CLiveEventServerEventConnector::OnError(MixinRefCountedImpl<csm::message>* request, VNCResult result)
{
    Fire(result, request, nullptr);
}

void CLiveEventServerEventConnector::Fire(int code, MixinRefCountedImpl<csm::message>* request,
                                          MixinRefCountedImpl<csm::message>* reply)
{
    ArgList args;
    args.AddValue(code);
    AddMessage(args, request);
    AddMessage(args, reply);
    // Only a nonzero context with a free function becomes the list's property. Any other goes out
    // as a plain value, which neither the list nor the destructor frees.
    if (m_freeContext != nullptr && m_context != 0) {
        args.AddOwned(m_context, m_freeContext);
        m_context = 0; // the fired copy owns it now
    } else {
        args.AddValue(m_context);
    }
    if (m_event != nullptr) {
        m_event->Fire(args);
    } else {
        // Nobody listens: the list's own share frees what it holds.
        args.Release();
    }
}
