#include "netcore/VadroNetCore.h"

#include "core/Log.h"
#include "core/PPL_Event.h"
#include "core/PPL_Lock.h"
#include "core/RankedMutex.h"
#include "core/PPL_Thread.h"
#include "core/PPL_ThreadPool.h"
#include "core/PPL_WorkBatch.h"
#include "netcore/CurlHandlePool.h"
#include "netcore/INetworkDirectoryEventHandler.h"
#include "netcore/IServerRequestEventHandler.h"
#include "netcore/IVadroNetDatabase.h"
#include "netcore/IVadroNetEventHandler.h"
#include "netcore/NetworkDirectoryWorkItem.h"
#include "netcore/ServerRequestWorkItem.h"
#include "protocol/VNCResult.h"

#include <atomic>

namespace {

std::atomic<VadroNetCore*> g_core{nullptr};
std::atomic<PPL_Lock*> g_coreLock{nullptr};

constexpr int kTimerPeriodMs = 4000;

} // namespace

VadroNetCore* GetVadroNetCore()
{
    return g_core.load();
}

PPL_Lock* GetNetCoreLock()
{
    return g_coreLock.load();
}

int VadroNetCore::Startup(IVadroNetEventHandler* handler, IVadroNetDatabase* database, Clock& clock)
{
    if (g_core.load())
        return VNC_AlreadyRunning;
    CurlHandlePool::SetAborting(false);
    g_coreLock.store(PPL_CreateLock(LockRanks::kNetCore));
    g_core.store(new VadroNetCore(handler, database, clock));
    PPL_LogPrint(1, "VadroNetCore starting up...");
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        PPL_LogPrint(4, "libcurl failed to initialize.");
        return VNC_LibInitFail;
    }
    return VNC_OK;
}

int VadroNetCore::Shutdown()
{
    VadroNetCore* core = g_core.load();
    if (!core)
        return VNC_NotRunning;
    PPL_LogPrint(1, "VadroNetCore shutting down...");
    // The pools stop before the HTTPS handles go, and the handles before the
    // HTTP library: a pool thread may be in the middle of a transfer.
    core->StopWork();
    CurlHandlePool::Destroy();
    curl_global_cleanup();
    g_core.store(nullptr);
    delete core;
    delete g_coreLock.exchange(nullptr);
    return VNC_OK;
}

VadroNetCore::VadroNetCore(IVadroNetEventHandler* handler, IVadroNetDatabase* database, Clock& clock)
    : m_eventHandler(handler), m_database(database),
      m_serverPool(std::make_unique<PPL_ThreadPool>(1, 2, "ServerConnectionPoolThread", clock)),
      m_clientPool(std::make_unique<PPL_ThreadPool>(1, 25, "ClientWorkPoolThread", clock)),
      m_timerEvent(PPL_CreateEvent(false, false, clock))
{
    SetPropertyInt("MaxRouterReconnectAttempt", 4);
    SetPropertyInt("RouterReconnectInterval", 5);
    SetPropertyInt("RouterPingFrequency", 60);
    SetPropertyInt("IsFirewalled", 0);
    m_timerThread.reset(PPL_CreateThread(&TimerMain, this, "VadroNet Timer"));
}

VadroNetCore::~VadroNetCore()
{
    (void)m_clientPool->Shutdown();
    (void)m_serverPool->Shutdown();
    if (m_timerThread) {
        m_timerEvent->Set();
        (void)m_timerThread->Join();
    }
}

void VadroNetCore::StopWork()
{
    {
        PPL_AutoLock guard(GetNetCoreLock());
        m_stopping = true;
    }
    CurlHandlePool::SetAborting(true);
    // Without the core lock: a running item may need it to finish.
    (void)m_clientPool->Shutdown();
    (void)m_serverPool->Shutdown();
}

void VadroNetCore::TimerMain(PPL_Thread*, void* arg)
{
    auto* const core = static_cast<VadroNetCore*>(arg);
    for (;;) {
        const PPL_Result waited = core->m_timerEvent->Wait(kTimerPeriodMs);
        if (waited == PPL_OK) {
            PPL_LogPrint(0, "VadroNet timer thread shutting down...");
            return;
        }
        // A tick: the peer messenger's pending queries will time out here.
    }
}

void VadroNetCore::SetProperty(const std::string& name, const std::string& value)
{
    PPL_AutoLock guard(GetNetCoreLock());
    m_properties[name] = value;
}

void VadroNetCore::SetPropertyInt(const std::string& name, int value)
{
    SetProperty(name, std::to_string(value));
}

bool VadroNetCore::GetRequiredProperty(const std::string& name, std::string& value, bool required)
{
    PPL_AutoLock guard(GetNetCoreLock());
    const auto found = m_properties.find(name);
    if (found == m_properties.end()) {
        if (required)
            PPL_LogPrint(4, "Required property: %s not found!", name.c_str());
        return false;
    }
    value = found->second;
    return true;
}

int VadroNetCore::SendServerMessage(MixinRefCountedImpl<csm::message>* request, IServerRequestEventHandler* handler)
{
    PPL_AutoLock guard(GetNetCoreLock());
    return QueueServerWorkLocked(std::make_unique<ServerRequestWorkItem>(request, handler));
}

int VadroNetCore::FetchNetworkDirectory(INetworkDirectoryEventHandler* handler)
{
    PPL_AutoLock guard(GetNetCoreLock());
    return QueueServerWorkLocked(std::make_unique<NetworkDirectoryWorkItem>(handler));
}

int VadroNetCore::QueueServerWork(ThreadWorkItem* item)
{
    return QueueServerWorkLocked(std::unique_ptr<ThreadWorkItem>(item));
}

int VadroNetCore::QueueServerWorkLocked(std::unique_ptr<ThreadWorkItem> item)
{
    if (m_stopping)
        return VNC_NotRunning;
    if (m_serverBatch) {
        m_serverBatch->Add(item.release());
        return VNC_OK;
    }
    // The core refuses work itself before its pools stop, so a refusal here
    // is a thread that could not start, and the pool keeps the item queued.
    (void)m_serverPool->Submit(item.release());
    return VNC_OK;
}

int VadroNetCore::BeginServerBatch()
{
    PPL_AutoLock guard(GetNetCoreLock());
    if (m_serverBatch)
        return VNC_AlreadyRunning;
    m_serverBatch = std::make_unique<PPL_WorkBatch>();
    return VNC_OK;
}

int VadroNetCore::SubmitServerBatch()
{
    PPL_AutoLock guard(GetNetCoreLock());
    if (!m_serverBatch)
        return VNC_NotRunning;
    if (m_stopping) {
        m_serverBatch.reset();
        return VNC_NotRunning;
    }
    (void)m_serverPool->Submit(m_serverBatch.release()); // queued also when refused, as above
    return VNC_OK;
}
