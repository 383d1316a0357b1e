#include "transfers/hosted/HostedUploadWorkItem.h"

#include "transfers/hosted/HostedUploadSession.h"
#include "transfers/hosted/HostedUploadThreadPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace {

// Below normal: an upload must not slow the member's windows.
constexpr int kBelowNormalNice = 5;

} // namespace

HostedUploadWorkItem::HostedUploadWorkItem(HostedUploadThreadPool& pool, std::string key,
                                           std::vector<std::string> fileGuids, HostedUploadRequest request,
                                           IHostedUploadHost* host, BitmapResourceLoader art)
    : m_pool(pool), m_key(std::move(key)), m_fileGuids(std::move(fileGuids)), m_request(std::move(request)),
      m_host(host), m_art(std::move(art))
{
}

HostedUploadWorkItem::~HostedUploadWorkItem()
{
    if (!m_ran) {
        m_pool.FinishJob(m_key);
        HostedUploadSession::ReportFailure(m_request, m_host, HostedUploadSession::kCancelled);
    }
}

void HostedUploadWorkItem::Run()
{
    m_ran = true;
    // On Linux the nice value of a thread id is the thread's own.
    const auto thread = static_cast<id_t>(gettid());
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current < kBelowNormalNice)
        (void)setpriority(PRIO_PROCESS, thread, kBelowNormalNice);
    {
        HostedUploadSession session(m_fileGuids, m_request, this, m_host, m_art);
        (void)session.Run();
    }
    m_pool.FinishJob(m_key);
}

void HostedUploadWorkItem::OnProgress(int state, int index, int count, double rate)
{
    m_pool.UpdateJobProgress(m_key, state, index, count, rate);
}

void HostedUploadWorkItem::OnMessage(const std::string&)
{
    // The pool reports only progress and the end of a job; the session's texts go nowhere.
}

bool HostedUploadWorkItem::IsCancelled()
{
    return !m_pool.IsJobActive(m_key);
}
