#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"
#include "platform/dshow/Unknown.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class FrameGrabber;

// The media detector over a graph of its own. The streams are the source's
// output pins; a byte-stream pin (an AVI file) goes through the AVI splitter
// first and its streams are the splitter's pins. The first picture asked of
// a video stream connects that stream to a frame grabber (the graph puts the
// decoder between); every picture then stops the graph, seeks to the time
// (the source starts at the key frame before it and the decoder drops what
// comes before the time), pauses until the grabber holds the first frame,
// and scales that frame once to the size asked.
class MediaDet : public CUnknown, public IMediaDet {
public:
    DECLARE_IUNKNOWN
    MediaDet();
    ~MediaDet() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT get_Filter(IUnknown** filter) override;
    HRESULT put_Filter(IUnknown* filter) override;
    HRESULT get_OutputStreams(LONG* count) override;
    HRESULT get_CurrentStream(LONG* stream) override;
    HRESULT put_CurrentStream(LONG stream) override;
    HRESULT get_StreamType(GUID* type) override;
    HRESULT get_StreamLength(double* length) override;
    HRESULT get_Filename(BSTR* file) override;
    HRESULT put_Filename(BSTR file) override;
    HRESULT GetBitmapBits(double time, LONG* bufferSize, char* buffer, LONG width, LONG height) override;
    HRESULT get_StreamMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT get_FrameRate(double* rate) override;

    // A picture's byte count: the header and the padded 24-bit rows; 0 when
    // the size is not positive or the count would not fit a LONG.
    static LONG DibSize(LONG width, LONG height);

private:
    struct Scaler;

    // Drops the graph and everything on it.
    void Close();
    // A new graph, the source `addSource` puts on it, and the streams that
    // source offers.
    HRESULT Open(const std::function<HRESULT(IBaseFilter**)>& addSource);
    // The current stream's pin; null before a source.
    IPin* CurrentPin();
    HRESULT CurrentType(AM_MEDIA_TYPE* type);
    HRESULT StreamLength(LONG stream, double* length);
    // The stream pictures come from: the current one when it is video,
    // else the first video stream; -1 when there is none.
    LONG PictureStream();
    HRESULT ConnectGrabber(LONG stream);
    HRESULT Grab(LONG stream, double time, LONG width, LONG height, BYTE* dib);

    std::mutex m_lock;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IBaseFilter> m_source;
    std::vector<ComPtr<IPin>> m_streams;
    std::u16string m_file;
    LONG m_current = 0;
    ComPtr<IBaseFilter> m_grabberFilter;
    FrameGrabber* m_grabber = nullptr; // the object of m_grabberFilter
    LONG m_grabbedStream = -1;
    std::unique_ptr<Scaler> m_scaler;
};

} // namespace platform
