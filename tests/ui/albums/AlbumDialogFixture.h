/*
 * Prepares what tests of the album dialogs work on: settings, contacts, a group, and the current
 * prompter and share notice sender. SetUp fills the database and the live contacts on top of the
 * base fixture's albums, and TearDown takes the contacts out of the global again. Tests then use
 * the helpers to add file rows, make writes to a table fail, and read back link counts and the
 * album counter. What was asked and who was told stay in m_view and m_shares.
 */
#pragma once

#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "core/threads/ThreadRole.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/ShareNotifySender.h"

#include <memory>
#include <string>
#include <vector>

namespace tulk::test {

// Records who would have been told of new access, by the album's GUID.
class RecordingShareNotify : public IShareNotifySender {
public:
    bool SendShareNotify(const std::string& contactGuid, const CT_AlbumInfo& album) override
    {
        // One string holds both halves, so a test can compare contact and album at once, as in
        // "<contact>@<album>".
        told.push_back(contactGuid + "@" + album.AlbumGUID.GetValue());
        return true;
    }
    std::vector<std::string> told;
};

// The own albums of OwnAlbumsFixture with the member's settings as the
// program registers them, a scripted prompter, recorded share notices and
// two confirmed contacts (1 and 2, 2 a member of the group).
class AlbumDialogFixture : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        // The base comes first; the rows below join its albums and group.
        OwnAlbumsFixture::SetUp();
        for (const char* name : {"LastAlbumCounter", "DefaultImageRating", "PreferenceOffline", "DoImageCopy"})
            m_settings.RegisterDWORD(name, "Application", 0, true);
        m_settings.RegisterDWORD("PreferenceAccess", "Application", 1, true);
        m_settings.RegisterDWORD("ConfirmImageCopy", "Application", 1, true);
        m_settings.RegisterString("LastSelectedAlbumTargetGuid", "Application", "", true);
        m_settings.RegisterString("CopiesRootDirectory", "Application", "", true);
        ContactCollection.store(m_contacts.get());
        for (const std::string& guid : {kContact1, kContact2}) {
            auto record = std::make_unique<CT_ContactBaseInfo>();
            record->UserGUID.SetValue(guid);
            // The name takes the first character of the GUID: one that begins with 4 gives
            // "user4".
            record->Username.SetValue("user" + guid.substr(0, 1));
            record->ThemToMeTypeFlag.SetValue("0002");
            ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
        }
        CT_DistributionGroupList group;
        group.GroupGUID.SetValue(kGroup);
        group.GroupName.SetValue("Family");
        ASSERT_EQ(DB_AddRecord(&group), 1);
        CT_GroupToContainedContacts member;
        member.GroupGUID.SetValue(kGroup);
        member.UserGUID.SetValue(kContact2);
        ASSERT_EQ(DB_AddRecord(&member), 1);
    }

    void TearDown() override
    {
        // Cleared before m_contacts is destroyed, as the global does not own the collection.
        ContactCollection.store(nullptr);
        OwnAlbumsFixture::TearDown();
    }

    // A file row in the folder's row (the folder ends with '/'): its FileGUID.
    static std::string AddFile(const std::string& guid, const std::string& folder, const std::string& name)
    {
        std::string pathGuid;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failure the helper runs on.
        EXPECT_TRUE(DB_GetPathGuid(folder, pathGuid));
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.PathGUID.SetValue(pathGuid);
        file.Name.SetValue(name);
        file.IsLocalFile.Set(true);
        file.ContentTypeFlag.SetValue("0001");
        // A text that a test can look for in a copy's row, to see that the fields came along.
        file.Description.SetValue("kept by copies");
        EXPECT_TRUE(DB_AddFileNow(&file, true)); // with its LocalFiles row, as a file of the disk
        return guid;
    }

    // Makes every write of the statement to the table fail, as a full disk would.
    static void Refuse(const std::string& statement, const std::string& table)
    {
        // A temporary trigger belongs to the database connection and is never written to the file.
        // ABORT undoes the refused statement and reports an error to its caller. The trigger is
        // named after the table alone, so a second call for the same table fails, even with
        // another statement.
        const std::string sql = "CREATE TEMP TRIGGER refuse_" + table + " BEFORE " + statement + " ON main." + table +
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // No result from the call counts as a failure too.
        ASSERT_TRUE(DB_Call([&sql](CLiveDB& database) { return database.NewQuery()->Execute(sql); }).value_or(false));
    }

    static int Links(const std::string& album)
    {
        // The row carries no data here; it only tells the count which table and column to compare
        // with the album's GUID.
        const CT_AlbumToFiles row;
        return DB_CountDBMatches(&row, &row.AlbumGUID, album);
    }

    std::uint32_t Counter()
    {
        // Stays 0 when the setting can't be read, which looks the same as a counter never raised.
        std::uint32_t value = 0;
        (void)m_settings.GetDWORD("LastAlbumCounter", value);
        return value;
    }

    // Members are destroyed in reverse order: each scope below ends before the object it made
    // current, and the thread role outlasts them all.
    const ThreadRoleScope m_ui{ThreadRole::Ui};
    CLiveOption m_settings;
    ScriptedPromptView m_view;
    CPrompter m_prompter{m_view, &m_settings};
    CurrentInstance<CPrompter>::Scope m_prompterScope{m_prompter};
    RecordingShareNotify m_shares;
    CurrentInstance<IShareNotifySender>::Scope m_sharesScope{m_shares};
    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("Contacts")};
};

} // namespace tulk::test
