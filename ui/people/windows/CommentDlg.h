#pragma once

#include "ui/controls/VadroDlg.h"

#include <QImage>

#include <optional>
#include <string>

class CT_ContactBaseInfo;
class CT_FileInfo;

// "Comment": the comment on a contact's file that goes to the owner's inbox.
// It shows the file's thumbnail (when the program has previews), name and
// description and the owner's name and takes the text; its caller sends it.
// A double click on the picture shows the file's properties.
// The records are the caller's.
class CCommentDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 14154;
    static constexpr int kFileName = 12158;
    static constexpr int kDescription = 12139;
    static constexpr int kOwner = 12145;
    static constexpr int kComment = 4070;
    static constexpr int kPicture = 4096;
    // The longest comment OK takes; the inbox keeps up to one character more.
    static constexpr int kMaxCommentChars = 4998;

    explicit CCommentDlg(QWidget* parent = nullptr);

    void SetFileRecord(const CT_FileInfo* file) { m_file = file; }
    void SetOwnerRecord(const CT_ContactBaseInfo* owner) { m_owner = owner; }
    // The text after OK.
    const std::string& GetComment() const { return m_comment; }

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnOK();
    void ShowPicture();
    // A double click on the picture: the file's properties, read only.
    void ShowFileProperties();

    const CT_FileInfo* m_file = nullptr;
    const CT_ContactBaseInfo* m_owner = nullptr;
    std::string m_comment;
    std::optional<QImage> m_picture;
};
