/*
 * Shows and stores the choices that narrow a folder scan: media types, a smallest picture size and
 * the folders to leave out. CreateDlgItem supplies the special controls, OnInitDialog fills them
 * from the settings and the database, and OnOk writes them back to both. Until OnOk runs, edits
 * live in the controls alone.
 */
#include "ui/albums/windows/ScanAlbumExtOptionsDlg.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "database/watched/IgnoredFolderFrontEnd.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "app/services/windows/MyListBoxEx.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ListSelectHeader.h"

#include <QCheckBox>
#include <QComboBox>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// OnInitDialog pairs these rows by index with its own array of saved flags, so the order pictures,
// video, audio must be the same there.
constexpr std::pair<int, const char*> kTypeChecks[] = {
    {IDC_SCAN_PICTURES, "DoScanImage"}, {IDC_SCAN_VIDEO, "DoScanVideo"}, {IDC_SCAN_AUDIO, "DoScanAudio"}};

// The unchecked cast relies on CreateDlgItem having made a CMyListBoxEx for this id, so the
// controls must exist before the first call.
CMyListBoxEx& IgnoredList(const QWidget& dialog)
{
    return *static_cast<CMyListBoxEx*>(GetDlgItem(dialog, IDC_SCAN_IGNORED));
}

} // namespace

CScanAlbumExtOptionsDlg::CScanAlbumExtOptionsDlg(QWidget* parent, CLiveOption& settings)
    : CVadroDlg(AlbumTemplate(IDD_SCAN_EXT_OPTIONS), parent, IDS_SCAN_EXT_OPTIONS_BANNER, IDB_ALBUM_BANNER),
      m_settings(settings)
{
    OnCommandId(IDOK, [this] { OnOk(); });
}

QWidget* CScanAlbumExtOptionsDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_SCAN_MIN_SIZE) {
        auto* combo = new QComboBox;
        // A row's position is the number OnOk stores as ImageSelectMinSize, so reordering the rows
        // would change what a saved preset means.
        combo->addItems({QStringLiteral("No Minimum"), QStringLiteral("1/3 Megapixel (~640x480)"),
                         QStringLiteral("1/2 Megapixel (~800x600)"),
                         QStringLiteral("1 Megapixel or more (~1000x1000)")});
        return combo;
    }
    if (item.id == IDC_SCAN_IGNORED)
        return new CMyListBoxEx(Theme());
    if (item.id == IDC_SCAN_IGNORED_BAR)
        return new CListSelectHeader(QString::fromStdString(item.text));
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CScanAlbumExtOptionsDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    const ScanAlbumBuilder::Settings saved = ScanAlbumBuilder::Settings::Read(m_settings);
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(*this, IDC_SCAN_MIN_SIZE));
    // The four rows have indexes 0 to 3: a saved 2 selects the 1/2 Megapixel row, while a saved 4
    // or more becomes -1, which leaves the combo without a selection.
    combo->setCurrentIndex(saved.minSizePreset < 4 ? static_cast<int>(saved.minSizePreset) : -1);
    const bool types[] = {saved.pictures, saved.video, saved.audio};
    for (std::size_t i = 0; i < std::size(kTypeChecks); ++i)
        qobject_cast<QCheckBox*>(GetDlgItem(*this, kTypeChecks[i].first))->setChecked(types[i]);
    for (const std::string& folder : DB_GetIgnoredFolderPaths())
        IgnoredList(*this).addItem(QString::fromStdString(folder));
    static_cast<CListSelectHeader*>(GetDlgItem(*this, IDC_SCAN_IGNORED_BAR))->SetListBox(&IgnoredList(*this));
    return true;
}

void CScanAlbumExtOptionsDlg::OnOk()
{
    const int preset = qobject_cast<QComboBox*>(GetDlgItem(*this, IDC_SCAN_MIN_SIZE))->currentIndex();
    m_settings.SetDWORD("ImageSelectMinSize", static_cast<std::uint32_t>(preset), false);
    for (const auto& [id, name] : kTypeChecks)
        m_settings.SetDWORD(name, qobject_cast<QCheckBox*>(GetDlgItem(*this, id))->isChecked() ? 1 : 0, false);
    m_settings.SetDWORD("AlbumScanNaming", 1, false);
    (void)DB_ReplaceIgnoredFolders(IgnoredList(*this).Lines());
    accept();
}
