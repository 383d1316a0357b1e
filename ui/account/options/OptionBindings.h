#pragma once

#include "ui/account/options/OptionBinding.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CLiveOption;
class IOptionControl;
class IOptionPage;

// The binding engine of an options page: loads the controls of a binding
// table from the option store, checks lengths and ranges, saves the
// controls back (unforced sets) and tells whether a control differs from its
// option. A control id of 0 means every binding. Window-free: the controls
// are reached through their adapters, the messages through the page.
class COptionBindings {
public:
    // Copies the table up to and including its closing row.
    COptionBindings(const OptionBinding* table, IOptionPage& page, CLiveOption& options);

    // Gives every binding its control (the finder answers null for a missing
    // one) and reads the value type of every bound option. False when a
    // control is missing: the page then ends itself; bindings without a
    // control are skipped from then on.
    [[nodiscard]] bool Attach(const std::function<IOptionControl*(int controlId)>& find);

    // True only when every matching binding loaded.
    bool LoadControls(int controlId);
    void SaveControls(int controlId);
    // Stops at the first invalid binding; shows its message when asked and
    // puts the focus on its control.
    [[nodiscard]] bool ValidateControls(bool showMessages, int controlId);
    // The first binding with that id against its stored option; no binding: unchanged.
    [[nodiscard]] bool IsControlChanged(int controlId, bool caseSensitive) const;

private:
    struct Bound {
        OptionBinding binding;
        IOptionControl* control = nullptr;
    };

    bool Load(const OptionBinding& binding, IOptionControl& control, int kind);
    void Save(const OptionBinding& binding, IOptionControl& control, int kind);
    bool Validate(const Bound& bound, bool showMessages);
    std::string StoredText(const OptionBinding& binding) const;
    bool StoredNumber(const OptionBinding& binding, std::uint32_t& value) const;

    IOptionPage& m_page;
    CLiveOption& m_options;
    std::vector<Bound> m_bound;
};
