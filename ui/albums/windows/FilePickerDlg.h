#pragma once

#include "ui/controls/VadroDlg.h"

#include <memory>
#include <string>
#include <vector>

class CDriveKinds;
class CFilePtrList;
class CLiveOption;
class CRenderBase;
class CSelfManagedCollection;
class CShellTreeCtrl;
class CThumbCtrl;
class QTreeWidgetItem;

// Picks media files straight from the disk: the folder tree on the left, the
// selected folder's media files as thumbnails on the right. Listing a folder
// gives each shown file its FileInfo row, so the picks come back as
// FileGUIDs. With the copy check on, files of drives that may go away are
// copied to local storage first when the member wants it.
class CFilePickerDlg : public CVadroDlg {
public:
    // Media kind bits: 1 pictures, 2 audio, 4 video. `settings` is the
    // profile's option store (may be null: default order, no copy question).
    CFilePickerDlg(int mediaKindBits, bool multiple, int copyCheck, QWidget* parent, CLiveOption* settings = nullptr);
    ~CFilePickerDlg() override;

    // The folder selected when the dialog opens.
    void SetInitialFolder(const std::string& folder) { m_folder = folder; }
    // The folder shown last.
    void GetCurrentFolder(std::string& out) const { out = m_folder; }
    // The FileGUIDs chosen, filled by OK.
    void GetSelectedFiles(std::vector<std::string>& out) const { out = m_result; }
    // The drives judged by the copy check; the system's by default.
    void SetDriveKinds(std::shared_ptr<const CDriveKinds> drives);

    CShellTreeCtrl* Tree() const { return m_tree; }
    CThumbCtrl* FileList() const { return m_list; }

    static constexpr int kTemplateId = 14068;
    static constexpr int kTreeId = 4181;
    static constexpr int kListId = 4084;
    static constexpr int kNewId = 12066;

    void reject() override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnFolderSelected(QTreeWidgetItem* item);
    void OnOk();
    void SortList();
    void CloseDown();

    int m_kinds;
    bool m_multiple;
    int m_copyCheck;
    CLiveOption* m_settings;
    std::string m_folder;
    bool m_firstFolder = true;
    std::vector<std::string> m_result;
    std::unique_ptr<CFilePtrList> m_disk;
    std::unique_ptr<CFilePtrList> m_stored;
    std::unique_ptr<CSelfManagedCollection> m_collection;
    std::unique_ptr<CRenderBase> m_renderer;
    std::shared_ptr<const CDriveKinds> m_drives;
    CShellTreeCtrl* m_tree = nullptr;
    CThumbCtrl* m_list = nullptr;
};
