#pragma once

#include "netcore/directory/VNCDataInterfaces.h"
#include "platform/qt/QtCallQueue.h"
#include "ui/controls/VadroDlg.h"

#include <atomic>
#include <string>
#include <thread>

class QProgressBar;

// Downloads and verifies an installer on a thread of its own while showing
// its progress; Cancel only raises a flag, and the dialog closes when the
// download reports. Ends with IDOK and the verified file's path, or IDCANCEL
// after telling the failure (nothing for a cancel, message 8313 for a
// missing or bad signature, the update error dialog otherwise).
class CAutoUpdateDlg : public CVadroDlg, public IDownloadProgressCallback {
public:
    CAutoUpdateDlg(const std::string& url, const std::string& publicKey, QWidget* parent);
    ~CAutoUpdateDlg() override;

    const std::string& InstallerPath() const { return m_installer; }

    void OnProgress(int done, int total) override;
    bool IsCancelled() override { return m_cancelled.load(); }
    void reject() override;

    static constexpr int kTemplateId = 5107;
    static constexpr int kProgressId = 4135;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnDownloaded(int result, const std::string& installer);

    std::string m_url;
    std::string m_publicKey;
    std::string m_installer;
    std::atomic<bool> m_cancelled{false};
    QProgressBar* m_progress = nullptr;
    // The download's thread reaches the dialog's through these.
    platform::QtCallQueue m_calls;
    std::thread m_thread;
};

// The whole update: asks first when told (string 8039 when mandatory, else
// 8038), downloads and verifies (each dialog through RunModal), and hands the verified installer to the
// desktop's opener; it is never run as a program. True when the opener took it.
bool RunProductUpdate(QWidget* parent, const std::string& url, bool askFirst, bool mandatory,
                      const std::string& publicKey);
