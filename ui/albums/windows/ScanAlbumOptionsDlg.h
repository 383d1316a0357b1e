#pragma once

#include "ui/albums/DriveKinds.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "ui/controls/VadroDlg.h"

#include <string>

class CLiveOption;

// "Instant Album Builder": the folder to scan, whether sub-folders become
// sub-albums, and the access of the albums to be made. "Start Scan!" saves
// the choices as the scan's settings and, for a folder on a drive whose
// files may go away, asks whether to copy the files first.
class CScanAlbumOptionsDlg : public CVadroDlg {
public:
    // A non-empty initial folder replaces the one saved last time.
    CScanAlbumOptionsDlg(QWidget* parent, const std::string& initialFolder, CLiveOption& settings);
    ~CScanAlbumOptionsDlg() override;

    // After OK: what the scan takes.
    const CPrivateAccessSelection& Selection() const { return m_selection; }
    std::string Folder() const;
    bool CopyFirst() const { return m_copyFirst; }

    // The drives judged for the copy question; the system's by default.
    void SetDriveKinds(CDriveKinds drives) { m_drives = std::move(drives); }

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    enum class Access { Offline, Public, Private };

    // The edit box names a folder that exists: a scan can start.
    bool NamesAFolder() const;
    void SetAccess(Access access);
    void UpdateSummaries();
    void OnBrowse();
    void OnSelectContactsAndGroups();
    void OnStart();

    std::string m_initialFolder;
    CLiveOption& m_settings;
    CDriveKinds m_drives;
    Access m_access = Access::Private;
    CPrivateAccessSelection m_selection;
    bool m_copyFirst = false;
};
