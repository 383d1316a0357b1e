#include "ui/account/options/windows/TransHelperDlg.h"

#include "core/settings/LiveOption.h"
#include "media/graphs/StreamProfile.h"
#include "ui/account/options/ConnectionSpeed.h"
#include "ui/account/options/windows/SpeedList.h"
#include "ui/controls/BitmapStatic.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>
#include <QComboBox>

#include <cstdint>

namespace {

// The picture beside the texts: a thumbnail in light gray, then in colour.
constexpr int kPictureId = 14261;

constexpr const char* kPreparing =
    "Project Tulk is now preparing media files for sharing.  This can take several minutes, depending on the size "
    "of the files and the speed of your computer.";
constexpr const char* kLightGray = "Media files being prepared appear light gray in the Project Tulk thumbnail "
                                   "window.  When preparation is complete, files appear in color.";
constexpr const char* kWhySpeed =
    "By choosing the correct connection speed you control how many contacts can stream or download media files at "
    "the same time.  For example, if you have a slower connection, you may only be able to stream one movie at a "
    "time.";
constexpr const char* kNoAdvantage = "There is no advantage to setting this value higher than your real speed.";

int TemplateId(bool asking)
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CTransHelperDlg;
        RegisterDialogTemplate({D::kTemplateId, "Preparing media files", 260, 122,
                                {{D::kPictureFrameId, K::Custom, "", 7, 7, 246, 78},
                                 {kPictureId, K::Custom, "", 14, 22, 44, 32},
                                 {IDC_STATIC, K::Static, kPreparing, 62, 18, 184, 28},
                                 {IDC_STATIC, K::Static, kLightGray, 62, 50, 184, 28},
                                 {D::kDoNotShowId, K::CheckBox, "Do not explain this again", 7, 98, 150, 12},
                                 {IDOK, K::OwnerDrawButton, "OK", 203, 96, 50, 16}}});
        RegisterDialogTemplate({D::kAskingTemplateId, "Preparing media files", 260, 224,
                                {{D::kPictureFrameId, K::Custom, "", 7, 7, 246, 78},
                                 {kPictureId, K::Custom, "", 14, 22, 44, 32},
                                 {IDC_STATIC, K::Static, kPreparing, 62, 18, 184, 28},
                                 {IDC_STATIC, K::Static, kLightGray, 62, 50, 184, 28},
                                 {D::kSpeedFrameId, K::Custom, "Choose your connection speed", 7, 92, 246, 102},
                                 {IDC_STATIC, K::Static, kWhySpeed, 16, 104, 228, 46},
                                 {IDC_STATIC, K::Static, kNoAdvantage, 16, 152, 228, 18},
                                 {D::kSpeedListId, K::Custom, "", 16, 172, 160, 14},
                                 {D::kDoNotShowId, K::CheckBox, "Do not tell me again", 7, 202, 150, 12},
                                 {IDOK, K::OwnerDrawButton, "OK", 203, 200, 50, 16}}});
        return true;
    }();
    if (!registered)
        return 0;
    return asking ? CTransHelperDlg::kAskingTemplateId : CTransHelperDlg::kTemplateId;
}

std::uint32_t ReadDWORD(CLiveOption& settings, const char* name)
{
    std::uint32_t value = 0;
    return settings.GetDWORD(name, value) ? value : 0;
}

} // namespace

CTransHelperDlg::CTransHelperDlg(CLiveOption& userSettings, QWidget* parent)
    : CTransHelperDlg(userSettings, !IsConnectionTypeSet(userSettings), parent)
{
}

CTransHelperDlg::CTransHelperDlg(CLiveOption& userSettings, bool asking, QWidget* parent)
    : CVadroDlg(TemplateId(asking), parent), m_settings(userSettings), m_asking(asking)
{
}

QWidget* CTransHelperDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == kPictureFrameId || item.id == kSpeedFrameId)
        return MakeGroupFrame(QString::fromStdString(item.text));
    if (item.id == kSpeedListId)
        return new QComboBox;
    if (item.id == kPictureId)
        return new CBitmapStatic(kPictureId, 0);
    return CVadroDlg::CreateDlgItem(item);
}

bool CTransHelperDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(*this, kDoNotShowId)))
        box->setChecked(ReadDWORD(m_settings, "HideTranscodeHelper") != 0);
    if (auto* speeds = qobject_cast<QComboBox*>(GetDlgItem(*this, kSpeedListId))) {
        FillSpeedList(*speeds);
        std::uint32_t type = 1;
        if (!m_settings.GetDWORD("ConnectionType", type))
            type = 1;
        speeds->setCurrentIndex(static_cast<int>(type));
    }
    return true;
}

void CTransHelperDlg::accept()
{
    m_settings.SetDWORD("HasAskedForConnectionType", 1, false);
    const auto* box = qobject_cast<QCheckBox*>(GetDlgItem(*this, kDoNotShowId));
    m_settings.SetDWORD("HideTranscodeHelper", box && box->isChecked() ? 1 : 0, false);
    if (const auto* speeds = qobject_cast<QComboBox*>(GetDlgItem(*this, kSpeedListId));
        m_asking && speeds && speeds->currentIndex() >= 0)
        (void)CConnectionSpeed(m_settings, nullptr).SetConnectionType(speeds->currentIndex());
    CVadroDlg::accept();
}
