/*
 * Checks the reading of RTF into a QTextDocument. ReadRtf is called directly for text, character
 * formats and malformed input; CRtfViewCtrl then loads the same sample from a temporary file,
 * which covers the path from disk to a read-only view.
 */
#include "ui/controls/RtfReader.h"
#include "ui/controls/RtfViewCtrl.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include <fstream>

namespace {

const char kSample[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                       "{\\*\\generator Writer 1.0;}\\pard Hello \\b bold\\b0  w\\'e9rld \\'80\\par "
                       "\\u8364?\\tab x\\{y\\}}";

} // namespace

TEST(RtfReaderTest, TextFormatsAndCharacters)
{
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(QByteArray(kSample), document));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Hello bold w\u00E9rld \u20AC\n\u20AC\tx{y}"));
    bool boldSeen = false;
    // Walks the first paragraph only, which is where the bold run lies; boldSeen guards against a
    // loop that finds no bold fragment and so checks nothing.
    for (auto it = document.firstBlock().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().fontWeight() == QFont::Bold) {
            EXPECT_EQ(it.fragment().text(), QStringLiteral("bold"));
            boldSeen = true;
        }
    }
    EXPECT_TRUE(boldSeen);

    EXPECT_FALSE(ReadRtf(QByteArray("plain text"), document));
    // Deep nesting is cut off instead of followed.
    QByteArray deep("{\\rtf1 start");
    // None of these 100000 groups is closed. The read still succeeds and keeps the text from
    // before the cut, without "inside".
    deep.append(QByteArray(100000, '{'));
    deep.append("inside");
    EXPECT_TRUE(ReadRtf(deep, document));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("start"));
}

TEST(RtfReaderTest, ViewLoadsFilesFromTheTop)
{
    TestApp();
    const tulk::test::TempHome home(false);
    const std::string path = (home.path() / "Acknowledge.rtf").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // view reads it.
    std::ofstream(path) << kSample;
    CRtfViewCtrl view;
    EXPECT_FALSE(view.LoadRtfFile(QString::fromStdString((home.path() / "missing.rtf").string())));
    EXPECT_TRUE(view.document()->isEmpty());
    ASSERT_TRUE(view.LoadRtfFile(QString::fromStdString(path)));
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.textCursor().position(), 0);
    EXPECT_TRUE(view.toPlainText().startsWith(QStringLiteral("Hello bold")));
}
