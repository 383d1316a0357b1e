#pragma once

#include "platform/MessageTarget.h"
#include "platform/dshow/Interfaces.h"

#include <cstdint>
#include <string>

// What a player asks of the source of a received media stream: whether it
// holds enough to start, how much it holds and what became of the stream.
// The player finds it on the graph's source filter.
class INetReaderStatus : public platform::IUnknown {
public:
    // Where the reader posts `message` with WPARAM kStarving or kStatusChanged
    // (LPARAM 0); nothing is posted until a window is set.
    virtual platform::HRESULT SetNotifyWindow(platform::MessageTargetRef window, std::uint32_t message) = 0;
    // S_OK once the buffered bytes reach the target, else S_FALSE.
    virtual platform::HRESULT IsBufferReady() = 0;
    // Bytes held for the pins, each counted up to five seconds at its rate;
    // 0 while flushing.
    virtual platform::HRESULT GetBufferedBytes(int* bytes) = 0;
    // Five seconds at the pins' rates, over the pins that did not end.
    virtual platform::HRESULT GetBufferTarget(int* bytes) = 0;
    // One of the NetReaderStatus values.
    virtual platform::HRESULT GetStatus(int* status) = 0;
    // "Audio: ", "Video: " or "Unknown Type: " per pin with " (Buf: n)".
    virtual platform::HRESULT GetStatusText(std::string& text) = 0;

protected:
    ~INetReaderStatus() = default;
};

// {9B5D572C-8C04-4A4D-9709-243E7BC0E301}
inline constexpr platform::IID IID_INetReaderStatus = {
    0x9B5D572C, 0x8C04, 0x4A4D, {0x97, 0x09, 0x24, 0x3E, 0x7B, 0xC0, 0xE3, 0x01}};

enum NetReaderStatus : int {
    NetReaderStreaming = 1,
    NetReaderClosedHere = 2,
    NetReaderClosedByPeer = 3,
    NetReaderFailed = 4,
};

// The WPARAM of the reader's notification.
enum NetReaderNotification : std::uintptr_t {
    NetReaderStarving = 1,
    NetReaderStatusChanged = 2,
    // The whole file arrived; the message owns the text of its copy's path.
    NetReaderComplete = 3,
};
