#pragma once

#include <functional>
#include <memory>

class CLiveOption;
class COptionDialog;

// Makes the page of one bit of the options dialog's page mask.
using OptionPageFactory = std::function<std::unique_ptr<COptionDialog>(CLiveOption& options)>;

// The factory of a page bit (COptsDlg's kPage... constants); empty when no
// page is registered for it, and the options dialog then leaves it out.
OptionPageFactory FindOptionPageFactory(unsigned pageBit);
// Registers (an empty factory removes) the page of a bit; answers the one it replaced.
OptionPageFactory SetOptionPageFactory(unsigned pageBit, OptionPageFactory factory);
