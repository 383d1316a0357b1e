#pragma once

#include "imaging/watermarks/WatermarkEditorRunner.h"

class QWidget;

// The editing copy's questions as the dialogs put them: the watermark editor
// and the Rename/Abort question, both run through the modal runner.
class CWatermarkDialogRunner : public IWatermarkEditorRunner {
public:
    explicit CWatermarkDialogRunner(QWidget* parent) : m_parent(parent) {}

    bool RunEditor(const WatermarkInfo& start, WatermarkInfo* result) override;
    bool AskRename() override;

private:
    QWidget* m_parent;
};
