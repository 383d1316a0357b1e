#pragma once

#include "ui/controls/VadroDlg.h"

#include <functional>
#include <string>

// The program's modal message: a banner with the product name, an icon, the
// message (plain text, never markup) and one skinned OK button. The dialog
// grows to fit the message.
class CMessageDlg : public CVadroDlg {
public:
    CMessageDlg(const std::string& message, int bannerBitmapId, QWidget* parent = nullptr);
    // The message from the string table (empty for an unknown id).
    CMessageDlg(unsigned messageId, int bannerBitmapId, QWidget* parent = nullptr);

    const QString& MessageText() const { return m_message; }
    int BannerBitmapId() const { return m_bannerBitmapId; }

protected:
    bool OnInitDialog() override;

private:
    QString m_message;
    int m_bannerBitmapId;
};

// Runs a message dialog; the default runs it modally (exec). Tests and
// headless callers install their own so that nothing waits for a user.
using MessageDlgRunner = std::function<void(CMessageDlg&)>;
// Installs a runner (an empty one restores the default); returns the previous one.
MessageDlgRunner SetMessageDlgRunner(MessageDlgRunner runner);

// The banner bitmap that every caller of the message dialog passes.
inline constexpr int IDB_MESSAGE_BANNER = 16049;

// Show the text, or the string-table text, in the message dialog and return 0
// when it has closed. Callers pass IDB_MESSAGE_BANNER.
int ShowMessageDlg(unsigned stringId, int bannerBitmapId, QWidget* parent = nullptr);
int ShowMessageDlgText(const std::string& text, int bannerBitmapId, QWidget* parent = nullptr);
