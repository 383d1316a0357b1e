/*
 * Carries out the main window's requests by passing them to the application object, to free
 * functions and to the program's singletons. The dialog methods run their dialog and reduce its
 * result to what the frame needs. The host's own state is small: a receiver object, the call queue
 * built on it, and the watched-folder registration, which is made on first use and posts through
 * that queue.
 */
#include "app/AppFrameHost.h"

#include "app/VadroApp.h"
#include "app/VadroFrame.h"
#include "app/WorkingOffline.h"
#include "app/services/UpdateDownload.h"
#include "app/services/windows/AutoUpdateDlg.h"
#include "core/files/FolderWatcher.h"
#include "core/runtime/Log.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/media/MediaTranscodeMgr.h"
#include "database/watched/WatchedFolderRegistration.h"
#include "media/MediaStreamMgr.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/requests/OnlineStatus.h"
#include "platform/qt/QtCallQueue.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/account/windows/ClientLoginDlg.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/account/windows/LogoutDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/YesNoWarnDlg.h"
#include "ui/people/windows/ContactPane.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// m_receiver must be declared before m_calls: the queue is built on its raw pointer, and members
// are destroyed in reverse order, so the receiver outlives the queue.
CAppFrameHost::CAppFrameHost(CVadroApp& app)
    : m_app(app), m_receiver(std::make_unique<QObject>()),
      m_calls(std::make_unique<platform::QtCallQueue>(m_receiver.get()))
{
}

// Defined here because the header only forward-declares the types its unique_ptr members delete,
// and they must be complete at this point.
CAppFrameHost::~CAppFrameHost() = default;

VadroNetCore* CAppFrameHost::Core() const
{
    // Asked for on each call and not stored, so the answer follows the source when its core
    // changes.
    return m_app.NetworkCoreSource().Core();
}

void CAppFrameHost::RegisterWatchedFolderNotifications(platform::MessageTargetRef target, std::uint32_t message)
{
    // Target and message are taken on the first call only; later calls register again through the
    // same object.
    if (!m_watchedFolders)
        m_watchedFolders = std::make_unique<CWatchedFolderRegistration>(&CFolderWatcher::GetInstance,
                                                                        std::move(target), message,
                                                                        m_calls->Poster());
    (void)m_watchedFolders->Register(); // without an open profile there is nothing to watch
}

bool CAppFrameHost::IsOnline()
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::IsOnline();
}

bool CAppFrameHost::IsWorkingOffline()
{
    return IsMachineWorkingOffline();
}

void CAppFrameHost::PollPendingActions()
{
    ::PollPendingActions();
}

void CAppFrameHost::ExpireIdleWriters()
{
    GetMediaStreamMgr()->CheckWriterTimeouts();
}

void CAppFrameHost::PollContactsOnlineStatus()
{
    QueryContactsOnlineStatus();
}

bool CAppFrameHost::IsSharingAlbums()
{
    return HasShareableAlbum();
}

bool CAppFrameHost::IsTranscoding()
{
    return MediaTranscodeMgr::GetInstance()->IsTranscoding();
}

void CAppFrameHost::StartTranscoding()
{
    // Without a manager the request is dropped.
    if (MediaTranscodeMgr* const transcoder = MediaTranscodeMgr::GetInstance())
        (void)transcoder->StartTranscoding(0);
}

void CAppFrameHost::UnsubscribeNetworkEvents()
{
    (void)m_app.UnsubscribeNetworkEvents();
}

void CAppFrameHost::SwitchUser()
{
    // After the frame's command has returned, as a message to the application.
    CVadroApp* const app = &m_app;
    // The lambda holds the application and not this host, so the call does not depend on the host
    // still existing when the event loop gets to it.
    QTimer::singleShot(0, qApp, [app] { app->SwitchUser(); });
}

void CAppFrameHost::QuitMessageLoop()
{
    QCoreApplication::exit(0);
}

int CAppFrameHost::RunSignInDialog(QWidget* parent)
{
    CClientLoginDlg dialog(m_app.UserSettings(), parent);
    // The dialog's result code goes back unchanged for the frame to interpret.
    return RunModal(dialog);
}

void CAppFrameHost::RunSignOut(QWidget* parent)
{
    CLogoutDlg dialog(Core(), parent);
    (void)dialog.exec();
}

bool CAppFrameHost::Confirm(unsigned stringId, const char* key, CLiveOption& settings, QWidget* parent)
{
    // Only IDYES confirms; any other way of ending the dialog counts as a refusal.
    return CYesNoWarnDlg(stringId, key, parent, &settings).DoModal() == IDYES;
}

void CAppFrameHost::ShowMessage(unsigned stringId)
{
    (void)ShowMessageDlg(stringId, IDB_MESSAGE_BANNER);
}

void CAppFrameHost::ShowMessageText(const std::string& text)
{
    (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER);
}

void CAppFrameHost::ShowErrorMessageBox(const std::string& text)
{
    // The box has no parent window, and a missing caption string leaves its title empty.
    QMessageBox::critical(nullptr, QString::fromStdString(LoadStringResource(IDS_APP_CAPTION).value_or("")),
                          QString::fromStdString(text));
}

bool CAppFrameHost::RunProductUpdate(QWidget* parent, const std::string& url, int kind)
{
    // Kind is reduced to a flag: 2 gives true and every other value false.
    return ::RunProductUpdate(parent, url, true, kind == 2, UpdatePublicKey());
}

void CAppFrameHost::OnContactBalloonClicked()
{
    // The pane may be gone by the time the balloon is clicked, and the click is then ignored.
    if (CContactPane* const contacts = GetContactPane())
        contacts->OpenInbox();
}
