/*
 * Keeps one table of number options with their defaults and walks it either to register them or to
 * reset them, so both passes share the same names and values. On a new store the registering pass
 * has to come first, because SetDWORD ignores names it does not know.
 */
#include "core/settings/WarningOptions.h"

#include "core/settings/LiveOption.h"

#include <array>
#include <cstdint>

namespace {

struct WarningOption {
    const char* name;
    std::uint32_t value;
};

// The count must match the rows: with fewer rows the rest would be zero-filled, and their null
// names cannot become the std::string that RegisterDWORD takes.
constexpr std::array<WarningOption, 30> kWarnings {{
    {"ReciprocalAcceptanceAuto", 0},   {"ReciprocalAcceptanceDefault", 0}, {"ReciprocalAcceptanceWarning", 1},
    {"ConfirmImageCopy", 1},           {"DoImageCopy", 0},                 {"InviteFwdAllowed", 0},
    {"AlbumDeleteConfirm", 1},         {"ContactDeleteConfirm", 1},        {"GroupDeleteConfirm", 1},
    {"FileDeleteConfirm", 1},          {"OutBoxDeleteConfirm", 1},         {"ShutdownWhileOnlineConfirm", 1},
    {"ShowDownloadHelper", 1},         {"ShowHostedUploadHelper", 1},      {"HideTranscodeHelper", 0},
    {"UploadProfileCheck", 1},         {"UploadPublicCheck", 1},           {"UploadPrivateCheck", 1},
    {"UploadPrivateCheckSub", 1},      {"HistoryDeleteConfirm", 1},        {"MissingWAB", 1},
    {"WarnAboutMixedMedia", 1},        {"WarnNoMediaTypes", 1},            {"HideAddWizard", 0},
    {"CancelAllDownloadWarning", 0},   {"CancelAllDownStreamWarning", 0},  {"CancelAllInviteWarning", 0},
    {"CancelAllUploadWarning", 0},     {"CancelAllUpStreamWarning", 0},    {"SharingEmptyAlbumWarning", 0},
}};

} // namespace

void SetWarningOptionDefaults(CLiveOption& settings, bool registerThem)
{
    for (const WarningOption& option : kWarnings) {
        // Registering replaces the whole record, including a value not yet flushed. A reset
        // changes the value in memory only, may be vetoed by the store's filter, and reaches the
        // registry with the next Flush.
        if (registerThem)
            settings.RegisterDWORD(option.name, "Application", option.value, true);
        else
            settings.SetDWORD(option.name, option.value, false);
    }
}
