#pragma once

#include "ui/controls/VadroDlg.h"

// Shown when the member wants to share but has no album to share: add a new
// album or scan for files.
class CSuggestAddDlg : public CVadroDlg {
public:
    static constexpr int kAddAlbum = 0;
    static constexpr int kScan = 1;
    static constexpr int kCancelled = 2;

    explicit CSuggestAddDlg(QWidget* parent);
    int GetChoice() const { return m_choice; }

private:
    int m_choice = kCancelled;
};
