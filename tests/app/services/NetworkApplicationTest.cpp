/*
 * Checks how the application object passes server replies on to the user interface. Calls made on
 * a reply thread must be queued and run on the Qt thread, which happens only once that thread
 * processes its events. A failed album request must travel from the reply handler through its host
 * to the event that an album view listens to.
 */
#include "app/services/ClientResponseHost.h"
#include "app/services/NetworkApplication.h"
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/threads/PPL_Event.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"

#include <QThread>

#include <cstdint>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

// The server's reply thread calls in; the member sees the message and the
// album pane's network group opens on the UI thread.
TEST(NetworkApplicationTest, AServerMessageToShowAndTheRosterNodeReachTheUiThread)
{
    QApplication& ui = TestApp();
    std::vector<std::string> shown;
    (void)SetMessageDlgRunner([&](CMessageDlg& dialog) {
        // Runs inside the event loop, so a direct call from the reply thread would fail here.
        EXPECT_EQ(QThread::currentThread(), ui.thread());
        shown.push_back(dialog.MessageText().toStdString());
    });
    CNetworkApplication application;
    int expanded = 0;
    application.SetRosterExpander([&] {
        EXPECT_EQ(QThread::currentThread(), ui.thread());
        ++expanded;
    });

    std::thread replies([&] {
        application.ShowServerMessage("Restart now");
        application.ExpandRosterNode();
    });
    // Joined before any event is processed: both calls have returned by then, and the vector can
    // be read without a lock.
    replies.join();
    EXPECT_TRUE(shown.empty()) << "nothing is shown from the reply thread";
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return !shown.empty() && expanded == 1;
    }));
    EXPECT_EQ(shown, std::vector<std::string>{"Restart now"});
    (void)SetMessageDlgRunner({});
}

// A contact's album whose file list does not come (here a time-out) tells its
// view so, through the program's reply handler and its hosts.
TEST(NetworkApplicationTest, AnAlbumWhoseFilesDoNotComeSaysSoInItsView)
{
    CNetworkApplication application;
    // Installs this application as the current one for the rest of the scope, before the host and
    // handler are used.
    const CurrentInstance<INetworkApplication>::Scope current{application};
    CClientResponseHost host;
    CClientResponseHandler handler(host);
    RefCountImpl<CLiveEvent>* const messages = EV_UI_SET_COLLECTION_MESSAGE.Event();
    ASSERT_NE(messages, nullptr);
    const std::unique_ptr<PPL_Event> signal(PPL_CreateEvent(true, false));
    // Subscribed before the reply is processed, as the cookie is what later fetches this
    // subscriber's copy of the arguments.
    const std::uint32_t cookie = messages->SubscribeEvent(signal.get());

    const std::string album = "00112233445566778899AABBCCDDEEFF";
    ccm::message sent;
    sent.request = std::make_unique<ccm::request>();
    sent.request->Add<ccm::GetAlbumFileInfoList>().AlbumGUID = album;
    const std::string peer = "FFEEDDCCBBAA99887766554433221100";
    ArgList failure;
    // The handler gets the failure as a positional list: result code, peer, then the request that
    // was sent.
    failure.AddValue(38); // the peer did not answer in time
    failure.AddValue(peer.c_str());
    // The list gets a pointer to the local message, which therefore has to outlive ProcessReply.
    // The album to report is known only from the request inside it.
    failure.AddValue(static_cast<const ccm::message*>(&sent));
    handler.ProcessReply(failure);

    // Popped without a wait, so the event must have fired before ProcessReply returned. The popped
    // list belongs to the caller until it is released.
    ArgList* const shown = messages->PopArgs(cookie);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(EV_UI_SET_COLLECTION_MESSAGE.Read(*shown),
              std::make_tuple(album, std::string("An error occurred retrieving the contents of this album.")));
    shown->Release();
    messages->Unsubscribe(cookie);
}

} // namespace
} // namespace tulk::test
