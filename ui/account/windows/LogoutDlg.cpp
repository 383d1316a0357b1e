#include "ui/account/windows/LogoutDlg.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "core/text/StringIds.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/peers/PeerMessenger.h"
#include "netcore/VadroNetCore.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/DialogTemplate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

namespace {

constexpr int kBannerBitmap = 16048;

int LogoutTemplateId()
{
    static const bool registered = [] {
        RegisterDialogTemplate({CLogoutDlg::kTemplateId, "Signing Out", 251, 25,
                                {{IDC_STATIC, DlgItemKind::Static, "Please wait...", 7, 7, 237, 11}}});
        return true;
    }();
    return registered ? CLogoutDlg::kTemplateId : 0;
}

RefPtr<CLiveEvent> MakeEvent(const char* label)
{
    RefCountImpl<CLiveEvent>* event = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&event);
    if (event == nullptr)
        return nullptr;
    event->SetName(label);
    return RefPtr<CLiveEvent>::Adopt(event);
}

} // namespace

CLogoutDlg::CLogoutDlg(VadroNetCore* core, QWidget* parent)
    : CVadroDlg(LogoutTemplateId(), parent, IDS_SIGNING_OUT, kBannerBitmap), m_core(core)
{
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                   ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    // The sign-out's status changes reach the contact list in one update.
    if (CBaseCollection* const contacts = ContactCollection.load())
        contacts->SetNotify(false);
}

CLogoutDlg::~CLogoutDlg()
{
    if (CBaseCollection* const contacts = ContactCollection.load())
        contacts->SetNotify(true);
    if (m_target) {
        if (m_serverEvent)
            (void)m_serverEvent->UnsubscribeWindow(m_target, kServerReplyMessage);
        if (m_clientEvent)
            (void)m_clientEvent->UnsubscribeWindow(m_target, kClientReplyMessage);
    }
}

bool CLogoutDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    if (m_core != nullptr) {
        (void)m_core->BeginServerBatch();
        // A chat line still waiting for its answer goes to the server for
        // delivery, in the batch ahead of the sign-out; the other requests
        // still waiting are told they failed.
        (void)m_core->RelayPendingQueries(); // answers 0
        m_core->GetPeerMessenger().AbandonPending();
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { done(IDOK); });
    m_timer->start(kTimeoutMs);

    m_target = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnReply(message.id);
    });
    m_serverEvent = MakeEvent("CLogoutDlg::m_pEvServerResult");
    m_clientEvent = MakeEvent("CLogoutDlg::m_pEvClientResult");
    if (m_serverEvent)
        (void)m_serverEvent->SubscribeWindow(m_target, kServerReplyMessage);
    if (m_clientEvent)
        (void)m_clientEvent->SubscribeWindow(m_target, kClientReplyMessage);

    // The results are not looked at: the time-out ends the wait in any case.
    (void)SendOfflineStatusToContacts(m_clientEvent.get());
    ++m_sent;
    (void)SendClientLogoff(m_serverEvent.get());
    ++m_sent;
    if (m_core != nullptr)
        (void)m_core->SubmitServerBatch();
    return true;
}

void CLogoutDlg::OnReply(std::uint32_t message)
{
    CLiveEvent* const event = message == kServerReplyMessage ? m_serverEvent.get() : m_clientEvent.get();
    if (event == nullptr)
        return;
    if (ArgList* const args = event->PopArgsForWindow(m_target, message))
        args->Release();
    if (++m_replies == m_sent)
        done(IDOK);
}

void CLogoutDlg::done(int result)
{
    if (!m_offline) {
        m_offline = true;
        if (m_timer != nullptr)
            m_timer->stop();
        SetOnlineStatus("0000", true);
    }
    CVadroDlg::done(result);
}

void CLogoutDlg::reject()
{
    // The sign-out cannot be cancelled: the dialog ends when the replies are in or the time is up.
}

void CLogoutDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do not end the sign-out.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CVadroDlg::keyPressEvent(event);
}

void CLogoutDlg::closeEvent(QCloseEvent* event)
{
    if (!m_offline)
        event->ignore();
    else
        CVadroDlg::closeEvent(event);
}
