// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "protocol/CsmMessage.h"
#include "ui/people/windows/AddContactDlg.h"

#include "app/services/StringResource.h"
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/text/ContactStringIds.h"
#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "platform/qt/QtMessageTarget.h"
#include "protocol/VNCResult.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/EmailAddress.h"
#include "ui/people/windows/EmailPickers.h"
#include "ui/people/windows/ProfileDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidgetItem>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int kGroup = 4085;
constexpr int kBannerBitmap = 16046;
// Item data role for a row's index in m_found. The header can sort the rows, so a row's position
// does not tell which record it shows.
constexpr int kIndexRole = Qt::UserRole;

// Called in the constructor's initializer list, so the template is registered before the base
// class receives its id. The once flag keeps later dialogs from registering it again.
int AddContactTemplate()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        using D = CAddContactDlg;
        // The items of kind Custom are the ones CreateDlgItem builds itself: the group frame, the
        // two radio buttons and the result list.
        RegisterDialogTemplate(
            {D::kTemplateId, "Contacts", 300, 250,
             {
                 {kGroup, K::Custom, "Add new contact", 7, 4, 286, 218, 0},
                 {D::kByEmail, K::Custom, "exact e&mail address", 14, 16, 120, 10, 0},
                 {D::kByName, K::Custom, "Screen &name or bio information", 14, 28, 150, 10, 0},
                 {D::kOnlineOnly, K::CheckBox, "Return only members who are currently &online", 14, 42, 200, 10, 0},
                 {D::kPublicOnly, K::CheckBox, "Return only members who have p&ublic albums", 14, 54, 200, 10, 0},
                 {D::kPickAddress, K::OwnerDrawButton, "&To...", 14, 68, 40, 14, 0},
                 {D::kSearchText, K::Edit, "", 58, 68, 170, 14, 0},
                 {D::kFind, K::OwnerDrawButton, "&Find", 232, 68, 54, 14, 0},
                 {D::kStatus, K::Static, "", 14, 86, 272, 10, 0},
                 {D::kResults, K::Custom, "", 14, 98, 272, 100, 0},
                 {D::kAddSelected, K::OwnerDrawButton, "&Add Selected Contact", 14, 202, 100, 14, 0},
                 {D::kProfile, K::OwnerDrawButton, "&Profile...", 118, 202, 60, 14, 0},
                 {D::kEmailInvite, K::OwnerDrawButton, "Send email invite...", 182, 202, 80, 14, 0},
                 {IDCANCEL, K::OwnerDrawButton, "&Close", 243, 228, 50, 14, 0},
             }});
    });
    return CAddContactDlg::kTemplateId;
}

// The id must belong to a line edit, as the cast is not checked. Blanks around the text are cut
// off, so a field of spaces counts as empty.
std::string TextOf(const QWidget& dialog, int id)
{
    return qobject_cast<QLineEdit*>(GetDlgItem(dialog, id))->text().trimmed().toStdString();
}

// Casts to the common button base class, so one function serves the radio buttons and the check
// boxes.
bool Checked(const QWidget& dialog, int id)
{
    return qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id))->isChecked();
}

} // namespace

CAddContactDlg::CAddContactDlg(QWidget* parent, CLiveOption* settings)
    : CVadroDlg(AddContactTemplate(), parent, IDS_FIND_BANNER, kBannerBitmap), m_settings(settings),
      m_session(settings)
{
    OnCommandId(kFind, [this] { OnFind(); });
    OnCommandId(IDOK, [this] { OnFind(); }); // Enter searches
    OnCommandId(kAddSelected, [this] { OnAddSelected(); });
    OnCommandId(kProfile, [this] { OnProfile(); });
    OnCommandId(kPickAddress, [this] { OnPickAddress(); });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

// Covers a dialog destroyed without going through done(). After done() m_target is null, so the
// subscription is not ended twice.
CAddContactDlg::~CAddContactDlg()
{
    m_closed = true;
    if (m_event && m_target)
        (void)m_event->UnsubscribeWindow(m_target, kReplyMessage);
}

// Creates the widgets that OnInitDialog and the handlers later cast to by id; a type changed here
// must be changed in those casts too.
QWidget* CAddContactDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == kByEmail || item.id == kByName)
        return new QRadioButton(QString::fromStdString(item.text));
    if (item.id == kResults)
        return new CVadroListCtrl(Theme());
    if (item.id == kGroup)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

// Builds the reply channel first, then the list, then restores the choices. UpdateControls comes
// last because it reads the list's selection.
bool CAddContactDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    SetStatus(0);
    // The handler captures this dialog, so the subscription has to end before the dialog goes;
    // done() and the destructor see to that.
    m_target = std::make_shared<platform::QtMessageTarget>(
        this, [this](const platform::Message& message) { OnMessage(message); });
    m_event = MakeRefCounted<CLiveEvent>();
    m_event->SetName("CAddContactDlg::OnInitDialog");
    (void)m_event->SubscribeWindow(m_target, kReplyMessage);

    m_results = static_cast<CVadroListCtrl*>(GetDlgItem(*this, kResults));
    m_results->setRootIsDecorated(false);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    // SelectedPeer looks only at the first selected row, which is the whole selection in this
    // mode.
    m_results->SetSingleSelect();
    m_results->setColumnCount(2);
    m_results->setHeaderLabels({QString::fromStdString(StringFromResource(IDS_FIND_USERNAME_COLUMN)),
                                QString::fromStdString(StringFromResource(IDS_FIND_ALIAS_COLUMN))});
    // The sortable header replaces the list's own: the widths go on it.
    m_results->InitSortHeader();
    m_results->setColumnWidth(0, 150);
    // The second column takes what the first leaves, but at least 60: a viewport of 400 gives 250,
    // one of 180 gives 60 rather than 30.
    m_results->setColumnWidth(1, std::max(60, m_results->viewport()->width() - 150));
    connect(m_results, &QTreeWidget::itemDoubleClicked, this, [this] { OnAddSelected(); });
    connect(m_results, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });

    const FindChoices choices = m_session.Choices();
    qobject_cast<QRadioButton*>(GetDlgItem(*this, choices.byEmail ? kByEmail : kByName))->setChecked(true);
    qobject_cast<QCheckBox*>(GetDlgItem(*this, kOnlineOnly))->setChecked(choices.onlineOnly);
    qobject_cast<QCheckBox*>(GetDlgItem(*this, kPublicOnly))->setChecked(choices.publicOnly);
    HideDlgItem(kEmailInvite);
    DisableDlgItem(kEmailInvite);
    UpdateControls();
    return true;
}

// Call after each change of the pending search or the selection. The search controls are locked
// while an answer is awaited; adding and the profile need a selected row.
void CAddContactDlg::UpdateControls()
{
    const bool idle = !m_session.Pending();
    for (int id : {kPickAddress, kSearchText, kFind})
        EnableDlgItem(id, idle);
    // The list is null until OnInitDialog has fetched it, which counts as no selection.
    const bool selected = m_results != nullptr && m_results->GetFirstSelectedItem() >= 0;
    EnableDlgItem(kAddSelected, selected);
    EnableDlgItem(kProfile, selected);
}

QString CAddContactDlg::StatusText() const
{
    return qobject_cast<QLabel*>(GetDlgItem(*this, kStatus))->text();
}

// An id of 0 clears the line.
void CAddContactDlg::SetStatus(unsigned stringId)
{
    qobject_cast<QLabel*>(GetDlgItem(*this, kStatus))
        ->setText(stringId != 0 ? QString::fromStdString(StringFromResource(stringId)) : QString());
}

// An empty text means there is no error, so OnSearchReply can call this for each answer.
void CAddContactDlg::ShowError(const std::string& text)
{
    if (!text.empty())
        (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER, this);
}

void CAddContactDlg::OnFind()
{
    // Checked here as well as through the disabled button, since Enter and OnPickAddress also lead
    // here. Only one search runs at a time.
    if (m_session.Pending())
        return;
    const FindChoices choices{Checked(*this, kByEmail), Checked(*this, kOnlineOnly), Checked(*this, kPublicOnly)};
    switch (m_session.Find(TextOf(*this, kSearchText), choices, m_event.get())) {
    case CContactFindSession::Start::EmptyText:
        (void)ShowMessageDlg(IDS_FIND_ENTER_TEXT, IDB_MESSAGE_BANNER, this);
        return;
    case CContactFindSession::Start::BadEmail:
        (void)ShowMessageDlg(IDS_INVALID_EMAIL_ADDRESS, IDB_MESSAGE_BANNER, this);
        return;
    case CContactFindSession::Start::Refused:
        // A search that could not be sent takes the path of a failed answer with no messages, so
        // the status, the error box and the emptied list are handled in one place.
        OnSearchReply(VNC_Error, nullptr, nullptr);
        return;
    case CContactFindSession::Start::Sent:
        // The answer is posted to this window, so it comes after these.
        m_results->clear();
        // Emptied together with the rows, so that no index kept in a row can point at a record of
        // another search.
        m_found.clear();
        SetStatus(IDS_FIND_SEARCHING);
        // The session is now pending, so this locks the search controls until OnSearchReply runs
        // it again.
        UpdateControls();
        return;
    }
}

void CAddContactDlg::OnMessage(const platform::Message& message)
{
    // A message may have been queued before the dialog closed, so the flag is tested before the
    // event is touched.
    if (m_closed || message.id != kReplyMessage)
        return;
    // The message only signals that an answer waits; its arguments are taken from the event.
    // Nothing happens when there are none.
    if (ArgList* const args = m_event->PopArgsForWindow(m_target, kReplyMessage)) {
        const int result = args->Get<std::int32_t>(0);
        // The two messages are optional: a list holding only the result code leaves both pointers
        // null.
        const auto* const request = args->size() > 1 ? args->Get<const csm::message*>(1) : nullptr;
        const auto* const reply = args->size() > 2 ? args->Get<const csm::message*>(2) : nullptr;
        OnSearchReply(result, request, reply);
        // Released only after OnSearchReply has finished, because request and reply are pointers
        // taken from this list.
        args->Release();
    }
}

// Also called by OnFind with null messages when a search is refused, so it must not rely on either
// pointer. The session turns the answer into a status, an error text and the peers to list.
void CAddContactDlg::OnSearchReply(int result, const csm::message* request, const csm::message* reply)
{
    const CContactFindSession::Reply answer = m_session.OnReply(result, request, reply);
    SetStatus(answer.statusId);
    ShowError(answer.error);
    m_results->clear();
    m_found = answer.peers;
    for (std::size_t index = 0; index < m_found.size(); ++index) {
        auto* const row = new QTreeWidgetItem(
            QStringList{QString::fromStdString(m_found[index].username), QString::fromStdString(m_found[index].alias)});
        // Stored as the unsigned 64-bit type that SelectedPeer reads back. Of three peers the last
        // keeps 2, even when sorting moves its row to the top.
        row->setData(0, kIndexRole, static_cast<qulonglong>(index));
        m_results->addTopLevelItem(row);
    }
    UpdateControls();
}

// The pointer leads into m_found, so it is good only until the next search or answer, or until the
// dialog closes. Null when no row is selected.
const FoundPeer* CAddContactDlg::SelectedPeer() const
{
    const int selected = m_results != nullptr ? m_results->GetFirstSelectedItem() : -1;
    if (selected < 0)
        return nullptr;
    const std::size_t index = m_results->topLevelItem(selected)->data(0, kIndexRole).toULongLong();
    return index < m_found.size() ? &m_found[index] : nullptr;
}

void CAddContactDlg::OnAddSelected()
{
    const FoundPeer* const peer = SelectedPeer();
    if (peer == nullptr)
        return;
    switch (CContactFindSession::Add(*peer)) {
    case CContactFindSession::Added::AlreadyListed:
        qobject_cast<QLabel*>(GetDlgItem(*this, kStatus))
            ->setText(QString::fromStdString(StringFromResource(IDS_CONTACT_ALREADY_LISTED)));
        break;
    case CContactFindSession::Added::Added:
        SetStatus(0);
        break;
    // Leaves the status line as it is.
    case CContactFindSession::Added::Nothing:
        break;
    }
}

void CAddContactDlg::OnProfile()
{
    const FoundPeer* const peer = SelectedPeer();
    if (peer == nullptr)
        return;
    CProfileDlg profile(this);
    // The peer is not used after this point: an answer handled while the profile is open may
    // replace m_found.
    profile.SetContact(peer->guid, peer->username, peer->alias);
    (void)RunModal(profile);
}

void CAddContactDlg::OnPickAddress()
{
    std::map<std::string, EmailListEntry> picked;
    if (!PickEmailAddresses(this, picked, false, m_settings))
        return;
    // The map is ordered by its keys, so the first entry with an address in key order is taken,
    // not the first one picked. The others are ignored.
    const auto first = std::find_if(picked.begin(), picked.end(),
                                    [](const auto& entry) { return !entry.second.address.empty(); });
    if (first == picked.end())
        return;
    const std::string address = first->second.address;
    qobject_cast<QLineEdit*>(GetDlgItem(*this, kSearchText))->setText(QString::fromStdString(address));
    // An address that fails the check stays in the field for the member to correct, and no search
    // starts.
    if (!IsValidEmailAddress(address))
        return;
    // Must come before OnFind, which reads the kind of search from the buttons.
    qobject_cast<QRadioButton*>(GetDlgItem(*this, kByEmail))->setChecked(true);
    OnFind();
}

void CAddContactDlg::done(int result)
{
    // Set first, so that OnMessage drops an answer already on its way while the rest is taken
    // down.
    m_closed = true;
    if (m_event && m_target)
        (void)m_event->UnsubscribeWindow(m_target, kReplyMessage);
    // Reset after unsubscribing, which still needs the target; being null, it also tells the
    // destructor that this is done.
    m_target.reset();
    if (m_results != nullptr)
        m_results->clear();
    m_found.clear();
    CVadroDlg::done(result);
}
