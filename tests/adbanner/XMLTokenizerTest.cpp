#include "adbanner/xml/XMLTokenizer.h"
#include "tests/adbanner/XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tulk::test::Utf8;
using tulk::test::Wide;

namespace {

// Tokens as the parser takes them: peek, then advance; stops at the empty
// token or where advance no longer moves.
std::vector<std::string> Tokens(const std::string& text)
{
    XMLTokenizer tokenizer;
    tokenizer.reset(Wide(text));
    std::vector<std::string> tokens;
    while (true) {
        const std::size_t before = tokenizer.getPosition();
        const std::u16string token = tokenizer.peekToken();
        tokens.push_back(Utf8(token));
        tokenizer.advance();
        if (token.empty() || tokenizer.getPosition() == before)
            return tokens;
    }
}

using List = std::vector<std::string>;

TEST(XMLTokenizerTest, CutsTokensAtSpecialTokensAndDelimiters)
{
    const std::string run9998(9998, 'r');
    const std::string run9999(9999, 'r');
    const std::pair<std::string, List> cases[] = {
        {"a=b", {"a", "=", "b"}},                         // "b" is not passed: no delimiter follows
        {"  <x", {"<", "x"}},
        {"< a >", {"<", "a", ">", ""}},
        {"<a/>", {"<", "a", "/>", ""}},
        {"</a>", {"</", "a", ">", ""}},
        {"<!--' c '-->", {"<!--'", "c", "'-->", ""}},
        {"<!-- c -->", {"<", "!--", "c", "--", ">", ""}}, // no comment without the apostrophe
        {"<![CDATA[x]]>", {"<![CDATA[", "x", "]]>", ""}},
        {"x\\=y z", {"x\\=y", "z"}},
        {"a\\<b c", {"a\\<b", "c"}},
        {"a'b\"c?!d e", {"a'b\"c?!d", "e"}},
        {"   ", {""}},
        {run9998 + " ", {run9998, ""}},
        {run9999 + " ", {"rrr"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Tokens(text), expected) << text.substr(0, 20);
}

TEST(XMLTokenizerTest, ReadsRawTextCharactersAndEntities)
{
    XMLTokenizer tokenizer;
    const std::string letters(12000, 'l');
    tokenizer.reset(Wide(letters + "<"));
    EXPECT_EQ(Utf8(tokenizer.peekToken()), "lll");
    EXPECT_EQ(Utf8(tokenizer.readUntil(u"<")).size(), 12000u);

    tokenizer.reset(u"ab\\<cd");
    EXPECT_EQ(Utf8(tokenizer.readUntil(u"'-->")), "ab\\<cd"); // backslashes play no part here
    tokenizer.advance();
    EXPECT_TRUE(tokenizer.atEnd());
    EXPECT_EQ(tokenizer.peekToken(), u"");

    // After a backslash no special token is seen: the look starts with "<".
    tokenizer.reset(u"\\<b c");
    EXPECT_EQ(tokenizer.peekChar(), u'\\');
    tokenizer.advance();
    EXPECT_EQ(Utf8(tokenizer.peekToken()), "<b");

    tokenizer.reset(u"q");
    EXPECT_EQ(tokenizer.peekChar(), u'q');
    tokenizer.advance();
    EXPECT_EQ(tokenizer.peekChar(), u'\0');
    tokenizer.advance();
    EXPECT_EQ(tokenizer.getPosition(), 2u); // one past the end

    const std::pair<std::string, std::string> entities[] = {
        {"&lt;b&gt;", "<b>"}, {"&amp;lt;", "<"},        {"&amp;amp;", "&"},
        {"&#65;", "&#65;"},   {"&apos;&quot;", "'\""}, {"", ""},
    };
    for (const auto& [text, decoded] : entities)
        EXPECT_EQ(Utf8(tokenizer.decodeEntities(Wide(text))), decoded) << text;
    const std::pair<std::string, std::string> escapes[] = {
        {"x\\=y", "x=y"},   {"a\\b", "a\\b"},        {"end\\", "end\\"},
        {"\\<\\>\\ ", "<> "}, {"\\\\=", "\\\\="}, {"\\\t\\\r\\\n", "\t\r\n"},
    };
    for (const auto& [text, unescaped] : escapes)
        EXPECT_EQ(Utf8(tokenizer.unescape(Wide(text))), unescaped) << text;
}

// Every token of 256 KiB of short tokens far from most delimiters: the
// searches must not start over for each token.
TEST(XMLTokenizerTest, CutsLargeTextsInLinearTime)
{
    std::string text;
    while (text.size() < 256 * 1024)
        text += "a=";
    const std::vector<std::string> tokens = Tokens(text + "z ");
    EXPECT_EQ(tokens.size(), text.size() + 2);
    EXPECT_EQ(tokens[tokens.size() - 2], "z");
}

} // namespace
