#pragma once

#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/Tables.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/people/IHostedInviteUploader.h"
#include "ui/people/QuickShareHost.h"
#include "ui/people/QuickShareSession.h"
#include "ui/people/ShareHelperHost.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tulk::test {

// The albums whose hosted upload was handed over, in order.
class RecordingInviteUploader : public IHostedInviteUploader {
public:
    void StartHostedInviteUpload(std::vector<std::string> fileGuids, HostedUploadRequest request) override
    {
        (void)fileGuids;
        albums.push_back(request.albumGuid);
    }
    std::vector<std::string> albums;
};

// The windows around the share, scripted: the sign-in state, the suggest-add
// dialog (which may make an album), the quick share, the album chooser and
// the profile pages.
class ScriptedWindows : public IShareHelperHost, public IQuickShareHost {
public:
    bool IsSignInInProgress() override { return signingIn; }
    bool IsOnline() override { return online; }
    bool ConfirmSignIn() override
    {
        ++signInPrompts;
        return acceptSignIn;
    }
    void SignIn() override { ++signIns; }
    std::string SuggestAddAlbum() override
    {
        ++suggestions;
        return makeAlbum ? makeAlbum() : std::string();
    }
    bool RunQuickShare(const std::string& albumGuid, const std::vector<ShareRecipient>& recipients) override
    {
        quickShares.push_back(albumGuid);
        listed.insert(listed.end(), recipients.begin(), recipients.end());
        return true;
    }
    std::string ChooseAlbum(const std::string& preselected) override
    {
        choosers.push_back(preselected);
        return chosen;
    }
    bool ShowProfileOptions() override
    {
        ++profilePages;
        return profileSaved;
    }

    bool signingIn = false;
    bool online = true;
    bool acceptSignIn = true;
    std::function<std::string()> makeAlbum;
    std::string chosen;
    bool profileSaved = false;
    int signInPrompts = 0, signIns = 0, suggestions = 0, profilePages = 0;
    std::vector<std::string> quickShares, choosers;
    std::vector<ShareRecipient> listed; // the recipients handed to the quick share
};

// The member's own albums (a public top, a private top "album B" with the
// sub-album "album C") on a real profile database, the options as the
// program registers them, and prompts answered from a script.
// The file objects are the test's own, or the program's where a window
// lists them.
template <class FileObjectMaker>
class QuickShareFixtureWith : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        for (const auto& [name, value] :
             {std::pair{"UploadPublicCheck", 1U}, {"UploadPrivateCheck", 1U}, {"UploadPrivateCheckSub", 1U},
              {"KeepShareMessage", 0U}, {"SharingEmptyAlbumWarning", 0U}, {"UploadProfileCheck", 1U}, {"ShowHostedUploadHelper", 1U},
              {"AllowedImagesPerAlbum", 20U}, {"NumDaysHosted", 30U}, {"PrivateAlbumsUsed", 0U},
              {"PrivateAlbumsRemaining", 10U}, {"PublicAlbumsUsed", 0U}, {"PublicAlbumsRemaining", 10U}})
            m_settings.RegisterDWORD(name, "Application", value, false);
        for (const char* name : {"UserGender", "UserBirthdaySet"})
            m_settings.RegisterDWORD(name, "Profile", 0, false);
        for (const char* name : {"UserEmail", "UserURL", "UserCity", "UserCountry", "UserBio", "AvatarFileGUID"})
            m_settings.RegisterString(name, "Profile", "", false);
        m_settings.RegisterString("LastSelectedAlbumGuid", "Application", "", false);
    }

    static void AddFile(const std::string& albumGuid)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(std::string(31, 'F') + albumGuid.substr(0, 1));
        ASSERT_EQ(DB_AddRecord(&file), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(albumGuid);
        link.FileGUID.SetValue(file.FileGUID.GetValue());
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    // The stored message "0001": its text's length in bytes and its bytes
    // in hex, or nothing.
    static std::vector<std::string> KeptMessage()
    {
        return DB_Call([](CLiveDB& database) {
                   std::vector<std::string> row;
                   const std::unique_ptr<CDBQuery> query = database.NewQuery();
                   bool failed = false;
                   if (query && query->OpenCursorWith("SELECT length(Text), hex(Text) FROM Msg WHERE "
                                                      "Sequence = ?",
                                                      {"0001"}))
                       while (query->NextRow(&failed))
                           row.insert(row.end(), {query->CursorText(0), query->CursorText(1)});
                   return row;
               })
            .value_or(std::vector<std::string>());
    }

    std::vector<unsigned> Shown() const
    {
        std::vector<unsigned> ids;
        for (const Prompt& prompt : m_view.shown)
            ids.push_back(prompt.stringId);
        return ids;
    }

    CQuickShareSession Session() { return CQuickShareSession(m_windows, m_uploader, &m_settings); }

    ScriptedWindows m_windows;
    RecordingInviteUploader m_uploader;
    CLiveOption m_settings;
    ScriptedPromptView m_view;
    CPrompter m_prompter{m_view, &m_settings};
    CurrentInstance<CPrompter>::Scope m_prompterScope{m_prompter};
    FileObjectMaker m_files; // whether an album holds files is read through file objects
    CurrentInstance<IFileObjectMaker>::Scope m_filesScope{m_files};
};

using QuickShareFixture = QuickShareFixtureWith<TestFileObjectMaker>;

inline const ShareRecipient kDora{ShareRecipientKind::Email, "", "dora@example.org", "Dora"};

} // namespace tulk::test
