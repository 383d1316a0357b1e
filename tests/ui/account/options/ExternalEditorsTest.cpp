/*
 * These tests cover finding external picture editors in a search path, storing them as rows,
 * listing them and starting them by default or by menu position. The programs are small shell
 * scripts written into the test's own home folder, so presence, execute permission and launching
 * are tried on real files. Rows turns a fetched collection into plain strings that the tests can
 * compare. LaunchTest adds a script that records its arguments in a file, and the tests wait for
 * that file because the script runs as a process of its own.
 */
#include "ui/account/options/ExternalEditors.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tulk::test::WaitFor;

class ExternalEditorsTest : public tulk::test::DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        // Discovery starts out allowed, with the flag at 0, and no default editor is set.
        m_settings.RegisterString("DefaultEditor", "Application", "", false);
        m_settings.RegisterDWORD("SystemEditorsDiscovered", "RunOnce", 0, false);
        std::filesystem::create_directories(Programs());
    }

    std::filesystem::path Programs() const { return m_home.path() / "programs"; }

    // A program file in the programs folder, executable or not.
    std::string Program(const std::string& name, bool executable = true) const
    {
        const std::filesystem::path path = Programs() / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its permissions change.
        std::ofstream(path) << "#!/bin/sh\n";
        // The given permissions replace the old ones, so a file that is not executable exists and
        // can be read but lacks the execute bit.
        std::filesystem::permissions(path,
                                     executable ? std::filesystem::perms::owner_all
                                                : std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write);
        return path.string();
    }

    std::string DefaultEditor()
    {
        // The string stays empty if the read fails, so an empty result stands for no default.
        std::string guid;
        (void)m_settings.GetStdString("DefaultEditor", guid);
        return guid;
    }

    struct Row {
        std::string guid;
        std::string name;
        std::string path;
    };
    // What a fetched collection holds, in its order; each object must be an
    // editor object that owns its row.
    static std::vector<Row> Rows(const std::unique_ptr<CSelfManagedCollection>& editors)
    {
        std::vector<Row> rows;
        if (!editors) {
            // ASSERT macros need a function returning void, so the failure is recorded by hand and
            // an empty list returned.
            ADD_FAILURE() << "the editors could not be read";
            return rows;
        }
        std::vector<CLiveObject*> objects;
        editors->GetObjects(objects);
        for (CLiveObject* object : objects) {
            const auto* const editor = dynamic_cast<CLiveEditorObject*>(object);
            const CT_Editor* const record = editor ? editor->GetTableRecord() : nullptr;
            // An object of another type, or one without a record, fails the test and is left out
            // instead of being dereferenced.
            EXPECT_NE(record, nullptr) << "every row is an editor object with its record";
            if (record) {
                EXPECT_EQ(std::string(object->GetKey().text), record->EditorGUID.GetValue());
                rows.push_back({record->EditorGUID.GetValue(), record->Name.GetValue(), record->Path.GetValue()});
            }
        }
        // The objects are given back only after their values were copied into strings, so the rows
        // stay valid when the collection is gone.
        ReleaseLiveObjects(objects);
        return rows;
    }
    static std::vector<std::string> Names(const std::vector<Row>& rows)
    {
        std::vector<std::string> names;
        for (const Row& row : rows)
            names.push_back(row.name);
        return names;
    }

    CLiveOption m_settings;
};

TEST_F(ExternalEditorsTest, DiscoveryAddsFoundProgramsInOrderMakesTheLastDefaultAndRunsOnce)
{
    const std::string beta = Program("beta-paint");
    Program("not-a-program", false);
    const std::string gamma = Program("gamma-paint");
    // An empty folder and a missing one in the search path are passed over.
    const std::string path = (m_home.path() / "none").string() + "::" + Programs().string();
    // The four names cover an executable, a file without the execute bit, a name with no file and
    // a second executable. Only the first and the last may be added, in the order of this list.
    DiscoverSystemEditors(m_settings, {"beta-paint", "not-a-program", "missing-paint", "gamma-paint"}, path);

    const std::vector<Row> editors = Rows(FetchEditors());
    ASSERT_EQ(Names(editors), (std::vector<std::string>{"beta-paint", "gamma-paint"}));
    EXPECT_EQ(editors[0].path, beta);
    EXPECT_EQ(editors[1].path, gamma);
    EXPECT_EQ(editors[1].guid.size(), 32u);
    EXPECT_EQ(DefaultEditor(), editors[1].guid);
    std::uint32_t discovered = 0;
    ASSERT_TRUE(m_settings.GetDWORD("SystemEditorsDiscovered", discovered));
    EXPECT_EQ(discovered, 1u);

    // Even with every editor removed, the discovery does not come back.
    const CT_Editor row;
    for (const Row& editor : editors)
        ASSERT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &row, &row.EditorGUID, editor.guid), 1);
    // beta-paint is still on disk and executable, so it would be found again. Only the stored flag
    // of 1 keeps the count at 0.
    DiscoverSystemEditors(m_settings, {"beta-paint"}, path);
    EXPECT_EQ(CountEditors(), 0);
}

TEST_F(ExternalEditorsTest, MissingProgramAddsNothingAndTheNameIsTheFileName)
{
    EXPECT_FALSE(AddEditorIfPresent(m_settings, (Programs() / "absent").string()));
    EXPECT_FALSE(AddEditorIfPresent(m_settings, ""));
    EXPECT_EQ(CountEditors(), 0);
    EXPECT_EQ(DefaultEditor(), "");
    EXPECT_EQ(GetProgramDisplayName("/usr/local/bin/photo tool"), "photo tool");
}

TEST_F(ExternalEditorsTest, MenuListsNamesDescendingAndLaunchesByPosition)
{
    ASSERT_TRUE(AddEditorIfPresent(m_settings, Program("Alpha")));
    ASSERT_TRUE(AddEditorIfPresent(m_settings, Program("Beta")));
    ASSERT_TRUE(AddEditorIfPresent(m_settings, Program("alpha")));
    // The order is descending by byte value: 'a' is 97, 'B' is 66 and 'A' is 65. Ignoring case
    // would have put Beta first.
    EXPECT_EQ(Names(Rows(FetchEditorsInMenuOrder())), (std::vector<std::string>{"alpha", "Beta", "Alpha"}));
    EXPECT_EQ(Names(Rows(FetchEditors())), (std::vector<std::string>{"Alpha", "Beta", "alpha"}));
    // The position is the command minus the first command. 50003 gives 3, one past the last of
    // three editors at 0 to 2, and 49999 lies below the first; both must be refused.
    EXPECT_FALSE(LaunchEditorByCommand(50000, 50003, "/tmp/x.jpg"));
    EXPECT_FALSE(LaunchEditorByCommand(50000, 49999, "/tmp/x.jpg"));
}

// A program that writes how many arguments it got and each on its own line.
class LaunchTest : public ExternalEditorsTest {
protected:
    void SetUp() override
    {
        ExternalEditorsTest::SetUp();
        m_record = m_home.path() / "arguments.txt";
        // Spaces and both kinds of quotes in the folder name would break the program path if a
        // shell or a simple split handled it.
        const std::filesystem::path folder = m_home.path() / "my \"editors\" 'here'";
        std::filesystem::create_directories(folder);
        m_recorder = (folder / "record args").string();
        // The script writes to a .part file and then renames it, so arguments.txt is complete as
        // soon as it exists. m_record sits outside the quoted folder because the script puts its
        // path in single quotes, which a quote in the path would end.
        std::ofstream(m_recorder) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << m_record.string()
                                  << ".part'\nmv '" << m_record.string() << ".part' '" << m_record.string()
                                  << "'\n";
        std::filesystem::permissions(m_recorder, std::filesystem::perms::owner_all);
        // Only the path is passed on; the picture itself is never created. Its quotes, semicolon
        // and $(...) must arrive unchanged as plain text.
        m_picture = (folder / "a \"quoted\" picture; $(rm -rf x) 'it'.jpg").string();
    }

    std::string Recorded()
    {
        // The launch can return before the script is done. If the wait runs out, the check fails
        // and the missing file reads as an empty string.
        EXPECT_TRUE(WaitFor([this] { return std::filesystem::exists(m_record); }));
        std::ifstream in(m_record);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_record;
    std::string m_recorder;
    std::string m_picture;
};

TEST_F(LaunchTest, DefaultEditorGetsTheFileAsOneArgument)
{
    ASSERT_TRUE(AddEditorIfPresent(m_settings, m_recorder));
    ASSERT_TRUE(OpenWithDefaultEditor(m_settings, m_picture));
    // The leading 1 is the argument count, so a path split at its spaces would show a higher
    // number.
    EXPECT_EQ(Recorded(), "1\n" + m_picture + "\n");
}

TEST_F(LaunchTest, MenuCommandLaunchesTheEditorAtItsPosition)
{
    ASSERT_TRUE(AddEditorIfPresent(m_settings, Program("Alpha")));
    ASSERT_TRUE(AddEditorIfPresent(m_settings, m_recorder)); // "record args" comes first
    // 50000 minus 50000 is position 0. Alpha's script records nothing, so starting the wrong
    // editor would show up as a missing record.
    ASSERT_TRUE(LaunchEditorByCommand(50000, 50000, m_picture));
    EXPECT_EQ(Recorded(), "1\n" + m_picture + "\n");
}

TEST_F(LaunchTest, NothingOpensWithoutAUsableDefault)
{
    EXPECT_FALSE(OpenWithDefaultEditor(m_settings, m_picture)) << "no default";
    // The key has the usual 32 characters but belongs to no row, so the default is set yet leads
    // nowhere.
    m_settings.SetString("DefaultEditor", std::string(32, 'A'), true);
    EXPECT_FALSE(OpenWithDefaultEditor(m_settings, m_picture)) << "no row";
}

// Answers the set-up questions with preset values and counts how often it is asked. The add
// callback plays the user who adds an editor while the options are open.
class ScriptedSetup : public IEditorSetupPrompt {
public:
    bool AskToChooseEditor() override
    {
        ++asked;
        return yes;
    }
    bool ShowEditorOptions() override
    {
        if (add)
            add();
        return ok;
    }
    bool yes = true;
    bool ok = true;
    std::function<void()> add;
    int asked = 0;
};

TEST_F(LaunchTest, EditingWithoutEditorsOffersToSetOneUp)
{
    ScriptedSetup setup;
    setup.yes = false;
    EXPECT_FALSE(EditWithDefaultEditor(m_settings, setup, m_picture));
    setup.yes = true;
    // Saying yes and closing with OK is not enough: there is still no editor afterwards, so
    // nothing can be opened.
    EXPECT_FALSE(EditWithDefaultEditor(m_settings, setup, m_picture)) << "OK without adding one";
    EXPECT_EQ(setup.asked, 2);
    // The lambda returns void, as ASSERT_TRUE requires, and a failure in it leaves only the
    // lambda.
    setup.add = [this] { ASSERT_TRUE(AddEditorIfPresent(m_settings, m_recorder)); };
    EXPECT_TRUE(EditWithDefaultEditor(m_settings, setup, m_picture));
    EXPECT_EQ(Recorded(), "1\n" + m_picture + "\n");
    // Each of the three calls began without an editor, so each one asked once.
    EXPECT_EQ(setup.asked, 3);
}

} // namespace
