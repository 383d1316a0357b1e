#include "app/AppInboxIndicator.h"

#include "app/ConnectionHelpers.h"
#include "core/files/PathHelpers.h"

#include <QMetaObject>

#include <string>

namespace {

constexpr int kInboxSound = 1;

} // namespace

CAppInboxIndicator::CAppInboxIndicator(CLiveOption& userSettings) : m_settings(userSettings) {}

void CAppInboxIndicator::ShowUnreadCount(int /*unread*/) {}

void CAppInboxIndicator::PlayInboxSound()
{
    QMetaObject::invokeMethod(
        &m_uiThread,
        [this] {
            std::string folder;
            if (GetModuleFolder(folder) == 0)
                folder.clear();
            (void)PlayUiSound(kInboxSound, m_settings, m_player, folder);
        },
        Qt::QueuedConnection);
}
