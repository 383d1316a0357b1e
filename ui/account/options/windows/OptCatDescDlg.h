#pragma once

#include "ui/account/options/windows/OptionDialog.h"

#include <string>

// The page a category of the options frame shows: its description, nothing to bind.
class COptCatDescDlg : public COptionDialog {
public:
    static constexpr int kTemplateId = 15002;
    static constexpr int kDescriptionId = 11000;

    COptCatDescDlg(const std::string& description, CLiveOption& options);

protected:
    void PageLoaded() override;

private:
    std::string m_description;
};
