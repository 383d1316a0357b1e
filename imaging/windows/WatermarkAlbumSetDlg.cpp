/*
 * Lets the user choose an album's watermarks and writes the choice on OK. OnInitDialog creates the
 * previews, and LoadAlbum turns the album's three stored GUIDs into one of four modes and fills
 * the lists. From then on OnModeChanged is the central refresh: it rebuilds the lists, shows the
 * controls of the mode and updates the previews, and it runs after a mode change, an edit or a
 * visit to the manager. OnOk translates the mode and list choices back into three GUIDs. Arrays by
 * size run small, medium, large throughout.
 */
#include "imaging/windows/WatermarkAlbumSetDlg.h"

#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveObject.h"
#include "core/text/StringIds.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "imaging/watermarks/WatermarkManagerMirror.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/WatermarkChoices.h"
#include "imaging/windows/WatermarkDialogRunner.h"
#include "imaging/windows/WatermarkManagerDlg.h"
#include "imaging/windows/WatermarkTemplates.h"
#include "imaging/windows/WatermarkWnd.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int kMode = 12232;
constexpr int kAllList = 12214;
// The ids must stay consecutive, because RefreshPreview finds the preview slot by subtracting the
// first one.
constexpr std::array<int, 3> kSizeLists = {12215, 12216, 12217};
constexpr std::array<int, 3> kSizeLabels = {12233, 12234, 12235};
constexpr int kAllLabel = 12236;
constexpr std::array<int, 3> kDefaultNames = {12398, 12399, 12400};
constexpr int kHint = 12405;
constexpr std::array<int, 3> kEditButtons = {12402, 12403, 12404};
// The first static is for the all-sizes preview and the other three are for the sizes, so size i
// uses preview i + 1.
constexpr std::array<int, 4> kPreviewStatics = {12218, 12219, 12220, 12221};
constexpr int kManage = 12178;

// Stored in an album's GUID columns in place of a real GUID to say that the album follows the
// defaults.
const std::string kMarker = CWatermarkManager::kDefaultMarker;

QString NameOrNone(const WatermarkInfo& w)
{
    return w.name.empty() ? LoadResourceText(IDS_WM_NONE) : QString::fromStdString(w.name);
}

} // namespace

CWatermarkAlbumSetDlg::CWatermarkAlbumSetDlg(const std::string& albumGuid, QWidget* parent)
    : CVadroDlg(WatermarkTemplate(IDD_WATERMARK_ALBUM_SET), parent), m_albumGuid(albumGuid)
{
    SetIdleUpdateUI(true);
    for (const int button : kEditButtons) {
        OnCommandId(button, [this, button] { OnEdit(button); });
        // The idle update refreshes the lists and buttons as a whole, then sets this button's
        // state through the command UI by the same test.
        OnUpdateCommandId(button, [this, button](CCmdUI& ui) {
            UpdateControls();
            ui.Enable(!WatermarkBehind(button).IsDefault());
        });
    }
    OnCommandId(kManage, [this] { OnManage(); });
    OnCommandId(IDOK, [this] { OnOk(); });
}

QWidget* CWatermarkAlbumSetDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // GetList casts to QComboBox, so these five ids must be created as combo boxes here; other
    // items are left to the base class.
    if (item.id == kMode || item.id == kAllList
        || std::find(kSizeLists.begin(), kSizeLists.end(), item.id) != kSizeLists.end())
        return new QComboBox;
    return CVadroDlg::CreateDlgItem(item);
}

QComboBox* CWatermarkAlbumSetDlg::GetList(int id) const
{
    return qobject_cast<QComboBox*>(GetDlgItem(*this, id));
}

CWatermarkWnd* CWatermarkAlbumSetDlg::GetPreview(int staticId) const
{
    const auto found = std::find(kPreviewStatics.begin(), kPreviewStatics.end(), staticId);
    // Null for an id that is not a preview static, and also before OnInitDialog has created the
    // previews.
    return found == kPreviewStatics.end() ? nullptr
                                          : m_previews[static_cast<std::size_t>(found - kPreviewStatics.begin())];
}

int CWatermarkAlbumSetDlg::GetMode() const
{
    // A combo box with no current item reports -1, which is taken as UseDefault (0).
    return std::max(0, GetList(kMode)->currentIndex());
}

bool CWatermarkAlbumSetDlg::OnInitDialog()
{
    SetBannerText(windowTitle());
    CVadroDlg::OnInitDialog();
    for (std::size_t i = 0; i < kPreviewStatics.size(); ++i) {
        // The statics serve only as placeholders: each preview takes the rectangle of its static,
        // which is then hidden. The dialog is the parent and deletes the previews.
        m_previews[i] = new CWatermarkWnd(this);
        m_previews[i]->setGeometry(GetDlgItemRect(kPreviewStatics[i]));
        HideDlgItem(kPreviewStatics[i]);
    }
    QComboBox* mode = GetList(kMode);
    // The items must stand in the order of the Mode enum, since the index is used as the mode. The
    // first text is empty because OnModeChanged fills in the names of the defaults.
    mode->addItems({QString(), QStringLiteral("No watermark"), QStringLiteral("All image sizes"),
                    QStringLiteral("Graduated image sizes (small, medium, large)")});
    // Runs before the signals are connected, so setting the initial selections triggers no
    // handlers; LoadAlbum calls OnModeChanged itself at its end.
    LoadAlbum();
    connect(mode, &QComboBox::currentIndexChanged, this, [this] { OnModeChanged(); });
    for (const int id : {kAllList, kSizeLists[0], kSizeLists[1], kSizeLists[2]})
        connect(GetList(id), &QComboBox::currentIndexChanged, this, [this, id] {
            RefreshPreview(id);
            UpdateControls();
        });
    return true;
}

void CWatermarkAlbumSetDlg::FillList(QComboBox* list, int select)
{
    // Clearing and refilling changes the current index several times; without the blocker each
    // change would run the handlers on a half-filled list.
    const QSignalBlocker quiet(list);
    list->clear();
    // The item data is the manager index, with -1 for no watermark. The rows are therefore shifted
    // by one: manager index 2 is at row 3.
    list->addItem(LoadResourceText(IDS_WM_NO_WATERMARK), -1);
    const CWatermarkManager& manager = GetWatermarkManager();
    for (unsigned index = 0; index < manager.GetCount(); ++index) {
        WatermarkInfo w;
        manager.GetAt(index, &w);
        list->addItem(QString::fromStdString(w.name), static_cast<int>(index));
    }
    // Brings a row that is out of range, such as -1 or one past a shortened list, back to an
    // existing one.
    list->setCurrentIndex(std::clamp(select, 0, list->count() - 1));
}

void CWatermarkAlbumSetDlg::LoadAlbum()
{
    // Without a host, an album or a record the three GUIDs stay empty, as for an album that has no
    // watermark.
    if (IWatermarkAlbumHost* host = CurrentInstance<IWatermarkAlbumHost>::Get()) {
        CLiveObjectPtr<CLiveAlbumObject> album;
        album.Attach(host->FindAlbum(m_albumGuid));
        if (const CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr)
            m_guids = {record->AlbumWatermarkGUIDSmall.GetValue(), record->AlbumWatermarkGUIDMedium.GetValue(),
                       record->AlbumWatermarkGUIDLarge.GetValue()};
    }
    std::array<int, 3> positions{};
    // A GUID the manager does not know gives 0, the "No watermark" row.
    for (std::size_t i = 0; i < m_guids.size(); ++i)
        positions[i] = WatermarkListPosition(m_guids[i]);
    FillList(GetList(kAllList), 0);
    for (std::size_t i = 0; i < kSizeLists.size(); ++i)
        FillList(GetList(kSizeLists[i]), 0);

    // A single marker among the three is enough for UseDefault, so it is tested first. Otherwise
    // three equal GUIDs mean NoWatermark when empty and AllSizes when not. A, A, A gives AllSizes;
    // A, A, B stays Graduated.
    int mode = Graduated;
    if (std::find(m_guids.begin(), m_guids.end(), kMarker) != m_guids.end())
        mode = UseDefault;
    else if (m_guids[0] == m_guids[1] && m_guids[1] == m_guids[2])
        mode = m_guids[0].empty() ? NoWatermark : AllSizes;
    if (mode == AllSizes) {
        GetList(kAllList)->setCurrentIndex(positions[0]);
        m_previews[0]->SetWatermarkInfo(FindWatermark(m_guids[0]));
    } else if (mode == Graduated) {
        for (std::size_t i = 0; i < kSizeLists.size(); ++i) {
            GetList(kSizeLists[i])->setCurrentIndex(positions[i]);
            m_previews[i + 1]->SetWatermarkInfo(FindWatermark(m_guids[i]));
        }
    }
    {
        const QSignalBlocker quiet(GetList(kMode));
        GetList(kMode)->setCurrentIndex(mode);
    }
    // Called directly because the blocked index change above announces nothing.
    OnModeChanged();
}

void CWatermarkAlbumSetDlg::OnModeChanged()
{
    // Read anew on each call, since the manager dialog or an edit may have changed the defaults or
    // their names.
    const std::array<std::string, 3> defaults = DefaultWatermarkGuids();
    std::array<WatermarkInfo, 3> defaultMarks;
    for (std::size_t i = 0; i < defaults.size(); ++i)
        defaultMarks[i] = FindWatermark(defaults[i]);
    QString useDefault = LoadResourceText(defaults[0] == defaults[1] && defaults[1] == defaults[2]
                                              ? IDS_WM_USE_DEFAULT
                                              : IDS_WM_USE_DEFAULTS);
    // Each pass fills the first "%s" still in the text, in the order small, medium, large. A text
    // with a single placeholder, as suits three equal defaults, takes the name from the first
    // pass.
    for (const WatermarkInfo& w : defaultMarks)
        if (const qsizetype at = useDefault.indexOf(QStringLiteral("%s")); at >= 0)
            useDefault.replace(at, 2, NameOrNone(w));
    GetList(kMode)->setItemText(0, useDefault);

    // Refilled here because new or renamed watermarks must show up after an edit or a visit to the
    // manager.
    for (const int id : {kAllList, kSizeLists[0], kSizeLists[1], kSizeLists[2]})
        FillList(GetList(id), GetList(id)->currentIndex());

    const int mode = GetMode();
    const bool sizes = mode == UseDefault || mode == Graduated;
    for (std::size_t i = 0; i < 3; ++i) {
        ShowDlgItem(kSizeLabels[i], sizes);
        ShowDlgItem(kDefaultNames[i], mode == UseDefault);
        ShowDlgItem(kSizeLists[i], mode == Graduated);
        // AllSizes has one watermark to edit, so only the first button is shown; the two modes
        // with sizes show all three, and NoWatermark shows none.
        ShowDlgItem(kEditButtons[i], sizes || (mode == AllSizes && i == 0));
        m_previews[i + 1]->setVisible(sizes);
        if (mode == UseDefault) {
            static_cast<QLabel*>(GetDlgItem(*this, kDefaultNames[i]))->setText(NameOrNone(defaultMarks[i]));
            m_previews[i + 1]->SetWatermarkGuid(defaults[i]);
        } else if (mode == Graduated) {
            RefreshPreview(kSizeLists[i]);
        }
    }
    ShowDlgItem(kHint, mode == NoWatermark);
    ShowDlgItem(kAllLabel, mode == AllSizes);
    ShowDlgItem(kAllList, mode == AllSizes);
    m_previews[0]->setVisible(mode == AllSizes);
    if (mode == AllSizes)
        RefreshPreview(kAllList);
    UpdateControls();
}

void CWatermarkAlbumSetDlg::RefreshPreview(int listId)
{
    // The all-sizes list maps to slot 0. For the medium list, 12216 - 12215 + 1 = 2.
    const std::size_t slot = listId == kAllList ? 0 : static_cast<std::size_t>(listId - kSizeLists[0]) + 1;
    PreviewListedWatermark(*m_previews[slot], GetList(listId));
}

std::string CWatermarkAlbumSetDlg::SelectedGuid(int listId) const
{
    return ListedWatermark(GetList(listId)).guid;
}

// Finds what a button would edit under the current mode: a manager default, the all-sizes choice
// or the choice for its size. An unknown button, NoWatermark, or a second or third button in
// AllSizes gives an empty definition.
WatermarkInfo CWatermarkAlbumSetDlg::WatermarkBehind(int button) const
{
    const auto found = std::find(kEditButtons.begin(), kEditButtons.end(), button);
    if (found == kEditButtons.end())
        return {};
    const auto slot = static_cast<std::size_t>(found - kEditButtons.begin());
    switch (GetMode()) {
    case UseDefault:
        return FindWatermark(DefaultWatermarkGuids()[slot]);
    case AllSizes:
        return slot == 0 ? FindWatermark(SelectedGuid(kAllList)) : WatermarkInfo();
    case Graduated:
        return FindWatermark(SelectedGuid(kSizeLists[slot]));
    default:
        return {};
    }
}

void CWatermarkAlbumSetDlg::UpdateControls()
{
    const int mode = GetMode();
    EnableDlgItem(kAllList, mode == AllSizes);
    for (const int id : kSizeLists)
        EnableDlgItem(id, mode == Graduated);
    for (const int button : kEditButtons)
        EnableDlgItem(button, !WatermarkBehind(button).IsDefault());
}

void CWatermarkAlbumSetDlg::OnEdit(int button)
{
    const WatermarkInfo w = WatermarkBehind(button);
    // Tested again here, so that the command does nothing when there is no definition to edit,
    // whatever state the button is in.
    if (w.IsDefault())
        return;
    CWatermarkDialogRunner runner(this);
    CWatermarkManagerMirror mirror(runner);
    // The edit goes through the mirror and is committed only when EditMatching reports success;
    // otherwise Commit is not called.
    if (mirror.EditMatching(w))
        mirror.Commit();
    OnModeChanged();
}

void CWatermarkAlbumSetDlg::OnManage()
{
    CWatermarkManagerDlg manager(0, this);
    // The controls are refreshed only when the manager dialog was closed with OK.
    if (RunModal(manager) == IDOK)
        OnModeChanged();
}

void CWatermarkAlbumSetDlg::OnOk()
{
    std::array<std::string, 3> guids;
    switch (GetMode()) {
    case UseDefault:
        guids = {kMarker, kMarker, kMarker};
        break;
    case AllSizes:
        // Choosing "No watermark" in this list gives three empty GUIDs, so the album opens in
        // NoWatermark mode next time.
        guids[0] = guids[1] = guids[2] = SelectedGuid(kAllList);
        break;
    case Graduated:
        for (std::size_t i = 0; i < guids.size(); ++i)
            guids[i] = SelectedGuid(kSizeLists[i]);
        break;
    // NoWatermark leaves the three GUIDs empty, the form LoadAlbum recognises as that mode.
    default:
        break;
    }
    GetWatermarkManager().SetAlbumWatermarks(m_albumGuid, guids[0], guids[1], guids[2]);
    accept();
}
