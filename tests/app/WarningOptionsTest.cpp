/*
 * Checks the stored "don't show again" numbers against a table of defaults, and checks that the
 * dialogs tied to them obey those numbers. For each key the test reads the default, opens the
 * matching dialog where there is one, then writes the opposite value. A reset must then bring
 * every key back, passing through the change filter in table order. The dialogs block while open,
 * so a timer running inside their event loop dismisses them and counts how many appeared.
 */
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/settings/WarningOptions.h"
#include "core/text/StringIds.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DialogPromptView.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/OkDlg.h"
#include "ui/controls/YesNoWarnDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The dialog that honours a key; Other keys are read by their callers.
enum class Use { Confirmation, Information, Other };

struct WarningKey {
    const char* name;
    // For Confirmation and Information keys, a non-zero number makes the dialog appear and zero
    // keeps it quiet.
    std::uint32_t byDefault;
    Use use;
};

// Every "don't show again" key, in its order, with its default and meaning.
constexpr WarningKey kKeys[] = {
    {"ReciprocalAcceptanceAuto", 0, Use::Other},
    {"ReciprocalAcceptanceDefault", 0, Use::Other},
    {"ReciprocalAcceptanceWarning", 1, Use::Other},
    {"ConfirmImageCopy", 1, Use::Other},
    {"DoImageCopy", 0, Use::Other},
    {"InviteFwdAllowed", 0, Use::Other},
    {"AlbumDeleteConfirm", 1, Use::Confirmation},
    {"ContactDeleteConfirm", 1, Use::Confirmation},
    {"GroupDeleteConfirm", 1, Use::Confirmation},
    {"FileDeleteConfirm", 1, Use::Confirmation},
    {"OutBoxDeleteConfirm", 1, Use::Other},
    {"ShutdownWhileOnlineConfirm", 1, Use::Confirmation},
    {"ShowDownloadHelper", 1, Use::Information},
    {"ShowHostedUploadHelper", 1, Use::Information},
    {"HideTranscodeHelper", 0, Use::Other},
    {"UploadProfileCheck", 1, Use::Other},
    {"UploadPublicCheck", 1, Use::Other},
    {"UploadPrivateCheck", 1, Use::Other},
    {"UploadPrivateCheckSub", 1, Use::Other},
    {"HistoryDeleteConfirm", 1, Use::Confirmation},
    {"MissingWAB", 1, Use::Information},
    {"WarnAboutMixedMedia", 1, Use::Information},
    {"WarnNoMediaTypes", 1, Use::Information},
    {"HideAddWizard", 0, Use::Other},
    {"CancelAllDownloadWarning", 0, Use::Confirmation},
    {"CancelAllDownStreamWarning", 0, Use::Confirmation},
    {"CancelAllInviteWarning", 0, Use::Confirmation},
    {"CancelAllUploadWarning", 0, Use::Confirmation},
    {"CancelAllUpStreamWarning", 0, Use::Confirmation},
    {"SharingEmptyAlbumWarning", 0, Use::Confirmation},
};
// Adding or removing a row breaks the build until this count is changed too, so a key can't slip
// in or out unnoticed.
static_assert(std::size(kKeys) == 30);

// Notes the order in which the store is asked to change numbers.
class RecordingFilter : public CLiveOptionFilter {
public:
    int OnDWORDChange(const char* name, std::uint32_t, std::uint32_t) override
    {
        // Just the name is kept, because the test compares the order of the requests and reads the
        // values back from the store itself.
        changed.emplace_back(name);
        return 1;
    }
    std::vector<std::string> changed;
};

// Answers the message boxes that come up: No to a question, OK to a notice.
class MessageBoxCloser {
public:
    // Must be constructed before the dialog opens, since the modal call doesn't return until
    // something closes the dialog.
    MessageBoxCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // With no modal widget open the pointer is null and the cast gives null, so that tick
            // does nothing. Modal widgets of other types are left alone.
            if (auto* dialog = dynamic_cast<CKeyedMessageDlg*>(QApplication::activeModalWidget())) {
                ++shown;
                dialog->reject();
            }
        });
        m_timer.start();
    }
    int shown = 0;

private:
    QTimer m_timer;
};

class WarningOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        platform::RegistryReset();
        ASSERT_TRUE(settings.Open("Software\\Project Tulk\\Project Tulk\\2.0\\Warnings", &filter));
        // The filter is already attached here, so the test clears the recorded names before the
        // reset it wants to observe.
        SetWarningOptionDefaults(settings, true);
    }
    void TearDown() override
    {
        settings.Close();
        platform::RegistryReset();
    }

    std::uint32_t Value(const char* name)
    {
        // No default in the table is 99, so a failed read can't pass for a correct value.
        std::uint32_t value = 99;
        EXPECT_TRUE(settings.GetDWORD(name, value)) << name;
        return value;
    }

    // Whether the key's dialog shows itself at the key's present value.
    bool Shows(const WarningKey& key)
    {
        MessageBoxCloser closer;
        if (key.use == Use::Confirmation) {
            CYesNoWarnDlg question(std::string("Go on?"), key.name, nullptr, &settings);
            // ContactDeleteConfirm at 1 shows the question, the closer rejects it and the answer
            // is IDNO. At 0 nothing is shown, and the answer must be IDYES.
            const int answer = question.DoModal();
            // Unasked, the question is answered Yes.
            EXPECT_EQ(answer, closer.shown == 0 ? IDYES : IDNO) << key.name;
        } else {
            CDialogPromptView view;
            CPrompter prompter(view, &settings);
            (void)prompter.Ask(Prompt{IDS_PRODUCT_NAME, {}, key.name, PromptKind::Notice});
        }
        return closer.shown == 1;
    }

    tulk::test::TempHome home;
    RecordingFilter filter;
    // Declared after the filter and therefore destroyed before it, so the filter pointer given to
    // Open stays valid for the life of the store.
    CLiveOption settings;
};

TEST_F(WarningOptionsTest, EveryKeyHasItsDefaultItsMeaningAndComesBackOnReset)
{
    std::vector<std::string> order;
    for (const WarningKey& key : kKeys) {
        EXPECT_EQ(Value(key.name), key.byDefault) << key.name;
        if (key.use != Use::Other) {
            EXPECT_EQ(Shows(key), key.byDefault != 0) << key.name;
        }
        // Each number is flipped, 1 to 0 and 0 to 1, so a reset that did nothing would fail for
        // every key. This comes after Shows, which has to see the default.
        settings.SetDWORD(key.name, key.byDefault == 0 ? 1 : 0, true);
        order.emplace_back(key.name);
    }
    filter.changed.clear();

    SetWarningOptionDefaults(settings, false);
    // The reset asks the store as any change does, key by key in the table's order.
    EXPECT_EQ(filter.changed, order);
    for (const WarningKey& key : kKeys) {
        EXPECT_EQ(Value(key.name), key.byDefault) << key.name;
        if (key.use != Use::Other) {
            EXPECT_EQ(Shows(key), key.byDefault != 0) << key.name << " after the reset";
        }
    }
}

} // namespace
