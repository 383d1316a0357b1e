// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"
#include "ui/account/windows/CreateAccountProgressDlg.h"

#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "netcore/signin/ServerErrorText.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"

#include <QLabel>

#include <memory>

namespace {

// Registers the template on the first call only: the lambda runs once, as the initialiser of a
// function-local static. The constructor calls this in its base initialiser, so the template is in
// place before the base class receives its id.
int CreateAccountTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CCreateAccountProgressDlg;
        RegisterDialogTemplate({D::kTemplateId, "Project Tulk Membership", 220, 56,
                                {{D::kStatusId, K::Static, "", 7, 8, 206, 20},
                                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 85, 34, 50, 16}}});
        return true;
    }();
    return registered ? CCreateAccountProgressDlg::kTemplateId : 0;
}

} // namespace

CCreateAccountProgressDlg::CCreateAccountProgressDlg(const AccountRecord& wanted,
                                                     INetworkDirectoryFetcher* directory, QWidget* parent)
    : CAccountServerDlg(CreateAccountTemplateId(), directory, parent, IDS_CREATE_ACCOUNT_BANNER,
                        "CCreateAccountProgressDlg::m_pEvServerResult")
{
    // The old GUID is dropped because callers read a filled ClientGUID as proof that an account
    // was made. The dialog can also end with IDOK without one.
    m_account = wanted;
    m_account.ClientGUID.clear();
}

bool CCreateAccountProgressDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    if (auto* status = qobject_cast<QLabel*>(GetDlgItem(*this, kStatusId)))
        status->setAlignment(Qt::AlignCenter);
    // Listening comes before the fetch, so the dialog is ready for replies before the first step
    // that can lead to a request.
    ListenForReplies();
    SetStatus(LoadStringText(IDS_CONNECTING_TO_SERVER));
    FetchDirectory();
    return true;
}

// Builds the creation request from m_account and sends it; the answer comes back through OnReply.
void CCreateAccountProgressDlg::OnFetchOver()
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    // Add returns a reference into the request held by message, so the fields are filled in place
    // and must be set before message is moved away below.
    auto& create = message->request->Add<csm::CreateAccount>();
    create.Username = m_account.Username;
    create.Password = m_account.Password;
    create.Email = m_account.EmailAddress;
    create.Alias = m_account.ScreenName;
    // EmailOptIn stays null unless the member asked for news; any non-zero value counts as yes.
    if (m_account.NewsOptIn != 0) {
        create.EmailOptIn = std::make_unique<csm::EmailOptIn>();
        create.EmailOptIn->OptInCodes.push_back(LoadStringText(IDS_NEWS_OPT_IN_CODE));
    }
    SetStatus(LoadStringText(IDS_CREATING_ACCOUNT));
    SendRequest(std::move(message));
}

void CCreateAccountProgressDlg::OnReply(int result, const csm::message* reply)
{
    // A non-zero result is turned into text without looking at reply, which need not be present.
    if (result != 0) {
        Fail(GetServerErrorText(result, nullptr));
        return;
    }
    const csm::CreateAccountResponse* const created =
        reply != nullptr && reply->response ? reply->response->Get<csm::CreateAccountResponse>() : nullptr;
    if (created == nullptr) {
        // A refusal, or an answer that says nothing: either way no account
        // comes, and waiting for one would leave the member with Cancel only.
        Fail(GetServerErrorText(0, reply));
        return;
    }
    // The GUID decides the outcome. With one the account exists and the dialog ends with IDOK;
    // without one the answer means the name is taken, even if the list of suggestions is empty.
    if (created->ClientGUID) {
        m_account.ClientGUID = *created->ClientGUID;
        done(IDOK);
    } else {
        m_suggested = created->SuggestedNames;
        done(kNameTaken);
    }
}

void CCreateAccountProgressDlg::OnNotice(const std::string& text, bool)
{
    // A notice that forbids going on is followed by the directory's stop,
    // which ends the flow and with it the start of the program.
    (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER, this);
}

// Ends the dialog with IDCANCEL after showing the reason. An empty text is replaced by a general
// server error, so the member does not get a blank message.
void CCreateAccountProgressDlg::Fail(std::string text)
{
    if (text.empty())
        text = LoadStringText(IDS_ACCOUNT_SERVER_ERROR);
    // The status line is emptied first, so it no longer claims progress while the message is up.
    SetStatus({});
    (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER, this);
    done(IDCANCEL);
}
