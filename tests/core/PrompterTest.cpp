/*
 * Drives CPrompter with scripted views in place of a real box and checks how the view's raw
 * answers become yes, no, cancel or ok. A prompt may carry the key of a DWORD option: at zero the
 * prompt is answered without being shown. The prompter and the test share one settings object, so
 * a test can read what an answer did to the option. The remaining tests cover the free functions
 * that go through the current prompter, and the filling of arguments into a prompt's text.
 */
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/settings/PromptView.h"
#include "core/text/StringIds.h"
#include "tests/support/ScriptedPromptView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

class PrompterTest : public ::testing::Test {
protected:
    PrompterTest()
    {
        settings.RegisterDWORD("AskMe", "Application", 1, false);
        settings.RegisterDWORD("DontAsk", "Application", 0, false);
    }

    // The order of these members matters: prompter is built from view and the address of settings,
    // so both must come before it and outlive it.
    CLiveOption settings;
    ScriptedPromptView view;
    CPrompter prompter{view, &settings};
};

TEST_F(PrompterTest, AKeyWhoseOptionIsZeroAnswersAtOnce)
{
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "DontAsk", PromptKind::Question}), kPromptYes);
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "DontAsk", PromptKind::Notice}), kPromptOk);
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(PrompterTest, OtherPromptsAreShownAndOnlyYesIsYes)
{
    // The 2 is neither yes nor no and must come out as No. An empty key and a key without a
    // registered option are both shown, and the notice gives ok though no answer is left for it,
    // which makes four prompts for three answers.
    view.Script({kPromptYes, 2 /* closed */, kPromptNo});
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "AskMe", PromptKind::Question}), kPromptYes);
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "AskMe", PromptKind::Question}), kPromptNo);
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "", PromptKind::Question}), kPromptNo);
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "Unknown", PromptKind::Notice}), kPromptOk);
    ASSERT_EQ(view.shown.size(), 4U);
    EXPECT_EQ(view.shown[0].key, "AskMe");
}

TEST_F(PrompterTest, AClosedBoxCancelsWhereTheKindCan)
{
    // The two zeros stand for a closed box: Overwrite turns it into Cancel, NoProfile into No. The
    // fourth question takes no answer from the script, because its option is zero.
    view.Script({kPromptNo, 0, 0});
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "AskMe", PromptKind::QuestionWithCancel}), kPromptNo);
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "", PromptKind::Overwrite}), kPromptCancel);
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "", PromptKind::NoProfile}), kPromptNo);
    EXPECT_EQ(prompter.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "DontAsk", PromptKind::QuestionWithCancel}), kPromptYes);
}

// A view whose member ticks the box against further questions every time.
class TickingView : public IPromptView {
public:
    explicit TickingView(std::vector<int> answers) : m_answers(std::move(answers)) {}
    int Show(const Prompt& prompt, CLiveOption* settings) override
    {
        // The option drops to zero while the box is still open, before the prompter has seen the
        // answer, so it is the prompter that must set it back.
        if (settings != nullptr)
            settings->SetDWORD(prompt.key, 0, false);
        // The at() call throws once the answers run out, so one question too many fails the test
        // instead of reading past the vector.
        return m_answers.at(m_next++);
    }

private:
    std::vector<int> m_answers;
    std::size_t m_next = 0;
};

TEST_F(PrompterTest, ATickedBoxStopsTheQuestionsOnlyWithYes)
{
    // After No and after Cancel the option must read 1 again, or the next question would be
    // answered without reaching the view. Only after Yes does the 0 stay.
    TickingView ticking({kPromptNo, kPromptCancel, kPromptYes});
    CPrompter asking(ticking, &settings);
    std::uint32_t value = 99;
    EXPECT_EQ(asking.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "AskMe", PromptKind::Question}), kPromptNo);
    ASSERT_TRUE(settings.GetDWORD("AskMe", value));
    EXPECT_EQ(value, 1U) << "No keeps asking";
    EXPECT_EQ(asking.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "AskMe", PromptKind::QuestionWithCancel}), kPromptCancel);
    ASSERT_TRUE(settings.GetDWORD("AskMe", value));
    EXPECT_EQ(value, 1U) << "Cancel keeps asking";
    EXPECT_EQ(asking.Ask({IDS_DELETE_ALBUM_CONFIRM, {}, "AskMe", PromptKind::Question}), kPromptYes);
    ASSERT_TRUE(settings.GetDWORD("AskMe", value));
    EXPECT_EQ(value, 0U);
}

TEST_F(PrompterTest, WithoutAPrompterQuestionsAnswerNo)
{
    // No prompter is current yet, so the answer is No, or Cancel for the Overwrite kind.
    EXPECT_FALSE(AskYes({IDS_DELETE_ALBUM_CONFIRM, {}, "", PromptKind::Question}));
    EXPECT_EQ(AskPrompt({IDS_DELETE_ALBUM_CONFIRM, {}, "", PromptKind::Overwrite}), kPromptCancel);
    const CurrentInstance<CPrompter>::Scope current(prompter);
    view.Script({kPromptYes});
    EXPECT_TRUE(AskYes({IDS_DELETE_ALBUM_CONFIRM, {}, "", PromptKind::Question}));
}

TEST(PromptTextTest, ArgumentsFillTheMarksInOrderAndOnlyThem)
{
    // The argument itself looks like a format. It must appear unchanged, not be read as a mark to
    // fill.
    const Prompt prompt{IDS_DELETE_CONTACT_CONFIRM, {"50%s off"}, "", PromptKind::Question};
    EXPECT_EQ(prompt.Text(), "Are you sure you want to remove 50%s off from your contact list?");
    // A mark without an argument is filled with nothing, which leaves the two spaces around it. An
    // id without a text gives an empty string.
    EXPECT_EQ((Prompt{IDS_DELETE_CONTACT_CONFIRM, {}, "", PromptKind::Question}).Text(),
              "Are you sure you want to remove  from your contact list?");
    EXPECT_EQ((Prompt{999999, {}, "", PromptKind::Notice}).Text(), "");
}

} // namespace
