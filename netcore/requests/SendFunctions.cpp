/*
 * Hands requests for the servers and for other members to the one request sender that is
 * registered. The message functions move the request part into a reference-counted envelope, and a
 * connector carries the caller's event along to report the outcome. The returned bool tells
 * whether the sender took the work, not how it ended; with no sender registered it is false.
 * Sync_SendServerMessage turns the same path into a blocking call by waiting on an event of its
 * own.
 */
#include "netcore/requests/SendFunctions.h"

#include "core/live/LiveEvent.h"
#include "core/threads/PPL_Event.h"
#include "core/xml/XmlDocument.h"
#include "netcore/peers/LiveEventClientMessageConnector.h"
#include "netcore/peers/LiveEventClientSendImageConnector.h"
#include "netcore/peers/LiveEventMulticastMessageConnector.h"
#include "netcore/peers/LiveEventServerEventConnector.h"
#include "netcore/requests/IRequestSender.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerAlbumMessages.h"

#include <atomic>

namespace {

// Null while no sender is registered. The object is not owned here.
std::atomic<IRequestSender*> s_sender {nullptr};

} // namespace

void SetRequestSender(IRequestSender* sender)
{
    s_sender.store(sender);
}

bool SendServerMessage(std::unique_ptr<csm::message> message, CLiveEvent* replyEvent, std::uintptr_t context,
                       ArgFreeFunc freeContext)
{
    // Built even without a reply event, unlike the peer connectors below, because it also carries
    // the context and the function that frees it.
    const auto connector = MakeRefCounted<CLiveEventServerEventConnector>(replyEvent, context, freeContext);
    auto envelope = RefPtr<MixinRefCountedImpl<csm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<csm::message>>);
    // Only the request part moves over; a response set in the message is freed with it.
    if (message)
        envelope->request = std::move(message->request);
    // Read once, so that the null test and the call use the same pointer even if SetRequestSender
    // runs in between.
    IRequestSender* const sender = s_sender.load();
    return sender != nullptr && sender->SendServerMessage(envelope.get(), connector.get()) == VNC_OK;
}

namespace {

// A multicast that never completes still ends.
constexpr int kMulticastTimeoutSeconds = 60;

RefPtr<MixinRefCountedImpl<ccm::message>> PeerEnvelope(std::unique_ptr<ccm::message> message)
{
    auto envelope = RefPtr<MixinRefCountedImpl<ccm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<ccm::message>>);
    if (message)
        envelope->request = std::move(message->request);
    return envelope;
}

} // namespace

bool SendClientMessage(std::unique_ptr<ccm::message> message, const std::string& peerId, CLiveEvent* replyEvent,
                       bool relayFallback, int timeoutSeconds)
{
    // Stays null without a reply event, and the sender is then given no connector to report to.
    RefPtr<CLiveEventClientMessageConnector> connector;
    if (replyEvent != nullptr)
        connector = MakeRefCounted<CLiveEventClientMessageConnector>(replyEvent);
    const auto envelope = PeerEnvelope(std::move(message));
    IRequestSender* const sender = s_sender.load();
    return sender != nullptr && sender->SendClientMessage(peerId, envelope.get(), relayFallback, timeoutSeconds,
                                                          true, connector.get()) == VNC_OK;
}

bool SendMulticastMessage(std::unique_ptr<ccm::message> message, const std::set<std::string>& peerIds,
                          CLiveEvent* replyEvent)
{
    RefPtr<CLiveEventMulticastMessageConnector> connector;
    if (replyEvent != nullptr)
        connector = MakeRefCounted<CLiveEventMulticastMessageConnector>(replyEvent);
    const auto envelope = PeerEnvelope(std::move(message));
    IRequestSender* const sender = s_sender.load();
    return sender != nullptr && sender->SendMulticastMessage(peerIds, envelope.get(), kMulticastTimeoutSeconds, true, connector.get()) == VNC_OK;
}

bool SendClientImage(const std::vector<ImageRequestItem>& pictures, const std::string& peerId, CLiveEvent* replyEvent)
{
    RefPtr<CLiveEventClientSendImageConnector> connector;
    if (replyEvent != nullptr)
        connector = MakeRefCounted<CLiveEventClientSendImageConnector>(replyEvent);
    IRequestSender* const sender = s_sender.load();
    return sender != nullptr && sender->SendImage(peerId, pictures, connector.get()) == VNC_OK;
}

bool RequestImagesFromPeer(const std::vector<ImageRequestItem>& pictures, const std::string& peerId,
                           CLiveEvent* replyEvent, int timeoutSeconds)
{
    RefPtr<CLiveEventClientMessageConnector> connector;
    if (replyEvent != nullptr)
        connector = MakeRefCounted<CLiveEventClientMessageConnector>(replyEvent);
    IRequestSender* const sender = s_sender.load();
    return sender != nullptr && sender->RequestImages(peerId, pictures, connector.get(), timeoutSeconds) == VNC_OK;
}

// Has no time limit of its own: while a sender stays registered, only the outcome ends the wait.
VNCResult Sync_SendServerMessage(const csm::message& request, csm::message& reply)
{
    auto event = RefPtr<RefCountImpl<CLiveEvent>>();
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    if (made == nullptr)
        return VNC_Error;
    event = RefPtr<RefCountImpl<CLiveEvent>>::Adopt(made);
    event->SetName("Sync_SendServerMessage");
    const std::unique_ptr<PPL_Event> signal(PPL_CreateEvent(false, false));
    // Subscribed before the send, so that an outcome fired at once is not missed.
    const std::uint32_t cookie = event->SubscribeEvent(signal.get());

    // The envelope owns a copy of the request part, so neither side can free
    // or change the other's.
    auto copy = std::make_unique<csm::message>();
    if (request.request) {
        std::string text;
        SaveXmlToString(*request.request, text);
        copy->request = std::make_unique<csm::request>();
        LoadXmlFromString(text, *copy->request);
    }
    // Remains the result when the send is refused or the wait ends with nothing to pop.
    VNCResult result = VNC_Error;
    if (SendServerMessage(std::move(copy), event.get())) {
        // Queued work that a core shut-down drops never answers: stop waiting
        // once the core is gone.
        while (signal->Wait(1000) != PPL_OK && s_sender.load() != nullptr) {
        }
        // The list holds (code, request, reply, context), hence the indexes 0 and 2. The answer's
        // parts must be moved out before the list is released. After a failure code the caller's
        // reply is left as it was.
        if (ArgList* const args = event->PopArgs(cookie)) {
            result = static_cast<VNCResult>(args->Get<std::int32_t>(0));
            if (result == VNC_OK) {
                if (auto* const answer = args->Get<csm::message*>(2)) {
                    reply.request = std::move(answer->request);
                    reply.response = std::move(answer->response);
                }
            }
            args->Release();
        }
    }
    event->Unsubscribe(cookie);
    return result;
}

bool SendAlbumListRequest(const std::string& peerId, CLiveEvent* replyEvent)
{
    constexpr int kTimeoutSeconds = 60;
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    message->request->Add<ccm::GetAlbumInfoList>().GetHierarchy = true;
    // No relay: a relayed message reads as answered after the time-out, which would look like
    // success although no album list came.
    return SendClientMessage(std::move(message), peerId, replyEvent, false, kTimeoutSeconds);
}
