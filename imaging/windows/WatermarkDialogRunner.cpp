/*
 * Runs the watermark editor and the rename question as modal dialogs and turns the button that
 * closed them into a bool.
 */
#include "imaging/windows/WatermarkDialogRunner.h"

#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/WatermarkEditorDlg.h"
#include "ui/controls/AOrBDlg.h"
#include "ui/controls/DialogTemplate.h"

bool CWatermarkDialogRunner::RunEditor(const WatermarkInfo& start, WatermarkInfo* result)
{
    CWatermarkEditorDlg editor(start, m_parent);
    // Any other answer leaves *result untouched, so callers must look at the return value first.
    if (RunModal(editor) != IDOK)
        return false;
    *result = editor.GetWatermark();
    return true;
}

bool CWatermarkDialogRunner::AskRename()
{
    CAOrBDlg question(IDS_WM_NAME_EXISTS, IDS_WM_RENAME, IDS_WM_ABORT, IDD_AORB_DIALOG);
    return RunModal(question) == IDYES;
}
