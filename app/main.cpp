#include "app/AppFrameHost.h"
#include "app/AppInboxIndicator.h"
#include "app/AppPrompt.h"
#include "app/AppThumbPreviewSource.h"
#include "app/ChatRouter.h"
#include "app/DefaultFrameServices.h"
#include "app/ExitSignals.h"
#include "app/InputTimeTracker.h"
#include "app/NetworkServices.h"
#include "app/QtTrayIcon.h"
#include "app/RelayConnectionStatus.h"
#include "app/SleepWatcher.h"
#include "app/VadroApp.h"
#include "app/VadroFrame.h"
#include "core/runtime/CurrentInstance.h"
#include "core/runtime/HeapReturner.h"
#include "core/files/PathHelpers.h"
#include "core/threads/ThreadRole.h"
#include "platform/dshow/qtaudio/QtAudioOutput.h"
#include "platform/image/DecodeWorkerPool.h"
#include "ui/albums/windows/AlbumPane.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSessionManager>

#include <string>

namespace {

// The program's arguments as the one command-line text the rest expects.
std::string CommandLineText(int argc, char** argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // Freed memory goes back to the system, from before the first picture.
    const CHeapReturner heap;
    // Every picture from outside decodes in a worker process beside the
    // program, held by the kernel's limits; the workers outlive everything
    // that decodes.
    std::string programFolder;
    (void)GetModuleFolder(programFolder);
    DecodeWorkerPool decodeWorkers(programFolder + "tulkdecode");
    const DecodeWorkerPool::Scope decodeWorkersCurrent(decodeWorkers);
    QApplication qtApp(argc, argv);
    // This thread paints the windows: it never waits for the database's queue.
    const ThreadRoleScope uiThread(ThreadRole::Ui);
    // Played sound goes to the default output device.
    platform::InstallQtAudioOutput();
    // The program's hosts are made here and handed to what calls them; the
    // network services' core reaches the windows through them.
    CNetworkServices network;
    CAppPrompt prompt(network);
    CVadroApp app(prompt, network);
    prompt.Attach(app.GlobalSettings());
    // The unread count and the inbox sound for notices that arrive on the
    // network threads.
    CAppInboxIndicator inboxIndicator(app.Theme(), app.UserSettings());
    const CurrentInstance<IInboxIndicator>::Scope inboxIndicatorCurrent(inboxIndicator);
    CInputTimeTracker input;
    qtApp.installEventFilter(&input);
    app.SetInputTimeSource(&input);
    const CExitSignals exitSignals([&app] { app.OnExitRequest(); });
    // The main window: closing it hides it in the notification area, so the
    // loop ends only when it closes for good.
    QApplication::setQuitOnLastWindowClosed(false);
    CQtTrayIcon tray;
    CAppFrameHost frameHost(app);
    // The relay connections that Ctrl+Shift+K lists.
    CRelayConnectionStatus connections(network);
    CDefaultFrameServices frameServices(app.Theme(), connections, &app);
    // What the exported history entry points open.
    const CurrentInstance<IFrameServices>::Scope frameServicesCurrent(frameServices);
    const CurrentInstance<IItemViewerOpener>::Scope itemViewerCurrent(frameServices);
    // What the album previews and file pictures of the dialogs show.
    CAppThumbPreviewSource thumbPreviews(frameServices);
    const CurrentInstance<IThumbPreviewSource>::Scope thumbPreviewsCurrent(thumbPreviews);
    CVadroFrame frame(app.Theme(), app.UserSettings(), app.GlobalSettings(), frameHost, &tray);
    frame.SetFrameServices(frameServices);
    network.SetStatusTarget(frame.MessageTarget());
    // Chat from peers opens or finds the contact's chat window.
    const CChatRouter chatRouter(&frame, [&frame](const std::string& contactGuid, bool open) {
        return frame.ChatWindow(contactGuid, open);
    });
    network.Application().SetChatWindow(chatRouter.Target());
    network.Application().SetRosterExpander([] {
        if (CAlbumPane* const albums = GetAlbumPane())
            albums->ExpandNetworkGroup();
    });
    app.SetMainFrame(&frame);
    app.SetPromptWindow(&frame);
    // A suspend signs out first; the end of the desktop session asks the frame first.
    const CSleepWatcher sleepWatcher([&frame] {
        if (frame.Exists())
            frame.OnSuspend();
    });
    QObject::connect(&qtApp, &QGuiApplication::commitDataRequest, &qtApp, [&frame](QSessionManager& manager) {
        if (!frame.Exists())
            return;
        if (!manager.allowsInteraction()) {
            frame.OnSuspend(); // no questions allowed: only the sign-out
            return;
        }
        const bool endSession = frame.OnQueryEndSession();
        manager.release();
        if (!endSession)
            manager.cancel();
    });
    long idleCount = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &qtApp,
                     [&app, &idleCount] { idleCount = app.OnIdle(idleCount) ? idleCount + 1 : 0; });

    if (app.InitInstance(CommandLineText(argc, argv)))
        QApplication::exec();
    return app.ExitInstance();
}
