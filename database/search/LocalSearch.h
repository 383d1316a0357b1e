#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>
#include <string_view>

class CSelfManagedCollection;

// The search statement for a text: every file of the user's public, private
// and offline albums whose name, or whose album's name or description,
// contains the text, one row per file and album, ordered by FileGUID. The
// text is upper-cased and matched literally: its quotes are doubled and its
// LIKE wildcards (% and _) and the escape character are escaped.
std::string BuildLocalSearchStatement(std::string_view searchText);

// Adds one hit object per matching file to the collection (a file in several
// matching albums once), each keyed by its FileGUID and carrying its file
// record. 0 for a null collection, no hit maker, a statement that does not
// open or a failed read; hits added before a failure stay.
class CSearchLocalDatabaseCmd : public CDatabaseCmd {
public:
    CSearchLocalDatabaseCmd(std::string searchText, CSelfManagedCollection* collection);
    int Execute(CLiveDB& database) override;

private:
    std::string m_searchText;
    CSelfManagedCollection* m_collection;
};

// Queued: 1 when the search was posted; the hits arrive through the
// collection's added events. The caller keeps the collection alive until
// the command has run.
[[nodiscard]] int DB_SearchLocalDatabase(const std::string& searchText, CSelfManagedCollection* collection);
