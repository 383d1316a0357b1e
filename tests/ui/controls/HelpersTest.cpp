/*
 * Checks small helpers by their results: shortening file names for display, choosing and reading
 * version resources, and appending text, links and pictures to a rich text edit. The rich text
 * test builds up one document step by step, so the character positions it checks depend on
 * everything appended before.
 */
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/RichTextHelpers.h"
#include "ui/controls/VersionInfoReader.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

TEST(HelpersTest, DisplayFileNamesLoseTheirExtension)
{
    EXPECT_EQ(GetDisplayFileName("holiday.photo.jpg"), "holiday.photo");
    // The dot belongs to a folder, so nothing is cut: a dot counts when it comes after the last
    // separator.
    EXPECT_EQ(GetDisplayFileName("C:\\dir.x\\file"), "C:\\dir.x\\file");
    EXPECT_EQ(GetDisplayFileName("/home/me/dir.x/file"), "/home/me/dir.x/file");
    EXPECT_EQ(GetDisplayFileName("noext"), "noext");
}

TEST(HelpersTest, VersionTranslationPreference)
{
    using T = CVersionInfoReader::Translation;
    // The wanted 0x0809 is not listed; 0x0409 shares its low ten bits (0x009), the primary
    // language, and wins over 0x0407.
    EXPECT_EQ(CVersionInfoReader::ChooseTranslation({T{0x0407, 1252}, T{0x0409, 1252}}, 0x0809), 1u);
    // Both entries share the primary language, and the exact match wins although it comes second.
    EXPECT_EQ(CVersionInfoReader::ChooseTranslation({T{0x0409, 1252}, T{0x0809, 1252}}, 0x0809), 1u);
    // With no related language, the neutral 0x0000 is taken before the first entry.
    EXPECT_EQ(CVersionInfoReader::ChooseTranslation({T{0x0407, 1252}, T{0x0000, 1200}}, 0x040C), 1u);
    EXPECT_EQ(CVersionInfoReader::ChooseTranslation({T{0x0407, 1252}, T{0x0409, 1200}}, 0x040C), 1u);
    // Nothing fits, so the choice falls back to index 0.
    EXPECT_EQ(CVersionInfoReader::ChooseTranslation({T{0x0407, 1252}, T{0x0410, 1200}}, 0x040C), 0u);
}

TEST(HelpersTest, VersionOfTheRunningProgramOnly)
{
    CVersionInfoReader reader;
    ASSERT_TRUE(reader.Read("/proc/self/exe"));
    EXPECT_EQ(reader.GetProductName(), "Project Tulk");
    EXPECT_EQ(reader.GetFixedInfo().signature, 0xFEEF04BDu);
    // A failed read must also clear what the successful one left in the same reader.
    EXPECT_FALSE(reader.Read("/does/not/exist"));
    EXPECT_EQ(reader.GetProductName(), "");
    EXPECT_EQ(reader.GetFixedInfo().signature, 0u);
}

TEST(HelpersTest, RichTextLinksCoverTheirCharactersAndFocusComesBack)
{
    TestApp();
    QWidget window;
    auto* input = new QLineEdit(&window);
    auto* edit = new QTextEdit(&window);
    window.show();
    // Qt gives focus to a widget in the active window, so the window is activated before setFocus.
    QApplication::setActiveWindow(&window);
    input->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), input);

    AppendRichText(*edit, QStringLiteral("Hello "));
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_EQ(edit->textCursor().position(), 6);
    // Characters beyond ASCII take more than one byte each in UTF-8: the
    // link must still cover exactly the text.
    const QString link = QStringLiteral("Größe Ännchen");
    const int start = AppendRichLink(*edit, link);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(edit->textCursor().selectedText(), link);
    AppendRichText(*edit, QStringLiteral(" after"));
    QStringList anchors;
    const QTextBlock block = edit->document()->firstBlock();
    // A fragment is a run of one format, so a link one character too long or short would show in
    // the collected text.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isAnchor())
            anchors.append(it.fragment().text());
    }
    EXPECT_EQ(anchors, QStringList{link});
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello Größe Ännchen after"));

    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    InsertRichBitmap(*edit, picture, 42);
    // 25 characters, the picture and the closing paragraph mark.
    EXPECT_EQ(edit->document()->characterCount(), 25 + 1 + 1);
    EXPECT_EQ(QApplication::focusWidget(), input);
    QTextCursor at(edit->document());
    // charFormat describes the character before the cursor; the picture sits at position 25, so 26
    // reads it.
    at.setPosition(26);
    EXPECT_EQ(RichBitmapUserValue(at.charFormat()), std::optional<std::uintptr_t>(42));
    at.setPosition(3);
    EXPECT_FALSE(RichBitmapUserValue(at.charFormat())) << "text is no picture";

    // A link whose address is not its text.
    (void)AppendRichLink(*edit, QStringLiteral("the file"), QStringLiteral("chat:7"));
    EXPECT_EQ(edit->textCursor().charFormat().anchorHref(), QStringLiteral("chat:7"));
}
