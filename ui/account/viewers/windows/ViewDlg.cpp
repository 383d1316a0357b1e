/*
 * Shows one file at a time in a modal dialog, as a picture or, for audio, as an information panel,
 * with a toolbar to step through a caller's list and to play the file. SetItem loads a file's
 * record, path and media data into members; ShowCurrentItem draws from those members and sets the
 * buttons. Drawing does nothing until OnInitDialog has built the child windows, so the open
 * functions call SetItem first and leave the first drawing to OnInitDialog. Toolbar clicks and
 * dialog commands meet in OnCommand, which moves through Go.
 */
#include "ui/account/viewers/windows/ViewDlg.h"

#include "app/services/windows/NavToolBar.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "media/plugins/MediaFileInfo.h"
#include "platform/image/Bitmap32.h"
#include "ui/account/viewers/ImageRetrieval.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/FileInfoPanel.h"
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WaitCursor.h"

#include <QMouseEvent>
#include <QToolBar>

#include <filesystem>

namespace {

constexpr int kBannerBitmap = 16045;
constexpr int kBackground = 22;
constexpr int kPanelText = 23;
constexpr int kPanelCaption = 25;
constexpr const char* kNoTransformation = "00000000000000000000000000000000";

int TemplateId()
{
    static const bool registered = [] {
        // The picture and audio areas have the same rectangle, so the two windows placed there
        // cover each other and ShowCurrentItem must leave at most one visible.
        RegisterDialogTemplate({CViewDlg::kTemplateId,
                                "Mini Viewer",
                                440,
                                345,
                                {
                                    {CViewDlg::kPictureArea, DlgItemKind::Static, "", 7, 7, 426, 296},
                                    {CViewDlg::kAudioArea, DlgItemKind::Static, "", 7, 7, 426, 296},
                                    {CViewDlg::kSeparator, DlgItemKind::Frame, "", 7, 308, 426, 1},
                                    {CViewDlg::kToolBarStrip, DlgItemKind::Static, "", 7, 313, 426, 24},
                                }});
        return true;
    }();
    return registered ? CViewDlg::kTemplateId : 0;
}

// The file name of a path without its folders, as lists show it.
std::string DisplayName(const std::string& path)
{
    return GetDisplayFileName(std::filesystem::path(path).filename().string());
}

} // namespace

// TemplateId() runs while the base class is being initialised, so the template is registered
// before the base receives its id. The list is kept as a pointer and must outlive the dialog. The
// record exists from the start because ShowCurrentItem reads it even when SetItem was never
// called, as with an empty list. Without a media reader, GetMediaFileInfo is used.
CViewDlg::CViewDlg(QWidget* parent, const QString& bannerText, const std::vector<std::string>* items, PlayFile play,
                   ReadMediaInfo readMediaInfo)
    : CVadroDlg(TemplateId(), parent, bannerText, kBannerBitmap), m_record(std::make_unique<CT_FileInfo>()),
      m_items(items), m_play(std::move(play)),
      m_readMediaInfo(readMediaInfo ? std::move(readMediaInfo) : ReadMediaInfo(&GetMediaFileInfo))
{
}

CViewDlg::~CViewDlg() = default;

bool CViewDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    const UiTheme& theme = Theme();
    // The template's items only mark positions: the rectangle is read, the placeholder is hidden
    // and the real window takes its place. The strip and the audio area below are handled the same
    // way.
    m_pictureRect = GetDlgItemRect(kPictureArea);
    HideDlgItem(kPictureArea);
    m_picture = new CPLBmpWnd(theme.GetColor(kBackground), true, this);
    m_picture->setGeometry(m_pictureRect);

    // The entry with command -1 has string 0, which GetToolTipText skips.
    m_buttons = {{kFirst, 8, static_cast<int>(IDS_GO_TO_FIRST_FILE)},
                 {kLast, 9, static_cast<int>(IDS_GO_TO_LAST_FILE)},
                 {kPrevious, 0, static_cast<int>(IDS_GO_TO_PREVIOUS_FILE)},
                 {kNext, 1, static_cast<int>(IDS_GO_TO_NEXT_FILE)},
                 {-1, 0, 0},
                 {kPlay, 11, static_cast<int>(IDS_PLAY_THE_FILE)}};
    const QRect strip = GetDlgItemRect(kToolBarStrip);
    HideDlgItem(kToolBarStrip);
    m_toolBar = new CNavToolBar(m_buttons, theme.GetColor(kBackground), this, this);
    if (m_toolBar->Create(strip, false, this)) {
        const QSize size = m_toolBar->GetToolBar()->sizeHint();
        m_toolBar->setGeometry((strip.right() - size.width() - strip.left()) / 2, strip.top(), size.width(),
                               size.height());
        m_toolBar->show();
    }

    const std::string title = LoadStringResource(IDS_AUDIO_FILE_TITLE).value_or("");
    m_audio = new CFileInfoPanel(theme, theme.GetColor(kBackground), theme.GetColor(kPanelText),
                                 theme.GetColor(kPanelCaption), QString::fromStdString(title), this);
    m_audio->setGeometry(GetDlgItemRect(kAudioArea));
    HideDlgItem(kAudioArea);
    m_audio->show();

    // Comes last because it needs the picture, audio and toolbar windows created above.
    ShowCurrentItem();
    return true;
}

// Loads the data only: it neither redraws nor changes m_index, so Go sets the index itself and
// calls ShowCurrentItem afterwards.
void CViewDlg::SetItem(const std::string& fileGuid)
{
    m_fileGuid = fileGuid;
    // A new record and a cleared path keep the previous file's values from showing through when a
    // lookup fails, since the results of the lookups are not checked.
    m_record = std::make_unique<CT_FileInfo>();
    (void)DB_GetFileInfo(fileGuid, m_record.get());
    m_path.clear();
    (void)DB_GetFilenameFromGuid(fileGuid, m_path);
    MediaFileInfo info;
    (void)m_readMediaInfo(m_path, &info);
    const std::string flag = m_record->ContentTypeFlag.GetValue();
    // A record marked audio or video keeps its flag; an unknown type is a picture.
    if (flag != kContentTypeAudio && flag != kContentTypeVideo) {
        // The media reader overrides any other flag in the record: type 3 turns a record marked as
        // picture into video, -1 counts as 1 and gives a picture, and 0 ends in the default as
        // unknown. Only the copy in memory changes here.
        switch (info.mediaType == -1 ? 1 : info.mediaType) {
        case 1:
            m_record->ContentTypeFlag.SetValue(kContentTypePicture);
            break;
        case 2:
            m_record->ContentTypeFlag.SetValue(kContentTypeAudio);
            break;
        case 3:
            m_record->ContentTypeFlag.SetValue(kContentTypeVideo);
            break;
        default:
            m_record->ContentTypeFlag.SetValue(kContentTypeUnknown);
            break;
        }
    }
    m_duration = info.duration;
    m_bitrate = info.bitrate;
}

void CViewDlg::ShowCurrentItem()
{
    if (!m_picture)
        return; // shown by OnInitDialog
    const CWaitCursor wait; // while the item loads
    SetBannerText(QString::fromStdString(DisplayName(m_path)));
    std::string fileDate;
    std::unique_ptr<Bitmap32> bitmap;
    if (GetViewerBitmap(m_fileGuid, kNoTransformation, kMaxWidth, kMaxHeight, m_record->Rotation.GetValue(), fileDate,
                        bitmap)) {
        // Only audio gets the information panel, with the bitmap passed along; video and unknown
        // types are drawn as a picture. Hide() is the panel's own method and hide() the widget's,
        // and both are called.
        if (m_record->ContentTypeFlag.GetValue() != kContentTypeAudio) {
            m_picture->show();
            m_audio->Hide();
            m_audio->hide();
            (void)m_picture->SetBitmap(*bitmap, static_cast<unsigned>(m_pictureRect.width()),
                                       static_cast<unsigned>(m_pictureRect.height()), true);
            update();
        } else {
            m_picture->hide();
            m_audio->show();
            (void)m_audio->Show(m_path, m_record->Description.GetValue(), m_record->Size.GetValue(),
                                static_cast<std::uint32_t>(m_duration), static_cast<std::uint32_t>(m_bitrate),
                                bitmap.get());
        }
    } else {
        // Without a bitmap both windows disappear and the old picture is released, so the previous
        // file is not left on screen under the new name.
        m_picture->FreeBitmap();
        m_picture->hide();
        m_audio->Hide();
        m_audio->hide();
    }
    UpdateNavigation();
}

void CViewDlg::UpdateNavigation()
{
    if (!m_toolBar)
        return;
    // With three items, index 0 enables only Next and Last, index 1 all four, and index 2 only
    // First and Previous. A single file or no list disables all four.
    const bool list = Count() >= 2;
    const bool back = list && m_index != 0;
    const bool forward = list && m_index < Count() - 1;
    m_toolBar->EnableButton(kFirst, back);
    m_toolBar->EnableButton(kPrevious, back);
    m_toolBar->EnableButton(kNext, forward);
    m_toolBar->EnableButton(kLast, forward);
    const std::string flag = m_record->ContentTypeFlag.GetValue();
    m_toolBar->EnableButton(kPlay, flag == kContentTypeAudio || flag == kContentTypeVideo);
}

void CViewDlg::Go(int index)
{
    // The index is set first because ShowCurrentItem ends in UpdateNavigation, which reads it.
    // Neither the list nor the range is checked here; callers must do so.
    m_index = index;
    SetItem((*m_items)[static_cast<std::size_t>(index)]);
    ShowCurrentItem();
}

bool CViewDlg::OnCommand(int id)
{
    // The range checks are repeated here, so a command that arrives at either end of the list does
    // nothing. It still returns true, as the command counts as handled. Play needs a callback and
    // a known path, but does not look at the content type.
    switch (id) {
    case kPlay:
        if (m_play && !m_path.empty())
            m_play(m_path);
        return true;
    case kFirst:
        if (Count() > 0)
            Go(0);
        return true;
    case kPrevious:
        if (m_items && m_index > 0)
            Go(m_index - 1);
        return true;
    case kNext:
        if (m_items && m_index < Count() - 1)
            Go(m_index + 1);
        return true;
    case kLast:
        if (Count() > 0)
            Go(Count() - 1);
        return true;
    default:
        return CVadroDlg::OnCommand(id);
    }
}

void CViewDlg::OnToolBarCommand(int command)
{
    (void)OnCommand(command);
}

QString CViewDlg::GetToolTipText(int command)
{
    // A button without a string, an unknown command or a missing resource gives an empty tip.
    for (const ToolBarButtonDef& button : m_buttons)
        if (button.command == command && button.string > 0)
            return QString::fromStdString(LoadStringResource(static_cast<unsigned>(button.string)).value_or(""));
    return {};
}

void CViewDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A left double click closes the dialog; other buttons keep the base class's behaviour.
    if (event->button() == Qt::LeftButton) {
        reject();
        return;
    }
    CVadroDlg::mouseDoubleClickEvent(event);
}

void OpenItemViewer(QWidget* parent, const std::string& fileGuid, const CViewDlg::PlayFile& play)
{
    std::string path;
    // A file whose path cannot be found opens no window. The null list below leaves the navigation
    // buttons disabled.
    if (!DB_GetFilenameFromGuid(fileGuid, path))
        return;
    CViewDlg dialog(parent, QString::fromStdString(std::filesystem::path(path).filename().string()), nullptr, play);
    dialog.SetItem(fileGuid);
    (void)RunModal(dialog);
}

void OpenItemViewerForList(QWidget* parent, const std::vector<std::string>* fileGuids, const CViewDlg::PlayFile& play)
{
    // The dots stand in the banner until ShowCurrentItem puts the file's name there. A null or
    // empty list still opens the dialog, but no item is loaded.
    CViewDlg dialog(parent, QStringLiteral("..."), fileGuids, play);
    if (fileGuids && !fileGuids->empty())
        dialog.SetItem(fileGuids->front());
    (void)RunModal(dialog);
}
