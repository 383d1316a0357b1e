/*
 * Fills a profile's option store with the names, sections, types and defaults that the session's
 * other code reads. RegisterUserSettingsSchema is the entry point and calls the group functions in
 * a fixed order; the small helpers above them separate options that have a default from those that
 * have none. Beyond plain registration, the picture and program folders are looked up on this
 * machine, the three folder options also make their folder on disk, and RegisterProfile reads a
 * stored value back to decide whether the birthday is blanked. The store must be open before any
 * of this runs.
 */
#include "app/SettingsSchema.h"

#include "core/settings/LiveOption.h"
#include "core/settings/WarningOptions.h"
#include "core/files/PathHelpers.h"
#include "core/text/StartupStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// CVadroApp repeats some of these names as literals when it carries older settings over and when
// it marks the ignored-folder presets as added, so a changed spelling has to be changed there too.
constexpr const char* kNetwork = "Network";
constexpr const char* kRunOnce = "RunOnce";
constexpr const char* kProfile = "Profile";
constexpr const char* kApplication = "Application";
constexpr const char* kImages = "Images";

// The root of the file system stands in for the system drive's root where
// a folder default has nothing better.
constexpr const char* kDriveRoot = "/";

// A missing string resource becomes empty text instead of an error, so a default built from it is
// merely shorter: a folder option would then name the documents folder itself.
std::string LoadText(unsigned id)
{
    return LoadStringResource(id).value_or(std::string());
}

struct NumberOption {
    const char* name;
    std::uint32_t value;
};

// Registers an option that has no default. Callers such as CVadroApp::InitUserIdentity take a
// failed read of one as the sign that nothing is stored yet, so giving such an option a default
// here would stop them from making the value.
void Kept(CLiveOption& s, const char* name, const char* section, CLiveOption::OptionType type)
{
    s.Register(name, section, type, 0);
}

// The numbers are defaults for kept options that share one section; an option that must not be
// kept has to be registered on its own, as ActiveSlots is.
void KeptNumbers(CLiveOption& s, const char* section, std::initializer_list<NumberOption> options)
{
    for (const NumberOption& option : options)
        s.RegisterDWORD(option.name, section, option.value, true);
}

// Callers append a folder name straight to the result without adding a separator. The fallback "/"
// ends in one, so with a folder name of "Pictures" it gives "/Pictures".
std::string DocumentsBase()
{
    std::string folder;
    return GetPersonalFolder(folder) ? folder : std::string(kDriveRoot);
}

void RegisterFolderOption(CLiveOption& s, const char* name, unsigned folderNameId)
{
    // The folder is made before the option is registered, but the registration does not depend on
    // it. Just the last level is made: when the documents folder itself is missing, the call fails
    // and the path is registered all the same.
    const std::string folder = DocumentsBase() + LoadText(folderNameId);
    std::error_code error;
    std::filesystem::create_directory(folder, error); // a failure still leaves the default
    s.RegisterString(name, kApplication, folder, true);
}

void RegisterNetworkIdentity(CLiveOption& s)
{
    Kept(s, "MachineGUID", kNetwork, CLiveOption::OPTION_STRING);
    Kept(s, "ClientGUID", kNetwork, CLiveOption::OPTION_STRING);
    Kept(s, "ListenPort", kNetwork, CLiveOption::OPTION_DWORD);
    Kept(s, "IPAddress", kNetwork, CLiveOption::OPTION_STRING);
    Kept(s, "IsFirewalled", kNetwork, CLiveOption::OPTION_DWORD);
    s.RegisterString("NetworkDirectoryURL", kNetwork, LoadText(IDS_DEFAULT_DIRECTORY_URL), true);
    s.RegisterString("ServerURL", kNetwork, LoadText(IDS_DEFAULT_SERVER_URL), true);
    // SearchURL starts with the same text as ServerURL but is an option of its own, so either can
    // be changed without the other.
    s.RegisterString("SearchURL", kNetwork, LoadText(IDS_DEFAULT_SERVER_URL), true);
    KeptNumbers(s, kNetwork, {{"PingUpdateFrequency", 600}, {"PublicAlbumUpdateFrequency", 30}, {"RoutingServerPingFrequency", 60}});
    s.RegisterString("RequiredTwinspotSignatureType", kNetwork, "0001", true);
    // The false flag marks these as not kept: the home proxy is a matter of the running session
    // and starts from these defaults.
    s.RegisterString("HomeProxyNodeID", kNetwork, "", false);
    s.RegisterString("HomeProxyHostname", kNetwork, "localhost", false);
    s.RegisterDWORD("HomeProxyPort", kNetwork, 0, false);
    // The current status is not kept while the sticky one is, so a status meant to last beyond the
    // session has to be written to StickyOnlineStatus.
    s.RegisterString("OnlineStatus", kNetwork, "0000", false);
    s.RegisterString("StickyOnlineStatus", kNetwork, "0000", true);
}

void RegisterAccountAndWindow(CLiveOption& s)
{
    // "Password" is read only to move an older profile's value into the
    // credential store (core/settings/NetworkPassword.h), which then empties it.
    for (const char* name : {"Username", "Password", "PublicKey", "PrivateKey"})
        Kept(s, name, kProfile, CLiveOption::OPTION_STRING);
    s.RegisterString("ISOLanguage", kProfile, "en", true);
    s.RegisterString("ISOCountry", kProfile, "us", true);
    s.RegisterString("Version", kApplication, "2.0.0.1", false);
    s.RegisterDWORD("DisableDefaultPrepopSelect", kApplication, 0, true);
    Kept(s, "WindowPosition", kApplication, CLiveOption::OPTION_BINARY);
    KeptNumbers(s, kApplication, {{"AutoLogin", 1},
                     {"PlaySounds", 1},
                     {"OfflineExpanded", 1},
                     {"SetAutoAway", 1},
                     {"AutoAwayTime", 5},
                     {"LastAlbumCounter", 0},
                     {"LastSubAlbumCounter", 0}});
    Kept(s, "DefaultEditor", kApplication, CLiveOption::OPTION_STRING);
}

void RegisterComputedFolders(CLiveOption& s)
{
    // Both album folders start at the pictures folder, written with a closing "/". With a
    // documents folder of "/home/u/" and the name "Pictures" this gives "/home/u/Pictures/".
    const std::string pictures = DocumentsBase() + LoadText(IDS_MY_PICTURES) + "/";
    s.RegisterString("LastAlbumBrowsedFolder", kApplication, pictures, true);
    s.RegisterString("LastAlbumScanFolder", kApplication, pictures, true);
    for (const char* name : {"LastShellBrowsedFolder", "LastShellCopyFolder", "LastAvatarDir", "LastSampleDir"})
        s.RegisterString(name, kApplication, kDriveRoot, true);
    // Cleared on failure so that nothing the lookup may have written is taken for a folder; the
    // editor folder then defaults to empty text.
    std::string programs;
    if (!GetProgramFilesFolder(programs))
        programs.clear();
    s.RegisterString("LastEditorFolder", kApplication, programs, true);
}

void RegisterProfile(CLiveOption& s)
{
    s.RegisterDWORD("ChatAvailability", kProfile, 0, true);
    for (const char* name : {"UserFullName", "UserOrganization", "UserTitle", "UserStreetAddress", "UserCity",
                             "UserProvince", "UserCountry", "UserPostalCode", "UserPhoneHome", "UserPhoneWork",
                             "UserPhoneFax", "UserPhoneMobile", "UserEmail", "UserURL"})
        Kept(s, name, kProfile, CLiveOption::OPTION_STRING);
    s.RegisterDWORD("UserGender", kProfile, 0, true);
    for (const char* name : {"UserBio", "AvatarFileGUID", "AvatarMD5"})
        Kept(s, name, kProfile, CLiveOption::OPTION_STRING);
    s.RegisterDWORD("UserBirthdaySet", kProfile, 0, true);
    Kept(s, "UserBirthday", kProfile, CLiveOption::OPTION_BINARY);
    // The flag and the date must both be registered before this point, since the flag is read and
    // the date written here. Any flag other than 1 blanks the date: a new profile has the default
    // 0 and gets 16 zero bytes, while a stored 1 leaves the stored date alone.
    std::uint32_t birthdaySet = 0;
    if (!s.GetDWORD("UserBirthdaySet", birthdaySet) || birthdaySet != 1) {
        const std::array<std::uint8_t, 16> noDate {}; // an all-zero SYSTEMTIME
        s.SetBinary("UserBirthday", noDate.data(), static_cast<std::uint32_t>(noDate.size()), false);
    }
}

void RegisterConnection(CLiveOption& s)
{
    KeptNumbers(s, kNetwork, {{"HasAskedForConnectionType", 0}, {"ConnectionType", 1}, {"TotalSlots", 1}});
    // The number of slots is kept but the number in use is not, so the count begins at 0 rather
    // than at what an earlier session left behind.
    s.RegisterDWORD("ActiveSlots", kNetwork, 0, false);
    KeptNumbers(s, kNetwork, {{"UseUPNPPortForwarding", 1},
                     {"SearchLocalNetwork", 1},
                     {"StreamWriterTimeout", 60},
                     {"TrafficMaxDownloads", 5},
                     {"TrafficMaxUploads", 5},
                     {"TrafficMaxResults", 50},
                     {"DisableAttemptLocalNetwork", 0}});
}

void RegisterRemainingApplication(CLiveOption& s)
{
    // The options are grouped by their default, not by their meaning: this list starts at 1, the
    // next at 0, and the table after them holds the other numbers. To change one default, move its
    // name to the fitting group and leave no second registration behind, because the later one
    // wins.
    for (const char* name :
         {"StartWithWindows", "ExitToTray", "SortBy", "AlbumScanNaming", "AlbumScanPrivate", "AlbumScanSubDirs",
          "AlbumScanMakeThumbs", "PublicSearchEnabled", "SortByChooser", "InboxSignalInvite", "InboxSignalComments",
          "InboxSignalShares", "ShowWatermarks", "RelayOnline", "ResampleQuality", "UseMAPI", "PlayOnDblClickLocal",
          "PlayOnDblClickRemote", "DoScanImage", "DoScanVideo", "DoScanAudio"})
        s.RegisterDWORD(name, kApplication, 1, true);
    for (const char* name :
         {"AlbumScanSharingState", "AlbumScanOffline", "AlbumScanAdult", "SearchContactType", "SearchPeerOnline",
          "SearchPeerPublic", "KeepShareMessage", "InboxSignalContact", "InboxSignalAlbum", "PrivateAlbumsUsed",
          "PublicAlbumsUsed", "ChatTimestamp", "WatermarkSamplesCreated", "BrowsingBeAnon", "ViewedHistorySort"})
        s.RegisterDWORD(name, kApplication, 0, true);
    KeptNumbers(s, kApplication, {{"ThumbStyle", 2},
                      {"ThumbStyleChooser", 2},
                      {"DefaultLocalPreview", 2},
                      {"DefaultRemoteSize", 2},
                      {"AlbumHistorySort", 2},
                      {"ImageHistorySort", 2},
                      {"MaxPublicUpload", 2000},
                      {"PrivateAlbumsRemaining", 10},
                      {"PublicAlbumsRemaining", 10},
                      {"AllowedImagesPerAlbum", 20},
                      {"NumDaysHosted", 30}});
    Kept(s, "RedirectURL", kNetwork, CLiveOption::OPTION_STRING);
    s.RegisterDWORD("AdRunningTime", kApplication, 30000, true);
    for (const char* name :
         {"PersonalMsg", "PersonalMsgAlbums", "SampleFileGUID", "PendingServerCoupons", "LastChatLogFile",
          "DefaultSmallWatermark", "DefaultMediumWatermark", "DefaultLargeWatermark", "WatermarkPreviewFile",
          "WatermarkPreviewAlbumGUID",
          // The member's vCard address books, separated by ";".
          "AddressBookFiles"})
        s.RegisterString(name, kApplication, "", true);
}

} // namespace

void RegisterDownloadDirectory(CLiveOption& settings)
{
    RegisterFolderOption(settings, "DownloadDirectory", IDS_DOWNLOADS_FOLDER);
}

void RegisterRelayDirectory(CLiveOption& settings)
{
    RegisterFolderOption(settings, "RelayDirectory", IDS_RELAY_FOLDER);
}

void RegisterCopiesRootDirectory(CLiveOption& settings)
{
    RegisterFolderOption(settings, "CopiesRootDirectory", IDS_COPIES_FOLDER);
}

// Expects an open store and is called through CVadroApp::RegisterUserSettings, before the service
// settings point at this store. The calls may be regrouped only where no name is registered twice.
void RegisterUserSettingsSchema(CLiveOption& s)
{
    // Has no default on purpose: CVadroApp::InitUserIdentity makes a new id when this one cannot
    // be read, and leaves an existing one as it is.
    Kept(s, "LocalClientGUID", kNetwork, CLiveOption::OPTION_STRING);
    s.RegisterDWORD("InitialContactAdded", kRunOnce, 0, true);
    s.RegisterDWORD("SystemEditorsDiscovered", kRunOnce, 0, true);
    RegisterNetworkIdentity(s);
    RegisterAccountAndWindow(s);
    RegisterComputedFolders(s);
    s.RegisterDWORD("PreferenceAccess", kApplication, 1, true);
    s.RegisterDWORD("PreferenceOffline", kApplication, 0, true);
    s.RegisterString("LastSelectedAlbumGuid", kApplication, "", true);
    s.RegisterString("LastSelectedAlbumTargetGuid", kApplication, "", true);
    s.RegisterDWORD("TrayBalloonViewsLeft", kApplication, 3, true);
    Kept(s, "ScreenName", kProfile, CLiveOption::OPTION_STRING);
    Kept(s, "EmailAddress", kProfile, CLiveOption::OPTION_STRING);
    for (const char* name : {"DefaultImageRating", "ShowAdultContent", "DefaultDownloadSize", "ImageSelectMinSize"})
        s.RegisterDWORD(name, kImages, 0, true);
    s.RegisterString("ShowAdultPassword", kImages, "", true);
    RegisterProfile(s);
    RegisterConnection(s);
    RegisterRemainingApplication(s);
    SetWarningOptionDefaults(s, true);
    // From here on registering also touches the disk, as each of the three calls tries to make its
    // folder.
    RegisterDownloadDirectory(s);
    RegisterRelayDirectory(s);
    RegisterCopiesRootDirectory(s);
}
