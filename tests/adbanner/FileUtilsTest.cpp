#include "adbanner/support/FileUtils.h"
#include "adbanner/support/StringUtils.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The process may write files of at most `bytes` for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

class FileUtilsTest : public ::testing::Test {
protected:
    // The wide path of a name in the scratch folder.
    std::u16string Path(const std::string& name) const { return utf8ToWide((m_folder.path() / name).string()); }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_folder.path() / name, std::ios::binary) << bytes;
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_folder.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    tulk::test::TempHome m_folder{false};
};

TEST_F(FileUtilsTest, TellsFilesFoldersAndSizes)
{
    Write("f.bin", "12345");
    fs::create_directory(m_folder.path() / "d");
    EXPECT_TRUE(fileExists(Path("f.bin")));
    EXPECT_FALSE(fileExists(Path("d")));
    EXPECT_FALSE(fileExists(Path("missing")));
    EXPECT_FALSE(fileExists(u""));
    EXPECT_TRUE(isDirectory(Path("d")));
    EXPECT_FALSE(isDirectory(Path("f.bin")));
    EXPECT_FALSE(isDirectory(Path("missing")));
    EXPECT_EQ(fileSize(Path("f.bin")), 5);
    EXPECT_EQ(fileSize(Path("missing")), 0);
    EXPECT_EQ(fileSize(Path("d")), 0);

    // A name in UTF-8 on disk.
    Write("\xC3\xA9t\xC3\xA9.txt", "x");
    EXPECT_TRUE(fileExists(Path("\xC3\xA9t\xC3\xA9.txt")));
    EXPECT_TRUE(fileExists(utf8ToWide((m_folder.path() / "").string()) + u"\u00E9t\u00E9.txt"));
}

// A read gives exactly the bytes asked for, or nothing when the file has fewer.
TEST_F(FileUtilsTest, ReadsWholeFilesOrNothing)
{
    Write("f.bin", std::string("a\0b", 3));
    const auto whole = readWholeFile(Path("f.bin"), fileSize(Path("f.bin")));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::string(whole.get(), 3), std::string("a\0b", 3));
    EXPECT_NE(readWholeFile(Path("f.bin"), 2), nullptr);
    EXPECT_EQ(readWholeFile(Path("f.bin"), 4), nullptr);
    EXPECT_EQ(readWholeFile(Path("missing"), 1), nullptr);
    EXPECT_EQ(readWholeFile(Path("f.bin"), -1), nullptr);
}

// The destination is replaced only by a complete write; a failed one keeps
// what it held and leaves no temporary file behind.
TEST_F(FileUtilsTest, WritesWholeFilesThroughATemporaryName)
{
    const std::string bytes(100000, 'w');
    EXPECT_TRUE(writeWholeFile(Path("out"), bytes.data(), static_cast<std::int32_t>(bytes.size())));
    EXPECT_EQ(Read("out"), bytes);
    EXPECT_TRUE(writeWholeFile(Path("out"), "new", 3));
    EXPECT_EQ(Read("out"), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out"});

    EXPECT_FALSE(writeWholeFile(Path("no/such/folder"), "x", 1));
    fs::create_directory(m_folder.path() / "target");
    EXPECT_FALSE(writeWholeFile(Path("target"), "x", 1)); // a folder is not replaced
    EXPECT_TRUE(isDirectory(Path("target")));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"out", "target"}));

    // A disk that takes less than all: the file size limit stops the write
    // part way (EFBIG once SIGXFSZ is ignored).
    const FileSizeLimit limit(1000);
    EXPECT_FALSE(writeWholeFile(Path("out"), bytes.data(), static_cast<std::int32_t>(bytes.size())));
    EXPECT_EQ(Read("out"), "new");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"out", "target"}));
}

TEST_F(FileUtilsTest, DeletesMakesFoldersAndNamesFiles)
{
    Write("gone", "x");
    EXPECT_EQ(deleteFile(Path("gone")), 0);
    EXPECT_EQ(deleteFile(Path("gone")), -1);
    EXPECT_TRUE(createDirectory(Path("new")));
    EXPECT_FALSE(createDirectory(Path("new")));
    EXPECT_FALSE(createDirectory(Path("a/b")));
    EXPECT_EQ(pathSeparator(), std::u16string(u"/"));

    EXPECT_EQ(fileTitle(u"C:\\a\\b.c.jpg"), std::u16string(u"b.c"));
    EXPECT_EQ(fileTitle(u"/cache/42.jpg"), std::u16string(u"42"));
    EXPECT_EQ(fileTitle(u"noext"), std::u16string(u"noext"));
    EXPECT_EQ(fileTitle(u"dir.d/file"), std::u16string(u"file"));
}

// Grouped by extension in the order given, matched ignoring case, a name
// ending in a dot left out, and a folder of a matching name listed too.
TEST_F(FileUtilsTest, ListsFilesByExtension)
{
    for (const char* name : {"1.jpg", "2.JPG", "3.png", "4.jpeg", "5.jpg.", "x.txt"})
        Write(name, "");
    fs::create_directory(m_folder.path() / "dir.png");
    const std::u16string folder = utf8ToWide(m_folder.path().string());
    std::vector<std::u16string> listed = listFiles(folder, u"jpg,png");
    ASSERT_EQ(listed.size(), 4u);
    std::sort(listed.begin(), listed.begin() + 2);
    std::sort(listed.begin() + 2, listed.end());
    EXPECT_EQ(listed, (std::vector<std::u16string>{folder + u"/1.jpg", folder + u"/2.JPG", folder + u"/3.png",
                                                   folder + u"/dir.png"}));
    EXPECT_EQ(listFiles(folder, u"jpg,jpg").size(), 4u); // listed once per extension
    EXPECT_TRUE(listFiles(Path("missing"), u"jpg").empty());
    EXPECT_TRUE(listFiles(folder, u"").empty());
}

} // namespace
