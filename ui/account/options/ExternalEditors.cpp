/*
 * Keeps the member's list of external image editors in the database and starts them on a file.
 * Discovery fills the list once from the search path, and each editor added becomes the default,
 * whose GUID is kept in the user settings. A file is opened either with that default or with the
 * editor at a chosen menu position, which relies on the sorted list from FetchEditorsInMenuOrder.
 * Records handed out belong to the fetched collection, so it has to outlive their use.
 */
#include "ui/account/options/ExternalEditors.h"

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watermarks/WatermarkEditorFrontEnd.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

constexpr const char* kDefaultEditor = "DefaultEditor";
constexpr const char* kDiscovered = "SystemEditorsDiscovered";

// The first folder of the search path holding an executable file of that name.
std::string FindProgram(const std::string& name, const std::string& searchPath)
{
    std::istringstream folders(searchPath);
    std::string folder;
    // Splits at colons and skips empty parts: "/usr/bin::/bin" gives two folders.
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        // Both tests are needed, since access with X_OK also succeeds for a folder that may be
        // entered. The error code keeps a missing file from throwing.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// Null for a null object or one that is no editor.
const CT_Editor* RecordOf(CLiveObject* object)
{
    const auto* const editor = dynamic_cast<CLiveEditorObject*>(object);
    return editor ? editor->GetTableRecord() : nullptr;
}

// The greater name first; objects without a record keep their place.
int ByNameDescending(CLiveObject* a, CLiveObject* b, std::uintptr_t)
{
    const CT_Editor* const first = RecordOf(a);
    const CT_Editor* const second = RecordOf(b);
    // 1 puts `a` before `b`: "krita" against "gimp" gives 1, the reverse and equal names give 0.
    // The comparison goes by character code, so lower-case names count as greater than upper-case
    // ones.
    return first && second && first->Name.GetValue() > second->Name.GetValue() ? 1 : 0;
}

} // namespace

const std::vector<std::string>& KnownEditorPrograms()
{
    // The most capable last, so that it ends up the default.
    static const std::vector<std::string> programs = {"mtpaint", "kolourpaint", "pinta", "krita", "gimp"};
    return programs;
}

void DiscoverSystemEditors(CLiveOption& userSettings, const std::vector<std::string>& candidates,
                           const std::string& searchPath)
{
    std::uint32_t discovered = 0;
    // Discovery runs once per user; after that the list is left to the member.
    if (userSettings.GetDWORD(kDiscovered, discovered) && discovered != 0)
        return;
    std::string folders = searchPath;
    // An empty argument means the PATH of the process; if that is unset too, no folder is searched
    // and nothing is found.
    if (folders.empty()) {
        const char* const path = std::getenv("PATH");
        folders = path ? path : "";
    }
    // The order of the candidates matters, as each one added replaces the default: with mtpaint
    // and gimp both found, gimp remains.
    for (const std::string& name : candidates) {
        const std::string program = FindProgram(name, folders);
        if (!program.empty())
            (void)AddEditorIfPresent(userSettings, program);
    }
    // Set even when nothing was found, so an editor installed later is not picked up by itself.
    userSettings.SetDWORD(kDiscovered, 1, false);
}

bool AddEditorIfPresent(CLiveOption& userSettings, const std::string& programPath)
{
    std::error_code error;
    if (programPath.empty() || !std::filesystem::exists(programPath, error))
        return false;
    CT_Editor row;
    const std::string guid = CreateGuidString();
    row.EditorGUID.SetValue(guid);
    row.Name.SetValue(GetProgramDisplayName(programPath));
    row.Path.SetValue(programPath);
    // The row is stored before the default is set, so a failed insert leaves the earlier default
    // in place. Each call makes a new GUID, so adding one path twice gives two rows.
    if (DB_AddRecord(&row) != 1)
        return false;
    userSettings.SetString(kDefaultEditor, guid, false);
    return true;
}

std::string GetProgramDisplayName(const std::string& programPath)
{
    // "/usr/bin/gimp" gives "gimp"; an extension would stay part of the name.
    return std::filesystem::path(programPath).filename().string();
}

int CountEditors()
{
    const std::unique_ptr<CSelfManagedCollection> editors = FetchEditors();
    // -1 tells a failed fetch from an empty list, which gives 0.
    return editors ? editors->GetCount() : -1;
}

std::unique_ptr<CSelfManagedCollection> FetchEditors()
{
    std::unique_ptr<CSelfManagedCollection> editors(CSelfManagedCollection::Create());
    // A failed fetch gives null, never a collection filled in part.
    if (DB_FetchEditors(editors.get()) != 1)
        return nullptr;
    return editors;
}

std::unique_ptr<CSelfManagedCollection> FetchEditorsInMenuOrder()
{
    std::unique_ptr<CSelfManagedCollection> editors = FetchEditors();
    if (editors) {
        editors->SetSortCallback(ByNameDescending, 0);
        editors->Resort();
    }
    return editors;
}

// The pointers lead into the collection's objects and are good only while it lives. Objects
// without a record are left out, so an index here can differ from one in the collection.
std::vector<CT_Editor*> EditorRecords(const CLiveCollection& editors)
{
    std::vector<CLiveObject*> objects;
    editors.GetObjects(objects);
    std::vector<CT_Editor*> records;
    for (CLiveObject* object : objects) {
        const auto* const editor = dynamic_cast<CLiveEditorObject*>(object);
        if (CT_Editor* const record = editor ? editor->GetTableRecord() : nullptr)
            records.push_back(record);
    }
    ReleaseLiveObjects(objects); // the collection still holds each one
    return records;
}

bool LaunchEditor(const std::string& programPath, const std::string& filePath)
{
    if (programPath.empty())
        return false;
    // The path travels as one argument without a shell, so spaces need no quoting. True means that
    // the program started; nothing waits for it to end.
    return QProcess::startDetached(QString::fromStdString(programPath), {QString::fromStdString(filePath)});
}

bool OpenWithDefaultEditor(CLiveOption& userSettings, const std::string& filePath)
{
    std::string guid;
    if (!userSettings.GetStdString(kDefaultEditor, guid) || guid.empty())
        return false;
    CT_Editor row;
    // The GUID is compared as well, so that a call that succeeds without filling in this editor's
    // row does not count as a find.
    if (DB_GetEditor(guid, &row) != 1 || row.EditorGUID.GetValue() != guid)
        return false;
    return LaunchEditor(row.Path.GetValue(), filePath);
}

bool LaunchEditorByCommand(int firstCommandId, int chosenCommandId, const std::string& filePath)
{
    const std::unique_ptr<CSelfManagedCollection> editors = FetchEditorsInMenuOrder();
    if (!editors)
        return false;
    const std::vector<CT_Editor*> records = EditorRecords(*editors);
    // With a first id of 100, a chosen 102 is position 2, the third record. The menu must list its
    // entries in this same order, and ids outside the list are refused.
    const int position = chosenCommandId - firstCommandId;
    if (position < 0 || position >= static_cast<int>(records.size()))
        return false;
    return LaunchEditor(records[static_cast<std::size_t>(position)]->Path.GetValue(), filePath);
}

bool EditWithDefaultEditor(CLiveOption& userSettings, IEditorSetupPrompt& prompt, const std::string& filePath)
{
    if (CountEditors() <= 0) {
        // Evaluated left to right: the options open only after a yes to the question, and the
        // editors are counted again because the options may close without one having been added. A
        // failed count is treated like an empty list.
        if (!prompt.AskToChooseEditor() || !prompt.ShowEditorOptions() || CountEditors() <= 0)
            return false;
    }
    return OpenWithDefaultEditor(userSettings, filePath);
}
