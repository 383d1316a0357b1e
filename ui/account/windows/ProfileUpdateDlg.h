#pragma once

#include "core/live/RefCounted.h"
#include "ui/controls/VadroDlg.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CLiveEvent;
class CLiveOption;

namespace platform {
class QtMessageTarget;
}

// "Profile": uploads what the member changed in the options (the identity,
// the profile, the avatar) and closes with IDOK once every upload it started
// has answered, at once when it started none; Cancel answers IDCANCEL and
// leaves the answers to nobody. The identity and profile answers share one
// reply event and are counted without telling them apart; the avatar upload
// runs on a thread of its own and posts its outcome.
class CProfileUpdateDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 14115;
    static constexpr int kProgressId = 4135;
    static constexpr std::uint32_t kReplyMessage = 1025;
    static constexpr std::uint32_t kAvatarMessage = 1026;

    CProfileUpdateDlg(CLiveOption& userSettings, bool identity, bool profile, bool avatar, QWidget* parent);
    ~CProfileUpdateDlg() override;
    CProfileUpdateDlg(const CProfileUpdateDlg&) = delete;
    CProfileUpdateDlg& operator=(const CProfileUpdateDlg&) = delete;

    // Whether an upload failed; read after the dialog closed.
    [[nodiscard]] bool HasFailed() const { return m_failed; }
    [[nodiscard]] int Total() const { return m_total; }
    [[nodiscard]] int Done() const { return m_done; }

    // Before the dialog opens: the identity goes with this password in place
    // of the stored one (a password change the server has yet to take).
    void SetIdentityPassword(const std::string& password) { m_password = password; }
    // Sends "UpdateNetworkIdentity" from the settings with the reply event.
    void SendIdentity();

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnMessage(std::uint32_t message, std::uintptr_t wParam);
    void CountAnswer();
    // A request the core refused counts as a failed answer.
    void FailLater();

    CLiveOption& m_settings;
    bool m_identity;
    bool m_profile;
    bool m_avatar;
    std::optional<std::string> m_password;
    int m_total = 0;
    int m_done = 0;
    bool m_failed = false;
    RefPtr<CLiveEvent> m_event;
    std::shared_ptr<platform::QtMessageTarget> m_target;
};
