/*
 * Connects the network core to the rest of the application. Calls from the core are passed to
 * whichever inbox, profile or search service is current, and are dropped when there is none. Work
 * that belongs to the UI thread, the server message dialog and the roster expansion, is posted
 * through a call queue that exists only if the object was made on that thread. Pre-populated
 * entries go straight into the network entries collection, and m_mutex guards the roster function
 * shared between threads.
 */
#include "app/services/NetworkApplication.h"

#include "app/services/CollectionMessage.h"
#include "app/services/InboxService.h"
#include "app/services/ProfileService.h"
#include "app/services/SearchService.h"
#include "app/services/ServiceSettings.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/runtime/Log.h"
#include "core/text/Guid.h"
#include "database/albums/LivePrePopObject.h"
#include "database/tables/LiveDBObjects.h"
#include "protocol/ActionBody.h"
#include "protocol/CcmMessage.h"
#include "core/text/StringTable.h"
#include "platform/qt/QtCallQueue.h"
#include "protocol/ProfileMessages.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"

#include <QApplication>
#include <QThread>

#include <memory>

CNetworkApplication::CNetworkApplication()
{
    // Made on the UI thread of a program with windows: what the server's
    // reply thread shows or opens runs there.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // The queue is given the receiver's raw pointer, so the receiver is made first. When the
        // test above fails both stay null, which is why the methods that post check m_uiCalls
        // beforehand.
        m_uiReceiver = std::make_unique<QObject>();
        m_uiCalls = std::make_unique<platform::QtCallQueue>(m_uiReceiver.get());
    }
}

CNetworkApplication::~CNetworkApplication() = default;

bool CNetworkApplication::StartPeerReplies()
{
    // Only a result of 1 counts as started; other values are reported as false.
    return m_replies.Start() == 1;
}

void CNetworkApplication::StopPeerReplies()
{
    m_replies.Stop();
}

void CNetworkApplication::SetChatWindow(platform::MessageTargetRef window)
{
    m_requestHost.SetChatWindow(std::move(window));
}

CLiveOption* CNetworkApplication::UserSettings()
{
    return GetUserServiceSettings();
}

CLiveOption* CNetworkApplication::GlobalSettings()
{
    return GetGlobalServiceSettings();
}

namespace {

// The UI event handed out for a network event must carry what the network
// core fires on it.
template <NetEvent Which>
CLiveEvent* EventFor(const UiEvent<NetEventArgs<Which>>& event)
{
    return event.Event();
}

} // namespace

// Each case names its enumerator twice, as the label and as the template argument. The second
// fixes the argument type that the UI event must have, so pairing it with an event of another type
// does not compile.
CLiveEvent* CNetworkApplication::GetEvent(NetEvent which)
{
    switch (which) {
    case NetEvent::NsStatusChange:
        return EventFor<NetEvent::NsStatusChange>(EV_NS_STATUS_CHANGE);
    case NetEvent::ContactNsStatusChange:
        return EventFor<NetEvent::ContactNsStatusChange>(EV_CONTACT_NS_STATUS_CHANGE);
    case NetEvent::CoRoutingServerFail:
        return EventFor<NetEvent::CoRoutingServerFail>(EV_CO_ROUTING_SERVER_FAIL);
    case NetEvent::LocalPeerDiscovery:
        return EventFor<NetEvent::LocalPeerDiscovery>(EV_LOCAL_PEER_DISCOVERY);
    case NetEvent::StartAutoReconnect:
        return EventFor<NetEvent::StartAutoReconnect>(EV_START_AUTO_RECONNECT);
    case NetEvent::CoServerMessageFail:
        return EventFor<NetEvent::CoServerMessageFail>(EV_CO_SERVER_MESSAGE_FAIL);
    case NetEvent::MyPeerIdentityChange:
        return EventFor<NetEvent::MyPeerIdentityChange>(EV_MY_PEERIDENTITY_CHANGE);
    case NetEvent::HomeProxyRestored:
        return EventFor<NetEvent::HomeProxyRestored>(EV_HOME_PROXY_RESTORED);
    }
    // Reached for a value outside the cases above. Leaving out a default lets a compiler that
    // warns about incomplete switches point to a newly added enumerator.
    return nullptr;
}

// The service is looked up on each call and not kept, since the current one may change between
// sessions. Without one the action is dropped silently, as in the other forwarding methods.
void CNetworkApplication::HandleInviteAction(const scm::Action& action)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleInviteAction(action);
}

void CNetworkApplication::HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleInviteRecipientStatus(status);
}

void CNetworkApplication::AddServerMessageToInbox(const std::string& text, const std::string& fromName,
                                                  const std::string& description, const std::string& linkName,
                                                  const std::string& linkAddress)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->AddServerMessage(text, fromName, description, linkName, linkAddress);
}

// The posted call may run after this method has returned, so it captures its own copy of the text.
// Without a queue, or when the queue refuses the call, the text goes to the log instead.
void CNetworkApplication::ShowServerMessage(const std::string& text)
{
    // From the server's reply thread: the dialog runs on the UI thread.
    if (!m_uiCalls || !m_uiCalls->Post([text] { (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER); }))
        PPL_LogPrint(2, "A server message could not be shown: %s", text.c_str());
}

void CNetworkApplication::DownloadRelayedPackage(const scm::RelayedPackage& package)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->RelayFile(package);
}

void CNetworkApplication::StorePeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile)
{
    if (IProfileService* const profiles = CurrentInstance<IProfileService>::Get())
        profiles->ApplyPeerProfile(peerId, profile);
}

void CNetworkApplication::StorePeerAvatarList(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars)
{
    if (IProfileService* const profiles = CurrentInstance<IProfileService>::Get())
        profiles->ReconcileAvatars(peerId, avatars);
}

int CNetworkApplication::StorePublicSearchResults(const std::string& collectionId,
                                                  const csm::PublicSearchResponse& results)
{
    ISearchService* const search = CurrentInstance<ISearchService>::Get();
    // 0 also stands for a missing search service, so a caller cannot tell that from a service that
    // returned 0.
    return search != nullptr ? search->StorePublicSearchResults(collectionId, results) : 0;
}

void CNetworkApplication::AnnouncePublicFiles()
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->AnnouncePublicFiles();
}

// The leading :: picks the free function, not this method. A string id with no text gives an empty
// string, and the event is still fired with it.
void CNetworkApplication::SetCollectionMessage(const std::string& collectionId, unsigned stringId)
{
    ::SetCollectionMessage(collectionId, LoadStringResource(stringId).value_or(std::string()));
}

namespace {

// Null covers three cases: no collection manager, no collection under the key, or one that is not
// a CBaseCollection. dynamic_cast passes a null pointer through, so callers need just one test.
CBaseCollection* NetworkEntries()
{
    const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
    return dynamic_cast<CBaseCollection*>(collections ? collections->FindCollection(kNetworkEntriesCollectionKey)
                                                      : nullptr);
}

} // namespace

void CNetworkApplication::RemovePrePopulatedEntries()
{
    if (CBaseCollection* const entries = NetworkEntries())
        RemoveNetworkAlbums(*entries);
}

// Each call creates a new GUID, so adding the same name twice gives two separate entries. Callers
// that want a fresh list remove the old entries first.
void CNetworkApplication::AddPrePopulatedEntry(const std::string& name, bool isDefault, const std::string& path)
{
    CBaseCollection* const entries = NetworkEntries();
    if (!entries)
        return;
    // The album pane makes the album when the collection reports the entry.
    auto entry = std::make_unique<CLivePrePopObject>(CreateGuidString().c_str());
    // Name, flag and path are set before the entry is added, because listeners may read them as
    // soon as the collection reports it. The add also takes over ownership, so the entry cannot be
    // touched afterwards.
    entry->SetName(name);
    entry->SetFlag(isDefault ? 1 : 0);
    entry->SetLocalPath(path);
    (void)AddLiveObject(*entries, std::move(entry));
}

// May run while another thread is in ExpandRosterNode, hence the lock. An empty function turns the
// expansion off.
void CNetworkApplication::SetRosterExpander(std::function<void()> expand)
{
    const std::lock_guard lock(m_mutex);
    m_expandRoster = std::move(expand);
}

void CNetworkApplication::ExpandRosterNode()
{
    // Copied under the lock and posted after it is released, so the mutex is not held while the
    // queue works. Replacing the function later does not recall a copy already posted.
    std::function<void()> expand;
    {
        const std::lock_guard lock(m_mutex);
        expand = m_expandRoster;
    }
    // From the server's reply thread: the tree is the UI thread's.
    if (expand && m_uiCalls)
        (void)m_uiCalls->Post(std::move(expand)); // a closing program opens nothing
}

void CNetworkApplication::IndexPublicAlbumFiles()
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->IndexPublicFiles();
}

// Calls a different service method from AnnouncePublicFiles, so the two are not interchangeable.
void CNetworkApplication::AnnounceNewPublicFiles()
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->AnnounceNewPublicFiles();
}
