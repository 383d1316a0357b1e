#include "ui/albums/windows/AddEditAlbumDlg.h"

#include "app/services/StringResource.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/text/StringIds.h"
#include "database/files/LiveFileObject.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/WatermarkTemplates.h"
#include "netcore/NetworkApplication.h"
#include "ui/albums/windows/AlbumFileSelectDlg.h"
#include "ui/albums/windows/AlbumAccessDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/BitmapStatic.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/WrapCheckBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <string>
#include <vector>

namespace {

constexpr int kNameLimit = 40;
constexpr int kDescriptionLimit = 60;

} // namespace

CAddEditAlbumDlg::CAddEditAlbumDlg(bool showFiles, QWidget* parent, CLiveOption* settings)
    : CVadroDlg(AlbumTemplate(showFiles ? IDD_ALBUM_EDIT_FILES : IDD_ALBUM_EDIT), parent, IDS_ADD_NEW_ALBUM_BANNER,
                IDB_ALBUM_BANNER),
      m_settings(settings != nullptr ? *settings : GetUserSettings() != nullptr ? *GetUserSettings() : m_ownSettings),
      m_showFiles(showFiles), m_session(m_settings),
      m_files(CSelfManagedCollection::Create())
{
    OnCommandId(IDC_VISIBLE_OFFLINE, [this] { OnVisibility(AlbumVisibility::Offline); });
    OnCommandId(IDC_VISIBLE_PUBLIC, [this] { OnVisibility(AlbumVisibility::Public); });
    OnCommandId(IDC_VISIBLE_PRIVATE, [this] { OnVisibility(AlbumVisibility::Private); });
    OnCommandId(IDC_SELECT_CONTACTS, [this] { OnSelectContactsAndGroups(); });
    OnCommandId(IDC_ALBUM_ADULT, [this] { SaveValues(); });
    OnCommandId(IDOK, [this] { OnOk(); });
    OnCommandId(IDC_CHOOSE_FILES, [this] { OnChooseFiles(); });
}

CAddEditAlbumDlg::~CAddEditAlbumDlg() = default;

QWidget* CAddEditAlbumDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_VISIBLE_OFFLINE || item.id == IDC_VISIBLE_PUBLIC || item.id == IDC_VISIBLE_PRIVATE)
        return new QRadioButton(QString::fromStdString(item.text));
    if (item.id == IDC_ALBUM_FILES)
        return new QListWidget;
    if (item.id == IDC_ALBUM_RATING)
        return new CBitmapStatic(IDB_RATING_ADULT, IDB_RATING_GENERAL);
    // The long text goes on over a second line.
    if (item.id == IDC_ALLOW_DOWNLOADS)
        return new CWrapCheckBox(QString::fromStdString(item.text));
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CAddEditAlbumDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    SetBannerText(QString::fromStdString(StringFromResource(m_session.TitleId())));
    qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME))->setMaxLength(kNameLimit);
    qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_DESCRIPTION))->setMaxLength(kDescriptionLimit);
    GetDlgItem(*this, IDC_ALBUM_RATING)->resize(16, 16);
    m_session.Load();
    const bool sub = m_session.HasParent();
    for (const int id : {IDC_PARENT_LABEL, IDC_PARENT_PATH, IDC_PARENT_NOTE})
        ShowDlgItem(id, sub);
    if (sub) {
        // A sub-album is of its top-level album's kind and rating.
        for (const int id : {IDC_VISIBLE_OFFLINE, IDC_VISIBLE_PUBLIC, IDC_VISIBLE_PRIVATE, IDC_CONTACTS_SUMMARY,
                             IDC_GROUPS_SUMMARY, IDC_ALBUM_ADULT, IDC_ALBUM_RATING, IDC_SELECT_CONTACTS})
            DisableDlgItem(id);
        qobject_cast<QLabel*>(GetDlgItem(*this, IDC_PARENT_PATH))
            ->setText(QString::fromStdString(m_session.ParentPath()));
    }
    ShowValues();
    RefreshFiles();
    auto* name = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME));
    name->selectAll();
    name->setFocus();
    return true;
}

void CAddEditAlbumDlg::ShowValues()
{
    const AlbumEditValues& values = m_session.Values();
    qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME))->setText(QString::fromStdString(values.name));
    qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_DESCRIPTION))
        ->setText(QString::fromStdString(values.description));
    qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALBUM_ADULT))->setChecked(values.adult);
    qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALLOW_DOWNLOADS))->setChecked(values.allowDownloads);
    UpdateSharing();
}

void CAddEditAlbumDlg::SaveValues()
{
    AlbumEditValues& values = m_session.Values();
    values.name = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME))->text().toStdString();
    values.description = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_DESCRIPTION))->text().toStdString();
    values.adult = qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALBUM_ADULT))->isChecked();
    values.allowDownloads = qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALLOW_DOWNLOADS))->isChecked();
    ShowRating();
}

void CAddEditAlbumDlg::UpdateSharing()
{
    const AlbumVisibility visibility = m_session.Values().visibility;
    const std::pair<int, AlbumVisibility> radios[] = {{IDC_VISIBLE_OFFLINE, AlbumVisibility::Offline},
                                                      {IDC_VISIBLE_PUBLIC, AlbumVisibility::Public},
                                                      {IDC_VISIBLE_PRIVATE, AlbumVisibility::Private}};
    for (const auto& [id, value] : radios)
        qobject_cast<QRadioButton*>(GetDlgItem(*this, id))->setChecked(value == visibility);
    if (!m_session.HasParent())
        EnableDlgItem(IDC_SELECT_CONTACTS, visibility == AlbumVisibility::Private);
    qobject_cast<QLabel*>(GetDlgItem(*this, IDC_CONTACTS_SUMMARY))
        ->setText(QString::fromStdString(m_session.ContactsSummary()));
    qobject_cast<QLabel*>(GetDlgItem(*this, IDC_GROUPS_SUMMARY))
        ->setText(QString::fromStdString(m_session.GroupsSummary()));
    ShowRating();
}

void CAddEditAlbumDlg::ShowRating()
{
    // The adult picture while the album is adult, the general one otherwise.
    static_cast<CBitmapStatic*>(GetDlgItem(*this, IDC_ALBUM_RATING))->SetState(m_session.Values().adult ? 0 : 1);
}

void CAddEditAlbumDlg::RefreshFiles()
{
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(*this, IDC_ALBUM_FILES));
    if (list == nullptr)
        return;
    (void)m_session.RefreshFileThumbnails(*m_files);
    list->clear();
    std::vector<CLiveObject*> objects;
    m_files->GetObjects(objects);
    for (CLiveObject* object : objects) {
        if (const auto* file = dynamic_cast<CLiveFileObject*>(object); file && file->GetFileRecord())
            list->addItem(QString::fromStdString(file->GetFileRecord()->Name.GetValue()));
        object->Release();
    }
    if (objects.empty())
        list->addItem(QString::fromStdString(StringFromResource(IDS_ALBUM_EMPTY)));
}

void CAddEditAlbumDlg::OnChooseFiles()
{
    std::vector<std::string> files = m_session.Files();
    if (!ChooseAlbumFiles(files, m_settings, this))
        return;
    m_session.SetFiles(files);
    RefreshFiles();
}

void CAddEditAlbumDlg::OnVisibility(AlbumVisibility visibility)
{
    m_session.Values().visibility = visibility;
    UpdateSharing();
}

void CAddEditAlbumDlg::OnSelectContactsAndGroups()
{
    CPrivateAccessSelection result;
    const std::string name = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME))->text().toStdString();
    CAlbumAccessDlg dialog(this, name, m_session.Selection(), result);
    if (RunModal(dialog) != IDOK)
        return;
    m_session.ReplaceSelection(result);
    UpdateSharing();
}

void CAddEditAlbumDlg::OnOk()
{
    SaveValues();
    if (m_session.Commit())
        accept();
}
