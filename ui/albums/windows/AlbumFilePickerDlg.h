#pragma once

#include "ui/controls/VadroDlg.h"

#include <memory>
#include <string>

class CAlbumTreeCtrl;
class CBaseCollection;
class CLiveOption;
class CRenderBase;
class CThumbCtrl;

// Picks one file out of one of the member's own albums: the album tree on the
// left, the selected album's files of the wanted media kind on the right. It
// hands back the album selected last, whichever button ended it, and the
// chosen file after OK.
class CAlbumFilePickerDlg : public CVadroDlg {
public:
    // Media kind 1 pictures, 2 audio, 4 video, 6 audio and video, anything
    // else all files. `files` is the session's picker collection (emptied
    // when the dialog opens and when OK ends it); `settings` may be null.
    CAlbumFilePickerDlg(QWidget* parent, int mediaKind, int includeOffline, CBaseCollection* files,
                        CLiveOption* settings = nullptr);
    ~CAlbumFilePickerDlg() override;

    void SetShowPrivateAlbums(int show) { m_includePrivate = show; }
    void SetAlbumGuid(const std::string& albumGuid) { m_albumGuid = albumGuid; }
    // Empty when a root, the placeholder or nothing was selected.
    const std::string& GetAlbumGuid() const { return m_albumGuid; }
    // Empty after Cancel or without a selection.
    std::string GetFileGuid() const { return m_fileGuid; }

    CAlbumTreeCtrl* Tree() const { return m_tree; }
    CThumbCtrl* FileList() const { return m_list; }

    static constexpr int kTemplateId = 5155;
    static constexpr int kTreeId = 4009;
    static constexpr int kListId = 4084;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnAlbumSelected();
    void OnOk();
    void SortList();

    CAlbumTreeCtrl* m_tree = nullptr;
    CThumbCtrl* m_list = nullptr;
    int m_includeOffline;
    int m_includePrivate = 0;
    int m_mediaKind;
    std::string m_albumGuid;
    std::string m_fileGuid;
    CBaseCollection* m_files;
    CLiveOption* m_settings;
    std::unique_ptr<CRenderBase> m_renderer;
};
