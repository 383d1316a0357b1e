#pragma once

#include "database/conversion/DBMaintHost.h"
#include "database/conversion/DBMaintenance.h"
#include "platform/qt/QtCallQueue.h"
#include "ui/controls/VadroDlg.h"

#include <functional>
#include <memory>
#include <string>

class PPL_Thread;

inline constexpr int IDD_DB_MAINT_PROGRESS = 14072;
inline constexpr int IDC_DB_MAINT_GROUP = 4085;

// The maintenance pass's progress window: runs the pass on a worker thread
// and shows its steps. The Close button is usable only once the pass is
// over; Esc and the title bar's close do nothing.
class CDBMaintProgressDlg : public CVadroDlg, public IDBMaintHost {
public:
    // What the pass needs of the layers above the database, given by the
    // application: the picture dispatcher's barrier and the avatar's FileGUID.
    struct Services {
        std::function<bool()> syncImageDispatch;
        std::function<std::string()> avatarFileGuid;
    };

    explicit CDBMaintProgressDlg(Services services, QWidget* parent = nullptr);
    ~CDBMaintProgressDlg() override;

    // Told from the worker thread; carried out on the window's thread.
    void ShowStep(int controlId) override;
    void ShowFileCount(int count) override;
    void ShowFileNumber(int number) override;
    // From the worker, waits until the user has read the message.
    void ShowMessage(unsigned stringId) override;
    bool SyncImageDispatch() override;
    std::string AvatarFileGuid() override;
    bool ReopenUserDatabases() override;

    bool IsCompleted() const { return m_maintenance.IsCompleted(); }

    void accept() override;
    void reject() override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    // The worker thread's body: the pass, then OnMaintenanceDone.
    static void WorkerBody(PPL_Thread* self, void* dialog);
    // On the window's thread once the worker has run the pass.
    void OnMaintenanceDone();
    void SetNumber(int controlId, int number);
    // Now on the window's thread; queued to it from the worker.
    void OnWindowThread(std::function<void()> change);

    Services m_services;
    CDBMaintenance m_maintenance;
    std::unique_ptr<PPL_Thread> m_worker;
    // The worker reaches the window's thread through these.
    platform::QtCallQueue m_calls{this};
};
