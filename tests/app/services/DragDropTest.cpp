/*
 * Checks the byte format of a drag-and-drop collection and its passage through QMimeData.
 * Collections are serialized, compared with hand-written bytes and loaded again, while damaged
 * input must be refused. Further cases put a collection on a data object and read back both the
 * collection and the desktop file names, which also have to work for drops that carry no
 * collection. The stored fuzz corpus is run through the same body the fuzzer uses.
 */
#include "app/services/VadroDragDropCollection.h"
#include "fuzz/bodies/DragDropFuzzBody.h"
#include "tests/support/BuildPaths.h"

#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace {

using Collection = CVadroDragDropCollection;

// Takes ints so that characters and values above 127 mix in one list; each becomes one byte, and
// zeros are kept because the string is built by push_back.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

TEST(DragDropCollection, WritesTheArchiveLayoutAndReadsItBack)
{
    struct Case {
        const char* name;
        std::size_t keys;
        std::size_t collectionKeyLength;
        std::string expectedStart;
    };
    // The empty case shows the whole layout: a 16-bit count, a 32-bit kind (3), a 32-bit source
    // (2) and the collection key's length byte. A count of 0xFFFF is itself the mark of the long
    // form, so 65535 items are written as FF FF followed by the 32-bit count FF FF 00 00.
    const Case cases[] = {
        {"empty", 0, 0, Bytes({0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0})},
        {"300-character key", 1, 300, Bytes({1, 0, 1, 'k'})},
        {"count 0xFFFF", 0xFFFF, 2, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 'k'})},
    };
    for (const Case& c : cases) {
        Collection collection;
        collection.itemKeys.assign(c.keys, "k");
        collection.kind = Collection::kAlbum;
        collection.source = Collection::kThumbView;
        collection.collectionKey.assign(c.collectionKeyLength, 'C');
        const std::string bytes = collection.Serialize();
        EXPECT_EQ(bytes.substr(0, c.expectedStart.size()), c.expectedStart) << c.name;
        const auto read = Collection::Load(bytes);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->itemKeys, collection.itemKeys) << c.name;
        EXPECT_EQ(read->kind, Collection::kAlbum) << c.name;
        EXPECT_EQ(read->source, Collection::kThumbView) << c.name;
        EXPECT_EQ(read->collectionKey, collection.collectionKey) << c.name;
    }
    // The long key takes the 16-bit length form: 0xFF, then 300.
    Collection withLongKey;
    withLongKey.collectionKey.assign(300, 'C');
    // Offset 10 skips the count (2), kind (4) and source (4); 300 is 0x012C, low byte first.
    EXPECT_EQ(withLongKey.Serialize().substr(10, 3), Bytes({0xFF, 0x2C, 0x01}));
}

TEST(DragDropCollection, ReadsUtf16Strings)
{
    // One key "Ä" in UTF-16 (marker 0xFF 0xFFFE, then the length), kind 5,
    // source 1, an empty UTF-16 collection key.
    const std::string bytes = Bytes({1, 0, 0xFF, 0xFE, 0xFF, 1, 0xC4, 0x00, 5, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0});
    const auto read = Collection::Load(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->itemKeys, std::vector<std::string>{"\xC3\x84"});
    EXPECT_EQ(read->kind, Collection::kContact);
    EXPECT_EQ(read->source, Collection::kContactPane);
    EXPECT_EQ(read->collectionKey, "");
}

TEST(DragDropCollection, RefusesEveryCutShortOrOverclaimingInput)
{
    Collection collection;
    // The 300-character key lets cuts fall inside a 16-bit length as well as inside text, count
    // and numbers.
    collection.itemKeys = {"first", std::string(300, 'x')};
    collection.collectionKey = "key";
    const std::string bytes = collection.Serialize();
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(Collection::Load(bytes.substr(0, length))) << "cut at " << length;
    // A count of two billion items in eight bytes, and a string claiming 2 GB.
    EXPECT_FALSE(Collection::Load(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 'a'})));
    // One item whose length climbs through both escapes, FF and then FF FF, to the 32-bit value
    // 0x7FFFFFFF.
    EXPECT_FALSE(Collection::Load(Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'})));
}

TEST(DragDropCollection, OffersTheDesktopFileListOnlyForOwnFiles)
{
    const std::map<std::string, std::string> localNames{{"A", "/photos/a.jpg"}, {"C", "/photos/c d.png"}};
    const LocalFileLookup lookUp = [&](const std::string& key) {
        const auto found = localNames.find(key);
        return found == localNames.end() ? std::string() : found->second;
    };
    struct Case {
        std::int32_t kind;
        std::vector<std::string> keys;
        bool fileList;
        std::vector<std::string> names;
    };
    // Keys without a local file, such as B, are left out of the names. The list is still offered
    // when no name remains, so the return value and the names are checked separately.
    const Case cases[] = {
        {Collection::kOwnFiles, {"A", "B", "C"}, true, {"/photos/a.jpg", "/photos/c d.png"}},
        {Collection::kOwnFiles, {"B"}, true, {}},
        {Collection::kMixedFiles, {"A"}, false, {}},
        {Collection::kOthersFiles, {"A"}, false, {}},
    };
    for (const Case& c : cases) {
        Collection collection;
        collection.kind = c.kind;
        collection.itemKeys = c.keys;
        QMimeData data;
        CacheCollection(data, collection, lookUp);
        const auto read = Collection::LoadFromDataObject(data);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->itemKeys, c.keys);
        std::vector<std::string> names;
        EXPECT_EQ(ReadDroppedFileNames(data, names), c.fileList) << c.kind;
        EXPECT_EQ(names, c.names) << c.kind;
    }
}

TEST(DragDropCollection, ShellDropsGiveFileNamesWithoutTheCollection)
{
    QMimeData shell;
    // The web address has no local path and must be skipped without failing the drop.
    shell.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/x.jpg")), QUrl(QStringLiteral("https://example.com/y.jpg"))});
    EXPECT_FALSE(Collection::LoadFromDataObject(shell));
    // The existing entry shows that names are appended and the vector is not cleared.
    std::vector<std::string> names{"kept"};
    ASSERT_TRUE(ReadDroppedFileNames(shell, names));
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "/home/u/x.jpg"}));

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(ReadDroppedFileNames(text, names));
}

TEST(DragDropCollection, FuzzCorpusPasses)
{
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(tulk::test::BuildPath("FUZZ_CORPUS")) / "drag_drop")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(FuzzDragDropCollection(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << entry.path();
        ++inputs;
    }
    // Without a minimum, an empty corpus folder would pass with nothing run.
    EXPECT_GE(inputs, 5);
}

} // namespace
