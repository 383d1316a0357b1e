/*
 * Runs the options dialog over the user's settings and then carries out what the accepted changes
 * call for. The values that matter are read before the dialog opens and compared afterwards,
 * because its pages work on the same settings. The events for a changed adult-content setting fire
 * even offline, while profile uploads and the discovery query wait for IsOnline. The result is 1
 * for OK, and 2 for a dialog closed otherwise or missing settings.
 */
#include "ui/account/options/windows/ShowOptionsDialog.h"

#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/VadroNetCore.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/account/options/IOptionControl.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/ProfileUpdateDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"

#include <cstdint>
#include <vector>

namespace {

// A missing option reads as 0, so the before and after comparisons treat missing and 0 as the
// same.
std::uint32_t Number(CLiveOption& settings, const char* name)
{
    std::uint32_t value = 0;
    return settings.GetDWORD(name, value) != 0 ? value : 0;
}

OptionDateBytes Birthday(CLiveOption& settings)
{
    OptionDateBytes bytes{};
    (void)settings.GetBinary("UserBirthday", bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// Every confirmed or requested contact hears that its album tree changed.
void TellContactsAlbumTreesChanged()
{
    CBaseCollection* const contacts = ContactCollection.load();
    if (contacts == nullptr)
        return;
    std::vector<CLiveObject*> objects;
    contacts->GetObjects(objects);
    for (CLiveObject* object : objects) {
        const auto* contact = dynamic_cast<CLiveContactObject*>(object);
        if (const CT_ContactBaseInfo* record = contact ? contact->GetTableRecord() : nullptr;
            record && IsConfirmedContact(*record, true)) {
            EV_CONTACT_ALBUM_TREE_CHANGE.Fire(record->UserGUID.GetValue());
        }
        // Sits outside the test so that objects that are not contacts, or not confirmed ones, are
        // released too.
        object->Release();
    }
}

// The uploads the frame's change flags ask for; the new password is kept
// only once the server took the identity that carried it.
void UploadProfileChanges(CLiveOption& settings, const COptsDlg& dialog)
{
    if (!dialog.IsIdentityChanged() && !dialog.IsProfileChanged() && !dialog.IsAvatarChanged())
        return;
    CProfileUpdateDlg update(settings, dialog.IsIdentityChanged(), dialog.IsProfileChanged(),
                             dialog.IsAvatarChanged(), nullptr);
    // The password has to be in place before RunModal starts the update.
    if (dialog.NewPassword())
        update.SetIdentityPassword(*dialog.NewPassword());
    // IDOK alone does not count as success, since the dialog can also report a failure through
    // HasFailed.
    const bool uploaded = RunModal(update) == IDOK && !update.HasFailed();
    if (!uploaded) {
        (void)ShowMessageDlg(IDS_IDENTITY_UPDATE_FAILED, IDB_MESSAGE_BANNER);
    } else if (dialog.NewPassword()) {
        if (!StoreNetworkPassword(settings, *dialog.NewPassword())) {
            std::string user;
            (void)settings.GetStdString("Username", user);
            ShowPasswordNotKept(user);
        }
        (void)settings.Flush();
    }
    // Fires after a failed upload as well, but not when no change flag was set, as that case
    // returned at the top.
    EV_MY_PROFILE_CHANGE.Fire();
}

} // namespace

int ShowOptionsDialog(unsigned startPage, unsigned pageMask, VadroNetCore* core, QWidget* parent)
{
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return 2;
    const std::uint32_t adult = Number(*settings, "ShowAdultContent");
    const std::uint32_t search = Number(*settings, "SearchLocalNetwork");
    const OptionDateBytes birthday = Birthday(*settings);

    COptsDlg dialog(*settings, pageMask, startPage, parent);
    if (RunModal(dialog) != IDOK)
        return 2;

    if (Number(*settings, "ShowAdultContent") != adult)
        TellContactsAlbumTreesChanged();
    if (const OptionDateBytes now = Birthday(*settings); now != birthday) {
        settings->SetBinary("UserBirthday", now.data(), static_cast<std::uint32_t>(now.size()), false);
        settings->SetDWORD("UserBirthdaySet", 1, false);
    }
    if (IsOnline()) {
        UploadProfileChanges(*settings, dialog);
        const std::uint32_t searchNow = Number(*settings, "SearchLocalNetwork");
        // The query goes out only when the option changed to a nonzero value: 0 to 1 sends it, 1
        // to 0 or an unchanged 1 does not.
        if (searchNow != search && searchNow != 0 && core != nullptr)
            (void)core->BroadcastDiscoveryQuery();
    }
    return 1;
}

// The mask 0xE0 is 0x20, 0x40 and 0x80 together, and the dialog opens on the first of these. True
// means it was closed with OK; cancelling and missing settings both give false.
bool ShowProfileOptions(QWidget* parent)
{
    // Its pages hold no connection setting, so no core is needed.
    return ShowOptionsDialog(COptsDlg::kPageMoreAboutMe, COptsDlg::kExtendedBioPages, nullptr, parent) == 1;
}
