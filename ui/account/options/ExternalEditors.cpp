#include "ui/account/options/ExternalEditors.h"

#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/people/PeopleFunctions.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/Tables.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

namespace {

constexpr const char* kDefaultEditor = "DefaultEditor";
constexpr const char* kDiscovered = "SystemEditorsDiscovered";

// The first folder of the search path holding an executable file of that name.
std::string FindProgram(const std::string& name, const std::string& searchPath)
{
    std::istringstream folders(searchPath);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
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
    if (userSettings.GetDWORD(kDiscovered, discovered) && discovered != 0)
        return;
    std::string folders = searchPath;
    if (folders.empty()) {
        const char* const path = std::getenv("PATH");
        folders = path ? path : "";
    }
    for (const std::string& name : candidates) {
        const std::string program = FindProgram(name, folders);
        if (!program.empty())
            (void)AddEditorIfPresent(userSettings, program);
    }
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
    if (DB_AddRecord(&row) != 1)
        return false;
    userSettings.SetString(kDefaultEditor, guid, false);
    return true;
}

std::string GetProgramDisplayName(const std::string& programPath)
{
    return std::filesystem::path(programPath).filename().string();
}

int CountEditors()
{
    return DB_Call([] {
               const std::unique_ptr<CDBQuery> query = DB_NewMainQuery();
               return query ? query->CountAll(CT_Editor()) : -1;
           })
        .value_or(-1);
}

std::vector<EditorEntry> ReadEditors()
{
    return DB_Call([] {
               std::vector<EditorEntry> editors;
               const std::unique_ptr<CDBQuery> query = DB_NewMainQuery();
               CT_Editor row;
               if (!query || !query->SelectAll(row))
                   return editors;
               bool end = false;
               while (query->ReadRecord(row, &end) && !end)
                   editors.push_back({row.EditorGUID.GetValue(), row.Name.GetValue(), row.Path.GetValue()});
               return editors;
           })
        .value_or(std::vector<EditorEntry>{});
}

std::vector<EditorEntry> EditorsInMenuOrder()
{
    std::vector<EditorEntry> editors = ReadEditors();
    std::stable_sort(editors.begin(), editors.end(),
                     [](const EditorEntry& a, const EditorEntry& b) { return a.name > b.name; });
    return editors;
}

bool LaunchEditor(const std::string& programPath, const std::string& filePath)
{
    if (programPath.empty())
        return false;
    return QProcess::startDetached(QString::fromStdString(programPath), {QString::fromStdString(filePath)});
}

bool OpenWithDefaultEditor(CLiveOption& userSettings, const std::string& filePath)
{
    std::string guid;
    if (!userSettings.GetStdString(kDefaultEditor, guid) || guid.empty())
        return false;
    CT_Editor row;
    if (DB_GetEditor(guid, &row) != 1 || row.EditorGUID.GetValue() != guid)
        return false;
    return LaunchEditor(row.Path.GetValue(), filePath);
}

bool LaunchEditorByCommand(int firstCommandId, int chosenCommandId, const std::string& filePath)
{
    const std::vector<EditorEntry> editors = EditorsInMenuOrder();
    const int position = chosenCommandId - firstCommandId;
    if (position < 0 || position >= static_cast<int>(editors.size()))
        return false;
    return LaunchEditor(editors[static_cast<std::size_t>(position)].path, filePath);
}

bool EditWithDefaultEditor(CLiveOption& userSettings, IEditorSetupPrompt& prompt, const std::string& filePath)
{
    if (CountEditors() <= 0) {
        if (!prompt.AskToChooseEditor() || !prompt.ShowEditorOptions() || CountEditors() <= 0)
            return false;
    }
    return OpenWithDefaultEditor(userSettings, filePath);
}
