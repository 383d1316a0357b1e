#pragma once

#include "ui/controls/VadroDlg.h"

#include <functional>
#include <string>
#include <vector>

class CT_FileInfo;

// "Properties" of one or several media files: the details of a single file
// and the description of the member's own files, which OK writes to every
// selected file (of several, only to those without one unless the overwrite
// box is checked). Files of other members come from an information source
// and are shown read only.
class CFilePropDlg : public CVadroDlg {
public:
    // Copies a file's record into `into`; false when it has none.
    using FileInfoSource = std::function<bool(const std::string& fileGuid, CT_FileInfo& into)>;

    // The template follows the flags and the first file's content type.
    CFilePropDlg(bool remote, bool multiple, const std::string& mediaType, QWidget* parent);

    // The selected FileGUIDs, in selection order; set before the dialog runs.
    void SetFileList(std::vector<std::string> fileGuids) { m_files = std::move(fileGuids); }
    // Reads the first file from the source instead of the database.
    void SetFileInfoSource(FileInfoSource source) { m_source = std::move(source); }
    // 1 when OK wrote the description to at least one file.
    int IsModified() const { return m_modified ? 1 : 0; }

    static int TemplateFor(bool remote, bool multiple, const std::string& mediaType);

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void ShowDetails(const CT_FileInfo& file, const std::string& path);
    void SetText(int id, const std::string& text);
    void OnOk();
    // The text written to the listed files that can be read (a file gone
    // meanwhile is passed over); the number written.
    int SaveDescription(const std::string& text, bool keepExisting);

    bool m_remote;
    bool m_multiple;
    std::string m_mediaType;
    std::vector<std::string> m_files;
    FileInfoSource m_source;
    std::string m_loadedDescription;
    bool m_editable = false;
    bool m_modified = false;
};
