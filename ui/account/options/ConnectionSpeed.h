#pragma once

#include <cstdint>

class CBaseCollection;
class CLiveOption;

// The member's connection speed: "ConnectionType" (0 modem, 1 cable/DSL,
// 2 LAN) and "TotalSlots", the contacts that may stream or download media
// at the same time. The speed also sets the quality of the transcoded copies,
// so a change marks every local audio and video file for transcoding again.
// UI thread.
class CConnectionSpeed {
public:
    // `paneFiles`: the files the album pane shows (null for none), whose
    // records are marked along with their rows.
    CConnectionSpeed(CLiveOption& userSettings, CBaseCollection* paneFiles);

    // The most slots a connection type carries: 0 modem, 2 cable/DSL, 10 LAN;
    // 0 for an unknown type.
    static unsigned MaxSlots(int connectionType);
    // The slot count the connections list shows for a stored count: never
    // above the speed's maximum, so that the list always has a selection.
    static unsigned SlotSelection(std::uint32_t storedSlots, unsigned maxSlots);

    // Stores the type, lowering "TotalSlots" to its maximum when above it;
    // no media are marked (the notice's answer). True when it changed.
    bool SetConnectionType(int connectionType);
    // The Media Streams page's OK: both values stored (the slots capped at
    // the type's maximum); when either changed, the media are marked and the
    // transcoder restarted once; when the slot count changed, the online
    // contacts are told it. True when something changed.
    bool Save(int connectionType, std::uint32_t totalSlots);

    // Sets "DecodeState" of every local audio and video file, stamps every
    // own album holding one, tells the online contacts, and marks the
    // records the album pane shows. 1 done; 0 when the database did not run
    // it (nothing else happens then).
    int MarkAllMediaForTranscode(int decodeState);

private:
    std::uint32_t Read(const char* name, std::uint32_t fallback);
    bool StoreTotalSlots(std::uint32_t totalSlots);

    CLiveOption& m_settings;
    CBaseCollection* m_paneFiles;
};
