#pragma once

class IScreenSaver;

// Keeps the screen saver off while the player is visible: showing the
// player remembers the setting and switches the saver off; hiding it puts
// the remembered setting back (nothing when it was never shown).
class ScreenSaverSetting {
public:
    explicit ScreenSaverSetting(IScreenSaver& saver) : m_saver(saver) {}

    void OnShown();
    void OnHidden();
    // 0 or 1 as remembered, -1 before the first show.
    int Remembered() const { return m_remembered; }

private:
    IScreenSaver& m_saver;
    int m_remembered = -1;
};
