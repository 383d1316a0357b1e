/*
 * Asks for the password of the account whose settings it is given, with the username shown but
 * locked. OnInitDialog loads the fields from those settings; OnSignIn checks them, stores the
 * password and the automatic sign-in choice, and ends with IDOK. The other-account link ends with
 * kSwitchAccount and stores nothing. The caller learns the outcome from the result code and finds
 * the values in the settings.
 */
#include "ui/account/windows/ClientLoginDlg.h"

#include "app/services/WebLinks.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/WebLinkClick.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticLink.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdint>
#include <string>

namespace {

constexpr int kSignInBanner = 16048;

// Registers the layout on the first call only; the constructor needs the id, and so the
// registration, before its base class is built.
int ClientLoginTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CClientLoginDlg;
        RegisterDialogTemplate(
            {D::kTemplateId, "Project Tulk Sign In", 230, 118,
             {{IDC_STATIC, K::Static, "&Username:", 10, 12, 56, 10},
              {D::kUserNameId, K::Edit, "", 70, 10, 150, 12},
              {IDC_STATIC, K::Static, "&Password:", 10, 30, 56, 10},
              {D::kPasswordId, K::Edit, "", 70, 28, 150, 12},
              {D::kAutoLoginId, K::CheckBox, "Sign me in &automatically", 70, 46, 150, 10},
              {D::kLostPasswordLinkId, K::Custom, "Click here to retrieve a lost password", 70, 60, 150, 10},
              {D::kOtherAccountLinkId, K::Custom, "Create a new account or sign in with a different account", 10, 76,
               210, 10},
              {IDC_STATIC, K::Frame, "", 7, 92, 216, 1},
              {D::kSignInId, K::OwnerDrawButton, "&Sign In!", 119, 98, 50, 16},
              {IDCANCEL, K::OwnerDrawButton, "&Cancel", 173, 98, 50, 16}}});
        return true;
    }();
    return registered ? CClientLoginDlg::kTemplateId : 0;
}

QLineEdit* Edit(const QWidget& dialog, int id)
{
    return qobject_cast<QLineEdit*>(GetDlgItem(dialog, id));
}

} // namespace

CClientLoginDlg::CClientLoginDlg(CLiveOption& userSettings, QWidget* parent)
    : CVadroDlg(ClientLoginTemplateId(), parent, IDS_SIGN_IN_BANNER, kSignInBanner), m_settings(userSettings)
{
    // The button has an id of its own rather than IDOK, so it needs this handler to get the checks
    // of OnSignIn before the dialog closes.
    OnCommandId(kSignInId, [this] { OnSignIn(); });
}

QWidget* CClientLoginDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The template's two Custom items are both links. One is picked out by id and the other falls
    // to the else branch, so a further Custom item would also open the lost-password page unless
    // it gets its own case.
    if (item.kind != DlgItemKind::Custom)
        return CVadroDlg::CreateDlgItem(item);
    auto* link = new CStaticLink(Theme());
    link->setText(QString::fromStdString(item.text));
    if (item.id == kOtherAccountLinkId)
        link->SetClickHandler([this](CStaticLink&, void*) { done(kSwitchAccount); }, nullptr);
    else
        link->SetClickHandler(OnWebLinkClicked, WebLinkKindValue(kLostPasswordWebLink));
    return link;
}

bool CClientLoginDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    std::string user;
    std::uint32_t autoLogin = 0;
    (void)m_settings.GetStdString("Username", user);
    const std::string password = LoadNetworkPassword(m_settings);
    // A setting that cannot be read counts as off, which also leaves the password field empty
    // below.
    if (!m_settings.GetDWORD("AutoLogin", autoLogin))
        autoLogin = 0;
    QLineEdit* const userEdit = Edit(*this, kUserNameId);
    QLineEdit* const passwordEdit = Edit(*this, kPasswordId);
    if (userEdit) {
        userEdit->setText(QString::fromStdString(user));
        // A disabled edit still gives its text to EditText, so OnSignIn can read the name that the
        // member cannot change here.
        userEdit->setEnabled(false);
        userEdit->selectAll();
    }
    // Set before the password is filled in, so it does not stand in the field as readable text.
    MakePasswordEdits(*this, {kPasswordId});
    if (passwordEdit) {
        // The stored password fills the field only for a member who signs
        // in automatically anyway.
        if (autoLogin != 0)
            passwordEdit->setText(QString::fromStdString(password));
        // With the whole text selected, typing replaces a filled-in password. Focus goes here
        // because the username field is disabled.
        passwordEdit->selectAll();
        passwordEdit->setFocus();
    }
    if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(*this, kAutoLoginId)))
        check->setChecked(autoLogin != 0);
    TellWhenAutoSignInAsksAtStart(*this, kAutoLoginId);
    // False goes with the focus set above; CAccountMgmtDlg, which sets none, returns true.
    return false;
}

// Both the button and the Enter key come here. A failed check shows its message and returns with
// the dialog open and nothing stored.
void CClientLoginDlg::OnSignIn()
{
    // Lower-cased through QString, which also handles letters outside ASCII: "Anna" is checked as
    // "anna". The result serves the check and the message below and is not written back to the
    // settings.
    const std::string user = QString::fromStdString(EditText(*this, kUserNameId)).toLower().toStdString();
    const std::string password = EditText(*this, kPasswordId);
    if (!IsValidUserName(user)) {
        (void)ShowMessageDlg(IDS_USERNAME_INVALID, IDB_MESSAGE_BANNER, this);
        return;
    }
    if (password.empty()) {
        (void)ShowMessageDlg(IDS_PASSWORD_REQUIRED, IDB_MESSAGE_BANNER, this);
        return;
    }
    const auto* check = qobject_cast<QCheckBox*>(GetDlgItem(*this, kAutoLoginId));
    // A missing box counts as unticked. In the condition below the store call stands first, so the
    // password is stored whatever the box says; with the operands swapped, an unticked box would
    // skip it.
    const bool autoLogin = check && check->isChecked();
    // Only a member who signs in by themselves next time misses a password
    // the keyring did not take.
    if (!StoreNetworkPassword(m_settings, password) && autoLogin)
        ShowPasswordNotKept(user, this);
    // Written on every sign-in, so unticking the box clears an earlier 1. The choice is kept even
    // when the password was not.
    m_settings.SetDWORD("AutoLogin", autoLogin ? 1 : 0, false);
    done(IDOK);
}

void CClientLoginDlg::keyPressEvent(QKeyEvent* event)
{
    // Covers the main Enter key and the one on the keypad. Returning without the base call keeps
    // the base class's own handling of Enter from acting as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnSignIn();
        return;
    }
    CVadroDlg::keyPressEvent(event);
}
