#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a media plug-in reads from an audio or video file for its row.
struct PluginMediaFacts {
    std::int32_t duration = 0; // milliseconds
    std::int32_t bitrate = 0;  // bits per second
    std::string contentType;   // "0001" picture, "0002" audio, "0003" video, else "0000"
};

// The files that the loaded image and media plug-ins take, as the code
// below them asks: by extension for listings, by path for a file's kind and
// facts. The plug-in host implements it; the application makes its object
// current while the session's plug-ins are loaded. Calls come from any
// thread, none of them waits for a plug-in that decodes.
class IPluginFileTypes {
public:
    virtual ~IPluginFileTypes() = default;

    // Whether a loaded native image plug-in lists the extension (without its
    // dot), ignoring case.
    virtual bool IsNativePluginExtension(std::string_view extension) const = 0;
    // Whether a loaded media plug-in lists the extension (without its dot),
    // ignoring case.
    virtual bool IsComPluginExtension(std::string_view extension) const = 0;
    // The kind the media plug-in that handles the file gives it, judged by
    // its name: "0001" to "0003", "0000" when none gives one.
    virtual std::string MediaTypeCode(const std::string& path) = 0;
    // What the media plug-in that handles the file reads from it; false when
    // none gives all of it.
    [[nodiscard]] virtual bool ReadMediaFacts(const std::string& path, PluginMediaFacts& facts) = 0;
    // Around a batch of files that are recorded together: between the two,
    // each file keeps the plug-in instance made for it, so that its kind and
    // its facts are read by one instance. Batches may nest.
    virtual void BeginFileBatch() = 0;
    virtual void EndFileBatch() = 0;
};

// One batch of files (BeginFileBatch to EndFileBatch) for its scope; nothing
// when no plug-ins are loaded.
class PluginFileBatch {
public:
    explicit PluginFileBatch(IPluginFileTypes* types) : m_types(types)
    {
        if (m_types)
            m_types->BeginFileBatch();
    }
    ~PluginFileBatch()
    {
        if (m_types)
            m_types->EndFileBatch();
    }
    PluginFileBatch(const PluginFileBatch&) = delete;
    PluginFileBatch& operator=(const PluginFileBatch&) = delete;

private:
    IPluginFileTypes* const m_types;
};

// The plug-ins of the open session, or null when none are loaded.
IPluginFileTypes* GetPluginFileTypes();
