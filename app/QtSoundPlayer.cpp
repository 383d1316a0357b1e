/*
 * Keeps each path's effect after its first use, so that playing it again needs no new load.
 */
#include "app/QtSoundPlayer.h"

#include <QSoundEffect>
#include <QString>
#include <QUrl>

CQtSoundPlayer::CQtSoundPlayer() = default;
CQtSoundPlayer::~CQtSoundPlayer() = default;

void CQtSoundPlayer::Play(const std::string& path)
{
    // A new path gets an empty pointer here, which the test below fills.
    std::unique_ptr<QSoundEffect>& effect = m_effects[path];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    effect->play();
}
