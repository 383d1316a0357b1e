/*
 * Checks how a chat message is cut into text, link and emoticon tokens, which links may be opened,
 * and how a chat is saved to a log file. The tokenizer tests are tables of a body and its expected
 * tokens, built with the three small helpers and compared as whole lists, so order, kind, text and
 * picture all count. The log tests first check the line break conversion on its own and then the
 * appending to real files in a temporary folder.
 */
#include "ui/people/ChatLog.h"
#include "ui/people/ChatTokenizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = ChatToken::Kind;

// Expected plain text; the bitmap stays 0 here and for links, since only a face carries a picture.
ChatToken Text(std::string text)
{
    return {Kind::Text, std::move(text), 0};
}
ChatToken Link(std::string text)
{
    return {Kind::Link, std::move(text), 0};
}
ChatToken Face(std::string text, int bitmap)
{
    return {Kind::Emoticon, std::move(text), bitmap};
}

// Writes each token as [kind:text], with the kind as its enumerator's number, for the failure
// message. The bitmap is left out, so a token that differs only in its picture looks right in this
// text.
std::string PrintTokens(const std::vector<ChatToken>& tokens)
{
    std::string out;
    for (const ChatToken& token : tokens)
        out += "[" + std::to_string(static_cast<int>(token.kind)) + ":" + token.text + "]";
    return out;
}

TEST(ChatTokenizerTest, SplitsMessagesIntoTextLinksAndEmoticons)
{
    struct Case {
        const char* body;
        std::vector<ChatToken> tokens;
    };
    const Case cases[] = {
        {"look www.example.com :)", {Text("look "), Link("www.example.com"), Text(" "), Face(":)", 14082)}},
        {":-)abc", {Face(":-)", 14082), Text("abc")}},
        // The earliest table entry wins at a position.
        {":-||", {Face(":-||", 14089)}},
        {">:-(x", {Face(">:-(", 14089), Text("x")}},
        {":'-O", {Face(":'-O", 14093)}},
        {"a :\\ b", {Text("a "), Face(":\\", 14182), Text(" b")}},
        {":thinking:kiss", {Face(":thinking", 14182), Face(":kiss", 14180)}},
        // The address takes every non-blank character after it.
        {"https://a.example/c:) x", {Link("https://a.example/c:)"), Text(" x")}},
        {"ftp://host/file", {Link("ftp://host/file")}},
        // Letter case counts (what is left may hold a face), and the dot
        // after "www" is a dot.
        {"HTTP://example.com", {Text("HTTP"), Face(":/", 14182), Text("/example.com")}},
        {"wwwXexample.com", {Text("wwwXexample.com")}},
        {"http:// alone", {Text("http"), Face(":/", 14182), Text("/ alone")}},
        {"www.", {Text("www.")}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenizeChatBody(c.body), c.tokens) << c.body << " -> " << PrintTokens(TokenizeChatBody(c.body));
}

// A code inside a word or number is no face: times, scores and words keep
// their colons, while faces at the ends of a line, between blanks, after
// punctuation or at a word's end stay faces.
TEST(ChatTokenizerTest, ACodeInsideAWordOrNumberStaysText)
{
    struct Case {
        const char* body;
        std::vector<ChatToken> tokens;
    };
    // In "3:0" and "10:0?" the code ends in a digit directly after another digit, so it stays
    // text, while the blank in "5 :0" makes the same code a face. "great:)" follows a letter but
    // ends in a mark with a blank behind it and is a face; "well:-(so" has letters on both sides
    // and is not.
    const Case cases[] = {
        {"00:09:05", {Text("00:09:05")}},
        {"at 12:00, or 10:0?", {Text("at 12:00, or 10:0?")}},
        {"score 3:0", {Text("score 3:0")}},
        {"Re:Done :pizza x:p", {Text("Re:Done :pizza x:p")}},
        {"a:\\b a:||b", {Text("a:\\b a:||b")}},
        {":) hi :-) there (:-) :)", {Face(":)", 14082), Text(" hi "), Face(":-)", 14082), Text(" there ("),
                                     Face(":-)", 14082), Text(" "), Face(":)", 14082)}},
        {"great:) ok,:D 5 :0", {Text("great"), Face(":)", 14082), Text(" ok,"), Face(":D", 14095), Text(" 5 "),
                                Face(":0", 14091)}},
        {"well:-(so", {Text("well:-(so")}},
        {":D:D", {Face(":D", 14095), Face(":D", 14095)}},
        {"\n:o\n", {Text("\n"), Face(":o", 14091), Text("\n")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenizeChatBody(c.body), c.tokens) << c.body << " -> " << PrintTokens(TokenizeChatBody(c.body));
}

// Tokenizing each table text alone guards the order of the table: as the earliest entry wins, a
// longer text placed after its own beginning would be split and never found whole.
TEST(ChatTokenizerTest, TheTableHoldsFortySevenTextsForElevenPictures)
{
    std::set<int> pictures;
    // The set drops duplicates, so its size of 47 next to the table's 47 entries proves that no
    // text is listed twice. The 11 pictures are shared among them.
    std::set<std::string_view> texts;
    for (const ChatEmoticon& emoticon : ChatEmoticons()) {
        EXPECT_FALSE(emoticon.text.empty());
        pictures.insert(emoticon.bitmap);
        texts.insert(emoticon.text);
        // Every text on its own is exactly its own picture.
        EXPECT_EQ(TokenizeChatBody(emoticon.text),
                  (std::vector<ChatToken>{Face(std::string(emoticon.text), emoticon.bitmap)}))
            << emoticon.text;
    }
    EXPECT_EQ(ChatEmoticons().size(), 47u);
    EXPECT_EQ(texts.size(), 47u);
    EXPECT_EQ(pictures.size(), 11u);
}

TEST(ChatTokenizerTest, OnlyWebAddressesOpenAndWwwReadsAsHttp)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"http://example.com/a", "http://example.com/a"},
        {"https://example.com", "https://example.com"},
        {"www.example.com", "http://www.example.com"},
        {"ftp://example.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
    };
    for (const auto& [link, address] : cases)
        EXPECT_EQ(ChatLinkAddress(link), address) << link;
}

TEST(ChatLogTest, LineBreaksBecomeCrLf)
{
    // A lone CR, a lone LF and a CR LF pair each count as one break: "\r\n\r" is a pair and a lone
    // CR, hence two breaks. Bytes of UTF-8 text pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"a\nb", "a\r\nb"},   {"a\r\nb", "a\r\nb"}, {"a\rb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"}, {"\r\n\r", "\r\n\r\n"}, {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(ChatLogLines(text), lines) << text;
}

// Gives each test an empty folder named after it, so that the tests do not see each other's files.
class ChatLogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("chatlog-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown may have left; the append test would
        // otherwise start with old text in its file.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    static std::string Read(const std::filesystem::path& path)
    {
        // Binary mode keeps the CR LF pairs as stored; text mode would fold them on Windows and
        // hide what is being checked.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path m_dir;
};

TEST_F(ChatLogFileTest, SavingTwiceAppendsTheSecondCopy)
{
    const std::filesystem::path path = m_dir / "chat.txt";
    ASSERT_TRUE(AppendChatLog(path, "Ann says:\n   hi\n"));
    ASSERT_TRUE(AppendChatLog(path, "Bob says:\n   ho\n"));
    EXPECT_EQ(Read(path), "Ann says:\r\n   hi\r\nBob says:\r\n   ho\r\n");
}

TEST_F(ChatLogFileTest, AFailedOpenOrWriteIsReported)
{
    // The path names an existing folder, which cannot be opened for writing; the next call shows
    // that a missing parent folder is not created.
    EXPECT_FALSE(AppendChatLog(m_dir, "a folder is no file"));
    EXPECT_FALSE(AppendChatLog(m_dir / "missing" / "chat.txt", "no folder"));
    // This device exists on Linux only. Opening it works and writing fails, and with buffered
    // output the error may come as late as the flush, so a check of the open alone would miss it.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(AppendChatLog("/dev/full", std::string(100000, 'x'))) << "a full disk reads as written";
    }
}

} // namespace
