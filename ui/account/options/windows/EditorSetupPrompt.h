#pragma once

#include "ui/account/options/ExternalEditors.h"

class QWidget;
class VadroNetCore;

// The windows' answer when a picture is to be edited and no editor is set
// up: the question "You do not have a default editor..." and then the
// options dialog opened on its Editors page.
class CEditorSetupPrompt : public IEditorSetupPrompt {
public:
    // `parent` owns the options dialog (may be null); `core` is the running
    // network core (null while none runs), for the dialog's changes.
    CEditorSetupPrompt(VadroNetCore* core, QWidget* parent) : m_core(core), m_parent(parent) {}

    bool AskToChooseEditor() override;
    bool ShowEditorOptions() override;

private:
    VadroNetCore* m_core;
    QWidget* m_parent;
};
