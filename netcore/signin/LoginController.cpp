/*
 * Signs the user in on a separate thread, once or on a retry schedule. Each attempt goes through
 * fixed stages: fetch the directory and apply its settings, wait for an earlier session to leave
 * the core, choose a port and open the listener, then send ClientLogin and act on the reply. The
 * stages share the cancel flag, which is checked between them, and report through a callback
 * pointer that is reloaded for each report. An attempt that fails after the listener opened takes
 * the core off line again, so that the next one can go on line afresh.
 */
#include "netcore/signin/LoginController.h"

#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/threads/PPL_Thread.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "netcore/directory/CheckServerReply.h"
#include "netcore/signin/ComponentStats.h"
#include "netcore/signin/DirectorySettings.h"
#include "netcore/signin/ILoginControllerProgressCallback.h"
#include "netcore/signin/ISignInCore.h"
#include "netcore/signin/LC_NetworkDirectoryEvHandler.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/directory/NetworkDirectoryWorkItem.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/signin/UPnPPortMapping.h"
#include "netcore/signin/ServerErrorText.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/signin/SignInRuns.h"
#include "protocol/VNCResult.h"
#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"

#include <chrono>
#include <thread>

namespace {

// Ports tried when the chosen one is taken before the listener binds it.
constexpr int kBindAttempts = 10;
// How long a sign-in waits for the last session's core to go off line.
constexpr auto kOfflineWait = std::chrono::seconds(10);

std::string ReadText(CLiveOption* settings, const char* name)
{
    std::string value;
    if (settings != nullptr)
        (void)settings->GetStdString(name, value);
    return value;
}

} // namespace

LoginController::LoginController(ISignInCore* core, Clock& clock)
    : m_runs(core != nullptr ? core->GetSignInRuns() : nullptr), m_clock(clock),
      m_portMapper([](int port, const std::string& description) {
          return AddUPnPPortMapping(port, port, description.c_str(), nullptr);
      })
{
    // Each pair is a count and a delay in milliseconds. The waits add up to 1 minute, 10 minutes,
    // 50 minutes, 5 hours and 48 hours, so a run that keeps failing lasts a little over 54 hours.
    const std::pair<int, std::uint32_t> steps[] = {
        {6, 10'000}, {10, 60'000}, {10, 300'000}, {10, 1'800'000}, {48, 3'600'000}};
    for (const auto& [count, delay] : steps)
        m_retrySchedule.insert(m_retrySchedule.end(), static_cast<std::size_t>(count), delay);
}

LoginController::~LoginController()
{
    const std::lock_guard lock(m_threadMutex);
    if (!m_thread.joinable())
        return;
    // The run's own last reference ends here on its thread.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

// No reference is taken here, so the caller must keep the callback alive for as long as a run may
// still be calling it.
void LoginController::SetProgressCallback(ILoginControllerProgressCallback* callback)
{
    m_callback = callback;
}

bool LoginController::Start(bool showErrors, bool retry)
{
    const std::lock_guard lock(m_threadMutex);
    if (m_running)
        return false;
    // m_running drops before the thread has left the register and released its reference, so a
    // finished run can still have a few steps to go; the join waits for them. Assigning to a
    // thread that is still joinable would end the program.
    if (m_thread.joinable())
        m_thread.join(); // the previous run has ended
    m_retry = retry;
    m_running = true;
    m_cancel = false;
    m_showErrors = showErrors;
    // Registered after the cancel flag is cleared: from here the core's
    // shut-down may cancel the run.
    m_core = m_runs ? m_runs->Enter(*this) : nullptr;
    // Taken before the thread exists, because ThreadMain ends with the matching Release and could
    // get there before Start returns.
    AddRef();
    m_thread = std::thread([this] { ThreadMain(); });
    return true;
}

void LoginController::Cancel()
{
    {
        // The flag is set under the wait's mutex so that it cannot change between a waiter's test
        // of the flag and its going to sleep, which would lose the wake-up and leave the full
        // delay, up to an hour, to run out.
        const std::lock_guard lock(m_waitMutex);
        m_cancel = true;
    }
    m_wake.notify_all();
}

void LoginController::CancelAndJoin()
{
    Cancel();
    // Holding the mutex through the join keeps a concurrent Start from replacing the thread
    // meanwhile.
    const std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void LoginController::ThreadMain()
{
    PPL_SetThreadName("LoginController");
    Run();
    // Before the thread's reference goes: the register may take one meanwhile.
    if (m_runs)
        m_runs->Leave(*this);
    Release();
}

void LoginController::Run()
{
    if (!m_retry) {
        (void)AttemptSignIn();
    } else {
        // The schedule also limits the number of attempts: each delay follows one failed attempt,
        // so there are at most 84.
        for (std::size_t i = 0; i < m_retrySchedule.size() && !m_cancel; ++i) {
            if (AttemptSignIn())
                break;
            if (WaitOrCancel(m_retrySchedule[i]))
                break;
        }
    }
    if (ILoginControllerProgressCallback* const callback = Callback())
        callback->OnLoginFinished();
    // Cleared after OnLoginFinished, so a Start made from inside that callback is turned down
    // instead of trying to join the thread it runs on.
    m_running = false;
}

bool LoginController::WaitOrCancel(std::uint32_t delayMs)
{
    std::unique_lock lock(m_waitMutex);
    return m_clock.WaitFor(m_wake, lock, std::chrono::milliseconds(delayMs), [this] { return m_cancel.load(); });
}

void LoginController::ReportState(int state)
{
    if (ILoginControllerProgressCallback* const callback = Callback())
        callback->OnLoginStateChanged(state);
}

// A false result asks Run for another attempt. Cancelled attempts return false too, but the wait
// that follows sees the flag and ends the run.
bool LoginController::AttemptSignIn()
{
    if (m_cancel)
        return false;
    // The gateway search waits for answers that may never come; it runs
    // meanwhile, so that the port choice below usually finds it done.
    if (m_searchGateway && IsUPnPForwardingOn())
        StartUPnPGatewaySearch();
    const auto directory = MakeRefCounted<LC_NetworkDirectoryEvHandler>();
    ReportState(1);
    ISignInCore* const core = m_core;
    NetworkDirectoryWorkItem(core != nullptr ? &core->Properties() : nullptr, directory.get()).Run();

    // A failed fetch does not end the attempt; it goes on with the settings already stored.
    if (directory->Failure() == 0) {
        std::string updateUrl;
        const int kind = ApplyDirectorySettings(directory->Result(), updateUrl);
        const DirectoryResult& result = directory->Result();
        if (!result.ServerMessageText.empty()) {
            if (ILoginControllerProgressCallback* const callback = Callback())
                callback->OnFatalError(result.ServerMessageText, result.ContinueAfterMessage);
            // The servers said not to go on: the run ends offline.
            if (!result.ContinueAfterMessage) {
                ReportState(0);
                return true;
            }
        }
        bool updateStarted = false;
        if (ILoginControllerProgressCallback* const callback = Callback(); callback && kind != 0)
            updateStarted = callback->OnUpdateOffered(updateUrl, kind);
        // A required update (kind 2) stops the attempt even if no callback took the offer, while
        // an optional one (kind 1) stops it only when an update was started. Under the retry
        // schedule the directory is asked again later.
        if (kind == 2 || updateStarted) {
            ReportState(0);
            return false;
        }
    }
    // Signed out, the status worker takes the core off line on its own
    // thread: a sign-in right after the sign-out waits for it rather than
    // finding the core still on line and failing to listen.
    const auto offlineBy = std::chrono::steady_clock::now() + kOfflineWait;
    while (core != nullptr && core->IsOnline() && !::IsOnline() && !m_cancel
           && std::chrono::steady_clock::now() < offlineBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (m_cancel) {
        ReportState(0);
        return false;
    }

    int port = 0;
    std::string address;
    // A port chosen free can be taken by another program before the listener
    // binds it (two clients starting at once): the search goes on past it.
    int online = core == nullptr ? VNC_NotRunning : VNC_CannotBind;
    // The first attempt starts from the stored port, and later ones just past the port that could
    // not be bound: if 5272 was chosen but then taken, the next search starts at 5273. Any result
    // other than VNC_CannotBind ends the loop at once, and a null core never enters it.
    for (int attempt = 0; attempt < kBindAttempts && online == VNC_CannotBind; ++attempt)
        online = ChooseListenPort(port, address, m_portMapper, attempt == 0 ? 0 : port + 1) ? core->GoOnline(port)
                                                                                           : VNC_CannotBind;
    if (online != VNC_OK) {
        if (ILoginControllerProgressCallback* const callback = Callback()) {
            callback->OnLoginError(LoadStringResource(IDS_BIND_NETWORK_ERROR).value_or(std::string()), m_showErrors);
            callback->OnLoginStateChanged(0);
        }
        return false;
    }

    // Built after the listener has opened, so that the server is told the port actually bound.
    const auto request = BuildClientLoginRequest(port, address);
    ReportState(2);
    csm::message reply;
    const VNCResult result = Sync_SendServerMessage(*request, reply);
    // A cancel that came while the request was out keeps the attempt from counting as signed in,
    // whatever the server answered.
    if (CheckServerReply(result, reply) && !m_cancel) {
        ReportState(3);
        if (CServerResponseHandler* const handler = GetServerResponseHandler(); handler && reply.response)
            handler->HandleResponse(request->request.get(), reply.response.get(), 0);
        return true;
    }

    int code = 0;
    if (GetFirstServerErrorCode(&reply, code)) {
        if (ILoginControllerProgressCallback* const callback = Callback())
            callback->OnLoginRejected(code, m_showErrors);
        // A refusal returns true to stop the retries; other server errors fall through to the
        // false below and are tried again.
        if (IsLoginRefusalCode(code)) {
            ReportState(0);
            (void)core->GoOffline();
            return true;
        }
    } else if (ILoginControllerProgressCallback* const callback = Callback()) {
        callback->OnLoginError(GetServerErrorText(result, &reply), m_showErrors);
    }
    ReportState(0);
    (void)core->GoOffline();
    return false;
}

// Settings that cannot be read are sent as empty text, or as connection type 0, rather than
// failing the request.
std::unique_ptr<csm::message> LoginController::BuildClientLoginRequest(int port, const std::string& address)
{
    CLiveOption* const user = GetUserSettings();
    INetworkApplication* const app = GetNetworkApplication();
    CLiveOption* const global = app != nullptr ? app->GlobalSettings() : nullptr;
    std::uint32_t connectionType = 0;
    if (user != nullptr)
        (void)user->GetDWORD("ConnectionType", connectionType);

    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    auto& login = message->request->Add<csm::ClientLogin>();
    login.MachineGUID = ReadText(user, "MachineGUID");
    login.Version = ReadText(user, "Version");
    login.Username = ReadText(user, "Username");
    login.Password = user != nullptr ? LoadNetworkPassword(*user) : std::string();
    login.InternalIPAddress = address;
    login.InternalPort = port;
    // Same as the internal port, because the default mapper publishes a port on the gateway under
    // its own number.
    login.ExternalPort = port;
    login.PublicKey = ReadText(user, "PublicKey");
    login.Speed = FormatFlagText(static_cast<int>(connectionType));
    login.ISOLanguage = ReadText(user, "ISOLanguage");
    login.ISOCountry = ReadText(user, "ISOCountry");
    login.ProductCodeORGUID = ReadText(global, "ProductCode");
    login.ComponentStats = BuildComponentStats();
    return message;
}
