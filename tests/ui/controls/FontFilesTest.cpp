/*
 * Checks the search for a signature table in font files and the lookup of installed fonts by
 * family. The first test writes tiny hand-made table directories into a temporary folder, sound
 * and damaged ones, and asks about each; the second queries the fonts installed on the machine.
 */
#include "ui/controls/FontFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace {

// A table directory: version, table count, then 16-byte records of the tags.
std::string FontBytes(std::uint32_t version, std::uint16_t count, const std::vector<std::string>& tags)
{
    std::string bytes;
    // Numbers are stored with the high byte first, whatever the byte order of the machine.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((version >> shift) & 0xFF);
    bytes += static_cast<char>(count >> 8);
    bytes += static_cast<char>(count & 0xFF);
    // Six filler bytes bring the header to 12, so with 16 bytes a record three tags make a file of
    // 60 bytes.
    bytes += std::string(6, '\0');
    for (const std::string& tag : tags)
        bytes += tag + std::string(12, '\x01');
    return bytes;
}

TEST(FontFilesTest, SignatureTableIsFoundOnlyInWholeTrueTypeDirectories)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::string bytes;
        bool signedFont;
    };
    // The count is passed apart from the tags so that the two can disagree. Tags match in either
    // case, a tag starting with a zero byte ends the search, and another version number rules the
    // file out even with the right tag. Strings holding zero bytes need an explicit length or they
    // would end at the first one.
    const Case cases[] = {
        {"signed", FontBytes(0x00010000, 3, {"cmap", "DSIG", "glyf"}), true},
        {"lower", FontBytes(0x00010000, 1, {"dsig"}), true},
        {"unsigned", FontBytes(0x00010000, 2, {"cmap", "glyf"}), false},
        {"cff", FontBytes(0x4F54544F, 1, {"DSIG"}), false},
        {"zero tag ends", FontBytes(0x00010000, 2, {std::string("\0abc", 4), "DSIG"}), false},
        // The count promises a record the file does not hold.
        {"short record", FontBytes(0x00010000, 2, {"cmap"}) + "DSI", false},
        {"too short", std::string("\x00\x01\x00\x00\x00", 5), false},
        {"empty", std::string(), false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.filePath(QString::fromUtf8(c.name)).toStdString();
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the file is read.
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(HasDigitalSignatureTable(path), c.signedFont) << c.name;
    }
    EXPECT_FALSE(HasDigitalSignatureTable(""));
    EXPECT_FALSE(HasDigitalSignatureTable(dir.filePath(QStringLiteral("missing")).toStdString()));
}

TEST(FontFilesTest, FontFilesAreFoundByTheStartOfTheirFamily)
{
    std::string display;
    std::string file;
    EXPECT_FALSE(FindFontFile("", display, file));
    EXPECT_FALSE(FindFontFile("No Such Family Anywhere", display, file));
    // The build's font package installs the Liberation families.
    ASSERT_TRUE(FindFontFile("liberation mo", display, file));
    // Searching from position 0 backwards makes this a test for a prefix.
    EXPECT_EQ(display.rfind("Liberation Mono (", 0), 0u) << display;
    EXPECT_NE(file.find(".ttf"), std::string::npos) << file;
}

} // namespace
