/*
 * Asks with Yes and No as CAOrBDlg's two choices; rejecting answers IDNO.
 */
#include "ui/controls/YesNoDlg.h"

#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"

CYesNoDlg::CYesNoDlg(unsigned messageId) : CAOrBDlg(messageId, IDS_YES, IDS_NO, IDD_AORB_DIALOG) {}

void CYesNoDlg::reject()
{
    done(IDNO);
}
