/*
 * Hands the inbox's signals over to the UI thread: each method queues a lambda on m_uiThread and
 * returns at once, and the lambda runs in the thread that object belongs to.
 */
#include "app/AppInboxIndicator.h"

#include "app/ConnectionHelpers.h"
#include "app/VadroFrame.h"
#include "core/files/PathHelpers.h"
#include "ui/people/windows/ContactPane.h"

#include <QMetaObject>

#include <string>

namespace {

constexpr int kInboxSound = 1;

} // namespace

CAppInboxIndicator::CAppInboxIndicator(const UiTheme& theme, CLiveOption& userSettings)
    : m_theme(theme), m_settings(userSettings)
{
}

void CAppInboxIndicator::ShowUnreadCount(int unread)
{
    // The pane is looked up when the call runs: it may come and go.
    QMetaObject::invokeMethod(
        &m_uiThread,
        [unread] {
            if (CContactPane* const pane = GetContactPane())
                pane->RefreshInboxHeader(unread);
        },
        Qt::QueuedConnection);
}

void CAppInboxIndicator::PlayInboxSound()
{
    // The lambda uses the members through this, so the indicator has to be alive when it runs.
    QMetaObject::invokeMethod(
        &m_uiThread,
        [this] {
            std::string folder;
            // Zero means that the folder was found; otherwise the sound is requested with an empty
            // one.
            if (GetModuleFolder(folder) == 0)
                folder.clear();
            (void)PlayUiSound(m_theme, kInboxSound, m_settings, m_player, folder);
        },
        Qt::QueuedConnection);
}
