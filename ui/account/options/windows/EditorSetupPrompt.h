#pragma once

#include "ui/account/options/ExternalEditors.h"

class QWidget;

// The windows' answer when a picture is to be edited and no editor is set
// up: the question "You do not have a default editor..." and then the
// options dialog opened on its Editors page.
class CEditorSetupPrompt : public IEditorSetupPrompt {
public:
    // `parent` owns the options dialog (may be null).
    explicit CEditorSetupPrompt(QWidget* parent) : m_parent(parent) {}

    bool AskToChooseEditor() override;
    bool ShowEditorOptions() override;

private:
    QWidget* m_parent;
};
