/*
 * Follows an action script through its life: compiled from INI text, saved as a stream of tokens,
 * loaded back and run by action name. The fixture writes INI sources into a temporary home because
 * the compiler reads a file, while token streams pass through string streams in memory. The first
 * two tests check values and float formatting on their own, since compiling and saving build on
 * them. Return codes and the resulting action lists are compared, and an opener that records URLs
 * stands in for the browser when actions run.
 */
#include "app/packages/BrisvaneScript.h"
#include "app/packages/PackageFolder.h"
#include "app/packages/ScriptTokens.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/TempHome.h"
#include "ui/controls/UrlOpener.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace TrevantaScriptedPackage;

namespace {

class BrisvaneScriptTest : public ::testing::Test {
protected:
    // Compiles the INI text; the script keeps what compiled before a fault.
    bool Compile(CBrisvaneScript& script, const std::string& ini)
    {
        const auto path = home.path() / "script.ini";
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the compiler opens the file. A second call in the same test replaces the
        // file instead of adding to it.
        std::ofstream(path) << ini;
        return script.CompileFromFile(path.string().c_str());
    }
    static std::string Saved(CBrisvaneScript& script)
    {
        std::ostringstream out;
        EXPECT_TRUE(script.Save(out));
        return out.str();
    }
    static bool Load(CBrisvaneScript& script, const std::string& tokens)
    {
        std::istringstream in(tokens);
        return script.Load(in);
    }

    tulk::test::TempHome home;
};

// The form is chosen by how the source begins, by one of four fixed words, or by the presence of a
// ".". Sources that fit none of these are refused rather than taken as text.
TEST(ScriptValueTest, ParsesEachSourceForm)
{
    const struct {
        const char* source;
        bool ok;
        int type;
        std::int32_t integer;
        float number;
        const char* text;
    } cases[] = {
        {"1e5", true, kScriptValueInteger, 1, 0, ""},      // no ".", a leading digit: atoi
        {"42abc", true, kScriptValueInteger, 42, 0, ""},
        {"-3", false, 0, 0, 0, ""},                         // neither a digit first nor a "."
        {"-3.0", true, kScriptValueFloat, 0, -3.0f, ""},
        {".5", true, kScriptValueFloat, 0, 0.5f, ""},
        {"\"http://a\"", true, kScriptValueText, 0, 0, "http://a"},
        {"\"abc", true, kScriptValueText, 0, 0, "ab"},      // the last character goes, quote or not
        {"\"", true, kScriptValueText, 0, 0, ""},           // a lone quote is the empty text
        {"payload_data", true, kScriptValuePayloadData, 0, 0, ""},
        {"payload_len", true, kScriptValuePayloadLength, 0, 0, ""},
        {"payload_type", true, kScriptValuePayloadType, 0, 0, ""},
        {"package_file", true, kScriptValuePackageFile, 0, 0, ""},
        {"Payload_Data", false, 0, 0, 0, ""},               // the words compare with case
        {"hello", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        ScriptValue value;
        ASSERT_EQ(ParseScriptValue(c.source, value), c.ok) << c.source;
        // A refused source promises nothing about the value, so the zeros in those rows only fill
        // the columns.
        if (!c.ok)
            continue;
        EXPECT_EQ(value.type, c.type) << c.source;
        EXPECT_EQ(value.integer, c.integer) << c.source;
        EXPECT_EQ(value.number, c.number) << c.source;
        EXPECT_EQ(value.text, c.text) << c.source;
    }
}

TEST(ScriptTokensTest, FloatsAreWrittenAsGcvtDoesWhateverTheLocale)
{
    // A locale with a decimal comma, when the system has one.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied before the loop, because a later setlocale call may overwrite the string that the
    // pointer refers to.
    const std::string previous = old ? old : "C";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            break;
    // The texts keep six significant digits and give the exponent at least three, so 123456789
    // becomes 1.23457e+008. A whole number keeps its point: "3." reads back as a float, while a
    // bare "3" would be taken for an integer.
    const struct {
        float value;
        const char* text;
    } cases[] = {{3.0f, "3."}, {-3.0f, "-3."}, {1.5f, "1.5"}, {0.1f, "0.1"}, {1e10f, "1.e+010"},
                 {123456789.0f, "1.23457e+008"}, {1e-7f, "1.e-007"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatScriptFloat(c.value), c.text);
        // Compared with the reading of the expected text and not with the original value, because
        // six digits lose some of it: 1.23457e+008 reads back as 123457000.
        EXPECT_EQ(ParseScriptFloat(FormatScriptFloat(c.value)), ParseScriptFloat(c.text));
    }
    // Leading blanks are skipped and reading stops at the first character that does not belong to
    // the number. Without any number the result is 0, not an error.
    EXPECT_EQ(ParseScriptFloat("  2.5xyz"), 2.5f);
    EXPECT_EQ(ParseScriptFloat("abc"), 0.0f);
    // The locale belongs to the whole process, so later tests would otherwise run with a decimal
    // comma.
    std::setlocale(LC_ALL, previous.c_str());
}

// The profile reader drops one pair of enclosing quotes, so a text is
// written with two: ""text"" (see docs/HACKING.md).
TEST_F(BrisvaneScriptTest, CompilesTheProfileFormOfTexts)
{
    CBrisvaneScript script;
    // Blanks around "=" are dropped, the section name matches in any case, and [Other] adds no
    // action. Parameter2 is absent, so Parameter3 is not reached although it is well formed.
    ASSERT_TRUE(Compile(script, "[Other]\nx=1\n[action.Open]\nhost = $\nfunction=BVAction_GoURL\n"
                                "Parameter0=\"\"http://a|b\"\"\nParameter1=payload_len\nParameter3=7\n"));
    ASSERT_EQ(script.Actions().size(), 1u);
    const ScriptAction& action = script.Actions()[0];
    EXPECT_EQ(action.name, "Open");
    EXPECT_EQ(action.host, "$");
    ASSERT_EQ(action.parameters.size(), 2u); // reading stops at the first missing number
    EXPECT_EQ(action.parameters[0].text, "http://a|b");

    CBrisvaneScript single;
    EXPECT_FALSE(Compile(single, "[Action.Open]\nhost=$\nfunction=f\nParameter0=\"http://a\"\n"));

    // A section named again, in any case, adds to the first; its first key counts.
    CBrisvaneScript split;
    // Neither section is complete alone: the host comes from the first and the function from the
    // second. The later host is ignored because the key already has a value.
    ASSERT_TRUE(Compile(split, "[action.Open]\nhost=$\n[Other]\nx=1\n[ACTION.OPEN]\nfunction=f\nhost=later\n"));
    ASSERT_EQ(split.Actions().size(), 1u);
    EXPECT_EQ(split.Actions()[0].host, "$");
    EXPECT_EQ(split.Actions()[0].function, "f");
}

TEST_F(BrisvaneScriptTest, RefusesIncompleteActions)
{
    // An ordinary action needs both a host and a function, and a parameter that cannot be parsed
    // fails the action instead of ending its list. The extract action, in any case, needs two
    // texts instead: one source lacks the second and the other gives an integer for it.
    const char* sources[] = {
        "[Action.A]\nfunction=f\n",
        "[Action.A]\nhost=$\n",
        "[Action.A]\nhost=$\nfunction=f\nParameter0=-3\n",
        "[Action.extract]\nParameter0=\"\"folder\"\"\n",
        "[Action.Extract]\nParameter0=\"\"folder\"\"\nParameter1=5\n",
    };
    for (const char* source : sources) {
        CBrisvaneScript script;
        EXPECT_FALSE(Compile(script, source)) << source;
    }
    CBrisvaneScript empty;
    EXPECT_TRUE(Compile(empty, ""));
    EXPECT_TRUE(empty.Actions().empty());
}

// The token stream the engine saves is the one the independent writer makes
// of the same source, and it loads back unchanged.
TEST_F(BrisvaneScriptTest, SavesWhatTheWriterMakesAndLoadsItBack)
{
    // Covers each value type. The first text of Go contains the separator "|*" and ends in a bar,
    // so it would be split or run into the next token if it were written unchanged. The lone quote
    // of Parameter3 gives an empty text.
    const std::string ini = "[Action.extract]\nParameter0=\"\"$HOSTDIR$\\sub\"\"\nParameter1=\"\"a.txt\"\"\n"
                            "[Action.Go]\nhost=$\nfunction=BVAction_GoURL\nParameter0=\"\"x||y|*z|\"\"\n"
                            "Parameter1=12\nParameter2=2.5\nParameter3=\"\nParameter4=payload_data\n"
                            "Parameter5=payload_len\nParameter6=payload_type\nParameter7=package_file\n";
    CBrisvaneScript script;
    ASSERT_TRUE(Compile(script, ini));
    const auto expected = home.path() / "tokens";
    ASSERT_TRUE(tulk::test::WriteScriptTokens(expected, ini));
    const std::string saved = Saved(script);
    EXPECT_EQ(saved, tulk::test::ReadFileBytes(expected));

    CBrisvaneScript loaded;
    ASSERT_TRUE(Load(loaded, saved));
    EXPECT_EQ(Saved(loaded), saved);
    EXPECT_EQ(loaded.Actions()[1].parameters[0].text, "x||y|*z|");
    EXPECT_EQ(loaded.Actions()[1].parameters[2].number, 2.5f);
    // Loading appends.
    ASSERT_TRUE(Load(loaded, saved));
    EXPECT_EQ(loaded.Actions().size(), 4u);
}

TEST_F(BrisvaneScriptTest, RefusesMalformedTokenStreams)
{
    const std::string name32(32, 'n');
    const std::string host260(260, 'h');
    // A stream is its version and an action count, then for each action a version, name, host,
    // function and parameter count, then for each parameter a version, a type and a value. Each
    // token ends with "|*". In "1|*1|*1|*a|*$|*f|*1|*2|*1|*5|*" the fourth number from the left is
    // the parameter count and the 2 after it is the refused value version.
    const struct {
        const char* why;
        std::string tokens;
    } cases[] = {
        {"empty stream", ""},
        {"stream version 2", "2|*0|*"},
        {"action version 2", "1|*1|*2|*a|*$|*f|*0|*"},
        {"value version 2", "1|*1|*1|*a|*$|*f|*1|*2|*1|*5|*"},
        {"count not a number", "1|*x|*"},
        {"negative count", "1|*-1|*"},
        {"more actions than the stream holds", "1|*99999|*1|*a|*$|*f|*0|*"},
        {"more parameters than the stream holds", "1|*1|*1|*a|*$|*f|*4000000000|*"},
        {"name of 32 characters", "1|*1|*1|*" + name32 + "|*$|*f|*0|*"},
        {"host of 260 characters", "1|*1|*1|*a|*" + host260 + "|*f|*0|*"},
        {"unknown type 4", "1|*1|*1|*a|*$|*f|*1|*1|*4|*"},
        {"type of two digits", "1|*1|*1|*a|*$|*f|*1|*1|*12|*"},
        {"missing value", "1|*1|*1|*a|*$|*f|*1|*1|*1|*"},
        {"cut after a name", "1|*1|*1|*a|*"},
    };
    for (const auto& c : cases) {
        CBrisvaneScript script;
        EXPECT_FALSE(Load(script, c.tokens)) << c.why;
        // Nothing of a refused stream is kept, even when the fault comes after an action's name
        // was read.
        EXPECT_TRUE(script.Actions().empty()) << c.why;
    }
    // The end of the stream ends a last token that has characters, a count
    // among them.
    CBrisvaneScript unterminated;
    EXPECT_TRUE(Load(unterminated, "1|*1|*1|*a|*$|*f|*1|*1|*2|*last"));
    EXPECT_EQ(unterminated.Actions()[0].parameters[0].text, "last");
    CBrisvaneScript noActions;
    EXPECT_TRUE(Load(noActions, "1|*0"));
    EXPECT_TRUE(noActions.Actions().empty());
    CBrisvaneScript noParameters;
    EXPECT_TRUE(Load(noParameters, "1|*1|*1|*a|*$|*f|*0"));
    ASSERT_EQ(noParameters.Actions().size(), 1u);
    EXPECT_TRUE(noParameters.Actions()[0].parameters.empty());
    // Texts are not held to the compiler's 1023 characters.
    const std::string longText(5000, 't');
    CBrisvaneScript longer;
    EXPECT_TRUE(Load(longer, "1|*1|*1|*a|*$|*f|*1|*1|*2|*" + longText + "|*"));
    ASSERT_EQ(longer.Actions().size(), 1u);
    EXPECT_EQ(longer.Actions()[0].parameters[0].text, longText);
}

TEST_F(BrisvaneScriptTest, RunsHostFunctionsWithSubstitutedTexts)
{
    std::vector<std::string> opened;
    // Records each URL instead of opening it. The lambda refers to the local vector, so the
    // previous opener is put back at the end of the test.
    const UrlOpener previous = SetUrlOpener([&](const QString& url) {
        opened.push_back(url.toStdString());
        return true;
    });
    CBrisvaneScript script;
    // Outside names abort in the C library: if a host other than "$" were loaded and called, the
    // whole test process would end here.
    ASSERT_TRUE(Compile(script, "[Action.Go]\nhost=$\nfunction=BVAction_GoURL\n"
                                "Parameter0=\"\"https://h/$CLIENTGUID$/$CLIENTGUID$?$HOSTDIR$\"\"\n"
                                "[Action.Empty]\nhost=$\nfunction=BVAction_GoURL\nParameter0=\"\n"
                                "[Action.Missing]\nhost=$\nfunction=NoSuchFunction\n"
                                "[Action.Outside]\nhost=libc.so.6\nfunction=abort\n"
                                "[Action.Pipe]\nhost=$\nfunction=BVAction_GoURL\nParameter0=\"\"https://h/a|b\"\"\n"));
    PackageRunContext context;
    context.clientId = "CID";
    context.actionName = "gO";
    // Starts at a value other than 0, so that the check below shows that Run wrote to it.
    int out = 5;
    EXPECT_EQ(script.Run(&context, &out), 0);
    EXPECT_EQ(out, 0);
    ASSERT_EQ(opened.size(), 1u);
    // Both client ids are replaced, not just the first. The slash after "?" begins the absolute
    // folder path put in for $HOSTDIR$.
    EXPECT_EQ(opened[0].rfind("https://h/CID/CID?/", 0), 0u) << opened[0];
    EXPECT_EQ(opened[0].find("$HOSTDIR$"), std::string::npos);

    context.actionName = "Empty";
    EXPECT_EQ(script.Run(&context, nullptr), 0);
    EXPECT_EQ(opened.size(), 1u); // GoURL opens nothing for an empty text
    context.actionName = "Missing";
    // An action that exists but cannot be carried out gives -1, be it for an unknown function or a
    // foreign host. A name that the script lacks gives -2.
    EXPECT_EQ(script.Run(&context, nullptr), -1);
    context.actionName = "Outside";
    EXPECT_EQ(script.Run(&context, nullptr), -1);
    context.actionName = "Nothing";
    EXPECT_EQ(script.Run(&context, nullptr), -2);
    context.actionName = "Pipe"; // a raw "|" is read as a browser reads it
    EXPECT_EQ(script.Run(&context, nullptr), 0);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "https://h/a|b");
    SetUrlOpener(previous);
}

} // namespace
