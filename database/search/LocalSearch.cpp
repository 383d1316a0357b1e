/*
 * Searches the user's albums for a text and turns the matching files into live objects.
 * DB_SearchLocalDatabase queues a command; when that runs, it opens a cursor on the statement from
 * BuildLocalSearchStatement, reads a file, link and album record per row, and passes each distinct
 * file to the current hit maker. Statement and reader depend on each other: the table order in
 * FROM must match the order of the records read, and the sorting by FileGUID is what lets
 * duplicates be dropped by looking at the previous row only.
 */
#include "database/search/LocalSearch.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "core/live/LiveObject.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDBObjects.h"
#include "database/search/SearchHitMaker.h"
#include "database/tables/Tables.h"

#include <cctype>
#include <memory>
#include <utility>

namespace {

// The album kinds the search looks in: the user's public, private and
// offline albums.
constexpr const char* kPublicAlbum = "0002";
constexpr const char* kPrivateAlbum = "0003";
constexpr const char* kOfflineAlbum = "0000";

// The text as the inside of a quoted LIKE pattern that matches it
// literally under ESCAPE '\'.
std::string LikeLiteral(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        // The backslash must be escaped as well, or one typed by the user would act on the
        // character after it. The text a_b becomes a\_b.
        if (c == '%' || c == '_' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    // QuoteSQLValue doubles the quotes; its enclosing quotes are dropped
    // because the pattern puts its own around the wildcards.
    const std::string quoted = QuoteSQLValue(escaped);
    return quoted.substr(1, quoted.size() - 2);
}

std::string Column(const CDBTable& table, const CDBField& field)
{
    // The table prefix is required because the joined tables share column names, such as FileGUID
    // in the file and link tables.
    return table.GetTableName() + "." + field.GetName();
}

} // namespace

std::string BuildLocalSearchStatement(std::string_view searchText)
{
    std::string upper(searchText);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Searching for a_b gives LIKE '%A\_B%' ESCAPE '\'. The cast above is needed because toupper
    // is undefined for negative char values.
    const std::string pattern = "LIKE '%" + LikeLiteral(upper) + "%' ESCAPE '\\'";

    const CT_FileInfo file;
    const CT_AlbumToFiles link;
    const CT_AlbumInfo album;
    const std::string tabs(6, '\t');
    const std::string albumType = Column(album, album.AlbumTypeFlag);
    // Both OR groups need their parentheses: AND binds tighter in SQL, so without them a match on
    // the album name alone would bypass the join and the album kinds. The tabs are mere white
    // space.
    return "SELECT * FROM " + file.GetTableName() + ", " + link.GetTableName() + ", " + album.GetTableName() +
           " WHERE " + Column(file, file.FileGUID) + " = " + Column(link, link.FileGUID) + " AND " +
           Column(link, link.AlbumGUID) + " = " + Column(album, album.AlbumGUID) + " " + tabs + "AND (" +
           albumType + " = '" + kPublicAlbum + "' OR " + albumType + " = '" + kPrivateAlbum + "' OR " +
           albumType + " = '" + kOfflineAlbum + "') AND (" + Column(file, file.Name) + " " + pattern + " " +
           tabs + "OR " + Column(album, album.AlbumName) + " " + pattern + " OR " +
           Column(album, album.AlbumDescription) + " " + pattern + ") ORDER BY " + Column(file, file.FileGUID);
}

CSearchLocalDatabaseCmd::CSearchLocalDatabaseCmd(std::string searchText, CSelfManagedCollection* collection)
    : m_searchText(std::move(searchText)), m_collection(collection)
{
}

int CSearchLocalDatabaseCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    // Fetched when the command runs, not when it is posted, so a session that ended in between
    // yields no maker and the answer 0.
    ISearchHitMaker* const maker = GetSearchHitMaker();
    if (!m_collection || !maker)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    if (!query || !query->OpenCursor(BuildLocalSearchStatement(m_searchText)))
        return 0;

    CT_AlbumToFiles link;
    CT_AlbumInfo album;
    std::string previousFile;
    for (;;) {
        // A new record for each row, because the hit takes ownership of it; link and album are
        // only read over and can be reused.
        auto file = std::make_unique<CT_FileInfo>();
        // The same order as the tables in FROM, since SELECT * delivers the columns in that order.
        CDBTable* const row[] = {file.get(), &link, &album};
        bool endOfData = false;
        if (!query->ReadRow(row, 3, &endOfData))
            return 0;
        if (endOfData)
            return 1;
        // Rows come ordered by FileGUID: a file's further albums follow it.
        std::string fileGuid = file->FileGUID.GetValue();
        // File F1 in albums A and B gives two neighbouring rows; the second equals previousFile
        // and its record is freed unused.
        if (fileGuid == previousFile)
            continue;
        previousFile = std::move(fileGuid);
        GuidKey key;
        key.SetStdString(previousFile);
        std::unique_ptr<CLiveContainerObject> hit = maker->MakeSearchHit(key.c_str(), std::move(file));
        if (!hit || AddLiveObject(*m_collection, std::move(hit)) < 0)
            return 0;
    }
}

int DB_SearchLocalDatabase(const std::string& searchText, CSelfManagedCollection* collection)
{
    // The command lives on the heap with its own copy of the text because it outlasts this call. A
    // null collection is still posted and only ends in 0 when the command runs.
    return DB_PostCommand(std::make_unique<CSearchLocalDatabaseCmd>(searchText, collection)) ? 1 : 0;
}
