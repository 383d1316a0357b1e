/*
 * Shows one check box per media kind and carries the states between the dialog and the option
 * store. kTypes pairs each box with its option name, so loading in OnInitDialog and storing on OK
 * walk the same table and stay in step.
 */
#include "ui/albums/windows/ChooseTypeDlg.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>

#include <utility>

namespace {

constexpr std::pair<int, const char*> kTypes[] = {
    {IDC_TYPE_PICTURES, "DoScanImage"}, {IDC_TYPE_VIDEO, "DoScanVideo"}, {IDC_TYPE_AUDIO, "DoScanAudio"}};

} // namespace

CChooseTypeDlg::CChooseTypeDlg(QWidget* parent, CLiveOption* settings)
    : CVadroDlg(AlbumTemplate(IDD_CHOOSE_TYPE), parent, IDS_CHOOSE_MEDIA_TYPES, IDB_ALBUM_BANNER),
      m_settings(settings)
{
    OnCommandId(IDOK, [this] {
        if (m_settings != nullptr)
            for (const auto& [id, option] : kTypes)
                m_settings->SetDWORD(option, qobject_cast<QCheckBox*>(GetDlgItem(*this, id))->isChecked() ? 1 : 0,
                                     false);
        accept();
    });
}

bool CChooseTypeDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    for (const auto& [id, option] : kTypes) {
        // Preset to 1, so a box starts checked when there is no store or when the read leaves the
        // value alone.
        std::uint32_t on = 1;
        if (m_settings != nullptr)
            (void)m_settings->GetDWORD(option, on);
        qobject_cast<QCheckBox*>(GetDlgItem(*this, id))->setChecked(on != 0);
    }
    return true;
}
