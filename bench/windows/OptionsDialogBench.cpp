// The wait from the Options command to the options dialog's first painted
// frame: every page of the program made, the frame opened on its first page
// and drawn offscreen. Beside it, a plain Qt dialog with as many line edits
// as the pages hold, made and drawn the same way. Prints each time and the
// ratio; each the fastest of kRuns runs.
// Run by hand: build/bench/options_dialog_bench
#include "core/settings/LiveOption.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptionDialog_Transcode.h"
#include "ui/account/options/windows/OptionPageFactories.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 7;

double FastestMs(const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void RegisterProfileOptions(CLiveOption& settings)
{
    for (const char* name : {"Username", "ScreenName", "EmailAddress", "UserFullName", "UserCity", "UserCountry",
                             "UserBio", "UserEmail", "UserURL", "AvatarFileGUID"})
        settings.RegisterString(name, "Profile", "", false);
    settings.RegisterString("LastAvatarDir", "Application", "C:\\", false);
    settings.RegisterDWORD("UserGender", "Profile", 2, false);
    settings.Register("UserBirthday", "Profile", CLiveOption::OPTION_BINARY, 0);
    settings.SetString("ScreenName", "Ann", true);
    settings.SetString("UserFullName", "Ann Example", true);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GetUiTheme().Init();
    CLiveOption settings;
    RegisterProfileOptions(settings);
    // "Media Streams" as the application registers it, without a view's files.
    (void)SetOptionPageFactory(COptsDlg::kPageTranscode, [](CLiveOption& options) -> std::unique_ptr<COptionDialog> {
        return std::make_unique<COptionDialog_Transcode>(options, nullptr);
    });

    int edits = 0;
    std::size_t pages = 0;
    const double options = FastestMs([&] {
        COptsDlg dialog(settings, COptsDlg::kAllPages, COptsDlg::kPageIdentity, nullptr);
        dialog.InitDialog();
        const QPixmap frame = dialog.grab();
        edits = static_cast<int>(dialog.findChildren<QLineEdit*>().size());
        pages = dialog.Pages().size();
        if (frame.isNull())
            std::fprintf(stderr, "the options dialog drew nothing\n");
    });
    const double plain = FastestMs([&] {
        QDialog dialog;
        std::vector<std::unique_ptr<QLineEdit>> lines;
        for (int i = 0; i < edits; ++i)
            lines.push_back(std::make_unique<QLineEdit>(&dialog));
        const QPixmap frame = dialog.grab();
        lines.clear();
    });
    std::printf("options dialog, Options command to first paint (%zu pages, %d edits): %.2f ms\n", pages, edits,
                options);
    std::printf("plain Qt dialog with as many edits, made and painted:        %.2f ms\n", plain);
    std::printf("ratio: %.1f\n", plain > 0 ? options / plain : 0.0);
    return 0;
}
