#pragma once

#include "core/live/RefCounted.h"
#include "core/threads/ThreadWorkItem.h"
#include "netcore/streams/PeerTransferRecords.h"

#include <string>
#include <vector>

class IClientSendImageEventHandler;
class PeerStreamManager;

// Sends pictures to a peer on a client pool thread, each as a stream of its
// own on the sequence "BinTx": opened with an "ImageTransfer" descriptor,
// filled from the application's upload source and closed "Complete" or
// "Canceled"; a refused picture's stream carries the refusal and nothing
// else. The caller's handler hears the run's outcome once.
class ImageSendWorkItem : public ThreadWorkItem {
public:
    static constexpr int kReadSize = 10000;
    static constexpr int kChunkSize = 16384;
    static constexpr const char* kSequenceId = "BinTx";

    ImageSendWorkItem(PeerStreamManager& manager, const std::string& peerId, std::vector<ImageRequestItem> pictures,
                      IClientSendImageEventHandler* handler);

    void Run() override;
    // The item will never run (its pool refused it): the handler hears `code`.
    void Refuse(int code);

private:
    // A picture the application refused: the member hears so at once, on a
    // stream of the picture's Token whose descriptor's "Status" is the
    // refusal's four digits (with "Size" 0), closed "Canceled" at once.
    void SendRefusal(const ImageRequestItem& picture, int code);
    // 0 when the picture went out whole and was closed "Complete".
    [[nodiscard]] int SendPicture(const ImageRequestItem& picture, const UploadSourceRecord& source);

    PeerStreamManager& m_manager;
    std::string m_peerId;
    std::vector<ImageRequestItem> m_pictures;
    RefPtr<IClientSendImageEventHandler> m_handler;
};
