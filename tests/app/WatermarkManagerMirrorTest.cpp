/*
 * Exercises the editing copy of the watermark manager against a real profile: a started
 * application, its databases, three sample watermarks, two albums and three default GUIDs. A
 * scripted runner stands in for the editor window and the rename question, so each test queues its
 * answers first and then calls the mirror, which uses them up in order. Changes stay in the mirror
 * until Commit, after which the tests read the watermark rows, the album columns and the manager's
 * defaults to see that all three moved together.
 */
#include "app/VadroApp.h"
#include "tests/app/FakeAppPrompt.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watermarks/WatermarkEditorFrontEnd.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"
#include "imaging/watermarks/WatermarkEditorRunner.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "imaging/watermarks/WatermarkManagerMirror.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/NullAppServices.h"
#include "tests/database/AlbumRows.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

const std::string kUser = "AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE";
const std::string kAlbumA = "0123456789ABCDEF0123456789ABCDEF";
const std::string kAlbumB = "FEDCBA9876543210FEDCBA9876543210";
// The three sample watermarks every new profile gets.
const std::string kS1(32, '1');
const std::string kS2(32, '2');
const std::string kS3(32, '3');
// Stored where an album column holds no row's GUID. No watermark row carries this value, so album
// B's medium column has to keep it through every commit tested here, while GUIDs of removed
// watermarks are emptied.
const std::string kMarker = CWatermarkManager::kDefaultMarker;

// The editor and the question, answered by the test in turn. An editor step
// changes what the user would change; the OK is the editor's own: the result
// gets a new GUID with the starting GUID as stored GUID.
class ScriptedRunner : public IWatermarkEditorRunner {
public:
    using Step = std::function<bool(WatermarkInfo&)>;

    // Queues one accepted editor run. The change gets a copy of the record the editor was opened
    // on, so fields it leaves alone keep their starting values.
    void Ok(std::function<void(WatermarkInfo&)> change)
    {
        m_steps.emplace_back([change = std::move(change)](WatermarkInfo& w) {
            change(w);
            return true;
        });
    }
    void Cancel()
    {
        m_steps.emplace_back([](WatermarkInfo&) { return false; });
    }
    void Answer(bool rename) { m_answers.push_back(rename); }

    // Each call uses up one queued step, in the order queued. The starting record is noted before
    // anything else, so a test can check what the mirror opened the editor on even when the run is
    // then cancelled. On a cancel the result is left unwritten.
    bool RunEditor(const WatermarkInfo& start, WatermarkInfo* result) override
    {
        starts.push_back(start);
        EXPECT_FALSE(m_steps.empty()) << "an editor run the test did not expect";
        // EXPECT_FALSE records a failure but carries on, so this return is what keeps front() from
        // being called on an empty deque. The unexpected run then counts as a cancel.
        if (m_steps.empty())
            return false;
        // The step is moved out before the pop, since pop_front destroys the element it would
        // otherwise still be running from.
        const Step step = std::move(m_steps.front());
        m_steps.pop_front();
        WatermarkInfo w = start;
        if (!step(w))
            return false;
        // This is the GUID of the record the editor was opened on, which after an earlier edit in
        // the same run need not be the one the manager knows. The mirror has to sort that out, as
        // the test with two edits of one entry checks.
        w.storedGuid = start.guid;
        w.guid = "NEW" + std::to_string(++m_made) + std::string(28, 'F');
        // Keeps the GUID at 32 characters whatever the counter's length: run 1 gives "NEW1" and 28
        // F's, exactly 32, while run 10 gives 33 characters and loses the last F. The counter sits
        // in front, so the cut leaves it whole.
        w.guid.resize(32, 'F');
        w.order = -1;
        *result = w;
        return true;
    }
    bool AskRename() override
    {
        ++questions;
        EXPECT_FALSE(m_answers.empty()) << "a question the test did not expect";
        if (m_answers.empty())
            return false;
        const bool rename = m_answers.front();
        m_answers.pop_front();
        return rename;
    }
    // Tests end on this to prove that no queued step or answer was left over, which would mean
    // that the mirror opened the editor or asked less often than expected.
    bool Done() const { return m_steps.empty() && m_answers.empty(); }

    std::vector<WatermarkInfo> starts;
    int questions = 0;

private:
    std::deque<Step> m_steps;
    std::deque<bool> m_answers;
    int m_made = 0;
};

void Rename(WatermarkInfo& w, const std::string& name)
{
    w.name = name;
}

// A real profile: its databases, the sample watermarks, two albums and the
// three defaults.
class WatermarkManagerMirrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is emptied before the application reads its paths from it, so that nothing
        // set by an earlier test reaches this one. The session start depends on the process
        // services, and the manager's three samples are there only once the session runs.
        platform::RegistryReset();
        m_app->LoadRegistryPaths();
        ASSERT_TRUE(m_app->InitProcessServices());
        ASSERT_TRUE(m_app->StartUserSession(kUser));
        ASSERT_EQ(GetWatermarkManager().GetCount(), 3u);
        std::string machine;
        ASSERT_TRUE(m_app->GlobalSettings().GetString("MachineGUID", machine));
        // The two albums are laid out so that one commit shows several effects: album A holds each
        // sample once, while album B holds the third sample twice around the marker.
        AddAlbum(kAlbumA, machine, kS1, kS2, kS3);
        AddAlbum(kAlbumB, machine, kS3, kMarker, kS3);
        CWatermarkManager& manager = GetWatermarkManager();
        // Small and medium share a sample, so replacing or removing that one watermark must update
        // two defaults at once.
        manager.SetDefaultSmallGuid(kS1);
        manager.SetDefaultMediumGuid(kS1);
        manager.SetDefaultLargeGuid(kS3);
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_app->StopUserSession());
        m_app.reset();
        platform::RegistryReset();
    }

    static void AddAlbum(const std::string& guid, const std::string& machine, const std::string& small,
                         const std::string& medium, const std::string& large)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumUserGUID.SetValue(kUser);
        album.AlbumMachineGUID.SetValue(machine);
        album.AlbumTypeFlag.SetValue("0002");
        album.AlbumWatermarkGUIDSmall.SetValue(small);
        album.AlbumWatermarkGUIDMedium.SetValue(medium);
        album.AlbumWatermarkGUIDLarge.SetValue(large);
        ASSERT_TRUE(tulk::test::AddAlbumRow(&album, ""));
        // Waits for the database work to finish, so that the caller's next read or update finds
        // the row in place.
        ASSERT_TRUE(WaitForDatabaseIdle());
    }

    // The Watermark rows: name by GUID.
    static std::map<std::string, std::string> Rows()
    {
        // Reads the rows afresh from the database instead of asking the manager, so a change that
        // reached only memory would show up as a difference.
        const std::unique_ptr<CSelfManagedCollection> rows(CSelfManagedCollection::Create("MirrorRows"));
        EXPECT_EQ(DB_FetchWatermarks(rows.get()), 1);
        std::vector<CLiveObject*> objects;
        rows->GetObjects(objects);
        std::map<std::string, std::string> names;
        for (CLiveObject* object : objects) {
            if (const auto* w = dynamic_cast<CLiveWatermarkObject*>(object))
                names[w->GetTableRecord()->WatermarkGUID.GetValue()] = w->GetTableRecord()->Name.GetValue();
            // Every object handed out by GetObjects is released once, also one that the cast
            // turned down, so the release stands outside the condition.
            object->Release();
        }
        return names;
    }
    static std::string Columns(const std::string& albumGuid)
    {
        CT_AlbumInfo row;
        EXPECT_TRUE(tulk::test::ReadAlbumRow(albumGuid, &row));
        EXPECT_TRUE(WaitForDatabaseIdle());
        // Joined as small|medium|large. An emptied column leaves nothing between the bars, so
        // album B without its third sample reads as a bar, the marker and a bar.
        return row.AlbumWatermarkGUIDSmall.GetValue() + "|" + row.AlbumWatermarkGUIDMedium.GetValue() + "|"
               + row.AlbumWatermarkGUIDLarge.GetValue();
    }
    static std::string Defaults()
    {
        std::string small;
        std::string medium;
        std::string large;
        const CWatermarkManager& manager = GetWatermarkManager();
        manager.GetDefaultSmallGuid(&small);
        manager.GetDefaultMediumGuid(&medium);
        manager.GetDefaultLargeGuid(&large);
        return small + "|" + medium + "|" + large;
    }
    // The GUID of the live entry with that name in the copy, or "".
    static std::string GuidOf(const CWatermarkManagerMirror& mirror, const std::string& name)
    {
        for (unsigned i = 0; i < mirror.GetCount(); ++i) {
            WatermarkInfo w;
            mirror.GetAt(i, &w);
            // An entry with an empty GUID is passed over even when its name matches, so the loop
            // goes on to a later entry of the same name.
            if (w.name == name && !w.guid.empty())
                return w.guid;
        }
        return {};
    }
    static std::string GuidByName(const std::map<std::string, std::string>& rows, const std::string& name)
    {
        // The map is ordered by GUID, so with two rows of one name the lowest GUID would be
        // returned. The tests look up names that they expect once.
        for (const auto& [guid, rowName] : rows)
            if (rowName == name)
                return guid;
        return {};
    }

    tulk::test::TempHome m_home;
    FakeAppPrompt m_prompt;
    tulk::test::NullAppServices m_services;
    // Built from the prompt and the services, so it must be declared after them: members are
    // initialized in the order of declaration.
    std::unique_ptr<CVadroApp> m_app = std::make_unique<CVadroApp>(m_prompt, m_services);
    ScriptedRunner m_runner;
};

} // namespace

TEST_F(WatermarkManagerMirrorTest, OneRunOfEveryKindMovesRowsColumnsAndDefaultsAtOk)
{
    CWatermarkManagerMirror mirror(m_runner);
    ASSERT_EQ(mirror.GetCount(), 3u);
    m_runner.Ok([](WatermarkInfo& w) {
        w.name = "Logo";
        w.text = "(c) me";
    });
    WatermarkInfo added;
    ASSERT_TRUE(mirror.AddNew(&added));
    EXPECT_TRUE(added.IsNew());
    EXPECT_TRUE(m_runner.starts.back().IsDefault()) << "a new definition starts from a reset record";
    m_runner.Ok([](WatermarkInfo& w) { w.text = "Edited"; });
    ASSERT_TRUE(mirror.Edit(0));
    // Duplicating opens no editor. No step is queued for it, so a run would fail inside the
    // scripted runner.
    ASSERT_TRUE(mirror.Duplicate(1));
    mirror.Remove(2);
    EXPECT_EQ(Rows().size(), 3u) << "nothing written before the commit";

    mirror.Commit();
    const auto rows = Rows();
    const std::string edited = GuidOf(mirror, "Sample watermark 1");
    ASSERT_FALSE(edited.empty());
    EXPECT_NE(edited, kS1);
    // Three samples, plus the new one and the copy, less the removed one, make four. The edit does
    // not change the count, because its row is replaced by one under a new GUID.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.count(kS1), 0u) << "the edit replaced its row";
    EXPECT_EQ(rows.count(kS3), 0u) << "removed";
    EXPECT_EQ(rows.at(edited), "Sample watermark 1");
    EXPECT_EQ(rows.at(kS2), "Sample watermark 2");
    EXPECT_FALSE(GuidByName(rows, "Logo").empty());
    EXPECT_FALSE(GuidByName(rows, "Copy of Sample watermark 2").empty());
    // Album A held samples 1, 2 and 3: the first follows the edit to its new GUID, the second is
    // untouched and the third is emptied by the removal.
    EXPECT_EQ(Columns(kAlbumA), edited + "|" + kS2 + "|");
    EXPECT_EQ(Columns(kAlbumB), "|" + kMarker + "|");
    EXPECT_EQ(Defaults(), edited + "|" + edited + "|");
    EXPECT_EQ(GetWatermarkManager().GetCount(), 4u);
    EXPECT_TRUE(m_runner.Done());
}

TEST_F(WatermarkManagerMirrorTest, DroppingTheCopyLeavesEverythingAsItWas)
{
    const auto rows = Rows();
    {
        // The inner scope destroys the mirror without a Commit, so everything checked below is
        // what remains after a cancelled run of all four kinds of change.
        CWatermarkManagerMirror mirror(m_runner);
        m_runner.Ok([](WatermarkInfo& w) { Rename(w, "Logo"); });
        WatermarkInfo added;
        ASSERT_TRUE(mirror.AddNew(&added));
        m_runner.Ok([](WatermarkInfo& w) { w.text = "Edited"; });
        ASSERT_TRUE(mirror.Edit(0));
        mirror.Remove(1);
        ASSERT_TRUE(mirror.Duplicate(2));
    }
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Columns(kAlbumA), kS1 + "|" + kS2 + "|" + kS3);
    EXPECT_EQ(Columns(kAlbumB), kS3 + "|" + kMarker + "|" + kS3);
    EXPECT_EQ(Defaults(), kS1 + "|" + kS1 + "|" + kS3);
    WatermarkInfo first;
    GetWatermarkManager().GetAt(0, &first);
    EXPECT_EQ(first.guid, kS1);
    // The manager's own entry must not carry a change mark either, since the mirror worked on
    // copies of the entries.
    EXPECT_FALSE(first.IsChanged());
}

TEST_F(WatermarkManagerMirrorTest, UntouchedEditKeepsTheGuidAndWritesNothing)
{
    CWatermarkManagerMirror mirror(m_runner);
    // The runner still returns a new GUID for this accepted run. The mirror has to notice that
    // nothing else differs and keep the old GUID, or the commit would replace a row and rewrite
    // album columns for no change.
    m_runner.Ok([](WatermarkInfo&) {});
    EXPECT_TRUE(mirror.Edit(1));
    WatermarkInfo entry;
    mirror.GetAt(1, &entry);
    EXPECT_EQ(entry.guid, kS2);
    EXPECT_FALSE(entry.IsChanged());
    mirror.Commit();
    EXPECT_EQ(Rows().count(kS2), 1u);
    EXPECT_EQ(Columns(kAlbumA), kS1 + "|" + kS2 + "|" + kS3);
}

// Rename opens the editor again on what the user typed; Abort gives up.
TEST_F(WatermarkManagerMirrorTest, NameClashAsksRenameOrAbort)
{
    CWatermarkManagerMirror mirror(m_runner);
    m_runner.Ok([](WatermarkInfo& w) {
        w.name = "Sample watermark 2";
        w.text = "typed";
    });
    m_runner.Answer(true);
    m_runner.Ok([](WatermarkInfo& w) { w.name = "Logo"; });
    WatermarkInfo added;
    ASSERT_TRUE(mirror.AddNew(&added));
    ASSERT_EQ(m_runner.starts.size(), 2u);
    EXPECT_EQ(m_runner.starts[1].name, "Sample watermark 2");
    EXPECT_EQ(m_runner.starts[1].text, "typed");
    EXPECT_EQ(added.name, "Logo");
    EXPECT_EQ(added.text, "typed");

    // "Logo" exists only in the mirror at this point, so the clash shows that names are checked
    // against uncommitted entries too.
    m_runner.Ok([](WatermarkInfo& w) { w.name = "Logo"; });
    m_runner.Answer(false);
    EXPECT_FALSE(mirror.AddNew(&added));
    // Giving up also resets the caller's record, which still held the first "Logo" from the
    // successful call above.
    EXPECT_TRUE(added.IsDefault());
    m_runner.Ok([](WatermarkInfo& w) { w.name = "Sample watermark 3"; });
    m_runner.Answer(false);
    EXPECT_FALSE(mirror.Edit(0));
    // Three samples and the one accepted addition. Neither the abandoned new definition nor the
    // abandoned edit left an entry behind.
    EXPECT_EQ(mirror.GetCount(), 4u);
    EXPECT_EQ(m_runner.questions, 3);

    // The entry's own name, and a name deleted in this run, are free.
    mirror.Remove(2);
    m_runner.Ok([](WatermarkInfo& w) { w.name = "Sample watermark 3"; });
    EXPECT_TRUE(mirror.Edit(0));
    m_runner.Ok([](WatermarkInfo& w) { w.text = "still Sample watermark 2"; });
    EXPECT_TRUE(mirror.Edit(1));
    EXPECT_EQ(m_runner.questions, 3);
    mirror.Commit();
    const auto rows = Rows();
    // Three samples plus "Logo" less the removed third make three. The name "Sample watermark 3"
    // now belongs to the edited first entry, so it is found although the old GUID is gone.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.count(kS3), 0u);
    EXPECT_FALSE(GuidByName(rows, "Sample watermark 3").empty());
    EXPECT_TRUE(m_runner.Done());
}

TEST_F(WatermarkManagerMirrorTest, CopiesAreNumberedAfterTheFirst)
{
    CWatermarkManagerMirror mirror(m_runner);
    m_runner.Ok([](WatermarkInfo& w) { w.name = "Logo"; });
    WatermarkInfo added;
    ASSERT_TRUE(mirror.AddNew(&added));
    ASSERT_TRUE(mirror.Duplicate(3));
    ASSERT_TRUE(mirror.Duplicate(3));
    // Only indexes 0 to 5 exist by now, so this one is refused and adds nothing.
    EXPECT_FALSE(mirror.Duplicate(9));
    WatermarkInfo first;
    WatermarkInfo second;
    mirror.GetAt(4, &first);
    mirror.GetAt(5, &second);
    EXPECT_EQ(first.name, "Copy of Logo");
    EXPECT_EQ(second.name, "Copy of Logo(1)");
    EXPECT_TRUE(first.IsNew());
    EXPECT_NE(first.guid, second.guid);
    EXPECT_NE(first.guid, added.guid);
}

// The runs that lost the manager's definition or refused a name: a new
// definition named like a deleted one, two edits, an edit then a delete.
TEST_F(WatermarkManagerMirrorTest, RepeatedChangesInOneRunReachTheManagersDefinition)
{
    {
        CWatermarkManagerMirror mirror(m_runner);
        // Removing an entry does not move the later ones up during the run: index 1 below is still
        // sample 2 and index 2 still sample 3.
        mirror.Remove(0);
        m_runner.Ok([](WatermarkInfo& w) {
            w.name = "Sample watermark 1";
            w.text = "again";
        });
        WatermarkInfo added;
        ASSERT_TRUE(mirror.AddNew(&added));
        m_runner.Ok([](WatermarkInfo& w) { w.text = "first"; });
        ASSERT_TRUE(mirror.Edit(1));
        m_runner.Ok([](WatermarkInfo& w) { w.text = "second"; });
        ASSERT_TRUE(mirror.Edit(1));
        WatermarkInfo twice;
        mirror.GetAt(1, &twice);
        EXPECT_EQ(twice.storedGuid, kS2) << "still the manager's GUID";
        m_runner.Ok([](WatermarkInfo& w) { w.text = "before the delete"; });
        ASSERT_TRUE(mirror.Edit(2));
        mirror.Remove(2);
        mirror.Commit();
    }
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    const std::string renewed = GuidByName(rows, "Sample watermark 1");
    const std::string edited = GuidByName(rows, "Sample watermark 2");
    ASSERT_FALSE(renewed.empty()) << "the new definition took the deleted one's name";
    EXPECT_NE(renewed, kS1);
    ASSERT_FALSE(edited.empty());
    EXPECT_NE(edited, kS2);
    EXPECT_EQ(rows.count(kS3), 0u) << "edited, then deleted";
    EXPECT_EQ(GetWatermarkManager().GetCount(), 2u);
    WatermarkInfo stored;
    GetWatermarkManager().FindByGuid(edited, &stored);
    EXPECT_EQ(stored.text, "second");
    // References follow GUIDs and not names. The new "Sample watermark 1" does not inherit the
    // small column of the deleted one, which is emptied.
    EXPECT_EQ(Columns(kAlbumA), "|" + edited + "|");
    EXPECT_EQ(Columns(kAlbumB), "|" + kMarker + "|");
    EXPECT_EQ(Defaults(), "||");

    // Added and edited in one run: the manager gets it as a new definition.
    CWatermarkManagerMirror mirror(m_runner);
    // The manager holds two definitions after the first commit, so this addition becomes index 2,
    // the one edited next.
    m_runner.Ok([](WatermarkInfo& w) { w.name = "Fresh"; });
    WatermarkInfo fresh;
    ASSERT_TRUE(mirror.AddNew(&fresh));
    m_runner.Ok([](WatermarkInfo& w) { w.text = "edited fresh"; });
    ASSERT_TRUE(mirror.Edit(2));
    // A blank record matches no entry. No step is queued for this call, so it must also return
    // without opening the editor.
    EXPECT_TRUE(mirror.EditMatching(WatermarkInfo()) == false);
    mirror.Commit();
    const std::string freshGuid = GuidByName(Rows(), "Fresh");
    ASSERT_FALSE(freshGuid.empty());
    WatermarkInfo kept;
    GetWatermarkManager().FindByGuid(freshGuid, &kept);
    EXPECT_EQ(kept.text, "edited fresh");
    EXPECT_TRUE(m_runner.Done());
}

// The previews offer the albums only when a shared album holds a file.
TEST_F(WatermarkManagerMirrorTest, SharedAlbumWithFilesIsFoundByItsRows)
{
    IWatermarkAlbumHost* host = CurrentInstance<IWatermarkAlbumHost>::Get();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->HasSharedAlbumWithFiles()) << "both albums are empty";
    std::string machine;
    ASSERT_TRUE(m_app->GlobalSettings().GetString("MachineGUID", machine));
    const std::string offline = "11112222333344445555666677778888";
    AddAlbum(offline, machine, "", "", "");
    CT_AlbumInfo row;
    ASSERT_TRUE(tulk::test::ReadAlbumRow(offline, &row));
    ASSERT_TRUE(WaitForDatabaseIdle());
    // AddAlbum writes "0002", the type that the check counts as shared. Changing the flag to
    // "0000" takes this album out, so its file must not count.
    row.AlbumTypeFlag.SetValue("0000");
    ASSERT_TRUE(tulk::test::UpdateAlbumRow(&row));
    ASSERT_TRUE(WaitForDatabaseIdle());
    CT_AlbumToFiles file;
    file.AlbumGUID.SetValue(offline);
    file.FileGUID.SetValue(std::string(32, '9'));
    ASSERT_EQ(DB_AddRecord(&file), 1);
    EXPECT_FALSE(host->HasSharedAlbumWithFiles()) << "the album with a file is offline";
    // The same record is added again for a shared album. Only the link between album and file is
    // written, and the host answers differently on its next call, so the result comes from the
    // current rows.
    file.AlbumGUID.SetValue(kAlbumB);
    ASSERT_EQ(DB_AddRecord(&file), 1);
    EXPECT_TRUE(host->HasSharedAlbumWithFiles());
}
