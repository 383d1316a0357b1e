/*
 * Shows the stored details of a file and edits the description of one or several. OnInitDialog
 * reads only the first file, from m_source if that is set and otherwise from the database, and
 * settles in m_editable whether OK may write. OnOk calls SaveDescription only when the text
 * differs from m_loadedDescription; that reads every listed row afresh and commits them one by
 * one. The outcome lands in m_modified, which callers read through IsModified after the dialog has
 * closed.
 */
#include "ui/albums/windows/FilePropDlg.h"

#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/FileInfoCommit.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LocalPathCmds.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The longest description the edit takes.
constexpr int kMaxDescription = 60;

// A file's row and its full path, read together.
struct FileRow {
    // Allocated up front because m_source fills an existing record. The database path replaces the
    // pointer, possibly with null.
    std::unique_ptr<CT_FileInfo> record = std::make_unique<CT_FileInfo>();
    std::string path;
};

// On the database thread: the row of the FileGUID, or none when there is none.
std::unique_ptr<CT_FileInfo> ReadFileRow(CLiveDB& database, const std::string& fileGuid)
{
    auto record = std::make_unique<CT_FileInfo>();
    CGetFileInfoCmd read(fileGuid, record.get());
    // A read that ran can still leave the record blank, so a row without its own FileGUID counts
    // as not found. The empty test comes first and spares the database a pointless read.
    if (fileGuid.empty() || read.Execute(database) == 0 || record->FileGUID.GetValue().empty())
        return nullptr;
    return record;
}

} // namespace

CFilePropDlg::CFilePropDlg(bool remote, bool multiple, const std::string& mediaType, QWidget* parent)
    : CVadroDlg(AlbumTemplate(TemplateFor(remote, multiple, mediaType)), parent, IDS_FILE_PROPERTIES_BANNER,
                IDB_ALBUM_BANNER),
      m_remote(remote), m_multiple(multiple), m_mediaType(mediaType)
{
    OnCommandId(IDOK, [this] { OnOk(); });
}

// Static, because the constructor calls it before the base class and the members are set up. For
// several files only the remote flag counts; for a single file only the media type does, and
// whatever is neither video nor audio gets the picture template.
int CFilePropDlg::TemplateFor(bool remote, bool multiple, const std::string& mediaType)
{
    if (multiple)
        return remote ? IDD_FILE_PROPS_REMOTE_MULTIPLE : IDD_FILE_PROPS_MULTIPLE;
    if (mediaType == kContentTypeVideo)
        return IDD_FILE_PROPS_VIDEO;
    if (mediaType == kContentTypeAudio)
        return IDD_FILE_PROPS_AUDIO;
    return IDD_FILE_PROPS_PICTURE;
}

QWidget* CFilePropDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // Custom items become group frames here, with the template text as their caption.
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CFilePropDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // Null when the template has no line edit under this id, hence the tests before each use.
    auto* const description = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_FILE_DESCRIPTION));
    if (description != nullptr)
        description->setMaxLength(kMaxDescription);
    const std::string first = m_files.empty() ? std::string() : m_files.front();
    std::optional<FileRow> file;
    if (!first.empty()) {
        if (m_source) {
            FileRow row;
            if (m_source(first, *row.record))
                file = std::move(row);
        } else {
            // The row and its path in one command.
            file = DB_Call([&first](CLiveDB& database) {
                       FileRow row;
                       row.record = ReadFileRow(database, first);
                       if (row.record) {
                           CGetFilenameFromGuidCmd path(first, &row.path);
                           (void)path.Execute(database); // without a path the row's name stands in
                       }
                       return row;
                   }).value_or(FileRow{});
        }
    }
    // There are three ways to have no file: no GUID was given or the source refused it,
    // ReadFileRow returned null, or the database call yielded nothing and value_or supplied a
    // blank record. In each case the fields stay as they are and m_editable stays false, so OK
    // writes nothing.
    if (file && file->record && !file->record->FileGUID.GetValue().empty()) {
        const CT_FileInfo& record = *file->record;
        // Both must hold: the dialog was opened for the member's own files and the row is marked
        // local. The first file's answer stands for the whole list.
        m_editable = !m_remote && record.IsLocalFile.IsSet();
        if (!m_editable)
            DisableDlgItem(IDC_FILE_DESCRIPTION);
        // A remote file shows the name from its row even if a path is at hand; a local one falls
        // back to that name when no path was found.
        if (!m_multiple)
            ShowDetails(record, m_remote || file->path.empty() ? record.Name.GetValue() : file->path);
        m_loadedDescription = record.Description.GetValue();
        if (description != nullptr)
            description->setText(QString::fromStdString(m_loadedDescription));
    }
    if (description != nullptr)
        description->setFocus();
    return false;
}

// A control that is neither a label nor a line edit, or that the template lacks, is passed over.
// This lets ShowDetails name fields without asking which template is in use.
void CFilePropDlg::SetText(int id, const std::string& text)
{
    QWidget* const item = GetDlgItem(*this, id);
    if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(QString::fromStdString(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->setText(QString::fromStdString(text));
}

void CFilePropDlg::ShowDetails(const CT_FileInfo& file, const std::string& path)
{
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_FILE_NAME))) {
        name->setReadOnly(true);
        name->setText(QString::fromStdString(GetDisplayFileName(path)));
        name->selectAll();
    }
    const std::int64_t size = file.Size.GetValue();
    // A size of 0 is taken to mean that no details are known: the five fields show the "not
    // available" text, and neither the date nor the picture size is read. The name above is
    // already set by then.
    if (size == 0) {
        const std::string missing = LoadStringResource(IDS_NOT_AVAILABLE).value_or("");
        for (const int id : {IDC_FILE_SIZE, IDC_FILE_DATE, IDC_FILE_RESOLUTION, IDC_FILE_BITRATE, IDC_FILE_DURATION})
            SetText(id, missing);
        return;
    }
    SetText(IDC_FILE_SIZE, FormatFileSize(size));
    SetText(IDC_FILE_DATE, FormatDateForDisplay(file.Date.GetValue()));
    SetText(IDC_FILE_RESOLUTION, FormatPictureSize(file.ResX.GetValue(), file.ResY.GetValue()));
    // The same string chose the template in the constructor, so the fields filled match the ones
    // laid out for a single file.
    if (m_mediaType == kContentTypeAudio || m_mediaType == kContentTypeVideo) {
        SetText(IDC_FILE_BITRATE, FormatBitrate(static_cast<std::uint32_t>(file.MediaBitrate.GetValue())));
        SetText(IDC_FILE_DURATION, FormatDuration(static_cast<std::uint32_t>(file.MediaDuration.GetValue())));
    }
}

void CFilePropDlg::OnOk()
{
    const auto* const description = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_FILE_DESCRIPTION));
    // Without an edit the loaded text stands in, so the comparison below sees no change and
    // nothing is saved.
    const std::string text = description != nullptr ? description->text().toStdString() : m_loadedDescription;
    const auto* const overwrite = qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_FILE_OVERWRITE));
    // Existing descriptions are protected only when several files are shown; a missing check box
    // counts as unchecked. A single file's description is simply replaced.
    const bool keepExisting = m_multiple && (overwrite == nullptr || !overwrite->isChecked());
    if (m_editable && text != m_loadedDescription)
        m_modified = SaveDescription(text, keepExisting) > 0;
    accept();
}

int CFilePropDlg::SaveDescription(const std::string& text, bool keepExisting)
{
    // Every row read in one command; each file written is then stored where
    // its views and albums see it.
    std::vector<std::unique_ptr<CT_FileInfo>> rows =
        DB_Call([this](CLiveDB& database) {
            std::vector<std::unique_ptr<CT_FileInfo>> found;
            for (const std::string& fileGuid : m_files)
                if (std::unique_ptr<CT_FileInfo> row = ReadFileRow(database, fileGuid))
                    found.push_back(std::move(row));
            return found;
        }).value_or(std::vector<std::unique_ptr<CT_FileInfo>>{});
    int written = 0;
    for (const std::unique_ptr<CT_FileInfo>& row : rows) {
        // With descriptions "", "Sea" and "" and the new text "Sun", the first and third rows are
        // written and the result is 2. If keepExisting is false all three are written, replacing
        // "Sea".
        if (keepExisting && !row->Description.GetValue().empty())
            continue;
        row->Description.SetValue(text);
        // A failed commit is left out of the count and does not stop the loop, so part of the list
        // may be written; one success is enough to set m_modified.
        if (CommitFileInfo(*row))
            ++written;
    }
    return written;
}
