#pragma once

#include "ui/controls/UiEvents.h"
#include "ui/controls/VadroDlg.h"
#include "ui/people/ViewHistorySession.h"

#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

class CLiveOption;
class CRoundPicture;
class CStaticThumbPreview;
class IThumbPreviewSource;
class CVadroListCtrl;
class QComboBox;
class QTreeWidgetItem;

namespace platform {
class MessageTarget;
struct Message;
} // namespace platform

// The design the album and file history windows share: the contents that
// contacts acted on with a sort choice and their details above, the
// contacts who acted on the selected one below. The entries, their sort
// and clearing are the view history session's.
class CViewHistoryDlg : public CVadroDlg {
public:
    ~CViewHistoryDlg() override;

    static constexpr int kAlbumTemplateId = 14132;
    static constexpr int kImageTemplateId = 14152;
    static constexpr int IDC_ALBUMS = 12129;
    static constexpr int IDC_FILES = 12156;
    static constexpr int IDC_SORT = 12138;
    static constexpr int IDC_DESCRIPTION = 12139;
    static constexpr int IDC_RATING = 12140;
    static constexpr int IDC_FILE_SIZE = 12141;
    static constexpr int IDC_COUNT = 12142;
    static constexpr int IDC_FILE_DATE = 12144;
    static constexpr int IDC_FILE_INFO = 12148;
    static constexpr int IDC_VIEWERS = 12131;
    static constexpr int IDC_CLEAR_HISTORY = 2038;
    static constexpr int IDC_ALBUM_PREVIEW = 15018;
    static constexpr int IDC_FILE_PICTURE = 4096;

    CVadroListCtrl* Contents() const;
    CVadroListCtrl* Viewers() const;
    QComboBox* SortBox() const;
    // The selected album's files, or the selected file's thumbnail (a double
    // click opens the item viewer); null when the program has no previews.
    CStaticThumbPreview* AlbumPreview() const;
    CRoundPicture* FilePicture() const;
    const CViewHistorySession& Session() const { return m_session; }

protected:
    CViewHistoryDlg(ViewHistoryKind kind, QWidget* parent, CLiveOption* settings);

    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void done(int result) override;

private:
    bool IsAlbums() const { return m_session.Kind() == ViewHistoryKind::Albums; }
    using HistoryUpdateEvent = std::remove_cvref_t<decltype(EV_ALBUM_UPDATE_NOTIFICATION)>;
    const HistoryUpdateEvent& Event() const;
    int ContentsId() const;
    void SetUpList(CVadroListCtrl& list, const std::array<unsigned, 3>& titles);
    static void FitLastColumn(CVadroListCtrl& list);
    void FillContents();
    void ShowContentRow(QTreeWidgetItem& row, const ViewHistoryEntry& entry);
    void OnSortChosen(int index);
    void OnContentChosen(QTreeWidgetItem* item);
    void ShowDetails(std::size_t index);
    void ClearDetails();
    // An empty GUID clears the preview or the picture; a file's thumbnail
    // shows when it comes.
    void ShowPreview(const std::string& contentGuid);
    void SetFilePicture(std::optional<QImage> thumbnail);
    void OnClearHistory();
    void OnMessage(const platform::Message& message);
    void Unsubscribe();
    // The entry a row of the upper list shows; -1 for none.
    int EntryOf(const QTreeWidgetItem* item) const;

    CViewHistorySession m_session;
    std::shared_ptr<platform::MessageTarget> m_window;
    bool m_initialising = false;
    // Where the previews come from: the program's, when it made one current.
    IThumbPreviewSource* m_previews;
    // The file picture's thumbnail and its file.
    std::optional<QImage> m_filePicture;
    std::string m_fileGuid;
};
