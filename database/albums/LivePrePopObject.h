#pragma once

#include "core/live/LiveObject.h"

#include <cstdint>
#include <mutex>
#include <string>

class CBaseCollection;

// The key of the session's collection of network entries.
inline constexpr const char* kNetworkEntriesCollectionKey = "479C55029C404160B486EC5B427E8B88";

// One pre-populated album entry: content the network core downloaded for a
// new user, which the album windows turn into an album. It has no record;
// the network thread fills it and the windows read it, so its texts are
// guarded and the getters answer copies.
class CLivePrePopObject : public CLiveContainerObject {
public:
    explicit CLivePrePopObject(const char* key) : CLiveContainerObject(key) {}

    void FreeRecord() override;

    std::string GetName() const;
    void SetName(const std::string& name);
    // A byte, held in a 32-bit member.
    std::int32_t GetFlag() const;
    void SetFlag(std::uint8_t flag);
    // Where the downloaded content lies.
    std::string GetLocalPath() const;
    void SetLocalPath(const std::string& path);
    // The album made from the entry.
    std::string GetAlbumGuid() const;
    void SetAlbumGuid(const std::string& albumGuid);

private:
    mutable std::mutex m_mutex; // a leaf: guards the members below, nothing is called under it
    std::string m_name;
    std::int32_t m_flag = 0;
    std::string m_localPath;
    std::string m_albumGuid;
};

// Before the network's new offers: the albums made for the current entries
// go (rows, then objects, whose removal takes their pane rows), then the
// entries. Any thread.
void RemoveNetworkAlbums(CBaseCollection& entries);
