/*
 * Lists the loaded plug-ins with their on or off state and opens the settings window of the
 * selected one. The constructor registers the dialog template and binds the buttons; OnInitDialog
 * then fills the list by asking the manager about each handle. A row carries its plug-in's handle
 * and whether it has a settings window, and enabling the Settings button reads both from the row
 * without calling the plug-in.
 */
#include "media/plugins/windows/PluginPropertiesDlg.h"

#include "core/text/StringIds.h"
#include "media/plugins/ImagePlugins.h"
#include "media/plugins/PluginManager.h"
#include "platform/com/WideText.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/VadroListCtrl.h"

#include <QHeaderView>
#include <QTreeWidgetItem>

#include <mutex>
#include <string>

namespace {

constexpr int kDialog = 14192;
constexpr int kList = 12177;
constexpr int kSettings = 12178;
constexpr int kGroup = 4085;
// Column 0 of a row holds two values: the handle under Qt::UserRole and, under this role, whether
// the plug-in has a settings window.
constexpr int kHasSettingsRole = Qt::UserRole + 1;

// Evaluated as an argument to the base constructor, so the template is registered before the base
// receives its id. call_once keeps a second dialog from registering it again.
int PluginTemplate()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({kDialog, "Plugin Settings", 167, 145,
                                {
                                    {kGroup, K::Custom, "Plugins", 7, 4, 153, 114, 0},
                                    {kList, K::Custom, "", 14, 16, 139, 95, 0},
                                    {kSettings, K::OwnerDrawButton, "Settings", 7, 124, 60, 14, 0},
                                    {IDOK, K::OwnerDrawButton, "Done", 100, 124, 60, 14, 0},
                                }});
    });
    return kDialog;
}

// The plug-in's name, or nothing when it answers none.
bool PluginName(PluginManager& plugins, std::uint32_t handle, QString& name)
{
    PluginNotification record;
    record.code = PC_GetName;
    if (plugins.SendPluginNotification(&record, handle, 0) != PS_Ok || record.param1 == 0)
        return false;
    std::string text;
    if (!platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(record.param1), text))
        return false;
    name = QString::fromStdString(text);
    return true;
}

bool HasSettingsWindow(PluginManager& plugins, std::uint32_t handle)
{
    PluginNotification record;
    record.code = PC_IsSupported;
    record.param1 = PC_ShowProperties;
    // Both are needed: PS_Ok from the call and exactly 1 in param2. Any other value there counts
    // as no settings window.
    return plugins.SendPluginNotification(&record, handle, 0) == PS_Ok && record.param2 == 1;
}

} // namespace

CPluginPropertiesDlg::CPluginPropertiesDlg(PluginManager& plugins, CLiveOption& options, QWidget* parent)
    : CVadroDlg(PluginTemplate(), parent, QStringLiteral("<TITLE>"), IDB_MESSAGE_BANNER),
      m_plugins(plugins), m_options(options)
{
    SetIdleUpdateUI(true);
    OnCommandId(kSettings, [this] { ShowSettings(); });
    OnCommandId(IDOK, [this] { accept(); });
    OnUpdateCommandId(kSettings, [this](CCmdUI& ui) { ui.Enable(CanShowSettings()); });
}

QWidget* CPluginPropertiesDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // OnInitDialog casts the kList item to CVadroListCtrl without a check, so this must go on
    // creating that type.
    if (item.id == kList)
        return new CVadroListCtrl(Theme());
    if (item.id == kGroup) {
        return MakeGroupFrame(QString::fromStdString(item.text));
    }
    return CVadroDlg::CreateDlgItem(item);
}

bool CPluginPropertiesDlg::OnInitDialog()
{
    SetBannerText(windowTitle());
    CVadroDlg::OnInitDialog();
    m_list = static_cast<CVadroListCtrl*>(GetDlgItem(*this, kList));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->SetSingleSelect();
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({LoadResourceText(IDS_PLUGIN_COLUMN), LoadResourceText(IDS_PLUGIN_STATUS_COLUMN)});
    m_list->InitSortHeader();
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateDialogControls(true); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { ShowSettings(); });
    // A plug-in without a name gets no row, so a row number is not a manager index: if the second
    // of three has no name, row 1 is the third. The handle kept in the row identifies the plug-in.
    for (std::uint32_t index = 0; index < m_plugins.GetCount(); ++index) {
        const std::uint32_t handle = m_plugins.GetHandle(index);
        QString name;
        if (!PluginName(m_plugins, handle, name))
            continue;
        const QString state = LoadResourceText(m_plugins.IsActive(handle) ? IDS_PLUGIN_ON : IDS_PLUGIN_OFF);
        auto* item = new QTreeWidgetItem(QStringList{name, state});
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(handle));
        // Asked once here: the enabling runs while a plug-in's own window is
        // open, and must not call into that plug-in again from its loop.
        item->setData(0, kHasSettingsRole, HasSettingsWindow(m_plugins, handle));
        m_list->addTopLevelItem(item);
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->SelectItem(0);
    // The second column takes what the rounded-down first one leaves, so together they fill the
    // viewport: 401 pixels give 300 and 101.
    const int width = m_list->viewport()->width();
    m_list->setColumnWidth(0, width * 3 / 4);
    m_list->setColumnWidth(1, width - width * 3 / 4);
    UpdateDialogControls(true);
    return true;
}

// Zero means that nothing is selected or that OnInitDialog has not set the list yet.
std::uint32_t CPluginPropertiesDlg::GetSelectedHandle() const
{
    if (m_list == nullptr)
        return 0;
    const int row = m_list->GetFirstSelectedItem();
    if (row < 0)
        return 0;
    return static_cast<std::uint32_t>(m_list->topLevelItem(row)->data(0, Qt::UserRole).toULongLong());
}

bool CPluginPropertiesDlg::CanShowSettings() const
{
    const int row = m_list ? m_list->GetFirstSelectedItem() : -1;
    return row >= 0 && GetSelectedHandle() != 0 && m_list->topLevelItem(row)->data(0, kHasSettingsRole).toBool();
}

// A double-click comes here without passing CanShowSettings, so handle 0 is the only case filtered
// out here.
void CPluginPropertiesDlg::ShowSettings()
{
    const std::uint32_t handle = GetSelectedHandle();
    if (handle != 0)
        (void)ShowPluginSettings(m_plugins, handle, m_options, reinterpret_cast<std::uintptr_t>(this));
}
