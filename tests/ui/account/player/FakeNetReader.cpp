/*
 * Answers the status interface from public fields, so a test decides what the player sees at its
 * next query.
 */
#include "tests/ui/account/player/FakeNetReader.h"

using namespace platform;

FakeNetReader::FakeNetReader() : CBaseFilter(GUID{0x5A1B2C3D, 0x1, 0x2, {0, 1, 2, 3, 4, 5, 6, 7}}) {}

HRESULT FakeNetReader::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // Only the status interface is added here; the base class answers for the filter's own ones.
    if (iid == IID_INetReaderStatus)
        return GetInterface(static_cast<INetReaderStatus*>(this), object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT FakeNetReader::SetNotifyWindow(MessageTargetRef notified, std::uint32_t id)
{
    window = std::move(notified);
    message = id;
    return S_OK;
}

HRESULT FakeNetReader::GetBufferedBytes(int* bytes)
{
    // The output stays untouched on failure, so a caller must go by the result.
    if (failQueries)
        return E_FAIL;
    *bytes = buffered;
    return S_OK;
}

HRESULT FakeNetReader::GetBufferTarget(int* bytes)
{
    if (failQueries)
        return E_FAIL;
    *bytes = target;
    return S_OK;
}

HRESULT FakeNetReader::GetStatus(int* value)
{
    *value = status;
    return S_OK;
}

HRESULT FakeNetReader::GetStatusText(std::string& text)
{
    text.clear();
    return S_OK;
}
