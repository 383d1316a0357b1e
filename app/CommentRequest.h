#pragma once

#include <functional>
#include <optional>
#include <string>

class CT_ContactBaseInfo;
class CT_FileInfo;
class QWidget;

// "Comment on File...": the user writes a comment on a contact's file in the
// comment dialog, and it goes to the owner's inbox. UI thread.
class CCommentRequest {
public:
    // Sends the comment with SendComment's arguments; true when it went out.
    using Sender = std::function<bool(const std::string& to, const std::string& fromUserName,
                                      const std::string& fromAlias, const std::string& fileName,
                                      const std::string& fileGuid, const std::string& text)>;

    explicit CCommentRequest(Sender send);

    // Nothing is sent when the file is unknown, the owner is no contact or
    // the user cancels or writes nothing; true when the comment went out.
    bool CommentOnFile(QWidget* parent, const std::string& ownerGuid, const std::string& fileGuid) const;

private:
    // The dialog, modal over parent: the text when OK was pressed with one.
    static std::optional<std::string> RunCommentDialog(QWidget* parent, const CT_FileInfo& file,
                                                       const CT_ContactBaseInfo& owner);

    Sender m_send;
};
