#pragma once

#include "database/tables/PluginFileTypes.h"

#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>

// The files the loaded plug-ins take, for the code below them. Their
// extension lists are read once when the plug-ins load (LoadImagePlugins),
// so that a listing never waits for a plug-in that is busy decoding; the
// kind and facts of a file are asked of the media plug-in that handles it.
class LoadedPluginTypes final : public IPluginFileTypes {
public:
    bool IsNativePluginExtension(std::string_view extension) const override;
    bool IsComPluginExtension(std::string_view extension) const override;
    std::string MediaTypeCode(const std::string& path) override;
    [[nodiscard]] bool ReadMediaFacts(const std::string& path, PluginMediaFacts& facts) override;
    // The media plug-in manager's caching window.
    void BeginFileBatch() override;
    void EndFileBatch() override;

    // Reads the extension lists of the plug-ins loaded now.
    void Refresh();
    // Forgets them: no plug-in is loaded.
    void Clear();

private:
    static bool Lists(const std::set<std::string>& listed, std::string_view extension);

    mutable std::shared_mutex m_lock; // guards both lists
    std::set<std::string> m_native;   // upper-cased as FoldName does
    std::set<std::string> m_com;
};

// The process-wide lists, filled and emptied with the plug-ins.
LoadedPluginTypes& GetLoadedPluginTypes();
