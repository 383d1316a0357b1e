// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"
#include "ui/account/windows/SignInExistingDlg.h"

#include "app/services/WebLinks.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "netcore/signin/ServerErrorText.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/ProgramIcon.h"
#include "ui/account/windows/WebLinkClick.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticLink.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>
#include <string>

namespace {


int SignInExistingTemplateId()
{
    // The static's initializer runs once, at the first call, so opening the dialog again does not
    // register the template twice. The constructor calls this while building its base, which puts
    // the registration ahead of the base's use of the id.
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CSignInExistingDlg;
        RegisterDialogTemplate(
            {D::kTemplateId, "Project Tulk", 230, 132,
             {{IDC_STATIC, K::Static,
               "Enter your Project Tulk username and password and click the Sign In button.", 10, 6, 210, 18},
              {IDC_STATIC, K::Static, "&Username:", 10, 30, 56, 10},
              {D::kUserNameId, K::Edit, "", 70, 28, 150, 12},
              {IDC_STATIC, K::Static, "&Password:", 10, 48, 56, 10},
              {D::kPasswordId, K::Edit, "", 70, 46, 150, 12},
              {D::kLostPasswordLinkId, K::Custom, "Click here to retrieve a lost password", 70, 62, 150, 10},
              {D::kStatusId, K::Static, "", 10, 78, 210, 20},
              {IDC_STATIC, K::Frame, "", 7, 104, 216, 1},
              {D::kSignInId, K::OwnerDrawButton, "&Sign In", 119, 110, 50, 16},
              {IDCANCEL, K::OwnerDrawButton, "Cancel", 173, 110, 50, 16}}});
        return true;
    }();
    return registered ? CSignInExistingDlg::kTemplateId : 0;
}

} // namespace

CSignInExistingDlg::CSignInExistingDlg(INetworkDirectoryFetcher* directory, QWidget* parent)
    : CAccountServerDlg(SignInExistingTemplateId(), directory, parent, IDS_SIGN_IN_EXISTING_BANNER,
                        "CSignInExistingDlg::m_pEvServerResult")
{
    // The button has an id of its own instead of IDOK, so a click starts the sign-in and leaves
    // the dialog open; OnReply closes it with IDOK after the server accepts the account.
    OnCommandId(kSignInId, [this] { OnSignIn(); });
}

QWidget* CSignInExistingDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The lost-password link is the template's one Custom item, so the kind alone identifies it
    // and its id needs no check.
    if (item.kind != DlgItemKind::Custom)
        return CVadroDlg::CreateDlgItem(item);
    auto* link = new CStaticLink(Theme());
    link->setText(QString::fromStdString(item.text));
    // The page kind travels as the handler's pointer-sized data; OnWebLinkClicked turns it back
    // into a number.
    link->SetClickHandler(OnWebLinkClicked, WebLinkKindValue(kLostPasswordWebLink));
    return link;
}

bool CSignInExistingDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    setWindowIcon(ProgramIcon());
    ListenForReplies();
    MakePasswordEdits(*this, {kPasswordId});
    return true;
}

void CSignInExistingDlg::OnSignIn()
{
    // The name is checked as typed: the server knows it in its own case.
    const std::string user = EditText(*this, kUserNameId);
    // The first failed check decides the message: with both fields empty the member is told about
    // the name, not the password. The form of the name is looked at last, once both fields hold
    // something. Zero means nothing was refused.
    unsigned refusal = 0;
    if (user.empty())
        refusal = IDS_USERNAME_REQUIRED;
    else if (EditText(*this, kPasswordId).empty())
        refusal = IDS_PASSWORD_REQUIRED;
    else if (!IsValidUserName(user))
        refusal = IDS_USERNAME_INVALID;
    if (refusal != 0) {
        (void)ShowMessageDlg(refusal, IDB_MESSAGE_BANNER, this);
        return;
    }
    // The controls are locked and the status is set before the fetch starts. OnFetchOver writes a
    // status of its own, which a later call here would overwrite.
    SetWaiting(true);
    SetStatus(LoadStringText(IDS_CONNECTING_TO_SERVER));
    FetchDirectory();
}

// Second step of the sign-in, after FetchDirectory. The fields are read again instead of being
// kept from OnSignIn; SetWaiting has disabled them since, so the member cannot have typed anything
// different from what was checked.
void CSignInExistingDlg::OnFetchOver()
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    auto& validate = message->request->Add<csm::ValidateAccount>();
    validate.Username = EditText(*this, kUserNameId);
    validate.Password = EditText(*this, kPasswordId);
    SetStatus(LoadStringText(IDS_VALIDATING_ACCOUNT));
    SendRequest(std::move(message));
}

void CSignInExistingDlg::OnReply(int result, const csm::message* reply)
{
    // Success needs both a zero result and a ValidateAccountResponse inside the reply. A zero
    // result with no reply, no response or another kind of response gives null here and is handled
    // as a refusal below.
    const csm::ValidateAccountResponse* const valid =
        result == 0 && reply != nullptr && reply->response ? reply->response->Get<csm::ValidateAccountResponse>()
                                                           : nullptr;
    if (valid != nullptr) {
        // Cleared first, so no field from earlier use survives beside the three set here. The name
        // and password come from the still disabled fields and are therefore the ones the server
        // was asked about.
        m_account = {};
        m_account.ClientGUID = valid->ClientGUID;
        m_account.Username = EditText(*this, kUserNameId);
        m_account.Password = EditText(*this, kPasswordId);
        done(IDOK);
        return;
    }
    // The reply is passed on only with a zero result, where it may carry the server's own refusal;
    // otherwise the text comes from the result code alone. If neither gives a text, a general
    // account server error is shown.
    std::string text = GetServerErrorText(result, result == 0 ? reply : nullptr);
    SetStatus(text.empty() ? LoadStringText(IDS_ACCOUNT_SERVER_ERROR) : text);
    // The fields must be enabled again before the focus is set, because Qt gives no keyboard focus
    // to a disabled widget. Selecting the whole name lets the member type over it at once; the
    // password stays as typed.
    SetWaiting(false);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(*this, kUserNameId))) {
        edit->setFocus();
        edit->selectAll();
    }
}

// Locks or frees the inputs for the length of one attempt: OnSignIn locks them, a refusal in
// OnReply frees them. Cancel is left out, so it stays usable while waiting. The Sign In button's
// state also tells keyPressEvent whether an attempt is running.
void CSignInExistingDlg::SetWaiting(bool waiting)
{
    for (const int id : {kSignInId, kUserNameId, kPasswordId}) {
        if (QWidget* control = GetDlgItem(*this, id))
            control->setEnabled(!waiting);
    }
}

void CSignInExistingDlg::keyPressEvent(QKeyEvent* event)
{
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter. Both stop here and do
    // not reach the base class, even when the press is ignored because the button is disabled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter while waiting must not send a second request.
        if (QWidget* button = GetDlgItem(*this, kSignInId); button == nullptr || button->isEnabled())
            OnSignIn();
        return;
    }
    CVadroDlg::keyPressEvent(event);
}
