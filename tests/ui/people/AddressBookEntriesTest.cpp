#include "tests/support/TempHome.h"
#include "ui/people/AddressBookEntries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace tulk::test;

namespace {

std::string Card(const std::string& name, const std::string& address, const std::string& nickname = {})
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nNICKNAME:" + nickname + "\r\nEMAIL:" + address +
           "\r\nEND:VCARD\r\n";
}

TEST(AddressBookEntriesTest, EachAddressOnceTheLaterEntryWinning)
{
    const TempHome home(false);
    const std::filesystem::path book = home.path() / "book.vcf";
    // 259 ASCII bytes and a two-byte "é" are one byte too many for the name:
    // the whole "é" goes. The address of 261 bytes does not fit at all.
    const std::string longName = std::string(259, 'n') + "\xC3\xA9";
    const std::string longAddress = std::string(249, 'a') + "@example.org";
    std::ofstream(book) << Card("Ann", "ann@example.org", "annie") << Card("No Address", "not-an-address")
                        << Card("Ann Two", "ann@example.org") << Card(longName, "long@example.org")
                        << Card("Too Long", longAddress);

    std::map<std::string, EmailAddressRecord> records;
    records.insert_or_assign("old@example.org", EmailAddressRecord{});
    EXPECT_EQ(AddWabEntriesToMap(records, book.string()), 1);
    ASSERT_EQ(records.size(), 3U);
    const EmailListEntry ann = records.at("ann@example.org").ToEntry();
    EXPECT_EQ(ann.name, "Ann Two");
    EXPECT_EQ(ann.nickname, "");
    EXPECT_EQ(ann.guid, "");
    EXPECT_EQ(records.at("long@example.org").ToEntry().name, std::string(259, 'n'));

    EXPECT_EQ(AddWabEntriesToMap(records, (home.path() / "missing.vcf").string()), 0);
    EXPECT_EQ(records.size(), 3U);
}

TEST(AddressBookEntriesTest, ABookWithoutAddressesCollectsNothing)
{
    const TempHome home(false);
    const std::filesystem::path book = home.path() / "names.vcf";
    std::ofstream(book) << Card("Ann", "") << Card("Bob", "bob-at-home");

    std::map<std::string, EmailAddressRecord> records;
    EXPECT_EQ(AddWabEntriesToMap(records, book.string()), 1);
    EXPECT_FALSE(CollectWabAddresses(records, book.string()));
    EXPECT_FALSE(CollectWabAddresses(records, (home.path() / "missing.vcf").string()));
    records.insert_or_assign("old@example.org", EmailAddressRecord{});
    EXPECT_TRUE(CollectWabAddresses(records, book.string())) << "records already there count";
}

// A zero byte passes a check for "@" on the whole value but would cut the
// stored address short ("bob", or nothing at all): such an address is left
// out, and only the sound one of the book stays.
TEST(AddressBookEntriesTest, AnAddressWithAZeroByteIsLeftOut)
{
    using namespace std::string_literals;
    const TempHome home(false);
    const std::filesystem::path book = home.path() / "zero.vcf";
    std::ofstream(book, std::ios::binary) << "BEGIN:VCARD\r\nEMAIL:bob\0@example.org\r\nEND:VCARD\r\n"s
                                          << Card("Carol", "\0carol@example.org"s) << Card("Dan", "dan@example.org");

    std::map<std::string, EmailAddressRecord> records;
    EXPECT_EQ(AddWabEntriesToMap(records, book.string()), 1);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records.begin()->first, "dan@example.org");

    EmailAddressRecord record{};
    EXPECT_FALSE(record.Set({"Bob", "", "bob\0@example.org"s, ""})) << "not stored cut at the zero";
}

} // namespace
