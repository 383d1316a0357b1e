/*
 * Lets the user enter an editor's name, program and default mark. The constructor takes the
 * starting values from the record, OnInitDialog puts them into the controls, and accept reads the
 * controls back into the members behind the getters. Browsing goes through a replaceable chooser
 * shared by all dialogs of this class, and remembers the chosen program in the user settings. No
 * Editor row is written here; that is left to the caller.
 */
#include "ui/account/options/windows/ModifyEditorDlg.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "database/tables/Tables.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <unistd.h>

#include <filesystem>
#include <utility>

namespace {

// Despite its name, the option receives the full path of the last chosen program; OnBrowse derives
// the folder from it.
constexpr const char* kLastFolder = "LastEditorFolder";

int TemplateId()
{
    // The static initialiser registers the template once, however many dialogs are opened. It runs
    // while the base class's arguments are evaluated, so the template exists before the base
    // constructor starts.
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CModifyEditorDlg;
        RegisterDialogTemplate({D::kTemplateId, "Photo Editor", 260, 104,
                                {{D::kFrameId, K::Custom, "Photo Editor Properties", 7, 7, 246, 70},
                                 {IDC_STATIC, K::Static, "&Name:", 16, 22, 40, 10},
                                 {D::kNameId, K::Edit, "", 60, 20, 184, 12},
                                 {IDC_STATIC, K::Static, "&Location:", 16, 40, 40, 10},
                                 {D::kLocationId, K::Edit, "", 60, 38, 124, 12},
                                 {D::kBrowseId, K::OwnerDrawButton, "&Browse...", 188, 36, 56, 16},
                                 {D::kDefaultId, K::CheckBox, "Use this editor as the &default", 16, 58, 200, 12},
                                 {IDOK, K::OwnerDrawButton, "OK", 149, 84, 50, 16},
                                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 203, 84, 50, 16}}});
        return true;
    }();
    return registered ? CModifyEditorDlg::kTemplateId : 0;
}

// The file dialog lists every file; only an executable one is taken.
std::optional<std::string> ChooseWithFileDialog(QWidget* parent, const std::string& folder)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(QString::fromStdString(folder));
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

// One chooser for the whole process: a replacement stays in force until SetProgramChooser is
// called again.
CModifyEditorDlg::ProgramChooser& Chooser()
{
    static CModifyEditorDlg::ProgramChooser chooser = ChooseWithFileDialog;
    return chooser;
}

// The regular-file test is needed because folders usually carry execute permission too. The
// error_code form reports an unreadable path as false instead of throwing.
bool IsProgram(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Null when the control is missing or of another class, so callers test the result.
QLineEdit* Edit(const QWidget& dialog, int id)
{
    return qobject_cast<QLineEdit*>(GetDlgItem(dialog, id));
}

QCheckBox* Check(const QWidget& dialog, int id)
{
    return qobject_cast<QCheckBox*>(GetDlgItem(dialog, id));
}

} // namespace

CModifyEditorDlg::CModifyEditorDlg(CLiveOption& userSettings, QWidget* parent, bool defaultTicked,
                                   bool defaultMayChange, const CT_Editor* record)
    : CVadroDlg(TemplateId(), parent, record ? IDS_MODIFY_EDITOR_BANNER : IDS_ADD_EDITOR_BANNER, IDB_MESSAGE_BANNER),
      m_settings(userSettings), m_default(defaultTicked), m_defaultMayChange(defaultMayChange)
{
    if (record) {
        m_name = record->Name.GetValue();
        m_path = record->Path.GetValue();
    }
    OnCommandId(kBrowseId, [this] { OnBrowse(); });
}

// Returns the previous chooser so that it can be put back later; an empty one restores the file
// dialog.
CModifyEditorDlg::ProgramChooser CModifyEditorDlg::SetProgramChooser(ProgramChooser chooser)
{
    return std::exchange(Chooser(), chooser ? std::move(chooser) : ProgramChooser(ChooseWithFileDialog));
}

QWidget* CModifyEditorDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id != kFrameId)
        return CVadroDlg::CreateDlgItem(item);
    return MakeGroupFrame(QString::fromStdString(item.text));
}

bool CModifyEditorDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    if (QCheckBox* const box = Check(*this, kDefaultId)) {
        // Disabling only stops the user from changing the tick: accept still reads it, so a fixed
        // default stays reported by IsDefault.
        box->setEnabled(m_defaultMayChange);
        box->setChecked(m_default);
    }
    if (QLineEdit* const name = Edit(*this, kNameId))
        name->setText(QString::fromStdString(m_name));
    if (QLineEdit* const location = Edit(*this, kLocationId)) {
        // Read-only, so the path can change only through Browse, where IsProgram tests it.
        location->setReadOnly(true);
        location->setText(QString::fromStdString(m_path));
    }
    return true;
}

void CModifyEditorDlg::OnBrowse()
{
    std::string folder;
    (void)m_settings.GetStdString(kLastFolder, folder);
    // The remembered value is a program's path: start in its folder.
    std::error_code error;
    // A remembered /opt/tools/paint gives /opt/tools. A value that is already a folder is used
    // unchanged, and an empty one is passed on as it is.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        folder = std::filesystem::path(folder).parent_path().string();
    const std::optional<std::string> chosen = Chooser()(this, folder);
    // Cancelling or picking something that cannot be executed leaves the path, the name and the
    // remembered value untouched.
    if (!chosen || !IsProgram(*chosen))
        return;
    m_path = *chosen;
    if (QLineEdit* const location = Edit(*this, kLocationId))
        location->setText(QString::fromStdString(m_path));
    // Stored at once, so the choice is remembered even when the dialog is then cancelled.
    m_settings.SetString(kLastFolder, m_path, false);
    // Replaces whatever name was there, including one the user typed.
    if (QLineEdit* const name = Edit(*this, kNameId))
        name->setText(QString::fromStdString(GetProgramDisplayName(m_path)));
}

// Copies the controls before the base class ends the dialog. After a cancel the getters are not
// reliable: the path may already hold a browsed program while the name is still the starting one.
void CModifyEditorDlg::accept()
{
    if (const QLineEdit* const name = Edit(*this, kNameId))
        m_name = name->text().toStdString();
    if (const QLineEdit* const location = Edit(*this, kLocationId))
        m_path = location->text().toStdString();
    if (const QCheckBox* const box = Check(*this, kDefaultId))
        m_default = box->isChecked();
    CVadroDlg::accept();
}
