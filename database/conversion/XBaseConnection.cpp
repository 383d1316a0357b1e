/*
 * Runs the few supported statements on a folder of xBase files. Execute handles USE itself and
 * sends the rest through Tokens, checking the whole statement before it touches a file. OpenTable
 * then loads or reuses the table, FindRows turns the conditions into row numbers with the help of
 * Index, and an XBaseCursor receives table, columns and rows. Tables and indexes stay cached until
 * the next successful USE, so USE has to come before the first SELECT.
 */
#include "database/conversion/XBaseConnection.h"

#include "database/conversion/XBaseCursor.h"
#include "database/conversion/XBaseTable.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace {

// Changes only A to Z, whatever the locale, and leaves other bytes alone: "AlbToFile" becomes
// "albtofile". Names used as map keys must pass through here.
std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

bool IsIdentifierStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentifierChar(char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// A default token is End with an empty value, which is what Next returns once the text is used up.
struct Token {
    enum Kind { Word, Text, Number, Symbol, End, Bad } kind = End;
    std::string value;
};

// Splits the supported statements into words, quoted texts, numbers and the
// symbols '*' and '='.
class Tokens {
public:
    explicit Tokens(std::string_view sql) : m_sql(sql) {}

    // Bad covers whatever the grammar does not know and may leave the position where it was, so a
    // caller has to stop there instead of asking for more tokens.
    Token Next()
    {
        while (m_at < m_sql.size() && (m_sql[m_at] == ' ' || m_sql[m_at] == '\t' || m_sql[m_at] == '\r' ||
                                       m_sql[m_at] == '\n'))
            ++m_at;
        Token token;
        if (m_at >= m_sql.size())
            return token;
        const char c = m_sql[m_at];
        if (IsIdentifierStart(c)) {
            const std::size_t start = m_at;
            while (m_at < m_sql.size() && IsIdentifierChar(m_sql[m_at]))
                ++m_at;
            return {Token::Word, std::string(m_sql.substr(start, m_at - start))};
        }
        if (c == '*' || c == '=') {
            ++m_at;
            return {Token::Symbol, std::string(1, c)};
        }
        // A doubled quote stands for one quote and does not end the text: 'it''s' gives it's. Text
        // without a closing quote is Bad.
        if (c == '\'') {
            std::string text;
            for (++m_at; m_at < m_sql.size(); ++m_at) {
                if (m_sql[m_at] != '\'') {
                    text += m_sql[m_at];
                } else if (m_at + 1 < m_sql.size() && m_sql[m_at + 1] == '\'') {
                    text += '\'';
                    ++m_at;
                } else {
                    ++m_at;
                    return {Token::Text, text};
                }
            }
            return {Token::Bad, {}};
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = m_at++;
            while (m_at < m_sql.size() && m_sql[m_at] >= '0' && m_sql[m_at] <= '9')
                ++m_at;
            // Writing the parsed value back gives one spelling per number, the one Index uses for
            // its keys: 007 becomes "7". A lone minus or 2147483648, which exceeds 32 bits, is
            // Bad.
            std::int32_t number = 0;
            const std::string_view digits = m_sql.substr(start, m_at - start);
            const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (failure != std::errc() || end != digits.data() + digits.size())
                return {Token::Bad, {}};
            return {Token::Number, std::to_string(number)};
        }
        return {Token::Bad, {}};
    }

private:
    // A view, so the statement must outlive this object.
    std::string_view m_sql;
    std::size_t m_at = 0;
};

// Only a bare word counts, so the quoted text 'and' is never taken for a keyword.
bool IsKeyword(const Token& token, std::string_view keyword)
{
    return token.kind == Token::Word && Lower(token.value) == Lower(keyword);
}

constexpr const char* kRefused = "statement not supported";

} // namespace

XBaseConnection::XBaseConnection() = default;
XBaseConnection::~XBaseConnection() = default;

// Aliases are tried in the order added, after the table's own name. One added when the table is
// already loaded has no effect until USE empties the cache.
void XBaseConnection::AddTableAlias(std::string_view table, std::string_view fileStem)
{
    m_aliases[Lower(table)].emplace_back(fileStem);
}

// The cursor is reset first, so it is null after a failure and also after a successful USE.
bool XBaseConnection::Execute(std::string_view sql, std::unique_ptr<XBaseCursor>& cursor, std::string& error)
{
    cursor.reset();
    error.clear();
    // USE takes the rest of the text as the folder, blanks and all.
    const std::size_t start = sql.find_first_not_of(" \t");
    if (start != std::string_view::npos && sql.size() > start + 4 && Lower(sql.substr(start, 4)) == "use " )
        return Use(sql.substr(start + 4), error);

    Tokens tokens(sql);
    if (!IsKeyword(tokens.Next(), "SELECT")) {
        error = kRefused;
        return false;
    }
    const Token selected = tokens.Next();
    const bool allColumns = selected.kind == Token::Symbol && selected.value == "*";
    if (!allColumns && selected.kind != Token::Word) {
        error = kRefused;
        return false;
    }
    const Token from = tokens.Next();
    const Token tableName = tokens.Next();
    if (!IsKeyword(from, "FROM") || tableName.kind != Token::Word) {
        error = kRefused;
        return false;
    }
    // WHERE a = 1 AND b = 'x' gives two conditions, all of which must hold. The loop leaves in
    // next the first token that is not AND, which has to be the end of the statement.
    std::vector<Condition> conditions;
    Token next = tokens.Next();
    if (IsKeyword(next, "WHERE")) {
        do {
            const Token column = tokens.Next();
            const Token equals = tokens.Next();
            const Token value = tokens.Next();
            if (column.kind != Token::Word || equals.kind != Token::Symbol || equals.value != "=" ||
                (value.kind != Token::Text && value.kind != Token::Number)) {
                error = kRefused;
                return false;
            }
            conditions.push_back({column.value, value.value, value.kind == Token::Number});
            next = tokens.Next();
        } while (IsKeyword(next, "AND"));
    }
    // One named column is selected only for a lookup by one key.
    if (next.kind != Token::End || (!allColumns && conditions.size() != 1)) {
        error = kRefused;
        return false;
    }

    // The cursor shares this pointer, so the table outlives a later USE that clears the cache.
    const std::shared_ptr<const XBaseTable> table = OpenTable(tableName.value, error);
    if (!table)
        return false;
    std::vector<int> columns;
    if (allColumns) {
        for (std::size_t i = 0; i < table->GetFields().size(); ++i)
            columns.push_back(static_cast<int>(i));
    } else {
        const int field = table->FindField(selected.value);
        if (field < 0) {
            error = "no column " + selected.value;
            return false;
        }
        columns.push_back(field);
    }
    // Stays null without WHERE, which differs from the empty list that FindRows returns when
    // nothing matches.
    RowList rows;
    if (!conditions.empty() && !FindRows(Lower(tableName.value), *table, conditions, rows, error))
        return false;
    cursor = std::make_unique<XBaseCursor>(table, std::move(columns), std::move(rows));
    return true;
}

// Checks the folder before changing anything, so a failed USE keeps the former folder and its
// tables. The caches are keyed by table name without the folder and must be emptied on a change;
// aliases remain.
bool XBaseConnection::Use(std::string_view folder, std::string& error)
{
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t'))
        folder.remove_suffix(1);
    std::error_code failure;
    if (folder.empty() || !std::filesystem::is_directory(folder, failure)) {
        error = "no folder " + std::string(folder);
        return false;
    }
    m_folder = folder;
    m_hasFolder = true;
    m_tables.clear();
    m_indexes.clear();
    return true;
}

std::shared_ptr<const XBaseTable> XBaseConnection::OpenTable(const std::string& name, std::string& error)
{
    const std::string key = Lower(name);
    if (const auto found = m_tables.find(key); found != m_tables.end())
        return found->second;
    if (!m_hasFolder) {
        error = "no folder selected";
        return nullptr;
    }
    // A table t with the alias u is looked for as t.dbf, then u.dbf. The first file found decides:
    // if it cannot be loaded, the search ends with an error. Success is cached under the requested
    // name, failure is not.
    std::vector<std::string> stems{name};
    if (const auto aliases = m_aliases.find(key); aliases != m_aliases.end())
        stems.insert(stems.end(), aliases->second.begin(), aliases->second.end());
    for (const std::string& stem : stems) {
        if (const auto path = FindFileIgnoringCase(m_folder, stem + ".dbf")) {
            auto table = std::make_shared<XBaseTable>();
            if (!table->Load(*path)) {
                error = "cannot read " + path->string();
                return nullptr;
            }
            m_tables[key] = table;
            return table;
        }
    }
    error = "no table " + name;
    return nullptr;
}

// Needs at least one condition, which Execute makes sure of. The first goes through the index and
// the others are tested on its rows only, so the most selective one is best put first.
bool XBaseConnection::FindRows(const std::string& tableName, const XBaseTable& table,
                               const std::vector<Condition>& conditions, RowList& rows, std::string& error)
{
    std::vector<int> fields;
    for (const Condition& condition : conditions) {
        const int field = table.FindField(condition.column);
        if (field < 0) {
            error = "no column " + condition.column;
            return false;
        }
        fields.push_back(field);
    }
    const std::shared_ptr<const ColumnIndex> index = Index(tableName, table, fields[0]);
    if (!index) {
        error = "cannot read " + tableName;
        return false;
    }
    const auto found = index->find(conditions[0].text);
    if (found == index->end()) {
        rows = std::make_shared<const std::vector<std::uint32_t>>();
        return true;
    }
    // One condition: the index's own list, shared and never copied.
    if (conditions.size() == 1) {
        // This pointer refers to the list inside the index but shares ownership of the whole
        // index, which keeps the list valid after m_indexes is cleared.
        rows = RowList(index, &found->second);
        return true;
    }
    auto matching = std::make_shared<std::vector<std::uint32_t>>();
    for (const std::uint32_t row : found->second) {
        bool matches = true;
        for (std::size_t i = 1; i < conditions.size() && matches; ++i) {
            std::string text;
            std::int32_t number = 0;
            // A value that cannot be read fails the statement instead of counting as no match, so
            // rows are not dropped silently.
            if (conditions[i].number ? !table.ReadInt(row, fields[i], number)
                                     : !table.ReadText(row, fields[i], text)) {
                error = "cannot read " + tableName;
                return false;
            }
            matches = conditions[i].number ? std::to_string(number) == conditions[i].text
                                           : text == conditions[i].text;
        }
        if (matches)
            matching->push_back(row);
    }
    rows = std::move(matching);
    return true;
}

// Reads the whole table on the first lookup of a column and caches the result by lower-case table
// name and field number. Rows are added in ascending order, which gives the lists their file
// order.
std::shared_ptr<const XBaseConnection::ColumnIndex> XBaseConnection::Index(const std::string& tableName,
                                                                          const XBaseTable& table, int field)
{
    const auto key = std::make_pair(tableName, field);
    if (const auto found = m_indexes.find(key); found != m_indexes.end())
        return found->second;
    auto index = std::make_shared<ColumnIndex>();
    // C is the xBase character type, whose values are indexed as ReadText returns them. Other
    // types try ReadInt first and fall back on the text when that fails.
    const bool numeric = table.GetFields()[static_cast<std::size_t>(field)].type != 'C';
    for (std::uint32_t row = 0; row < table.GetRecordCount(); ++row) {
        // A broken row gives up the index, while a deleted one is skipped, because xBase only
        // marks deleted records and leaves them in the file.
        const XBaseTable::RowState state = table.GetRowState(row);
        if (state == XBaseTable::RowState::Broken)
            return nullptr;
        if (state == XBaseTable::RowState::Deleted)
            continue;
        std::string text;
        std::int32_t number = 0;
        // Numbers are compared by value, so " 7" and "7" find the same rows.
        if (numeric && table.ReadInt(row, field, number))
            text = std::to_string(number);
        else if (!table.ReadText(row, field, text))
            return nullptr;
        (*index)[text].push_back(row);
    }
    // Stored only after the full pass, so an incomplete index is never reused and a failed one is
    // built anew next time.
    m_indexes.emplace(key, index);
    return index;
}
