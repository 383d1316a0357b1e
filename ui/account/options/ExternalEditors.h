#pragma once

#include <memory>
#include <string>
#include <vector>

class CLiveCollection;
class CLiveOption;
class CSelfManagedCollection;
class CT_Editor;

// The external picture editors: Editor rows of the main database (GUID, name,
// program path), one of which the per-user option "DefaultEditor" names. In
// memory each is a CLiveEditorObject owning its row, in a live collection.

// The programs the first session of a profile looks for on the search path,
// in discovery order: the last one found becomes the default.
const std::vector<std::string>& KnownEditorPrograms();

// Once per profile (while "SystemEditorsDiscovered" is 0 or unreadable, and
// then set to 1): registers every candidate program found in the folders of
// `searchPath` (a PATH-style list; empty: the process's PATH) through
// AddEditorIfPresent, in the candidates' order.
void DiscoverSystemEditors(CLiveOption& userSettings, const std::vector<std::string>& candidates,
                           const std::string& searchPath = {});
// An editor row for an existing program file, made the default; false when
// the file does not exist or the row could not be added.
bool AddEditorIfPresent(CLiveOption& userSettings, const std::string& programPath);
// Programs carry no product name here, so this is the file-name part.
std::string GetProgramDisplayName(const std::string& programPath);
// -1 when the rows could not be read.
int CountEditors();
// Every Editor row as an editor object in a new collection of its own, in
// the rows' order; null when the rows could not be read.
std::unique_ptr<CSelfManagedCollection> FetchEditors();
// The same in the menus' order: names descending, compared byte by byte.
std::unique_ptr<CSelfManagedCollection> FetchEditorsInMenuOrder();
// The records of the collection's editor objects, in its order; each lives
// as long as the collection holds its object.
std::vector<CT_Editor*> EditorRecords(const CLiveCollection& editors);

// Starts the program on the file, which it receives as one argument (no
// shell sees it); false when the path is empty or the start failed.
bool LaunchEditor(const std::string& programPath, const std::string& filePath);
// The default editor on the file; nothing happens (false) when no default is
// set, its row is gone or its path is empty.
bool OpenWithDefaultEditor(CLiveOption& userSettings, const std::string& filePath);
// The editor at menu position (chosen - first) on the file; false when there
// is none there.
bool LaunchEditorByCommand(int firstCommandId, int chosenCommandId, const std::string& filePath);

// What EditWithDefaultEditor asks of the windows when no editor is set up.
class IEditorSetupPrompt {
public:
    virtual ~IEditorSetupPrompt() = default;
    // "You do not have a default editor..." (6477): true for Yes.
    virtual bool AskToChooseEditor() = 0;
    // The options dialog on its Editors page; true when it ended with OK.
    virtual bool ShowEditorOptions() = 0;
};

// Opens the file in the default editor, offering to set one up first when
// there is no editor at all.
bool EditWithDefaultEditor(CLiveOption& userSettings, IEditorSetupPrompt& prompt, const std::string& filePath);
