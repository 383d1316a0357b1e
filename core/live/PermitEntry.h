#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One album permission as the permission maps carry it: a fixed 300-byte block
// from GlobalAlloc (core/live/GlobalMemory.h), keyed by its PermitGUID and freed with
// GlobalFreeMapValues.
struct PermitEntry {
    char name[261];       // display name of the contact or group, zero-terminated
    char permitGuid[35];  // the 32-character GUID, zero-terminated
    std::int32_t isGroup; // 1 for a group, 0 for a contact

    // A zero-filled entry from GlobalAlloc, or null when memory runs out.
    static PermitEntry* Allocate();

    // Both setters cut a text that does not fit its field (false then) and
    // always leave it zero-terminated.
    [[nodiscard]] bool SetName(std::string_view text);
    [[nodiscard]] bool SetPermitGuid(std::string_view text);
    std::string_view Name() const;
    std::string_view PermitGuid() const;
};

static_assert(sizeof(PermitEntry) == 300);
static_assert(offsetof(PermitEntry, permitGuid) == 261);
static_assert(offsetof(PermitEntry, isGroup) == 296);
