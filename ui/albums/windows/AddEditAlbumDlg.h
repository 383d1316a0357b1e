#pragma once

#include "core/settings/LiveOption.h"
#include "ui/albums/AlbumEditSession.h"
#include "ui/controls/VadroDlg.h"

#include <memory>
#include <string>

class CRenderBase;
class CSelfManagedCollection;
class CThumbCtrl;

// The album dialog in its four modes: add an album, add a sub-album below a
// parent, edit an album, edit a sub-album. With the files section the member
// also sees and picks the album's files. OK stores everything through the
// edit session; a store that fails tells the member and keeps the dialog
// open, so that nothing is reported as made that was not.
class CAddEditAlbumDlg : public CVadroDlg {
public:
    // The settings default to the session's; without one the dialog's
    // choices are remembered only while it is open.
    CAddEditAlbumDlg(bool showFiles, QWidget* parent, CLiveOption* settings = nullptr);
    ~CAddEditAlbumDlg() override;

    void SetParentAlbumGuid(const std::string& parentGuid) { m_session.SetParentAlbumGuid(parentGuid); }
    void SetEditedAlbumGuid(const std::string& albumGuid) { m_session.SetEditedAlbumGuid(albumGuid); }
    // After OK in an add mode, the new album's GUID; else empty.
    std::string GetNewAlbumGuid() const { return m_session.NewAlbumGuid(); }

    CAlbumEditSession& Session() { return m_session; }

    // Closing lets go of the files' thumbnails before the window goes.
    void done(int result) override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnVisibility(AlbumVisibility visibility);
    void OnSelectContactsAndGroups();
    void OnOk();
    void OnChooseFiles();
    void ShowValues();
    void SaveValues();
    void UpdateSharing();
    void ShowRating();
    void RefreshFiles();
    // A double click on a file of the list: the item viewer on it.
    void ViewFile(int id);
    void DetachFileList();

    CLiveOption m_ownSettings; // stands in when there is no session store
    CLiveOption& m_settings;
    bool m_showFiles;
    CAlbumEditSession m_session;
    std::unique_ptr<CSelfManagedCollection> m_files;
    std::unique_ptr<CRenderBase> m_renderer;
    // The album's files as thumbnails; null without the files section.
    CThumbCtrl* m_fileList = nullptr;
};
