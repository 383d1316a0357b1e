/*
 * Cuts a feed's text into tokens with two cursors. The looks (peekToken, peekChar, readUntil)
 * write only m_lookahead, and advance copies it to m_position, so a look that is not followed by
 * advance can be repeated with the same result. The delimiter searches behind peekToken are
 * remembered in m_searchedFrom and m_found, which hold only for the current text and are cleared
 * with it in reset. decodeEntities and unescape work on the text handed to them and leave both
 * cursors alone.
 */
#include "adbanner/xml/XMLTokenizer.h"

#include "adbanner/support/StringUtils.h"

#include <algorithm>

namespace {

// Runs this far from their start or farther are not delimited; the longest
// token delivered whole is one shorter.
constexpr std::size_t kFarthestDelimiter = 9999;
// What is delivered of a run that is not delimited: as long as "]]>".
constexpr std::size_t kUndelimitedLength = 3;
constexpr char16_t kBackslash = u'\\';
constexpr std::size_t kNone = std::u16string::npos;

} // namespace

XMLTokenizer::XMLTokenizer()
{
    reset(u"");
}

XMLTokenizer::~XMLTokenizer() = default;

void XMLTokenizer::reset(std::u16string_view text)
{
    // The first match wins in peekToken, so "</", "<!--'" and "<![CDATA[" must stand before "<",
    // which would otherwise match in their place.
    m_specialTokens = {u"=", u"</", u"<!--'", u"<![CDATA[", u"<", u">", u"/>", u"'-->", u"]]>"};
    m_delimiters = {u" ", u"=", u"\t", u"</", u"<", u">", u"/>", u"\r", u"\n", u"'-->", u"]]>"};
    m_whitespace = {u' ', u'\t', u'\r', u'\n'};
    m_entities = {u"&amp;", u"&apos;", u"&gt;", u"&lt;", u"&quot;"};
    m_text = text;
    m_position = 0;
    m_lookahead = 0;
    // kNone here means that a delimiter was not searched for yet; kNone in m_found after a search
    // means that no unescaped one follows.
    m_searchedFrom.assign(m_delimiters.size(), kNone);
    m_found.assign(m_delimiters.size(), kNone);
}

bool XMLTokenizer::isWhitespace(std::size_t at) const
{
    return at < m_text.size() && std::find(m_whitespace.begin(), m_whitespace.end(), m_text[at]) != m_whitespace.end();
}

void XMLTokenizer::skipWhitespace()
{
    while (isWhitespace(m_lookahead))
        ++m_lookahead;
}

std::size_t XMLTokenizer::nextUnescaped(std::size_t index, std::size_t from)
{
    // Looks only forward from a remembered search are answered from it: the
    // occurrence it found is still the first at or after `from`.
    const std::size_t found = m_found[index];
    // After a search from 10 that found 40, looks from 10 to 40 get 40 and a look from 41 searches
    // again. A search that found nothing answers every later start too.
    if (m_searchedFrom[index] != kNone && m_searchedFrom[index] <= from && (found == kNone || found >= from))
        return found;
    const std::u16string& delimiter = m_delimiters[index];
    std::size_t at = m_text.find(delimiter, from);
    while (at != kNone && at > 0 && m_text[at - 1] == kBackslash)
        at = m_text.find(delimiter, at + 1);
    m_searchedFrom[index] = from;
    m_found[index] = at;
    return at;
}

std::u16string XMLTokenizer::peekToken()
{
    m_lookahead = m_position;
    skipWhitespace();
    const std::size_t start = m_lookahead;
    std::u16string token;
    // A position past the end is possible, since peekChar sets the lookahead one further even
    // there; hence this bound and the std::min calls below, as compare and substr throw when they
    // start beyond the size.
    const bool escaped = start > 0 && start <= m_text.size() && m_text[start - 1] == kBackslash;
    bool special = false;
    if (!escaped) {
        for (const std::u16string& candidate : m_specialTokens) {
            if (m_text.compare(std::min(start, m_text.size()), candidate.size(), candidate) == 0) {
                token = candidate;
                m_lookahead = start + candidate.size();
                special = true;
                break;
            }
        }
    }
    if (!special) {
        std::size_t best = kFarthestDelimiter;
        for (std::size_t i = 0; i < m_delimiters.size(); ++i) {
            const std::size_t at = start < m_text.size() ? nextUnescaped(i, start) : kNone;
            if (at != kNone && at - start < best)
                best = at - start;
        }
        // With a run starting at 5 and the nearest delimiter at 9, best is 4: the token is
        // characters 5 to 8 and the lookahead goes to 9, so the delimiter is left for the next
        // look.
        if (best < kFarthestDelimiter) {
            token = m_text.substr(start, best);
            m_lookahead = start + best;
        } else {
            token = m_text.substr(std::min(start, m_text.size()), kUndelimitedLength);
        }
    }
    // Trailing whitespace goes with the token, so after advance peekChar and readUntil begin at
    // the next visible character.
    skipWhitespace();
    return token;
}

void XMLTokenizer::advance()
{
    m_position = m_lookahead;
}

char16_t XMLTokenizer::peekChar()
{
    m_lookahead = m_position + 1;
    return m_position < m_text.size() ? m_text[m_position] : u'\0';
}

std::u16string XMLTokenizer::readUntil(std::u16string_view terminator)
{
    const std::size_t from = std::min(m_position, m_text.size());
    const std::size_t at = m_text.find(terminator, from);
    // The terminator is not consumed: in "abc]]>" read from 0 up to "]]>", the result is "abc" and
    // the lookahead 3.
    m_lookahead = at == kNone ? m_text.size() : at;
    return m_text.substr(from, m_lookahead - from);
}

std::u16string XMLTokenizer::decodeEntities(std::u16string_view text) const
{
    static constexpr std::u16string_view kCharacters[] = {u"&", u"'", u">", u"<", u"\""};
    std::u16string decoded(text);
    // The index pairs m_entities with kCharacters, so both must keep the same order. As "&amp;"
    // comes first, "&amp;lt;" turns into "&lt;" at index 0 and into "<" at index 3.
    for (std::size_t i = 0; i < m_entities.size(); ++i) {
        if (decoded.find(m_entities[i]) != kNone)
            decoded = replaceAllWide(decoded, m_entities[i], kCharacters[i]);
    }
    return decoded;
}

std::u16string XMLTokenizer::unescape(std::u16string_view text) const
{
    // The characters of the one-character special tokens and delimiters.
    static constexpr std::u16string_view kEscapable = u"=<> \t\r\n";
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A pair of backslashes stays a pair, and the scan goes on past it.
        if (text[i] == kBackslash && i + 1 < text.size() && text[i + 1] == kBackslash) {
            out.append(2, kBackslash);
            ++i;
        } else if (text[i] != kBackslash || i + 1 == text.size() || kEscapable.find(text[i + 1]) == kNone) {
            // Only a backslash before an escapable character is left out; that character is copied
            // on the next round. Thus "a\=b" gives "a=b", while "a\b" and a backslash at the very
            // end stay as they are.
            out.push_back(text[i]);
        }
    }
    return out;
}
