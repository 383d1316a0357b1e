#pragma once

#include "ui/account/player/IScreenSaver.h"

#include <cstdint>

// The screen saver of a desktop session that offers the freedesktop
// ScreenSaver service on its session bus: switching it off holds an
// inhibition, switching it on releases it. Without a session bus, or
// without the service, it is always active and switching does nothing; a
// bus is never started for it.
class FreedesktopScreenSaver : public IScreenSaver {
public:
    FreedesktopScreenSaver() = default;
    ~FreedesktopScreenSaver() override;
    FreedesktopScreenSaver(const FreedesktopScreenSaver&) = delete;
    FreedesktopScreenSaver& operator=(const FreedesktopScreenSaver&) = delete;

    bool IsActive() override { return m_cookie == 0; }
    void SetActive(bool active) override;

private:
    std::uint32_t m_cookie = 0; // the inhibition held, 0 for none
};
