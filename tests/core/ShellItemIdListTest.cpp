/*
 * Turns paths into item lists and back, and checks splitting, joining and measuring them, along
 * with lists that are empty, null or malformed. An item is a two-byte size followed by the bytes
 * of one path component, and a size of zero ends the list. Names() reads that form and RawList()
 * writes it. Lists made by the Pidl functions must go to PidlFree, while the memory of a raw list
 * belongs to its vector.
 */
#include "core/files/ShellItemIdList.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The names of a list's items, in order.
std::vector<std::string> Names(const ItemIdList* list)
{
    std::vector<std::string> names;
    for (const ItemIdList* item = list; item && PidlGetSize(item) > 0; item = PidlGetNextItem(item)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(item);
        std::uint16_t size;
        // After a name of odd length the next item starts at an odd address, so the size is copied
        // out rather than read through a 16-bit pointer.
        std::memcpy(&size, bytes, sizeof size);
        // The size counts its own two bytes: summer is stored as 8 and six letters. No null
        // follows the name, so its length must be given.
        names.emplace_back(reinterpret_cast<const char*>(bytes + 2), size - 2u);
    }
    return names;
}

std::vector<std::string> Components(const fs::path& path)
{
    std::vector<std::string> parts;
    // relative_path() leaves out the root, so /tmp/a gives tmp and a, the same names the list
    // holds.
    for (const fs::path& part : path.relative_path())
        parts.push_back(part.string());
    return parts;
}

// A list of raw items, as a peer of the tree control could hand in.
std::vector<unsigned char> RawList(const std::vector<std::string>& names)
{
    std::vector<unsigned char> bytes;
    for (const std::string& name : names) {
        const auto size = static_cast<std::uint16_t>(name.size() + 2);
        bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&size),
                     reinterpret_cast<const unsigned char*>(&size) + 2);
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    // The zero size that ends the list. Without it a reader would run on past the vector.
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

} // namespace

TEST(ShellItemIdList, PathsBecomeListsThatSplitJoinAndBindBack)
{
    const tulk::test::TempHome temp(false);
    const fs::path folder = temp.path() / "albums" / "summer";
    fs::create_directories(folder);
    std::ofstream(folder / "beach.jpg") << "x";

    ItemIdList* list = PidlFromPath(folder.c_str());
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> parts = Components(folder);
    EXPECT_EQ(Names(list), parts);
    // The end mark is not counted: a list for /tmp/a has size 5 + 3 = 8.
    std::size_t expectedSize = 0;
    for (const std::string& part : parts)
        expectedSize += part.size() + 2;
    EXPECT_EQ(PidlGetSize(list), expectedSize);
    EXPECT_EQ(Names(PidlGetLastItem(list)), std::vector<std::string>{"summer"});

    // First item and the rest, joined again, give the same list.
    ItemIdList* first = PidlCopyFirstItem(list);
    EXPECT_EQ(Names(first), std::vector<std::string>{parts.front()});
    // The second argument points into list, so list must still exist here, and that pointer is not
    // among those freed below.
    ItemIdList* joined = PidlConcat(first, PidlGetNextItem(list));
    EXPECT_EQ(Names(joined), parts);
    ItemIdList* copy = PidlConcat(list, nullptr);
    EXPECT_EQ(Names(copy), parts);

    const auto bound = PidlBindToFolder(joined);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetPath(), folder);

    // A file has a list but is no folder to bind to; a missing path has no list.
    ItemIdList* file = PidlFromPath((folder / "beach.jpg").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PidlBindToFolder(file), nullptr);
    EXPECT_EQ(PidlFromPath((folder / "missing").c_str()), nullptr);
    for (ItemIdList* made : {list, first, joined, copy, file})
        PidlFree(made);
}

TEST(ShellItemIdList, EmptyNullAndHostileLists)
{
    std::vector<unsigned char> empty = RawList({});
    auto* emptyList = reinterpret_cast<ItemIdList*>(empty.data());
    EXPECT_EQ(PidlGetSize(emptyList), 0u);
    EXPECT_EQ(PidlGetNextItem(emptyList), nullptr);
    // The two functions differ on an empty list: there is no next item, but the last item is the
    // end mark itself.
    EXPECT_EQ(PidlGetLastItem(emptyList), emptyList);
    const auto root = PidlBindToFolder(emptyList);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetPath(), GetDesktopShellFolder()->GetPath());

    EXPECT_EQ(PidlGetSize(nullptr), 0u);
    EXPECT_EQ(PidlGetNextItem(nullptr), nullptr);
    EXPECT_EQ(PidlGetLastItem(nullptr), nullptr);
    EXPECT_EQ(PidlCopyFirstItem(nullptr), nullptr);
    EXPECT_EQ(PidlConcat(nullptr, nullptr), nullptr);
    EXPECT_EQ(PidlBindToFolder(nullptr), nullptr);
    EXPECT_EQ(PidlFromPath(nullptr), nullptr);
    EXPECT_EQ(PidlFromPath(""), nullptr);

    // Items that would climb out of their folder or hide a separator bind to nothing.
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"tmp", ".."}, {"usr/lib"}, {""}, {"."}}) {
        // The item made from an empty name has size 2, not 0, so it is no end mark and must be
        // refused; read as an empty list it would bind to the desktop folder. In the first case
        // the bad name comes second, so checking only the first item is not enough.
        std::vector<unsigned char> raw = RawList(names);
        EXPECT_EQ(PidlBindToFolder(reinterpret_cast<ItemIdList*>(raw.data())), nullptr) << names.back();
    }
}
