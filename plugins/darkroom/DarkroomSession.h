#pragma once

#include "media/plugins/PluginProtocol.h"
#include "plugins/darkroom/RawWork.h"

#include <cstdint>
#include <memory>

// One decode session of Darkroom: the picture's bytes, fetched from the host
// once, and the decoded pixels, both in host memory. Every failing code
// resets the session; a reset session (id 0) answers nothing more.
class DarkroomSession {
public:
    // States: 0 created or reset, 1 opened, 2 started, 3 decoding, 4 delivered.
    enum State : int { kCreated = 0, kOpened = 1, kStarted = 2, kDecoding = 3, kDelivered = 4 };

    DarkroomSession(std::uint32_t sessionId, const PluginNotification& creator);
    virtual ~DarkroomSession();
    DarkroomSession(const DarkroomSession&) = delete;
    DarkroomSession& operator=(const DarkroomSession&) = delete;

    std::uint32_t SessionId() const { return m_sessionId; }
    // Handles one session code; the answer of the whole call.
    std::int32_t Handle(PluginNotification& record);
    // Frees the host memory and forgets the picture.
    void Reset();

private:
    std::int32_t OpenDecode();
    std::int32_t GetHeaderData(PluginNotification& record);
    std::int32_t StartDecode(PluginNotification& record);
    std::int32_t StepDecode(PluginNotification& record);
    std::int32_t FreeDecodeMemory(const PluginNotification& record);

    // A request to the host for this session.
    [[nodiscard]] bool Request(PluginNotification& record) const;
    void* Alloc(std::uint64_t bytes) const;
    void Free(void* block) const;
    [[nodiscard]] bool ReadPicture();
    [[nodiscard]] bool Identify(PluginImageHeader* header);
    // The size PC_StartDecode promised and the block delivers.
    void OutputSize(std::uint32_t& width, std::uint32_t& height, bool& half) const;

    std::uint32_t m_sessionId;
    std::uint32_t m_pluginId;
    std::uintptr_t m_host;
    State m_state = kCreated;
    PluginImageBlock m_requested = MakeDefaultImageBlock();
    std::uint8_t* m_data = nullptr;
    std::uint64_t m_dataSize = 0;
    bool m_dataRead = false;
    // The work on the bytes once read.
    std::unique_ptr<RawWork> m_work;
    std::uint8_t* m_output = nullptr;
    // From the identification, made once a session.
    bool m_identified = false;
    std::uint32_t m_fullWidth = 0;
    std::uint32_t m_fullHeight = 0;
    bool m_halfPossible = false;
    std::uint32_t m_halfWidth = 0;
    std::uint32_t m_halfHeight = 0;
    bool m_fullAffordable = true; // the whole picture's decode fits what the file allows
};
