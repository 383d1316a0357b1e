/*
 * Turns the outcome of the question and of the options dialog into the plain true or false that
 * EditWithDefaultEditor acts on.
 */
#include "ui/account/options/windows/EditorSetupPrompt.h"

#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/account/options/windows/ShowOptionsDialog.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/YesNoDlg.h"

bool CEditorSetupPrompt::AskToChooseEditor()
{
    CYesNoDlg question(IDS_NO_DEFAULT_EDITOR);
    // Any result other than Yes counts as a refusal.
    return RunModal(question) == IDYES;
}

bool CEditorSetupPrompt::ShowEditorOptions()
{
    return ShowOptionsDialog(COptsDlg::kPageEditor, COptsDlg::kAllPages, m_core, m_parent) == 1;
}
