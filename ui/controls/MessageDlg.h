#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;

// The program's modal message dialog: a banner strip, the message and one OK
// button. The message is shown as plain text, never interpreted as markup.
class CMessageDlg : public QDialog {
public:
    CMessageDlg(const std::string& message, int bannerBitmapId, QWidget* parent = nullptr);
    // The message from the string table (empty for an unknown id).
    CMessageDlg(unsigned messageId, int bannerBitmapId, QWidget* parent = nullptr);

    QString MessageText() const;
    QString BannerText() const { return m_bannerText; }
    int BannerBitmapId() const { return m_bannerBitmapId; }

private:
    class Banner;

    QString m_bannerText;
    int m_bannerBitmapId;
    QLabel* m_message = nullptr;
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
