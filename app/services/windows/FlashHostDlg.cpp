/*
 * Shows a titled dialog that has only a message to give. OnInitDialog hides the placeholder and
 * queues a call that shows the IDS_FLASH_PLAYER_NEEDED message and afterwards ends the dialog with
 * IDOK.
 */
#include "app/services/windows/FlashHostDlg.h"

#include "app/services/StringResource.h"
#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"

#include <QMetaObject>

namespace {

int FlashHostTemplateId()
{
    // Registration happens once, on the first call, before the base class receives the id.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CFlashHostDlg::kTemplateId, "", 453, 299,
                                {{CFlashHostDlg::kPlaceholderId, K::Static, "", 7, 7, 439, 262},
                                 {IDOK, K::OwnerDrawButton, "&Close", 396, 276, 50, 16}}});
        return true;
    }();
    return registered ? CFlashHostDlg::kTemplateId : 0;
}

} // namespace

CFlashHostDlg::CFlashHostDlg(const std::string& movieUrl, unsigned titleId, QWidget* parent)
    : CVadroDlg(FlashHostTemplateId(), parent), m_movieUrl(movieUrl),
      m_title(QString::fromStdString(StringFromResource(titleId)))
{
}

bool CFlashHostDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The template's own caption is empty; the title comes from the string id given to the
    // constructor.
    setWindowTitle(m_title);
    HideDlgItem(kPlaceholderId);
    // Told once the dialog's own loop runs, so that ending it closes it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            (void)ShowMessageDlg(IDS_FLASH_PLAYER_NEEDED, IDB_MESSAGE_BANNER, this);
            done(IDOK);
        },
        Qt::QueuedConnection);
    return true;
}
