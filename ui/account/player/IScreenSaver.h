#pragma once

// The desktop's screen saver as the player sees it: whether it may start,
// and switching that.
class IScreenSaver {
public:
    virtual ~IScreenSaver() = default;
    virtual bool IsActive() = 0;
    virtual void SetActive(bool active) = 0;
};
