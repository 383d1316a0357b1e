/*
 * Declares the IMediaSeeking object that is embedded in an output pin and shares the pin's
 * identity and lifetime. It reads its own copy of the stream header and calls the filter only for
 * positions. The master flag, set from outside through SetMaster, decides whether SetPositions is
 * passed on or refused.
 */
#pragma once

#include "media/streaming/StreamPackets.h"
#include "platform/dshow/Unknown.h"

#include <atomic>

class NetReaderFilter;

// The seeking of one output pin of the network reader, answered from the
// stream header the sender sent. Only the pin that is the seeking master
// takes positions: it asks the sender to seek. Its references are its pin's.
class NetReaderPinSeeking : public platform::CUnknown, public platform::IMediaSeeking {
public:
    // QueryInterface, AddRef and Release go to the pin given to the constructor, so this object is
    // never released on its own.
    DECLARE_IUNKNOWN

    NetReaderPinSeeking(platform::IUnknown* pin, NetReaderFilter* filter, const media_packets::StreamHeader& header);

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;

    platform::HRESULT GetCapabilities(platform::DWORD* capabilities) override;
    platform::HRESULT CheckCapabilities(platform::DWORD* capabilities) override;
    platform::HRESULT IsFormatSupported(const platform::GUID* format) override;
    platform::HRESULT QueryPreferredFormat(platform::GUID* format) override;
    platform::HRESULT GetTimeFormat(platform::GUID* format) override;
    platform::HRESULT IsUsingTimeFormat(const platform::GUID* format) override;
    platform::HRESULT SetTimeFormat(const platform::GUID* format) override;
    platform::HRESULT GetDuration(platform::LONGLONG* duration) override;
    platform::HRESULT GetStopPosition(platform::LONGLONG* stop) override;
    platform::HRESULT GetCurrentPosition(platform::LONGLONG* current) override;
    platform::HRESULT ConvertTimeFormat(platform::LONGLONG* target, const platform::GUID* targetFormat,
                                        platform::LONGLONG source, const platform::GUID* sourceFormat) override;
    platform::HRESULT SetPositions(platform::LONGLONG* current, platform::DWORD currentFlags,
                                   platform::LONGLONG* stop, platform::DWORD stopFlags) override;
    platform::HRESULT GetPositions(platform::LONGLONG* current, platform::LONGLONG* stop) override;
    platform::HRESULT GetAvailable(platform::LONGLONG* earliest, platform::LONGLONG* latest) override;
    platform::HRESULT SetRate(double rate) override;
    platform::HRESULT GetRate(double* rate) override;
    platform::HRESULT GetPreroll(platform::LONGLONG* preroll) override;

    bool IsMaster() const { return m_master.load(); }
    void SetMaster(bool master) { m_master = master; }

private:
    // A null format is not ours; callers that allow null must test for it first.
    bool IsOurFormat(const platform::GUID* format) const;

    // Not counted: the filter owns the pin that contains this object, so a reference here would
    // make a cycle.
    NetReaderFilter* m_filter;
    // A constant copy, so queries can read it from any thread without a lock.
    const media_packets::StreamHeader m_header;
    // False until the pin is chosen. Atomic because the choice and a seek may come on different
    // threads.
    std::atomic<bool> m_master{false};
};
