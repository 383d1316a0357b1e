/*
 * Sends up to three updates, identity, profile and avatar, and shows how many have been answered.
 * OnInitDialog sets up the message target and event, fixes the total, then starts the chosen
 * parts. Server replies and the avatar result arrive in OnMessage, while a request that could not
 * be sent goes through FailLater; each path ends in CountAnswer, which closes the dialog at the
 * total. Failures set m_failed and do not stop the other parts.
 */
#include "ui/account/windows/ProfileUpdateDlg.h"

#include "app/services/ProfileService.h"
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "netcore/directory/CheckServerReply.h"
#include "platform/MessageTarget.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/account/ProfileExchange.h"
#include "ui/controls/ColorProgressCtrl.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QMetaObject>

namespace csm {
class message;
}

namespace {

constexpr int kProfileUpdateBanner = 16048;

int ProfileUpdateTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CProfileUpdateDlg::kTemplateId, "Profile", 226, 46,
                                {{CProfileUpdateDlg::kProgressId, K::Custom, "", 7, 7, 212, 10},
                                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 169, 23, 50, 16}}});
        return true;
    }();
    return registered ? CProfileUpdateDlg::kTemplateId : 0;
}

} // namespace

CProfileUpdateDlg::CProfileUpdateDlg(CLiveOption& userSettings, bool identity, bool profile, bool avatar,
                                     QWidget* parent)
    : CVadroDlg(ProfileUpdateTemplateId(), parent, IDS_UPDATING_IDENTITY, kProfileUpdateBanner),
      m_settings(userSettings), m_identity(identity), m_profile(profile), m_avatar(avatar)
{
}

CProfileUpdateDlg::~CProfileUpdateDlg()
{
    // The event is reference counted and may outlive the dialog, so its subscription is removed
    // here. Both are null if OnInitDialog never ran.
    if (m_event && m_target)
        (void)m_event->UnsubscribeWindow(m_target, kReplyMessage);
}

QWidget* CProfileUpdateDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == kProgressId)
        return new CColorProgressCtrl(Theme());
    return CVadroDlg::CreateDlgItem(item);
}

bool CProfileUpdateDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    m_target = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message.id, message.wParam);
    });
    RefCountImpl<CLiveEvent>* event = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&event);
    if (event != nullptr) {
        event->SetName("CProfileUpdateDlg::m_pEvSvrMsg");
        m_event = RefPtr<CLiveEvent>::Adopt(event);
        (void)m_event->SubscribeWindow(m_target, kReplyMessage);
    }
    // Each chosen part counts as one step: identity and avatar without profile give 2. The total
    // is set before anything is sent, because CountAnswer compares against it.
    m_total = int{m_identity} + int{m_profile} + int{m_avatar};
    if (auto* bar = dynamic_cast<CColorProgressCtrl*>(GetDlgItem(*this, kProgressId))) {
        bar->SetRange(0, m_total);
        bar->SetPos(0);
    }
    if (m_total == 0) {
        // Nothing to wait for: closed once the dialog runs.
        QMetaObject::invokeMethod(this, [this] { done(IDOK); }, Qt::QueuedConnection);
        return true;
    }
    if (m_identity)
        SendIdentity();
    if (m_profile && !SendSetProfile(m_settings, m_event.get()))
        FailLater();
    if (m_avatar) {
        // On a thread of the session's, which its end waits for: the post
        // finds no window after Cancel, and the upload goes on without it.
        const auto tell = [target = platform::MessageTargetRef(m_target)](bool uploaded) {
            (void)platform::PostMessage(target, kAvatarMessage, uploaded ? 1 : 0, 0);
        };
        // Without a profile service the failure is posted by the same callback, so it is counted
        // in OnMessage like a real upload result.
        if (IProfileService* const profiles = CurrentInstance<IProfileService>::Get())
            profiles->StartOwnAvatarUpload(m_settings, tell);
        else
            tell(false); // no session to upload in
    }
    return true;
}

void CProfileUpdateDlg::SendIdentity()
{
    // A password set in m_password wins, even an empty one; otherwise the stored one is loaded.
    const std::string password = m_password ? *m_password : LoadNetworkPassword(m_settings);
    if (!SendUpdateNetworkIdentity(m_settings, password, m_event.get()))
        FailLater();
}

// Queued because OnInitDialog is still running, when done would come too early. Qt drops the call
// if the dialog is destroyed first.
void CProfileUpdateDlg::FailLater()
{
    // Counted once the dialog runs, like an answer.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_failed = true;
            CountAnswer();
        },
        Qt::QueuedConnection);
}

void CProfileUpdateDlg::OnMessage(std::uint32_t message, std::uintptr_t wParam)
{
    if (message == kAvatarMessage) {
        if (wParam == 0)
            m_failed = true;
        CountAnswer();
        return;
    }
    // Takes one reply off the event for this window. If there is none, nothing is counted.
    ArgList* const args = m_event ? m_event->PopArgsForWindow(m_target, kReplyMessage) : nullptr;
    if (args == nullptr)
        return;
    // The size is checked before slot 2 is read. A list without a message counts as a failed
    // answer, not as a missing one.
    const auto* const reply = args->size() > 2 ? args->Get<csm::message*>(2) : nullptr;
    if (reply == nullptr || !CheckServerReply(args->Get<std::int32_t>(0), *reply))
        m_failed = true;
    // Released only after the check, since reply was taken out of this list.
    args->Release();
    CountAnswer();
}

// Must run exactly once per part, because the dialog closes only when m_done equals m_total. It
// ends with IDOK even after failures; m_failed carries those.
void CProfileUpdateDlg::CountAnswer()
{
    ++m_done;
    if (auto* bar = dynamic_cast<CColorProgressCtrl*>(GetDlgItem(*this, kProgressId)))
        bar->SetPos(m_done);
    if (m_done == m_total)
        done(IDOK);
}
