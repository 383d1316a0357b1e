/*
 * Shows a contact's profile and lets the member give the contact a local alias. SetContact stores
 * who is meant, and OnInitDialog then fills the fields from the local record and asks the peer for
 * its profile and avatar list. Changes to the record come back through the contact collection's
 * event to OnContactsChanged, which calls Fill again. The avatar takes its own path: Fill has it
 * read, DecodePicture has it decoded, and ShowPicture puts it or the default picture up. OnOk
 * writes the alias back.
 */
#include "ui/people/windows/ProfileDlg.h"

#include "app/services/StringResource.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/EventDelivery.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveObject.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/Tables.h"
#include "imaging/DecodeJpegThen.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/ProfileRequests.h"
#include "platform/image/Bitmap32.h"
#include "platform/qt/QtCallQueue.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/Label.h"
#include "ui/controls/LimitedEdit.h"
#include "ui/controls/StaticPic.h"
#include "ui/people/ProfileFields.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <strings.h>

namespace {

constexpr int kProfileBanner = 16046;

// The static initialiser registers the template on the first call only. The constructor calls this
// as a base class argument, so registration comes before CVadroDlg receives the id.
int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CProfileDlg;
        // The frames come first so that the controls inside lie over them.
        DialogTemplate dialog{D::kTemplateId, "Contact", 262, 258,
                              {{D::kPictureFrameId, K::GroupBox, "", 7, 4, 82, 84},
                               {D::kNamesFrameId, K::GroupBox, "", 93, 4, 162, 84},
                               {D::kPictureId, K::Custom, "", 12, 12, 72, 72},
                               {D::kAliasLabelId, K::Custom, "", 100, 26, 148, 16},
                               {D::kUserLabelId, K::Custom, "", 100, 48, 148, 14}}};
        const std::pair<const char*, int> rows[] = {{"Name:", D::kFullNameId},   {"&Gender:", D::kGenderId},
                                                    {"&Birthday:", D::kBirthdayId}, {"Bio:", D::kBioId},
                                                    {"&City:", D::kCityId},         {"Countr&y:", D::kCountryId},
                                                    {"&Email:", D::kEmailId},       {"&Website:", D::kWebsiteId}};
        // Each row moves y by 13, so the eight rows run from 94 to 185 and leave y at 198. The
        // alias frame then covers 198 to 232 and the OK button 238 to 254, inside the dialog's
        // height of 258. Another row would need a taller dialog.
        int y = 94;
        for (const auto& [caption, id] : rows) {
            dialog.items.push_back({IDC_STATIC, K::Static, caption, 7, y, 50, 10});
            dialog.items.push_back({id, K::Static, "", 60, y, 195, 10});
            y += 13;
        }
        dialog.items.push_back({D::kLocalAliasFrameId, K::GroupBox, "Local alias", 7, y, 248, 34});
        dialog.items.push_back({IDC_STATIC, K::Static, "Show this contact as:", 14, y + 16, 86, 10});
        dialog.items.push_back({D::kLocalAliasId, K::Edit, "", 102, y + 14, 146, 13});
        dialog.items.push_back({IDOK, K::OwnerDrawButton, "&OK", 205, y + 40, 50, 16});
        RegisterDialogTemplate(std::move(dialog));
        return true;
    }();
    return registered ? CProfileDlg::kTemplateId : 0;
}

// Cuts to the first 32 characters and, despite the name, leaves the case alone. A shorter id comes
// back whole.
std::string Upper32(const std::string& guid)
{
    return guid.substr(0, 32);
}

} // namespace

CProfileDlg::CProfileDlg(QWidget* parent) : CVadroDlg(TemplateId(), parent, IDS_CONTACT_PROFILE, kProfileBanner)
{
    OnCommandId(IDOK, [this] { OnOk(); });
}

CProfileDlg::~CProfileDlg()
{
    // The event is held from OnInitDialog and is null if there was no contact collection. The
    // subscription is ended before the reference is given up.
    if (m_contactsEvent) {
        (void)m_contactsEvent->Unsubscribe(m_cookie);
        m_contactsEvent->Release();
    }
}

// Only stores the values. OnInitDialog reads them, so this has to be called before the dialog is
// shown; an open dialog does not change.
void CProfileDlg::SetContact(const std::string& contactGuid, const std::string& username, const std::string& alias)
{
    m_guid = contactGuid;
    m_username = username;
    m_alias = alias;
}

QWidget* CProfileDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == kAliasLabelId || item.id == kUserLabelId)
        return new CLabel(Theme());
    if (item.id == kPictureId)
        return new CRoundPicture(Theme());
    if (item.id == kLocalAliasId) {
        auto* edit = new QLineEdit;
        edit->setMaxLength(kMaxLocalAlias);
        return edit;
    }
    return CVadroDlg::CreateDlgItem(item);
}

bool CProfileDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    if (auto* label = dynamic_cast<CLabel*>(GetDlgItem(*this, kAliasLabelId)))
        label->SetBold(true).SetFontSize(14);
    if (auto* label = dynamic_cast<CLabel*>(GetDlgItem(*this, kUserLabelId)))
        label->SetBold(true).SetFontSize(12);
    // Has to exist before Fill runs, since the avatar's answers are posted through it.
    m_calls = std::make_unique<platform::QtCallQueue>(this);
    m_target = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        if (message.id == kContactsChangedMessage)
            OnContactsChanged();
    });
    // Subscribed before the profile is requested further down, so that the change its answer makes
    // to the record is not missed.
    CBaseCollection* const contacts = ContactCollection.load();
    if (contacts && contacts->GetEvent(&m_contactsEvent))
        m_cookie = m_contactsEvent->SubscribeWindow(m_target, kContactsChangedMessage);

    // Without an id there is no record to find and no peer to ask: the dialog shows placeholders
    // and the default picture.
    if (m_guid.empty()) {
        SetItemText(kAliasLabelId, StringFromResource(IDS_PROFILE_NOT_YET_AVAILABLE));
        SetItemText(kUserLabelId, StringFromResource(IDS_NOT_AVAILABLE));
        for (int id : {kBirthdayId, kGenderId, kBioId, kCityId, kCountryId, kEmailId, kWebsiteId})
            SetItemText(id, StringFromResource(IDS_NOT_AVAILABLE));
        ShowPicture(nullptr);
        return true;
    }
    // A member met in a search becomes a record, so that the profile asked
    // for below has somewhere to land.
    (void)AddOrUpdateContactNames(m_guid, m_username, m_alias);
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(m_guid.c_str()));
    // What is already known locally shows at once; the requests below may bring newer values,
    // which refill the dialog.
    if (const CT_ContactBaseInfo* const record = ContactRecord(contact.get()))
        Fill(*record);
    else
        ShowPicture(nullptr);
    RequestPeerProfile(m_guid);
    RequestPeerAvatarList(m_guid);
    return true;
}

void CProfileDlg::SetItemText(int id, const std::string& text)
{
    // The two name lines are CLabel controls and the template's static texts are expected to be
    // QLabel. An item of another kind is left alone.
    QWidget* const item = GetDlgItem(*this, id);
    if (auto* label = dynamic_cast<CLabel*>(item))
        label->SetText(QString::fromStdString(text));
    else if (auto* plain = qobject_cast<QLabel*>(item))
        plain->setText(QString::fromStdString(text));
}

void CProfileDlg::Fill(const CT_ContactBaseInfo& record)
{
    std::string alias = record.Alias.GetValue();
    std::string user = record.Username.GetValue();
    // Fills a missing name from the other one, then drops the duplicate. Alias "Ann" with user
    // "ann01" shows both lines; user "ann01" alone becomes the alias and the second line is blank;
    // with neither, the not-available text shows once.
    if (alias.empty()) {
        if (user.empty())
            user = StringFromResource(IDS_NAME_NOT_AVAILABLE);
        alias = user;
    } else if (user.empty()) {
        user = alias;
    }
    if (user == alias)
        user.clear(); // the name shows once
    SetItemText(kAliasLabelId, alias);
    SetItemText(kUserLabelId, user);
    SetItemText(kFullNameId, record.FullName.GetValue());
    // This text stands when the record has no birthday.
    std::string birthday = StringFromResource(IDS_NOT_AVAILABLE);
    if (!record.Birthday.GetValue().empty())
        FormatDayForDisplay(record.Birthday.GetValue(), birthday);
    SetItemText(kBirthdayId, birthday);
    // Anything but exactly "F" or "M", an empty flag included, shows as not specified.
    const std::string gender = record.GenderFlag.GetValue();
    SetItemText(kGenderId, StringFromResource(gender == "F"   ? IDS_GENDER_FEMALE
                                              : gender == "M" ? IDS_GENDER_MALE
                                                              : IDS_GENDER_NOT_SPECIFIED));
    SetItemText(kBioId, record.Bio.GetValue());
    SetItemText(kCityId, record.City.GetValue());
    SetItemText(kCountryId, record.Country.GetValue());
    SetItemText(kEmailId, record.Email.GetValue());
    SetItemText(kWebsiteId, record.Website.GetValue());
    // The profile's answer refills the dialog while it is open: an alias the
    // member has begun to type stays.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(*this, kLocalAliasId)); edit && !edit->isModified())
        edit->setText(QString::fromStdString(record.LocalAlias.GetValue()));

    const std::string avatar = record.AvatarFileGUID.GetValue();
    // A record without an avatar gets the default picture at once. With one, the picture shown so
    // far stays until the read and decode have answered.
    if (avatar.empty()) {
        ShowPicture(nullptr);
        return;
    }
    // The picture is read on the database thread and decoded on the picture
    // dispatcher's: the window never waits, and never decodes a member's
    // picture.
    const bool asked = DB_CallThen([avatar] { return ReadStoredThumbnail(avatar); }, m_calls->Poster(),
                                   [this](std::string bytes) { DecodePicture(std::move(bytes)); });
    if (!asked)
        ShowPicture(nullptr);
}

void CProfileDlg::DecodePicture(std::string bytes)
{
    // Having no stored bytes and a decoder that does not take the job end alike, in the default
    // picture. Otherwise the decoded picture arrives later through the same call queue.
    if (bytes.empty()
        || !DecodeJpegThen(std::move(bytes), Bitmap32::kMaxMemberPixels, m_calls->Poster(),
                           [this](const std::shared_ptr<const Bitmap32>& picture) { ShowPicture(picture.get()); }))
        ShowPicture(nullptr);
}

// A null or empty bitmap selects the default picture; m_hasAvatar records which of the two is
// shown.
void CProfileDlg::ShowPicture(const Bitmap32* bitmap)
{
    auto* picture = dynamic_cast<CRoundPicture*>(GetDlgItem(*this, kPictureId));
    if (!picture)
        return;
    m_hasAvatar = bitmap != nullptr && !bitmap->IsEmpty();
    if (m_hasAvatar) {
        // QImage only wraps the bitmap's memory here, with its stride as the row length. The copy
        // gives m_picture its own pixels, so the bitmap may go once this returns.
        m_picture = QImage(reinterpret_cast<const uchar*>(bitmap->Pixel(0, 0)), bitmap->Width(), bitmap->Height(),
                           static_cast<qsizetype>(bitmap->Stride()), QImage::Format_ARGB32)
                        .copy();
    } else {
        if (m_defaultPicture.isNull()) // made once per dialog
            m_defaultPicture = QImage(QStringLiteral(":/icons/14054.png"));
        m_picture = m_defaultPicture;
    }
    // The control gets a pointer to the member, not a copy, so m_picture must stay in place while
    // the control can paint.
    picture->SetPicture(&m_picture);
    picture->update();
}

void CProfileDlg::OnContactsChanged()
{
    if (!m_contactsEvent)
        return;
    ArgList* const args = m_contactsEvent->PopArgsForWindow(m_target, kContactsChangedMessage);
    if (!args)
        return;
    CBaseCollection* const contacts = ContactCollection.load();
    const CollectionChangeArgs change(*args);
    // Other kinds of collection change are ignored, but their arguments are still released below.
    // The release comes last because the change is read from them.
    if (contacts && change.Kind() == CollectionChanged) {
        for (const int id : change.Ids()) {
            CLiveObject* found = nullptr;
            // An id that no longer leads to an object is passed over.
            if (!contacts->GetObjectById(id, &found))
                continue;
            CLiveObjectPtr<CLiveObject> object;
            object.Attach(found);
            const CT_ContactBaseInfo* const record = ContactRecord(object.get());
            // Ids match on their first 32 characters without regard to case, so changes to other
            // contacts do not refill the dialog.
            if (record && strcasecmp(Upper32(record->UserGUID.GetValue()).c_str(), Upper32(m_guid).c_str()) == 0)
                Fill(*record);
        }
    }
    args->Release();
}

void CProfileDlg::OnOk()
{
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(*this, kLocalAliasId));
    const std::string alias = edit ? edit->text().left(kMaxLocalAlias).toStdString() : std::string();
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(Upper32(m_guid).c_str()));
    // Writes only when the alias differs, so OK without an edit causes no database write and no
    // notification. An emptied field clears the stored alias; without a record the dialog just
    // closes.
    if (CT_ContactBaseInfo* const record = ContactRecord(contact.get()); record && record->LocalAlias.GetValue() != alias) {
        record->LocalAlias.SetValue(alias);
        // One command, waited for alone; then every list shows the new alias.
        (void)DB_UpdateContactInfoNow(record);
        NotifyContactChanged(Upper32(m_guid));
    }
    done(IDOK);
}
