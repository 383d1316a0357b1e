/*
 * Asks for one name and creates a single folder below a parent set beforehand. The constructor
 * sees that the template is registered, initialisation ties the OK button to the name field, and
 * OK tries the file system and closes the dialog only on success. SetParentFolder has to come
 * before OK, since the path is put together at that moment.
 */
#include "ui/controls/FolderAddDlg.h"

#include "core/files/PathHelpers.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ShellBrowseDlg.h"

#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int kBannerBitmap = 16045;

// Evaluated as an argument of the base constructor, so the template is registered before CVadroDlg
// receives its id. The function-local static registers it once, however many dialogs are made.
int FolderAddTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CFolderAddDlg::kTemplateId, "Disk Folder", 329, 46,
                                {{CFolderAddDlg::kLabelId, K::Static, "New folder:", 0, 11, 49, 8},
                                 {CFolderAddDlg::kNameId, K::Edit, "", 57, 8, 265, 14},
                                 {IDOK, K::OwnerDrawButton, "&OK", 217, 27, 50, 16},
                                 {IDCANCEL, K::OwnerDrawButton, "&Cancel", 273, 27, 50, 16}}});
        return true;
    }();
    return registered ? CFolderAddDlg::kTemplateId : 0;
}

} // namespace

CFolderAddDlg::CFolderAddDlg(QWidget* parent, CLiveOption* settings)
    : CVadroDlg(FolderAddTemplateId(), parent, IDS_ADD_NEW_FOLDER, kBannerBitmap), m_settings(settings)
{
    OnCommandId(IDOK, [this] { OnOk(); });
}

QString CFolderAddDlg::EditText() const
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(*this, kNameId));
    return edit ? edit->text() : QString();
}

bool CFolderAddDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The label's box starts at the dialog's edge: its text stands at the
    // box's right end, against the name it asks for.
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(*this, kLabelId)))
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(*this, kNameId));
    edit->setMaxLength(kNameLimit);
    // Filled before the signal is connected, so the button's first state comes from the explicit
    // call below.
    edit->setText(m_name);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { EnableDlgItem(IDOK, !text.isEmpty()); });
    EnableDlgItem(IDOK, !m_name.isEmpty());
    return true;
}

void CFolderAddDlg::OnOk()
{
    m_name = EditText();
    if (m_name.isEmpty())
        return;
    std::string path = m_parentFolder.toStdString();
    EnsureTrailingBackslash(path);
    path += m_name.toStdString();
    // mkdir alone: a folder that is there already, or a name the file system
    // refuses, keeps the dialog open for another name.
    std::error_code error;
    // For an existing folder the call returns false without setting an error, hence both tests.
    // The error_code overload reports a refused name instead of throwing. Only the last level is
    // made, so the parent must exist.
    if (!std::filesystem::create_directory(path, error) || error)
        return;
    m_created = QString::fromStdString(path);
    if (m_settings)
        m_settings->SetString(CShellBrowseDlg::kLastFolderOption, path, false);
    done(IDOK);
}
