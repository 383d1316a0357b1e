#pragma once

#include "netcore/signin/ILoginControllerProgressCallback.h"
#include "netcore/signin/LoginController.h"
#include "platform/MessageTarget.h"

#include <cstdint>
#include <future>
#include <string>

// One sign-in attempt of the main window: a LoginController that reports
// its own progress to the window as posted messages, so that its thread
// never touches a widget, and a report that comes after the window has gone
// is dropped. Only an offered update waits, for the window's answer (false
// when the window is gone). The window's reports live as long as the
// attempt, and the attempt's thread keeps it alive while it runs. Made as
// RefCountImpl<CFrameSignIn>. Every report carries the attempt's address in
// its WPARAM, so that the window ignores those of an attempt it let go; the
// state or refusal code is the LPARAM, a text report the payload.
class CFrameSignIn : public LoginController, public ILoginControllerProgressCallback {
public:
    // What an offered update posts: the window sets the answer.
    struct UpdateOffer {
        std::string url;
        int kind = 0;
        mutable std::promise<bool> answer;
    };
    // An error or fatal message: its text and flag.
    struct Report {
        std::string text;
        bool flag = false;
    };

    // Signs in to `core` (may be null).
    CFrameSignIn(ISignInCore* core, platform::MessageTargetRef window, Clock& clock);

    // One count for both sides, given by RefCountImpl.
    long AddRef() override = 0;
    long Release() override = 0;

    // Stops the reports and asks the run to end after its current step,
    // without waiting for it: the core's shut-down waits for it instead.
    void Detach();

    void OnLoginStateChanged(int state) override;
    bool OnUpdateOffered(const std::string& updateUrl, int kind) override;
    void OnLoginRejected(int errorCode, bool show) override;
    void OnLoginError(const std::string& message, bool show) override;
    void OnLoginFinished() override;
    void OnFatalError(const std::string& message, bool continueFlag) override;

    // What the reports carry to name this attempt.
    std::uintptr_t Sender() const { return reinterpret_cast<std::uintptr_t>(this); }

private:
    platform::MessageTargetRef m_window;
};
