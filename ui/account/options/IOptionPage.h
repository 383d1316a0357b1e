#pragma once

#include <string>

// What the binding engine asks of the page that owns it: the page's own
// loading, saving and checking of the controls its table leaves to it, and
// the program's message box for a failed check.
class IOptionPage {
public:
    // The custom hooks answer 0 for success (valid). A result whose low 16
    // bits are 1 asks the engine to handle the binding as the control kind in
    // its high 16 bits instead (loading and saving only).
    static constexpr int AsKind(int kind) { return (kind << 16) | 1; }

    virtual ~IOptionPage() = default;
    virtual int SaveCustomControl(int controlId, const char* option) = 0;
    virtual int LoadCustomControl(int controlId, const char* option) = 0;
    virtual int ValidateCustomControl(int controlId, const char* option) = 0;
    virtual void ShowOptionMessage(const std::string& text) = 0;
};
