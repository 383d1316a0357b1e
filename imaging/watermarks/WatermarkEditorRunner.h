#pragma once

class WatermarkInfo;

// What the editing copy asks of the user: the editor run on a definition,
// and the question put when a name is taken. The windows give the real
// dialogs; tests give scripted answers.
class IWatermarkEditorRunner {
public:
    virtual ~IWatermarkEditorRunner() = default;
    // Runs the editor on a copy of start; true on OK with result := what the
    // editor hands back.
    virtual bool RunEditor(const WatermarkInfo& start, WatermarkInfo* result) = 0;
    // The name the user gave is taken: true to rename (edit again), false to
    // abort.
    virtual bool AskRename() = 0;
};
