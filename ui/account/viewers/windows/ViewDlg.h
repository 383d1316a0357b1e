#pragma once

#include "ui/controls/VadroDlg.h"
#include "ui/controls/VadroToolBar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFileInfoPanel;
class CNavToolBar;
class CPLBmpWnd;
class CT_FileInfo;
class MediaFileInfo;

// The modal "Mini Viewer": one item of the user's collection (a picture
// scaled into the picture area, an audio file as an information panel with
// its picture), stepping through a list of items when given one. Audio and
// video go to the media player with Play. Each item is loaded and shown on
// the UI thread, the picture through GetViewerBitmap at most 640 x 480.
class CViewDlg : public CVadroDlg, public IToolBarOwner {
public:
    // Hands a local file to the media player.
    using PlayFile = std::function<void(const std::string& path)>;
    // The media information of a file (GetMediaFileInfo's answer).
    using ReadMediaInfo = std::function<int(const std::string& path, MediaFileInfo* info)>;

    static constexpr int kTemplateId = 14105;
    static constexpr int kPictureArea = 10147;
    static constexpr int kToolBarStrip = 12469;
    static constexpr int kAudioArea = 12479;
    static constexpr int kSeparator = 12500;
    static constexpr int kFirst = 15008;
    static constexpr int kPrevious = 15009;
    static constexpr int kNext = 15010;
    static constexpr int kLast = 15011;
    static constexpr int kPlay = 10369;
    static constexpr int kMaxWidth = 640;
    static constexpr int kMaxHeight = 480;

    // The list (when given) stays the caller's and outlives the dialog.
    CViewDlg(QWidget* parent, const QString& bannerText, const std::vector<std::string>* items, PlayFile play,
             ReadMediaInfo readMediaInfo = {});
    ~CViewDlg() override;

    // Loads the item's record, path and media information.
    void SetItem(const std::string& fileGuid);
    void ShowCurrentItem();

    bool OnCommand(int id) override;
    void OnToolBarCommand(int command) override;
    QString GetToolTipText(int command) override;

    int GetIndex() const { return m_index; }
    CNavToolBar* GetNavToolBar() const { return m_toolBar; }
    CPLBmpWnd* GetPictureWnd() const { return m_picture; }
    CFileInfoPanel* GetAudioPanel() const { return m_audio; }
    const std::string& GetFileGuid() const { return m_fileGuid; }
    const CT_FileInfo& GetRecord() const { return *m_record; }

protected:
    bool OnInitDialog() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void UpdateNavigation();
    void Go(int index);
    int Count() const { return m_items ? static_cast<int>(m_items->size()) : 0; }

    CPLBmpWnd* m_picture = nullptr;
    CFileInfoPanel* m_audio = nullptr;
    CNavToolBar* m_toolBar = nullptr;
    std::vector<ToolBarButtonDef> m_buttons;
    std::string m_fileGuid;
    std::string m_path;
    std::unique_ptr<CT_FileInfo> m_record;
    QRect m_pictureRect;
    std::int32_t m_duration = 0;
    std::int32_t m_bitrate = 0;
    const std::vector<std::string>* m_items;
    int m_index = 0;
    PlayFile m_play;
    ReadMediaInfo m_readMediaInfo;
};

// Opens the viewer on one file, modally; nothing when the file has no local
// path. The banner shows the file name.
void OpenItemViewer(QWidget* parent, const std::string& fileGuid, const CViewDlg::PlayFile& play);
// Opens the viewer on a list of files from its first, modally.
void OpenItemViewerForList(QWidget* parent, const std::vector<std::string>* fileGuids, const CViewDlg::PlayFile& play);
