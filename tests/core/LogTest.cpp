/*
 * Follows a log line from PPL_LogPrint through the level check and formatting to the Write of the
 * installed handler. Tests either install a handler of their own and look at what it received, or
 * capture standard output to check the console handler. Handlers are reference counted: new gives
 * the test one reference and SetHandler adds the log's own. The log is shared by the whole
 * process, so the fixture puts handler and level back after each test.
 */
#include "core/runtime/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Keeps every line it receives and counts its own destruction.
class CapturingHandler : public ILogOutHandler {
public:
    explicit CapturingHandler(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~CapturingHandler() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    // The text is copied into a string, so the pointer needs to be valid only during the call.
    // Nothing locks the list, so this handler is for tests that print from one thread.
    void Write(const char* text, PPL_LogLevel level) override { lines.emplace_back(text, level); }

    std::vector<std::pair<std::string, PPL_LogLevel>> lines;

private:
    // Not owned; the counter must outlive the handler. Null means that nobody counts.
    int* m_destroyed;
};

using Capturing = RefCountImpl<CapturingHandler>;

// Stays inside Write until told to go on, so a test can swap it out mid-line.
struct BlockingState {
    std::promise<void> entered;
    std::shared_future<void> proceed;
    // Atomic because the last reference may be dropped on the printing thread while the test reads
    // the count.
    std::atomic<int> destroyed{0};
};

// Keeps its state outside itself, since the test reads the destruction count after the handler is
// gone.
class BlockingHandler : public ILogOutHandler {
public:
    explicit BlockingHandler(BlockingState* state) : m_state(state) {}
    ~BlockingHandler() override { ++m_state->destroyed; }
    void Write(const char*, PPL_LogLevel) override
    {
        // A promise can be set only once, so a second line through the same handler would throw.
        m_state->entered.set_value();
        // The limit lets the printing thread finish even if the test fails before giving the
        // signal.
        m_state->proceed.wait_for(std::chrono::seconds(10));
    }

private:
    BlockingState* m_state;
};

// Every test leaves the process log with a fresh console handler.
class LogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        PPL_GetLog().SetHandler(nullptr);
        PPL_GetLog().SetLevel(1);
    }
};

// "[Sat Dec 12 13:52:50 2026] " followed by the level word and the text.
const char* const kLinePrefix = R"(\[\w{3} \w{3} [ \d]\d \d{2}:\d{2}:\d{2} \d{4}\] )";

// Drops the line ends and adds no empty line after a final one: "a\nb\n" gives "a" and "b".
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(LogTest, HandlerGetsFormattedTextAndLevelButNeverLevelZero)
{
    auto* handler = new Capturing();
    PPL_GetLog().SetHandler(handler);

    PPL_LogPrint(PPL_GetLog(), 0, "debug %d", 1);
    // The handler gets the bare text, without time, level word or line end; those come from the
    // console handler.
    PPL_LogPrint(2, "disk %s at %d%%", "full", 99);
    PPL_LogPrint(7, "odd level");
    // Levels outside 0 to 4 are passed on unchanged. Even -1 arrives while 0 does not, so the
    // check is not a plain "smaller than" comparison.
    PPL_LogPrint(-1, "negative level");

    ASSERT_EQ(handler->lines.size(), 3u);
    EXPECT_EQ(handler->lines[0], std::make_pair(std::string("disk full at 99%"), 2));
    EXPECT_EQ(handler->lines[1], std::make_pair(std::string("odd level"), 7));
    EXPECT_EQ(handler->lines[2], std::make_pair(std::string("negative level"), -1));

    // Below the log's level nothing is formatted or handed on; debug lines
    // stay dropped whatever level is asked for.
    PPL_GetLog().SetLevel(3);
    EXPECT_FALSE(PPL_LogWants(2));
    EXPECT_TRUE(PPL_LogWants(3));
    PPL_LogPrint(2, "dropped %s", "warning");
    PPL_LogPrint(3, "kept error");
    PPL_GetLog().SetLevel(0);
    EXPECT_FALSE(PPL_LogWants(0));
    EXPECT_TRUE(PPL_LogWants(1));
    ASSERT_EQ(handler->lines.size(), 4u);
    EXPECT_EQ(handler->lines[3], std::make_pair(std::string("kept error"), 3));
    handler->Release();
}

TEST_F(LogTest, LongMessageArrivesWhole)
{
    auto* handler = new Capturing();
    PPL_GetLog().SetHandler(handler);
    // With its brackets the message has 20002 characters; the closing one would be lost if a fixed
    // buffer cut the text.
    const std::string big(20000, 'q');
    PPL_LogPrint(1, "<%s>", big.c_str());
    ASSERT_EQ(handler->lines.size(), 1u);
    EXPECT_EQ(handler->lines[0].first, "<" + big + ">");
    handler->Release();
}

TEST_F(LogTest, ReplacingAndClearingHandlersReleasesEachOnce)
{
    int destroyed = 0;
    auto* first = new Capturing(&destroyed);
    PPL_GetLog().SetHandler(first);
    // One reference belongs to the test and one to the log. After the Release below the raw
    // pointer is good only as long as the log keeps this handler.
    EXPECT_EQ(first->RefCount(), 2);
    first->Release(); // the log's reference keeps it alive
    EXPECT_EQ(destroyed, 0);
    PPL_LogPrint(1, "still here");
    EXPECT_EQ(first->lines.size(), 1u);

    auto* second = new Capturing(&destroyed);
    PPL_GetLog().SetHandler(second);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(second->RefCount(), 2);

    PPL_GetLog().SetHandler(second); // the same handler again keeps one reference
    EXPECT_EQ(second->RefCount(), 2);

    PPL_GetLog().SetHandler(nullptr);
    EXPECT_EQ(second->RefCount(), 1);
    second->Release();
    EXPECT_EQ(destroyed, 2);
    // Clearing does not leave the log without a handler: it falls back to the console one.
    EXPECT_NE(dynamic_cast<PPL_ConsoleLogHandler*>(PPL_GetLog().Handler().get()), nullptr);
}

TEST_F(LogTest, HandlerSwappedOutDuringWriteLivesUntilWriteReturns)
{
    BlockingState state;
    std::promise<void> proceed;
    state.proceed = proceed.get_future().share();
    auto* handler = new RefCountImpl<BlockingHandler>(&state);
    PPL_GetLog().SetHandler(handler);
    handler->Release(); // the log holds the only reference

    std::jthread printer([] { PPL_LogPrint(1, "slow line"); });
    // Waits until the printer is inside Write; swapping earlier could send the line to the console
    // handler instead.
    ASSERT_EQ(state.entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // This drops the log's reference, the only one the log held, so the running print must hold
    // another for the length of the call.
    PPL_GetLog().SetHandler(nullptr);
    EXPECT_EQ(state.destroyed.load(), 0);
    proceed.set_value();
    // The print's reference is gone once the thread has ended, so the count is final only after
    // the join.
    printer.join();
    EXPECT_EQ(state.destroyed.load(), 1);
}

TEST_F(LogTest, ConsoleLinesCarryTimeAndLevelWord)
{
    // The words are padded to 10 characters to line up the texts. Levels outside the table give an
    // empty string, not null.
    EXPECT_STREQ(PPL_LogLevelWord(0), "DEBUG:    ");
    EXPECT_STREQ(PPL_LogLevelWord(4), "CRITICAL: ");
    EXPECT_STREQ(PPL_LogLevelWord(5), "");
    EXPECT_STREQ(PPL_LogLevelWord(-1), "");

    ::testing::internal::CaptureStdout();
    PPL_LogPrint(0, "dropped");
    PPL_LogPrint(1, "info");
    PPL_LogPrint(2, "warn");
    PPL_LogPrint(3, "error");
    PPL_LogPrint(4, "critical");
    PPL_LogPrint(9, "no word");
    // The console handler adds its line end without looking for one, so this text ends in two.
    PPL_LogPrint(1, "two ends\n");
    const std::string out = ::testing::internal::GetCapturedStdout();

    const std::regex expected(std::string("(") + kLinePrefix + "INFO:     info\n)" + "(" + kLinePrefix
                              + "WARNING:  warn\n)" + "(" + kLinePrefix + "ERROR:    error\n)" + "("
                              + kLinePrefix + "CRITICAL: critical\n)" + "(" + kLinePrefix + "no word\n)"
                              + "(" + kLinePrefix + "INFO:     two ends\n\n)");
    // regex_match needs the whole output to fit, so a printed debug line or any stray text fails
    // the test.
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

TEST_F(LogTest, ConsoleLinesOfManyThreadsStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    ::testing::internal::CaptureStdout();
    {
        // The inner block ends the threads' lifetime: each jthread joins there, before the
        // captured output is fetched.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    PPL_LogPrint(1, "thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
            });
    }
    const std::vector<std::string> lines = SplitLines(::testing::internal::GetCapturedStdout());

    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    // One letter followed by 99 repeats of itself makes up the 100 printed, so a line mixing the
    // letters of two threads does not match.
    const std::regex line(std::string(kLinePrefix) + R"(INFO:     thread (\d) line \d+ ([a-d])\2{99})");
    for (const std::string& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        // Ties the letter to the thread number, for example thread 2 to 'c'. The order of lines
        // between threads is left open.
        EXPECT_EQ(m[2].str()[0], 'a' + (m[1].str()[0] - '0'));
    }
}
