// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "protocol/CsmMessage.h"
#include "ui/account/windows/AccountServerDlg.h"

#include "app/services/UpdateDownload.h"
#include "app/services/windows/AutoUpdateDlg.h"
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "netcore/signin/NetworkDirectoryEventConnector.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/shared/UiBridge.h"
#include "platform/qt/QtMessageTarget.h"
#include "protocol/VNCResult.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QLabel>

namespace {
constexpr int kAccountBanner = 16048;
}

CAccountServerDlg::CAccountServerDlg(int templateId, INetworkDirectoryFetcher* directory, QWidget* parent,
                                     unsigned bannerId, const char* eventName)
    : CVadroDlg(templateId, parent, bannerId, kAccountBanner), m_directory(directory), m_eventName(eventName)
{
}

// Covers a dialog destroyed without passing through done().
CAccountServerDlg::~CAccountServerDlg()
{
    StopListening();
}

bool CAccountServerDlg::GetAccount(AccountRecord& record) const
{
    record = m_account;
    return true;
}

// The target comes first because the subscription is made on it. Its callback captures this
// dialog, so StopListening must run before the dialog goes away.
void CAccountServerDlg::ListenForReplies()
{
    m_target = std::make_shared<platform::QtMessageTarget>(
        this, [this](const platform::Message& message) { OnMessage(message); });
    m_event = MakeRefCounted<CLiveEvent>();
    m_event->SetName(m_eventName);
    (void)m_event->SubscribeWindow(m_target, kReplyMessage);
}

// May be called twice, as by done() and then the destructor: the first call resets m_target, so
// the second finds nothing to unsubscribe. m_event is kept.
void CAccountServerDlg::StopListening()
{
    if (m_event && m_target)
        (void)m_event->UnsubscribeWindow(m_target, kReplyMessage);
    m_target.reset();
}

// Call ListenForReplies first, as it creates the target. When the fetch cannot start, the end
// message is posted to the dialog's own target, so OnFetchOver is reached through OnMessage just
// as after a real fetch.
void CAccountServerDlg::FetchDirectory()
{
    if (!m_target || !FetchNetworkDirectoryForWindow(m_directory, m_target))
        (void)platform::PostMessage(m_target, UiBridge::kFetchOver, 0, 0);
}

// On refusal OnReply runs before this function returns, so a caller must have its own state ready
// before sending.
void CAccountServerDlg::SendRequest(std::unique_ptr<csm::message> message)
{
    if (!SendServerMessage(std::move(message), m_event.get()))
        OnReply(VNC_Error, nullptr);
}

void CAccountServerDlg::SetStatus(const std::string& text)
{
    if (auto* status = qobject_cast<QLabel*>(GetDlgItem(*this, kStatusId)))
        status->setText(QString::fromStdString(text));
}

// The flag goes up before the unsubscribing, so a message that still arrives during or after
// closing is dropped at the top of OnMessage.
void CAccountServerDlg::done(int result)
{
    m_closed = true;
    StopListening();
    CVadroDlg::done(result);
}

void CAccountServerDlg::OnMessage(const platform::Message& message)
{
    if (m_closed)
        return;
    switch (message.id) {
    case kReplyMessage:
        // A message with no arguments waiting is ignored. Argument 0 is the result code and
        // argument 2, when there are more than two, the reply. Release comes after OnReply because
        // the reply pointer was taken from these arguments; an OnReply that wants to keep data
        // must copy it.
        if (ArgList* const args = m_event->PopArgsForWindow(m_target, kReplyMessage)) {
            const int result = args->Get<std::int32_t>(0);
            const auto* const reply = args->size() > 2 ? args->Get<const csm::message*>(2) : nullptr;
            OnReply(result, reply);
            args->Release();
        }
        break;
    case UiBridge::kCannotContinue:
        // No GUID yet, so the flow ends without an account.
        done(IDOK);
        break;
    case UiBridge::kFetchOver:
        OnFetchOver();
        break;
    case UiBridge::kUpdateOffered: {
        // lParam points at the sender's question, which must stay alive until the update dialog
        // has returned and the answer is set.
        const auto* question = reinterpret_cast<const UiBridge::UpdateQuestion*>(message.lParam);
        question->answer.set_value(RunProductUpdate(this, question->url, true, question->required, UpdatePublicKey()));
        break;
    }
    case UiBridge::kServerMessage:
        // The text is borrowed through lParam for this call; a nonzero wParam becomes a true
        // continueFlag.
        OnNotice(*reinterpret_cast<const std::string*>(message.lParam), message.wParam != 0);
        break;
    default:
        break;
    }
}
