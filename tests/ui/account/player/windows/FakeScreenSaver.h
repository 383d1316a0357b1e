#pragma once

#include "ui/account/player/IScreenSaver.h"

// The desktop's screen saver setting as a flag of the test's.
class FakeScreenSaver : public IScreenSaver {
public:
    explicit FakeScreenSaver(bool* active) : m_active(active) {}
    bool IsActive() override { return *m_active; }
    void SetActive(bool active) override { *m_active = active; }

private:
    bool* m_active;
};
