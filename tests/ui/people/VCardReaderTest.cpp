/*
 * Parses small vCard texts with CVCardReader and compares the entries as plain lines, then runs
 * ImportAddressBooks over files in a temporary folder. The parser tests cover which lines and
 * cards count; the import test covers how several files merge into one map keyed by address, and
 * what the UseMAPI setting changes.
 */
#include "core/settings/LiveOption.h"
#include "tests/support/TempHome.h"
#include "ui/people/AddressBookImport.h"
#include "ui/people/VCardReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

std::vector<std::string> Lines(const std::vector<EmailListEntry>& entries)
{
    std::vector<std::string> lines;
    for (const EmailListEntry& entry : entries)
        lines.push_back(entry.name + "|" + entry.nickname + "|" + entry.address + "|" + entry.guid);
    return lines;
}

TEST(VCardReaderTest, FoldedLinesAndEveryEmailLineOfACard)
{
    // A line starting with a space or tab continues the one before, and only that first character
    // is removed: "Ann" and "  Lee\, PhD" join to "Ann Lee, PhD", the second space staying and the
    // escaped comma losing its backslash. The colon inside the quoted parameter must not end it,
    // and the "item1." prefix is ignored. An address without "@" gives no entry. The second card
    // repeats the format with bare line feeds and lower-case names.
    const std::string book = "BEGIN:VCARD\r\n"
                             "VERSION:3.0\r\n"
                             "FN:Ann\r\n"
                             "  Lee\\, PhD\r\n"
                             "NICKNAME:annie\r\n"
                             "EMAIL;TYPE=work:ann@work.example\r\n"
                             "item1.EMAIL;TYPE=\"home:x\":ann@\r\n"
                             "\thome.example\r\n"
                             "EMAIL:no-at-sign\r\n"
                             "END:VCARD\r\n"
                             "begin:vcard\n"
                             "version:4.0\n"
                             "fn:Bob\n"
                             "email:bob@example.org\n"
                             "end:vcard\n";
    EXPECT_EQ(Lines(CVCardReader::Parse(book)),
              (std::vector<std::string>{"Ann Lee, PhD|annie|ann@work.example|", "Ann Lee, PhD|annie|ann@home.example|",
                                        "Bob||bob@example.org|"}));
}

TEST(VCardReaderTest, BrokenCardsAreDroppedWholeAndTheRestIsKept)
{
    // A new BEGIN throws away the card still open, so Cut is lost but Dora is read. In Dora's card
    // the line without a colon is skipped without spoiling the card, leaving one entry.
    const std::string book = "EMAIL:outside@example.org\n"            // no card around it
                             "BEGIN:VCARD\nFN:Cut\nEMAIL:cut@example.org\n" // never ended
                             "BEGIN:VCARD\nFN:Dora\nEMAIL dora@example.org\nEMAIL:dora@example.org\nEND:VCARD\n"
                             "END:VCARD\n"                              // closes nothing
                             "BEGIN:VCARD\nFN:Eve\nEMAIL:eve@example.org\n"; // cut off at the end
    EXPECT_EQ(Lines(CVCardReader::Parse(book)), std::vector<std::string>{"Dora||dora@example.org|"});
    EXPECT_TRUE(CVCardReader::Parse("").empty());
    EXPECT_TRUE(CVCardReader::Parse(std::string(1000, '\n')).empty());
    // Ends on a lone backslash inside an open card, where an escape has no character after it to
    // read.
    EXPECT_TRUE(CVCardReader::Parse("BEGIN:VCARD\n\\").empty());
}

TEST(VCardReaderTest, ImportKeysByAddressAndHonoursUseMapi)
{
    const TempHome home(false);
    const std::filesystem::path first = home.path() / "a.vcf";
    const std::filesystem::path second = home.path() / "b.vcf";
    const std::filesystem::path huge = home.path() / "huge.vcf";
    std::ofstream(first) << "BEGIN:VCARD\nFN:Ann\nEMAIL:ann@example.org\nEND:VCARD\n";
    std::ofstream(second) << "BEGIN:VCARD\nFN:Ann again\nEMAIL:ann@example.org\nEMAIL:bob@example.org\nEND:VCARD\n";
    {
        // The block closes the stream, so everything is on disk before the import reads it. The
        // valid card comes first and the padding alone equals the limit, so the file is too large
        // as a whole; reading only its beginning would wrongly yield a third entry.
        std::ofstream out(huge);
        out << "BEGIN:VCARD\nFN:Big\nEMAIL:big@example.org\nEND:VCARD\n";
        out << std::string(CVCardReader::kMaxFileSize, '\n');
    }
    CLiveOption settings;
    settings.RegisterDWORD("UseMAPI", "Application", 1, false);
    // The list also holds an empty item, from the doubled semicolon, and a missing file. Neither
    // may stop the later books from being read.
    settings.RegisterString("AddressBookFiles", "Application",
                            first.string() + ";;" + (home.path() / "missing.vcf").string() + ";" + huge.string() +
                                ";" + second.string(),
                            false);

    std::map<std::string, EmailListEntry> entries;
    ASSERT_TRUE(ImportAddressBooks(entries, &settings));
    ASSERT_EQ(entries.size(), 2U) << "the missing and the oversized file are passed over";
    EXPECT_EQ(entries.at("ann@example.org").name, "Ann") << "the first book's entry stays";
    EXPECT_EQ(entries.at("bob@example.org").name, "Ann again");

    // With the setting off nothing is imported, and the result then depends on what the map
    // already holds: false for the empty one, true for the one with two entries.
    settings.SetDWORD("UseMAPI", 0, 0);
    std::map<std::string, EmailListEntry> none;
    EXPECT_FALSE(ImportAddressBooks(none, &settings));
    EXPECT_TRUE(ImportAddressBooks(entries, &settings)) << "entries already there count";
    EXPECT_EQ(entries.size(), 2U);
}

} // namespace
