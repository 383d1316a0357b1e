/*
 * Edits which watermarks albums get by default and previews the choice. PreparePage derives the
 * mode from the three stored GUIDs and fills the lists; OnModeChanged then refills them, shows the
 * controls of that mode and refreshes its previews. Selections live only in the combo boxes until
 * SaveControls turns them into three GUIDs for the watermark manager and updates the albums that
 * follow the defaults. Lists and previews are matched by their position in the id arrays, with
 * preview 0 for all sizes and 1 to 3 for small, medium and large.
 */
#include "ui/account/options/windows/OptionDialog_Watermarks.h"

#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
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
#include "imaging/windows/WatermarkWnd.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"

#include <QComboBox>

#include <algorithm>
#include <vector>

namespace watermarks_page {

using D = COptionDialog_Watermarks;

const OptionBinding kBindings[] = {{"ShowWatermarks", OptionBinding::kCheck, D::kShowWatermarksId}, {}};

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        // The controls for all sizes and for graduated sizes overlap: the lists 12214 and 12215
        // both sit at 80, 40. OnModeChanged keeps at most one of the two sets visible.
        RegisterDialogTemplate(
            {D::kTemplateId, "Watermarks", 300, 210,
             {{11049, K::GroupBox, "Default watermark(s)", 7, 7, 286, 152},
              {D::kModeId, K::ComboBox, "", 16, 20, 176, 14},
              {D::kAllLabelId, K::Static, "&All images:", 16, 42, 60, 10},
              {D::kAllListId, K::ComboBox, "", 80, 40, 110, 14},
              {D::kEditIds[0], K::OwnerDrawButton, "&Edit...", 194, 39, 40, 16},
              {D::kPreviewIds[0], K::Static, "", 16, 62, 100, 70},
              {D::kSizeLabelIds[0], K::Static, "&Small image:", 16, 42, 60, 10},
              {D::kSizeListIds[0], K::ComboBox, "", 80, 40, 110, 14},
              {D::kSizeLabelIds[1], K::Static, "&Medium image:", 16, 60, 60, 10},
              {D::kSizeListIds[1], K::ComboBox, "", 80, 58, 110, 14},
              {D::kEditIds[1], K::OwnerDrawButton, "&Edit...", 194, 57, 40, 16},
              {D::kSizeLabelIds[2], K::Static, "&Large image:", 16, 78, 60, 10},
              {D::kSizeListIds[2], K::ComboBox, "", 80, 76, 110, 14},
              {D::kEditIds[2], K::OwnerDrawButton, "&Edit...", 194, 75, 40, 16},
              {D::kPreviewIds[1], K::Static, "", 16, 98, 84, 56},
              {D::kPreviewIds[2], K::Static, "", 104, 98, 84, 56},
              {D::kPreviewIds[3], K::Static, "", 192, 98, 84, 56},
              {D::kManageId, K::OwnerDrawButton, "Manage &Watermarks...", 196, 19, 90, 16},
              {11050, K::GroupBox, "Global Watermark Settings", 7, 166, 286, 36},
              {D::kShowWatermarksId, K::CheckBox, "Show watermarks in local &previews", 16, 180, 228, 12}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

// One size holding the marker is enough: an album with its own small and medium watermarks but the
// marker for large still follows the defaults.
bool FollowsDefaults(const CT_AlbumInfo& album)
{
    const std::string marker = CWatermarkManager::kDefaultMarker;
    return album.AlbumWatermarkGUIDSmall.GetValue() == marker || album.AlbumWatermarkGUIDMedium.GetValue() == marker
           || album.AlbumWatermarkGUIDLarge.GetValue() == marker;
}

} // namespace watermarks_page

COptionDialog_Watermarks::COptionDialog_Watermarks(CLiveOption& options)
    : COptionDialog(watermarks_page::TemplateId(), watermarks_page::kBindings, options)
{
    SetIdleUpdateUI(true);
    OnCommandId(kManageId, [this] { OnManage(); });
    for (const int button : kEditIds) {
        OnCommandId(button, [this, button] { OnEdit(button); });
        // Worked out anew at each update, so the button follows the mode and the selected row
        // without a signal of its own. OnEdit makes the same test before it opens anything.
        OnUpdateCommandId(button, [this, button](CCmdUI& ui) { ui.Enable(!WatermarkBehind(button).IsDefault()); });
    }
    // Idle updating disables a button without handlers: the check box stays usable.
    OnUpdateCommandId(kShowWatermarksId, [](CCmdUI& ui) { ui.Enable(true); });
}

QComboBox* COptionDialog_Watermarks::GetList(int id) const
{
    return qobject_cast<QComboBox*>(GetDlgItem(*this, id));
}

CWatermarkWnd* COptionDialog_Watermarks::GetPreview(int staticId) const
{
    // The offset in kPreviewIds is also the index in m_previews, so 12220 gives entry 2, the
    // medium preview. An unknown id gives null, and so does a known one before PreparePage has
    // run.
    const auto found = std::find(kPreviewIds.begin(), kPreviewIds.end(), staticId);
    return found == kPreviewIds.end() ? nullptr : m_previews[static_cast<std::size_t>(found - kPreviewIds.begin())];
}

int COptionDialog_Watermarks::GetMode() const
{
    const QComboBox* const mode = GetList(kModeId);
    // A combo box without a selection reports -1, which is raised to 0, the value of NoDefault.
    return mode ? std::max(0, mode->currentIndex()) : NoDefault;
}

void COptionDialog_Watermarks::PreparePage()
{
    for (std::size_t i = 0; i < kPreviewIds.size(); ++i) {
        // Each preview takes over the rectangle of a template static, which is then hidden so that
        // only the preview shows there.
        m_previews[i] = new CWatermarkWnd(this);
        m_previews[i]->setGeometry(GetDlgItemRect(kPreviewIds[i]));
        HideDlgItem(kPreviewIds[i]);
    }
    QComboBox* const mode = GetList(kModeId);
    mode->addItems({QStringLiteral("No default watermark"), QStringLiteral("All image sizes"),
                    QStringLiteral("Graduated image sizes (small, medium, large)")});

    const std::array<std::string, 3> defaults = DefaultWatermarkGuids();
    std::array<int, 3> positions{};
    for (std::size_t i = 0; i < defaults.size(); ++i)
        positions[i] = WatermarkListPosition(defaults[i]);
    for (const int id : {kAllListId, kSizeListIds[0], kSizeListIds[1], kSizeListIds[2]})
        FillList(*GetList(id), 0);
    int chosen = AllSizes;
    // The mode is not stored but inferred: GUIDs A, A, B give Graduated, while three equal ones
    // give AllSizes or, when empty, NoDefault. Three equal rows saved in graduated mode therefore
    // come back as all sizes.
    if (!(defaults[0] == defaults[1] && defaults[1] == defaults[2])) {
        chosen = Graduated;
        for (std::size_t i = 0; i < kSizeListIds.size(); ++i) {
            GetList(kSizeListIds[i])->setCurrentIndex(positions[i]);
            m_previews[i + 1]->SetWatermarkInfo(FindWatermark(defaults[i]));
        }
    } else if (defaults[0].empty()) {
        chosen = NoDefault;
    } else {
        // The size lists get the same row, so a switch to graduated sizes starts from the current
        // default.
        for (const int id : {kAllListId, kSizeListIds[0], kSizeListIds[1], kSizeListIds[2]})
            GetList(id)->setCurrentIndex(positions[0]);
        m_previews[0]->SetWatermarkInfo(FindWatermark(defaults[0]));
    }
    mode->setCurrentIndex(chosen);
    // Called by hand because the signal is connected only afterwards; without it the controls
    // would not yet be shown or hidden to suit the mode.
    OnModeChanged();
    connect(mode, &QComboBox::currentIndexChanged, this, [this] { OnModeChanged(); });
    for (const int id : {kAllListId, kSizeListIds[0], kSizeListIds[1], kSizeListIds[2]})
        connect(GetList(id), &QComboBox::currentIndexChanged, this, [this, id] { RefreshPreview(id); });
}

void COptionDialog_Watermarks::FillList(QComboBox& list, int select)
{
    // Clearing and adding rows changes the current index. The blocker keeps that from reaching
    // RefreshPreview, so a caller has to refresh the previews itself, as OnModeChanged does.
    const QSignalBlocker quiet(&list);
    list.clear();
    list.addItem(LoadResourceText(IDS_WM_NO_WATERMARK), -1);
    const CWatermarkManager& manager = GetWatermarkManager();
    for (unsigned index = 0; index < manager.GetCount(); ++index) {
        WatermarkInfo w;
        manager.GetAt(index, &w);
        list.addItem(QString::fromStdString(w.name), static_cast<int>(index));
    }
    // The "no watermark" row is there even without watermarks, so the upper bound is never below
    // 0. With two watermarks the rows are 0 to 2: a select of 5 becomes 2, and -1 becomes 0.
    list.setCurrentIndex(std::clamp(select, 0, list.count() - 1));
}

void COptionDialog_Watermarks::OnModeChanged()
{
    // OnEdit and OnManage also come through here, so the rows are reloaded even when the mode is
    // the same; each list keeps its selection by position.
    for (const int id : {kAllListId, kSizeListIds[0], kSizeListIds[1], kSizeListIds[2]})
        FillList(*GetList(id), GetList(id)->currentIndex());
    const int mode = GetMode();
    ShowDlgItem(kAllLabelId, mode == AllSizes);
    ShowDlgItem(kAllListId, mode == AllSizes);
    EnableDlgItem(kAllListId, mode == AllSizes);
    // Shared by two modes: it edits the all-sizes watermark or the small one, as WatermarkBehind
    // decides.
    ShowDlgItem(kEditIds[0], mode != NoDefault);
    m_previews[0]->setVisible(mode == AllSizes);
    for (std::size_t i = 0; i < kSizeListIds.size(); ++i) {
        ShowDlgItem(kSizeLabelIds[i], mode == Graduated);
        ShowDlgItem(kSizeListIds[i], mode == Graduated);
        EnableDlgItem(kSizeListIds[i], mode == Graduated);
        if (i > 0)
            ShowDlgItem(kEditIds[i], mode == Graduated);
        m_previews[i + 1]->setVisible(mode == Graduated);
    }
    if (mode == AllSizes)
        RefreshPreview(kAllListId);
    else if (mode == Graduated)
        for (const int id : kSizeListIds)
            RefreshPreview(id);
}

void COptionDialog_Watermarks::RefreshPreview(int listId)
{
    // Works only while the ids in kSizeListIds are consecutive: 12217 - 12215 + 1 gives slot 3,
    // the large preview. Slot 0 belongs to the all-sizes list.
    const std::size_t slot = listId == kAllListId ? 0 : static_cast<std::size_t>(listId - kSizeListIds[0]) + 1;
    PreviewListedWatermark(*m_previews[slot], GetList(listId));
}

std::string COptionDialog_Watermarks::SelectedGuid(int listId) const
{
    return ListedWatermark(GetList(listId)).guid;
}

WatermarkInfo COptionDialog_Watermarks::WatermarkBehind(int button) const
{
    const int mode = GetMode();
    if (button == kEditIds[0] && mode != NoDefault)
        return FindWatermark(SelectedGuid(mode == AllSizes ? kAllListId : kSizeListIds[0]));
    if ((button == kEditIds[1] || button == kEditIds[2]) && mode == Graduated)
        return FindWatermark(SelectedGuid(button == kEditIds[1] ? kSizeListIds[1] : kSizeListIds[2]));
    return {};
}

void COptionDialog_Watermarks::OnEdit(int button)
{
    const WatermarkInfo w = WatermarkBehind(button);
    if (w.IsDefault())
        return;
    CWatermarkDialogRunner runner(this);
    CWatermarkManagerMirror mirror(runner);
    // Nothing is committed and the lists stay as they are unless EditMatching reports success.
    // After a commit the lists are refilled, since their rows hold copies of the watermark names.
    if (mirror.EditMatching(w)) {
        mirror.Commit();
        OnModeChanged();
    }
}

void COptionDialog_Watermarks::OnManage()
{
    // No deleting from here: the lists keep their selections by position, so
    // a watermark deleted behind them would move them onto the next one.
    CWatermarkManagerDlg manager(0, this);
    if (RunModal(manager) == IDOK)
        OnModeChanged();
}

void COptionDialog_Watermarks::SaveControls(int controlId)
{
    // These stay default-constructed in NoDefault mode, and PreparePage reads three empty GUIDs
    // back as that mode.
    std::array<std::string, 3> guids;
    switch (GetMode()) {
    case AllSizes:
        guids.fill(SelectedGuid(kAllListId));
        break;
    case Graduated:
        for (std::size_t i = 0; i < guids.size(); ++i)
            guids[i] = SelectedGuid(kSizeListIds[i]);
        break;
    default:
        break;
    }
    CWatermarkManager& manager = GetWatermarkManager();
    // The defaults are replaced before the album loop, so the updates below run with the new ones
    // in place.
    manager.SetDefaultSmallGuid(guids[0]);
    manager.SetDefaultMediumGuid(guids[1]);
    manager.SetDefaultLargeGuid(guids[2]);
    // The albums that follow the defaults carry new pictures from now on,
    // whether or not a default changed.
    if (IWatermarkAlbumHost* const host = CurrentInstance<IWatermarkAlbumHost>::Get()) {
        std::vector<CLiveAlbumObject*> albums;
        host->GetAlbums(albums);
        for (CLiveAlbumObject* album : albums) {
            const CT_AlbumInfo* record = album->GetTableRecord();
            if (record && watermarks_page::FollowsDefaults(*record))
                host->UpdateAlbum(album, 1);
            // Sits outside the test above, so albums that do not follow the defaults, or have no
            // record, are released too.
            album->Release();
        }
        if (!albums.empty())
            host->NotifyContactsIfOnline();
    }
    COptionDialog::SaveControls(controlId);
}
