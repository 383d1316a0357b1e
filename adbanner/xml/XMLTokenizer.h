#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts the wide text of a feed into the parser's tokens: fixed special
// tokens ("<", "/>", the comment pair "<!--'" and "'-->", ...) and runs of
// text that end at the nearest delimiter. A backslash directly before a
// special token or delimiter makes it part of the surrounding text. Every
// look only sets the lookahead; advance moves the position there.
//
// The text is cut in time linear in its length: each delimiter's next
// unescaped occurrence is remembered and looked for again only once the
// position has passed it.
class XMLTokenizer {
public:
    XMLTokenizer();
    ~XMLTokenizer();
    XMLTokenizer(const XMLTokenizer&) = delete;
    XMLTokenizer& operator=(const XMLTokenizer&) = delete;

    // Starts over on a copy of `text`.
    void reset(std::u16string_view text);
    // The next token, whitespace before and after it skipped. A run whose
    // nearest delimiter lies 9999 characters or more away (or that none
    // follows) yields only its first three characters, and the lookahead then
    // stays at its start. Only whitespace left: the empty token.
    std::u16string peekToken();
    void advance();
    // The character at the position (U+0000 past the end), whitespace included.
    char16_t peekChar();
    // The raw text from the position up to the first `terminator` (the rest
    // when there is none); the lookahead goes to the terminator (the end).
    std::u16string readUntil(std::u16string_view terminator);
    // The five entities replaced ("&amp;" first, replace-all); nothing else.
    std::u16string decodeEntities(std::u16string_view text) const;
    // A backslash directly before = < > space tab CR LF dropped.
    std::u16string unescape(std::u16string_view text) const;

    std::size_t getPosition() const { return m_position; }
    // Whether the position is at or past the end of the text.
    bool atEnd() const { return m_position >= m_text.size(); }

private:
    void skipWhitespace();
    bool isWhitespace(std::size_t at) const;
    // The first occurrence of delimiter `index` at or after `from` with no
    // backslash directly before it, or npos.
    std::size_t nextUnescaped(std::size_t index, std::size_t from);

    std::u16string m_text;
    std::size_t m_position = 0;
    std::vector<std::u16string> m_specialTokens;
    std::vector<std::u16string> m_delimiters;
    std::size_t m_lookahead = 0;
    std::vector<char16_t> m_whitespace;
    std::vector<std::u16string> m_entities;
    // Per delimiter: the start of its last search and what it found.
    std::vector<std::size_t> m_searchedFrom;
    std::vector<std::size_t> m_found;
};
