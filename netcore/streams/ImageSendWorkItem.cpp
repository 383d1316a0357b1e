/*
 * Works through a list of picture requests for one peer, in order, and reports a single result at
 * the end. Run takes each picture's source from the application's event handler; SendPicture then
 * streams its bytes, while SendRefusal answers a picture that can't be had. Both open their
 * streams through the manager on one shared sequence, passing the picture's Token along. A failed
 * picture does not stop those after it.
 */
#include "netcore/streams/ImageSendWorkItem.h"

#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/streams/IClientSendImageEventHandler.h"
#include "netcore/streams/IPeerStreamHost.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/streams/PeerStreamManager.h"
#include "netcore/streams/StreamWriteWaiter.h"
#include "protocol/StreamDescriptor.h"
#include "protocol/VNCResult.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// The "ImageTransfer" descriptor of the picture as XML text: `status` is the
// four digits of the answer, "0000" for a picture that follows.
std::string DescriptorText(const ImageRequestItem& picture, const UploadSourceRecord& source,
                           const std::string& status)
{
    ccm::StreamDescriptor descriptor;
    descriptor.ImageTransfer = std::make_unique<ccm::ImageTransfer>();
    ccm::ImageTransfer& image = *descriptor.ImageTransfer;
    image.FileGUID = picture.FileGUID;
    image.Size = source.size;
    image.ResX = source.width;
    image.ResY = source.height;
    image.Signature = source.signature;
    image.SignatureType = "0001";
    image.Status = status;
    image.Token = picture.Token;
    image.TransformationGUID = source.transformationGuid;
    std::string text;
    SaveXmlToString(descriptor, text);
    return text;
}

} // namespace

ImageSendWorkItem::ImageSendWorkItem(PeerStreamManager& manager, const std::string& peerId,
                                     std::vector<ImageRequestItem> pictures, IClientSendImageEventHandler* handler)
    : m_manager(manager), m_peerId(peerId), m_pictures(std::move(pictures)), m_handler(handler)
{
}

void ImageSendWorkItem::Run()
{
    // May be null. No picture is then opened or answered, and each one counts as VNC_Declined.
    IVadroNetEventHandler* const events = m_manager.GetHost().GetEventHandler();
    int firstFailure = VNC_OK;
    for (const ImageRequestItem& picture : m_pictures) {
        int result = VNC_Declined;
        if (events && picture.Refusal != VNC_OK) {
            // A refusal decided before the run began is passed on without asking the application
            // for a source.
            result = picture.Refusal;
            SendRefusal(picture, result);
        } else if (events) {
            UploadSourceRecord source;
            int resolution[2] = {picture.ResX, picture.ResY};
            result = events->OpenUploadSource(m_peerId, picture.FileGUID, picture.TransformationGUID, resolution,
                                              picture.SenderSignature, source);
            if (result == VNC_OK)
                result = SendPicture(picture, source);
            else
                SendRefusal(picture, result);
        }
        // Keeps only the earliest failure: results of 0, 5, 0, 7 report 5, though all four
        // pictures were tried.
        if (firstFailure == VNC_OK)
            firstFailure = result;
    }
    if (!m_handler)
        return;
    if (firstFailure == VNC_OK)
        m_handler->OnComplete(m_peerId);
    else
        m_handler->OnFailure(m_peerId, firstFailure);
}

void ImageSendWorkItem::Refuse(int code)
{
    if (m_handler)
        m_handler->OnFailure(m_peerId, static_cast<VNCResult>(code));
}

void ImageSendWorkItem::SendRefusal(const ImageRequestItem& picture, int code)
{
    if (picture.Token.empty())
        return; // nothing the asker could match it with
    // The status field has four digits, so a code outside 1 to 9999 is replaced by VNC_Declined. A
    // code of 37 becomes "0037"; the eight-byte buffer holds the digits and the terminator.
    if (code <= 0 || code > 9999)
        code = VNC_Declined;
    char status[8];
    (void)std::snprintf(status, sizeof status, "%04d", code);
    // Stands in for the source that was never opened; only the requested transformation is filled
    // in, so that the answer repeats it.
    UploadSourceRecord none;
    none.transformationGuid = picture.TransformationGUID;
    std::string text;
    try {
        text = DescriptorText(picture, none, status);
    } catch (const XMLBindingException&) {
        return;
    }
    // The results of opening and closing are ignored: the refusal is a courtesy to the peer, and
    // Run already holds the code it will report.
    RefPtr<OutgoingPeerStream> stream;
    int chunkSize = kChunkSize;
    (void)m_manager.OpenStream(m_peerId, text, picture.Token, kSequenceId, &chunkSize, &stream, false);
    if (stream)
        (void)stream->Close(&NetCoreField::Canceled);
}

// Needs a source that OpenUploadSource has opened and a non-null event handler, both of which Run
// has checked. The descriptor is built before the stream is opened, so a serialization failure
// leaves nothing to cancel at the peer.
int ImageSendWorkItem::SendPicture(const ImageRequestItem& picture, const UploadSourceRecord& source)
{
    IVadroNetEventHandler& events = *m_manager.GetHost().GetEventHandler();
    // Every way out closes the source; every stream handed out is closed.
    std::string text;
    try {
        text = DescriptorText(picture, source, "0000");
    } catch (const XMLBindingException&) {
        (void)events.CloseUploadSource(source.source.get());
        return VNC_SerializationError;
    }
    RefPtr<OutgoingPeerStream> stream;
    int chunkSize = kChunkSize;
    if (const int opened = m_manager.OpenStream(m_peerId, text, picture.Token, kSequenceId, &chunkSize, &stream, false);
        opened != VNC_OK) {
        // A failed open may still have handed out a stream, so the pointer is tested apart from
        // the result.
        if (stream)
            (void)stream->Close(&NetCoreField::Canceled);
        (void)events.CloseUploadSource(source.source.get());
        return opened;
    }
    if (const int kept = events.RetainDownloadSink(source.source.get()); kept != VNC_OK) {
        (void)stream->Close(&NetCoreField::Canceled);
        (void)events.CloseUploadSource(source.source.get());
        return kept;
    }
    // The waiter must be the stream's writable sink before the first write, because it is through
    // that sink that the stream tells of new window room. The stream itself refuses a write larger
    // than its current room, so the loop writes through the waiter.
    const auto waiter = MakeRefCounted<StreamWriteWaiter>(stream.get(), m_manager.GetClock());
    stream->SetWritableSink(waiter.get());
    std::array<char, kReadSize> buffer;
    std::int64_t sent = 0;
    int failure = VNC_OK;
    // A size of 0 skips the loop: the stream is opened and closed as complete with no data.
    while (sent < source.size) {
        // Reads at most kReadSize and never past the announced size: 25000 bytes are read as
        // 10000, 10000 and 5000. The handler may lower `read`, and the loop then goes on from what
        // was really given.
        const int asked = static_cast<int>(std::min<std::int64_t>(source.size - sent, kReadSize));
        int read = asked;
        // A source that gives nothing, or more than asked, ends the picture:
        // advancing by the bytes asked would send a cut picture as whole.
        if (events.ReadUploadData(source.source.get(), buffer.data(), read) != VNC_OK || read <= 0 || read > asked) {
            failure = VNC_Error;
            break;
        }
        if (const int written = waiter->Write(buffer.data(), read, StreamWriteWaiter::kWaitMs); written != VNC_OK) {
            failure = written;
            break;
        }
        sent += read;
    }
    // Detached before Close, so the closing notice does not go to a waiter that is no longer in
    // use.
    stream->SetWritableSink(nullptr);
    // Close also sends the last partial chunk, so it can fail after every write has succeeded.
    // That result is reported only when the loop itself had no failure.
    const int closed = stream->Close(failure == VNC_OK ? &NetCoreField::Complete : &NetCoreField::Canceled);
    (void)events.CloseUploadSource(source.source.get());
    return failure != VNC_OK ? failure : closed;
}
