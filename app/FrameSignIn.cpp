#include "app/FrameSignIn.h"

#include "app/FrameMessages.h"

#include <chrono>
#include <memory>

namespace {

// How often a run that waits for the window's answer looks for its cancel.
constexpr auto kAnswerPoll = std::chrono::milliseconds(50);

} // namespace

CFrameSignIn::CFrameSignIn(ISignInCore* core, platform::MessageTargetRef window, Clock& clock)
    : LoginController(core, clock), m_window(std::move(window))
{
    SetProgressCallback(this);
}

void CFrameSignIn::Detach()
{
    SetProgressCallback(nullptr);
    Cancel();
}

void CFrameSignIn::OnLoginStateChanged(int state)
{
    (void)platform::PostMessage(m_window, UI_LOGIN_STATE, Sender(), static_cast<std::uintptr_t>(state));
}

bool CFrameSignIn::OnUpdateOffered(const std::string& updateUrl, int kind)
{
    auto offer = std::make_unique<UpdateOffer>();
    offer->url = updateUrl;
    offer->kind = kind;
    std::future<bool> answer = offer->answer.get_future();
    if (!platform::PostMessage(m_window, UI_LOGIN_UPDATE, Sender(), std::move(offer)))
        return false;
    // A cancelled run stops waiting: the window's thread may be the one
    // waiting for the run (the core's shut-down), and answers no more.
    while (answer.wait_for(kAnswerPoll) != std::future_status::ready) {
        if (IsCancelled())
            return false;
    }
    // A message dropped with the window breaks the promise: no update.
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return false;
    }
}

void CFrameSignIn::OnLoginRejected(int errorCode, bool /*show*/)
{
    (void)platform::PostMessage(m_window, UI_LOGIN_REJECTED, Sender(), static_cast<std::uintptr_t>(errorCode));
}

void CFrameSignIn::OnLoginError(const std::string& message, bool show)
{
    (void)platform::PostMessage(m_window, UI_LOGIN_ERROR, Sender(), std::make_unique<Report>(Report {message, show}));
}

void CFrameSignIn::OnLoginFinished()
{
    (void)platform::PostMessage(m_window, UI_LOGIN_FINISHED, Sender(), 0);
}

void CFrameSignIn::OnFatalError(const std::string& message, bool continueFlag)
{
    (void)platform::PostMessage(m_window, UI_LOGIN_FATAL, Sender(), std::make_unique<Report>(Report {message, continueFlag}));
}
