#pragma once

#include <array>
#include <cstdint>
#include <string>

// The 16 bytes of a calendar time (year, month, day of week, day, hour,
// minute, second, milliseconds; 16 bits each) as a binary option holds them.
using OptionDateBytes = std::array<std::uint8_t, 16>;

// A control as the binding engine sees it. Each adapter answers the calls of
// its own kind; the others keep these neutral defaults.
class IOptionControl {
public:
    virtual ~IOptionControl() = default;

    // Edit box: its text.
    virtual std::string GetText() const { return {}; }
    virtual void SetText(const std::string& /*text*/) {}

    // Check box.
    virtual bool IsChecked() const { return false; }
    virtual void SetChecked(bool /*checked*/) {}

    // Drop-down list: items in list order with their item data; -1 selects none.
    virtual int GetItemCount() const { return 0; }
    virtual std::uint32_t GetItemData(int /*index*/) const { return 0; }
    virtual int GetCurSel() const { return -1; }
    virtual void SetCurSel(int /*index*/) {}

    // Radio group: the bound button and the controls after it up to the next
    // one that starts a group.
    virtual int GetButtonCount() const { return 0; }
    virtual bool IsButtonChecked(int /*index*/) const { return false; }
    virtual void SetButtonChecked(int /*index*/, bool /*checked*/) {}

    // Date picker.
    virtual OptionDateBytes GetDate() const { return {}; }
    virtual void SetDate(const OptionDateBytes& /*date*/) {}

    // Where a failed check leaves the focus.
    virtual void SetFocus() {}
};
