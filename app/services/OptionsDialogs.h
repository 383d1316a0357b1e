#pragma once

class QWidget;

// The options dialog for the windows that stand below it (the chat window,
// the contact pane, the sharing dialogs); the application makes one current
// (CurrentInstance<IOptionsDialogs>) for as long as it runs.
class IOptionsDialogs {
public:
    virtual ~IOptionsDialogs() = default;
    // The pages of the mask, opening on the start page's bit; 1 after OK, 2 after Cancel.
    virtual int ShowOptionsDialog(unsigned startPage, unsigned pageMask, QWidget* parent) = 0;
    // The "Extended Bio" pages, opening on "More About Me"; true after OK.
    virtual bool ShowProfileOptions(QWidget* parent) = 0;
};
