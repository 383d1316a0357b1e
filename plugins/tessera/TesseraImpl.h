#pragma once

#include "media/plugins/PluginContract.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"
#include "platform/dshow/MediaProbe.h"
#include "platform/image/Bitmap32.h"

#include <atomic>
#include <string>

namespace tessera {

// The media plug-in's object: audio and video files by extension, their
// streams through the media detector's probe (in the program's decode
// workers), and their pictures (a frame, a sheet of frames, an MP3 file's
// cover, or a picture of its own). The host loads
// one instance and makes one per file it asks about; an instance serves the
// first file it opens for the rest of its life, and is used by one caller at
// a time.
class TesseraImpl final : public IPlugin,
                          public IPluginInfo,
                          public IPluginConfig,
                          public IMediaInfo,
                          public IDataHandler,
                          public IDataTransform,
                          public IDataHandlerQuery {
public:
    // The plug-in's own stream type.
    static constexpr const char16_t* kStreamType = u"VIDEO.QorvTesseraDataStream1";

    TesseraImpl();
    TesseraImpl(const TesseraImpl&) = delete;
    TesseraImpl& operator=(const TesseraImpl&) = delete;

    // IUnknown, through IPlugin.
    platform::HRESULT QueryInterface(platform::REFIID iid, void** object) override;
    platform::ULONG AddRef() override;
    platform::ULONG Release() override;

    // IPlugin
    platform::HRESULT SetAppCallback(IAppCallback* callback) override;
    platform::HRESULT Initialize() override;
    platform::HRESULT Shutdown() override;
    platform::HRESULT GetInstanceID(platform::BSTR* id) override;
    platform::HRESULT SetInstanceID(platform::BSTR id) override;

    // IPluginInfo
    platform::HRESULT GetName(platform::BSTR* text) override;
    platform::HRESULT GetTitle(platform::BSTR* text) override;
    platform::HRESULT GetCompany(platform::BSTR* text) override;
    platform::HRESULT GetVersion(platform::BSTR* text) override;
    platform::HRESULT GetDescription(platform::BSTR* text) override;

    // IPluginConfig
    platform::HRESULT ShowProperties(std::uintptr_t owner) override;

    // IMediaInfo
    platform::HRESULT GetMediaType(platform::LPCWSTR path, std::int32_t* type) override;
    platform::HRESULT GetSourceMediaType(IFileSource* source, std::int32_t* type) override;
    platform::HRESULT GetMetadata(platform::LPCWSTR path, IDataBag** metadata) override;
    platform::HRESULT GetSourceMetadata(IFileSource* source, IDataBag** metadata) override;

    // IDataHandler
    platform::HRESULT GetExtensions(IDataBag** extensions) override;
    platform::HRESULT SupportsExtension(platform::LPCWSTR extensionOrPath, platform::VARIANT_BOOL* yes) override;
    platform::HRESULT SupportsSource(IFileSource* source, platform::VARIANT_BOOL* yes) override;
    platform::HRESULT CanTransformFile(platform::LPCWSTR path, platform::IUnknown* destination,
                                       platform::VARIANT_BOOL* yes) override;
    platform::HRESULT CanTransformSource(IFileSource* source, platform::IUnknown* destination,
                                         platform::VARIANT_BOOL* yes) override;
    platform::HRESULT SupportsFile(platform::LPCWSTR path, platform::VARIANT_BOOL* yes) override;
    platform::HRESULT CanStreamFile(platform::LPCWSTR path, platform::IUnknown* stream,
                                    platform::VARIANT_BOOL* yes) override;
    platform::HRESULT SupportsStream(platform::IUnknown* stream, platform::VARIANT_BOOL* yes) override;
    platform::HRESULT CanStreamSource(IFileSource* source, platform::IUnknown* stream,
                                      platform::VARIANT_BOOL* yes) override;

    // IDataTransform
    platform::HRESULT TransformFile(platform::BSTR path, IRgbaDestination* destination,
                                    platform::IUnknown* progress) override;
    platform::HRESULT TransformSource(IFileSource* source, IRgbaDestination* destination) override;

    // IDataHandlerQuery
    platform::HRESULT QuerySupportsFile(platform::LPCWSTR path) override;
    platform::HRESULT QueryCanStreamFile(platform::LPCWSTR path, platform::IUnknown* stream) override;
    platform::HRESULT QuerySupportsStream(platform::IUnknown* stream) override;
    platform::HRESULT QueryCanStreamSource(IFileSource* source, platform::IUnknown* stream) override;

    // What ClassifyStreams finds.
    struct Streams {
        bool hasVideo = false;
        bool noPicture = false; // a video file whose picture cannot be shown
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    // The probed streams: the first video stream's frame size, or a single
    // sound stream in a file the lists call video.
    platform::HRESULT ClassifyStreams(platform::LPCWSTR path, const platform::MediaFacts& facts, Streams& streams);

private:
    ~TesseraImpl();

    // The file's probe, its source chosen by the lists.
    platform::MediaProbe ProbeOf(platform::LPCWSTR path);
    // The facts of the first file the instance is asked about, and its cover,
    // probed once.
    const platform::MediaFacts& InstanceFacts(platform::LPCWSTR path);
    // The size a destination that asked for none gets.
    platform::HRESULT ChooseImageSize(platform::LPCWSTR path, platform::IUnknown* destination);
    // The picture of the file for a W x H request.
    platform::HRESULT RenderPicture(platform::LPCWSTR path, std::int32_t width, std::int32_t height,
                                    Bitmap32& picture);

    std::atomic<platform::ULONG> m_count{1};
    std::u16string m_instanceId;
    bool m_hasInstanceId = false;
    platform::ComPtr<IAppCallback> m_callback;
    bool m_probed = false;
    std::u16string m_file;
    platform::MediaFacts m_facts;
    Bitmap32 m_cover;
};

} // namespace tessera
