/*
 * Shows the registration form and collects a checked account record without contacting the server.
 * The caller passes earlier values in through SetAccount before running the dialog, since
 * OnInitDialog copies them into the edits. CreateDlgItem builds the custom controls while the base
 * class sets up the template. OnCreate reads the edits back, refuses bad input with a message, and
 * otherwise stores the values in m_account and ends with IDOK, after which GetAccount hands them
 * out. The links and picture buttons open other dialogs on top or leave with kSignInExisting.
 */
#include "ui/account/windows/GuestRegisterDlg.h"

#include "app/services/StringResource.h"
#include "app/services/WebLinks.h"
#include "app/services/windows/FlashHostDlg.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/ProgramIcon.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/LimitedEdit.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/RichReadDlg.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/people/EmailAddress.h"

#include <QCheckBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>

#include <map>

namespace {

constexpr int kRegisterBanner = 16048;
constexpr int kHeaderFont = 15;
constexpr int kPrivacyPage = 3;
// Both ends are included, and the template uses all five ids from 4085 to 4089. An unrelated
// custom item numbered inside this range would be built as a frame.
constexpr int kFirstFrameId = 4085;
constexpr int kLastFrameId = 4089;
constexpr int kHowItWorksBitmap = 14153;
constexpr int kBenefitsBitmap = 14157;

// The edits and their length limits.
const std::map<int, int>& EditLimits()
{
    using D = CGuestRegisterDlg;
    // The map also decides which custom items are edits: CreateDlgItem makes a CLimitedEdit for
    // each id found here. An edit left out of it would be built as something else.
    static const std::map<int, int> limits{{D::kUserNameId, 40}, {D::kScreenNameId, 40}, {D::kPasswordId, 20},
                                           {D::kConfirmId, 20},  {D::kEmailId, 80}};
    return limits;
}

int GuestRegisterTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CGuestRegisterDlg;
        RegisterDialogTemplate(
            {D::kTemplateId, "Project Tulk Network", 364, 262,
             {{D::kHeaderId, K::Static, "", 7, 4, 280, 26},
              {4085, K::Custom, "User details", 7, 34, 280, 48},
              {IDC_STATIC, K::Static, "&Username:", 14, 48, 82, 10},
              {D::kUserNameId, K::Custom, "", 98, 46, 182, 12},
              {IDC_STATIC, K::Static, "&Screen name:", 14, 64, 82, 10},
              {D::kScreenNameId, K::Custom, "", 98, 62, 182, 12},
              {4086, K::Custom, "Password", 7, 86, 280, 48},
              {IDC_STATIC, K::Static, "P&assword:", 14, 100, 82, 10},
              {D::kPasswordId, K::Custom, "", 98, 98, 182, 12},
              {IDC_STATIC, K::Static, "&Confirm Password:", 14, 116, 82, 10},
              {D::kConfirmId, K::Custom, "", 98, 114, 182, 12},
              {4087, K::Custom, "Email address", 7, 138, 280, 74},
              {IDC_STATIC, K::Static, "&Email (optional):", 14, 152, 82, 10},
              {D::kEmailId, K::Custom, "", 98, 150, 182, 12},
              {D::kPolicyLinkId, K::Custom, "Email and privacy policy", 98, 164, 182, 10},
              {D::kNewsId, K::CheckBox, "Yes, I would like to receive Project Tulk product update news", 14, 178,
               270, 10},
              {IDC_STATIC, K::Static, "(your email address will NOT be shared or used for other purposes)", 14, 192,
               270, 18},
              {D::kHowItWorksId, K::Custom, "", 296, 40, 60, 46},
              {IDC_STATIC, K::Static, "How Tulk Works", 296, 88, 64, 20},
              {D::kBenefitsId, K::Custom, "", 296, 110, 60, 46},
              {IDC_STATIC, K::Static, "Benefits", 296, 158, 60, 10},
              {4088, K::Custom, "", 7, 216, 350, 1},
              {D::kCreateId, K::OwnerDrawButton, "Create a New &Project Tulk Account", 102, 222, 160, 16},
              {D::kExistingLinkId, K::Custom, "Sign in with an existing Project Tulk account", 7, 246, 200, 10},
              {4089, K::Custom, "", 7, 258, 350, 1}}});
        return true;
    }();
    return registered ? CGuestRegisterDlg::kTemplateId : 0;
}

// Reads a text setting, with an empty string standing for one that cannot be read. The explicit
// clear discards anything a failed read may have left in value.
std::string GlobalText(CLiveOption& settings, const char* name)
{
    std::string value;
    if (!settings.GetStdString(name, value))
        value.clear();
    return value;
}

} // namespace

CGuestRegisterDlg::CGuestRegisterDlg(CLiveOption& globalSettings, QWidget* parent)
    : CVadroDlg(GuestRegisterTemplateId(), parent, IDS_REGISTER_BANNER, kRegisterBanner), m_global(globalSettings)
{
    OnCommandId(kCreateId, [this] { OnCreate(); });
    OnCommandId(kHowItWorksId, [this] { ShowMovie(IDS_MOVIE_HOW_IT_WORKS); });
    OnCommandId(kBenefitsId, [this] { ShowMovie(IDS_MOVIE_BENEFITS); });
}

// Copies four fields only. The GUID and the news choice are left alone, and the password is kept
// in m_account but not put into the form.
void CGuestRegisterDlg::SetAccount(const AccountRecord& record)
{
    m_account.Username = record.Username;
    m_account.ScreenName = record.ScreenName;
    m_account.Password = record.Password;
    m_account.EmailAddress = record.EmailAddress;
}

// Gives the values last stored by OnCreate, not what the edits hold now, so call it after IDOK.
// The caller's ClientGUID is not touched.
bool CGuestRegisterDlg::GetAccount(AccountRecord& record) const
{
    record.Username = m_account.Username;
    record.ScreenName = m_account.ScreenName;
    record.Password = m_account.Password;
    record.EmailAddress = m_account.EmailAddress;
    record.NewsOptIn = m_account.NewsOptIn;
    return true;
}

QWidget* CGuestRegisterDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // Items that are not custom go to the base class. The custom ones are sorted by elimination:
    // edits, picture buttons, frames, and whatever is left becomes a link, so a new kind of custom
    // item needs its own case above the link.
    if (item.kind != DlgItemKind::Custom)
        return CVadroDlg::CreateDlgItem(item);
    if (const auto limit = EditLimits().find(item.id); limit != EditLimits().end())
        return new CLimitedEdit(limit->second);
    if (item.id == kHowItWorksId || item.id == kBenefitsId) {
        auto* button = new CVadroButton(Theme(), 1);
        const int bitmap = item.id == kHowItWorksId ? kHowItWorksBitmap : kBenefitsBitmap;
        button->SetBitmap(LoadMaskedPixmap(QStringLiteral(":/bitmaps/%1.png").arg(bitmap)));
        return button;
    }
    if (item.id >= kFirstFrameId && item.id <= kLastFrameId) {
        return MakeGroupFrame(QString::fromStdString(item.text));
    }
    auto* link = new CStaticLink(Theme());
    link->setText(QString::fromStdString(item.text));
    // Any link other than this one opens the policy, which in the present template is
    // kPolicyLinkId alone.
    if (item.id == kExistingLinkId)
        link->SetClickHandler([this](CStaticLink&, void*) { done(kSignInExisting); }, nullptr);
    else
        link->SetClickHandler([this](CStaticLink&, void*) { ShowPolicy(); }, nullptr);
    return link;
}

bool CGuestRegisterDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    setWindowIcon(ProgramIcon());
    // Both password edits are masked but not filled, so the member types the password again at
    // each showing.
    MakePasswordEdits(*this, {kPasswordId, kConfirmId});
    SetEditText(*this, kUserNameId, m_account.Username);
    SetEditText(*this, kEmailId, m_account.EmailAddress);
    SetEditText(*this, kScreenNameId, m_account.ScreenName);
    // The header depends on the invitation settings. Without a sender it is the plain welcome;
    // with sender "ann" and alias "Annie" the invitation text receives "ann (Annie)", and without
    // an alias just "ann". If formatting fails the header stays empty.
    const std::string sender = GlobalText(m_global, "InviteSenderUsername");
    const std::string alias = GlobalText(m_global, "InviteSenderAlias");
    std::string header;
    if (sender.empty())
        header = StringFromResource(IDS_REGISTER_WELCOME);
    else if (!LoadFormatString(header, IDS_REGISTER_INVITED, (alias.empty() ? sender : sender + " (" + alias + ")").c_str()))
        header.clear();
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(*this, kHeaderId))) {
        label->setFont(Theme().GetFont(kHeaderFont));
        label->setWordWrap(true);
        label->setText(QString::fromStdString(header));
    }
    // Every showing asks for the news again, whatever the last one said.
    if (auto* news = qobject_cast<QCheckBox*>(GetDlgItem(*this, kNewsId)))
        news->setChecked(true);
    // Keeps the stored choice in step with the ticked box until OnCreate reads the box itself.
    m_account.NewsOptIn = 1;
    return true;
}

void CGuestRegisterDlg::OnCreate()
{
    // Lower-cased before the checks, so IsValidUserName judges the same form that is stored: "Ann"
    // is checked and kept as "ann".
    const std::string user = QString::fromStdString(EditText(*this, kUserNameId)).toLower().toStdString();
    const std::string password = EditText(*this, kPasswordId);
    const std::string email = EditText(*this, kEmailId);
    // Zero means nothing to refuse. The chain stops at the first failure, so one message is shown
    // at a time. On a blank form the two empty passwords match, and the member is told about the
    // missing user name.
    unsigned refusal = 0;
    if (password != EditText(*this, kConfirmId))
        refusal = IDS_PASSWORDS_DIFFER;
    else if (user.empty())
        refusal = IDS_USERNAME_REQUIRED;
    else if (password.empty())
        refusal = IDS_PASSWORD_REQUIRED;
    else if (!IsValidUserName(user))
        refusal = IDS_USERNAME_INVALID;
    else if (!email.empty() && !IsValidEmailAddress(email))
        refusal = IDS_INVALID_EMAIL_ADDRESS;
    if (refusal != 0) {
        (void)ShowMessageDlg(refusal, IDB_MESSAGE_BANNER, this);
        // Returns before m_account is written, so a refused form leaves the earlier values as they
        // were.
        return;
    }
    m_account.Username = user;
    m_account.Password = password;
    m_account.EmailAddress = email;
    m_account.ScreenName = EditText(*this, kScreenNameId);
    const auto* news = qobject_cast<QCheckBox*>(GetDlgItem(*this, kNewsId));
    // A missing check box counts as no.
    m_account.NewsOptIn = news && news->isChecked() ? 1 : 0;
    done(IDOK);
}

// The dialog lives on the stack, and RunModal keeps this call waiting until it is closed.
void CGuestRegisterDlg::ShowPolicy()
{
    CRichReadDlg policy(IDS_POLICY_BANNER, this);
    policy.SetFile(StringFromResource(IDS_POLICY_FILE));
    policy.SetLink(QString::fromStdString(GetWebLinkUrl(kPrivacyPage)));
    (void)RunModal(policy);
}

void CGuestRegisterDlg::ShowMovie(unsigned urlId)
{
    CFlashHostDlg movie(StringFromResource(urlId), IDS_APP_CAPTION, this);
    (void)RunModal(movie);
}

void CGuestRegisterDlg::keyPressEvent(QKeyEvent* event)
{
    // Both Enter keys, main and keypad, submit the form. Returning here keeps the base class from
    // acting on the same key press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnCreate();
        return;
    }
    CVadroDlg::keyPressEvent(event);
}
