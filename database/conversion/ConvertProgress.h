#pragma once

// Where the conversion of the previous version's database tells which step
// it is on (the conversion dialog shows the text).
class IConvertProgress {
public:
    virtual ~IConvertProgress() = default;
    // stringId: the step's text in the string table.
    virtual void SetProgressText(unsigned stringId) = 0;
};
