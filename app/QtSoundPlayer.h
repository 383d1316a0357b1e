#pragma once

#include "app/ConnectionHelpers.h"

#include <map>
#include <memory>
#include <string>

class QSoundEffect;

// UI sounds through Qt Multimedia: one loaded effect per file, played
// without waiting. A file that is missing or cannot be decoded plays nothing.
class CQtSoundPlayer : public IUiSoundPlayer {
public:
    CQtSoundPlayer();
    ~CQtSoundPlayer() override;
    CQtSoundPlayer(const CQtSoundPlayer&) = delete;
    CQtSoundPlayer& operator=(const CQtSoundPlayer&) = delete;

    void Play(const std::string& path) override;

private:
    std::map<std::string, std::unique_ptr<QSoundEffect>> m_effects;
};
