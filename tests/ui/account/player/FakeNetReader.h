/*
 * Stands for a network source whose state a test can change between two calls of the player.
 */
#pragma once

#include "media/streaming/INetReaderStatus.h"
#include "platform/dshow/BaseFilter.h"

#include <string>

// A network stream's source without pins: its buffer and status as the test
// sets them.
class FakeNetReader : public platform::CBaseFilter, public INetReaderStatus {
public:
    // Both bases bring in IUnknown, and this macro supplies its methods once for the class.
    DECLARE_IUNKNOWN
    FakeNetReader();

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    int GetPinCount() override { return 0; }
    platform::CBasePin* GetPin(int) override { return nullptr; }

    platform::HRESULT SetNotifyWindow(platform::MessageTargetRef notified, std::uint32_t id) override;
    platform::HRESULT IsBufferReady() override { return ready ? platform::S_OK : platform::S_FALSE; }
    platform::HRESULT GetBufferedBytes(int* bytes) override;
    platform::HRESULT GetBufferTarget(int* bytes) override;
    platform::HRESULT GetStatus(int* value) override;
    platform::HRESULT GetStatusText(std::string& text) override;

    // A weak reference: it does not keep the window alive, and a test can see it expire once the
    // player withdraws it.
    platform::MessageTargetRef window;
    std::uint32_t message = 0;
    bool ready = false;
    // Fails the two byte queries only; readiness and status still answer.
    bool failQueries = false;
    int buffered = 0;
    int target = 1;
    int status = NetReaderStreaming;
};
