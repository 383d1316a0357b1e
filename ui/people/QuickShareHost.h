#pragma once

#include <string>

// The windows a quick share opens on its way: the album chooser and the
// profile pages of the options. The quick share dialog implements it.
class IQuickShareHost {
public:
    virtual ~IQuickShareHost() = default;
    // The member's choice among his shared albums; empty when he chose none.
    virtual std::string ChooseAlbum(const std::string& preselected) = 0;
    // The profile pages; true when the member saved them.
    virtual bool ShowProfileOptions() = 0;
};
