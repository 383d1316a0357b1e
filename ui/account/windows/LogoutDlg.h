#pragma once

#include "core/live/RefCounted.h"
#include "ui/controls/VadroDlg.h"

#include <memory>

class CLiveEvent;
class QTimer;
class VadroNetCore;

namespace platform {
class QtMessageTarget;
}

// "Signing Out": tells every online contact and the server that this client
// leaves, waits for both answers or five seconds, and leaves the user's own
// status offline when it closes. The user cannot close it. While it lives
// the contacts collection gathers its changes and fires them as one. The
// running network core, when there is one, sends the server's part as one
// batch and drops the peer messages still waiting.
class CLogoutDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 5130;
    static constexpr int kTimeoutMs = 5000;
    static constexpr std::uint32_t kServerReplyMessage = 1025;
    static constexpr std::uint32_t kClientReplyMessage = 1026;

    // `core` is the running network core, null while none runs.
    CLogoutDlg(VadroNetCore* core, QWidget* parent);
    ~CLogoutDlg() override;
    CLogoutDlg(const CLogoutDlg&) = delete;
    CLogoutDlg& operator=(const CLogoutDlg&) = delete;

    [[nodiscard]] int Sent() const { return m_sent; }
    [[nodiscard]] int Replies() const { return m_replies; }

    void reject() override;

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void OnReply(std::uint32_t message);

    VadroNetCore* m_core;
    int m_replies = 0;
    int m_sent = 0;
    bool m_offline = false;
    RefPtr<CLiveEvent> m_serverEvent;
    RefPtr<CLiveEvent> m_clientEvent;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    QTimer* m_timer = nullptr;
};
