#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The name of the extension list file beside the program (string 21001 of
// the table the program grew from).
inline constexpr const char* kMediaExtensionsFileName = "MediaExtensions.xml";

// The four extension lists of "MediaExtensions.xml" (extensions without their
// dot), loaded once per process; a missing or broken file leaves them empty,
// so no file counts as a movie-source file. Read only after loading.
class MediaExtensionLists {
public:
    // Loads from `path`; every list stays empty when the file cannot be read.
    void Load(const std::string& path);
    bool IsLoaded() const { return m_loaded; }

    // The extension of the name (from its last dot) is ".mp3", in any case.
    static bool IsMp3FileName(std::string_view name);
    // The path's extension is in either movie-source list, in any case.
    bool IsQuickTimeFile(std::string_view path) const;
    bool IsQuickTimeAudioExtension(std::string_view extension) const;
    bool IsQuickTimeVideoExtension(std::string_view extension) const;

    std::vector<std::string> audioExtensions;
    std::vector<std::string> videoExtensions;
    std::vector<std::string> quickTimeAudioExtensions;
    std::vector<std::string> quickTimeVideoExtensions;

private:
    bool m_loaded = false;
};

// The process-wide lists, loaded from the program's folder by the first
// caller (others wait for that load).
MediaExtensionLists& GetMediaExtensionLists();
