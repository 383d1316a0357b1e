/*
 * Keeps the program's fixed texts in one constant array and finds them by numeric id. A lookup
 * goes through LoadStringResource, which asks StringMap for a hash index over the array and copies
 * out the text it finds. The index is built from the array on the first lookup and is only read
 * after that, so a new text needs just its id and its line in the array. StringTableEntries
 * bypasses the index and exposes the array itself, for callers that want to walk the entries.
 * Texts are stored raw: printf conversions, line breaks and trailing spaces reach the caller
 * exactly as written.
 */
#include "core/StringTable.h"

#include "core/StringIds.h"

#include <cinttypes>
#include <unordered_map>

namespace {

// One line per text: { id, "text" }, the id named in StringIds.h. Ids are
// unique; the order is free.
// 64-bit counts use PRId64 where the texts were written for a 64-bit printf
// conversion.
constexpr StringTableEntry kStringTable[] = {
    // Sign-in and server replies
    {IDS_BIND_NETWORK_ERROR, "An error occurred binding to your network interface.\nPlease ensure that you are connected to the Internet."},
    {IDS_SERVER_SIGNED_OUT, "An error occurred communicating with the Project Tulk server.  You will now be signed out."},
    {IDS_LOGGED_IN_ELSEWHERE, "Your Project Tulk account has logged in from a different location.  This client will now be logged out."},
    {IDS_BLANK, "                        "},
    {IDS_SEARCH_FAILED, "An error occurred processing this search request."},
    {IDS_SERVER_CONNECT_ERROR, "An error occurred connecting to the Project Tulk server."},
    {IDS_INVALID_LOGIN, "This Project Tulk username or password is invalid.  Please try again."},
    {IDS_CONNECTION_FAILED, "An error occurred connecting to the Project Tulk server.  Please ensure that your Internet connection is functioning correctly."},
    {IDS_SERVER_UNAVAILABLE, "The Project Tulk server is temporarily unavailable.  Please try again later."},
    {IDS_SERVER_SECURITY_ERROR, "The security credentials of the Project Tulk server could not be verified.  Please try again later.  If this problem persists, please contact Project Tulk technical support."},
    {IDS_PUBLIC_FILES_ALBUM, "Public Files"},
    {IDS_PRIVATE_FILES_ALBUM, "Private Files"},
    // Registry paths
    {IDS_PRODUCT_ROOT_KEY, "Software\\Project Tulk\\Project Tulk\\2.0"},
    {IDS_VERSION10_ROOT_KEY, "Software\\Project Tulk\\Project Tulk\\1.0"},
    {IDS_VERSION15_ROOT_KEY, "Software\\Project Tulk\\Project Tulk\\1.5"},
    {IDS_PRODUCT_VERSION, "2.0"},
    {IDS_PRODUCT_MACHINE_KEY, "Software\\Project Tulk\\Project Tulk\\2.0\\Application"},
    {IDS_VERSION15_GLOBAL_KEY, "Software\\QORV\\Vadro\\1.5"},
    {IDS_DATABASE_VERSION_FOLDER, "20-1"},
    // Levels of the user data folder
    {IDS_PRODUCT_FOLDER, "Project Tulk"},
    {IDS_DATABASE_FOLDER, "Project Tulk Database"},
    {IDS_TAMSEL_ROOT_KEY, "Software\\QORV\\Tamsel Share\\1.5"},
    {IDS_TAMSEL_GLOBAL_KEY, "Software\\QORV\\Vadro\\1.5"},
    // Default server addresses; both are settings that the network
    // directory refreshes.
    {IDS_DEFAULT_DIRECTORY_URL, "https://directory.projecttulk.net/NetworkDirectory"},
    {IDS_DEFAULT_SERVER_URL, "https://messages.projecttulk.net/"},
    // Sizes, rates and durations
    {IDS_SIZE_MB, "%.1lf MB"},
    {IDS_SIZE_KB, "%.1lf KB"},
    {IDS_COPY_OF, "Copy of "},
    {IDS_SIZE_GB, "%.1lf GB"},
    {IDS_SIZE_BYTES, "%" PRId64 " Bytes"},
    {IDS_DURATION_MINUTES, "%d:%02d"},
    {IDS_DURATION_HOURS, "%d:%02d:%02d"},
    {IDS_BITRATE_KBPS, "%d kbps"},
    {IDS_PROGRESS_MB, "%.1lf / %.1lf MB"},
    {IDS_PROGRESS_KB, "%.1lf / %.1lf KB"},
    {IDS_PROGRESS_GB, "%.1lf / %.1lf GB"},
    {IDS_PROGRESS_BYTES, "%" PRId64 " / %" PRId64 " Bytes"},
    {IDS_RATE_MB, "%.2lf MB/s"},
    {IDS_RATE_KB, "%.2lf KB/s"},
    {IDS_RATE_GB, "%.2lf GB/s"},
    {IDS_RATE_BYTES, "%" PRId64 " Bytes/s"},
    // Album names
    {IDS_DRIVE_ALBUM_PREFIX, "Drive "},
    // Message dialog
    {IDS_PRODUCT_NAME, "Project Tulk"},
    // Conversion of the previous version's database
    {IDS_CONVERTING_ALBUMS, "Converting albums..."},
    {IDS_CONVERTING_FILES, "Converting file information..."},
    {IDS_CONVERTING_DISK_FOLDERS, "Converting disk folder information..."},
    {IDS_CONVERTING_CONTACTS, "Converting contact information..."},
    {IDS_CONVERTING_IGNORED_CONTACTS, "Converting ignored contacts..."},
    {IDS_CONVERTING_SIGNATURES, "Converting Twinspot signatures..."},
    {IDS_CONVERTING_GROUPS, "Converting groups..."},
    {IDS_CONVERTING_IGNORED_FOLDERS, "Converting ignored folders..."},
    {IDS_CONVERTING_WATCHED_FOLDERS, "Converting watched folder information..."},
    {IDS_CONVERTING_SYSTEM, "Converting system information..."},
    {IDS_CONVERSION_SUCCEEDED, "Database update succeed - Starting Project Tulk 2.0"},
    {IDS_CONVERSION_FAILED, "Database conversion failed.  Please check disk space."},
    // Database maintenance
    {IDS_MAINTENANCE_TITLE, "Database Maintenance"},
    {IDS_MAINTENANCE_PROGRESS_TITLE, "Database Maintenance Progress"},
    {IDS_MAINTENANCE_NOT_COMPLETED,
     "The database maintenance function did not complete.  Please restart Project Tulk immediately."},
    {IDS_DATABASE_OPEN_FAILED, "The Tulk database failed to open!  Try reinstalling the program."},
    // Watermark dialogs
    {IDS_WM_NAME_PROMPT, "(Enter watermark name)"},
    {IDS_WM_LOGO_PROMPT, "(Click '...' to select a logo)"},
    {IDS_WM_TEXT_PROMPT, "(Enter watermark text)"},
    {IDS_WM_MANAGER_BANNER, "Manage your watermarks"},
    {IDS_WM_NAME_EXISTS, "The name you entered for the watermark already exists, do you wish to Rename it or Abort"},
    {IDS_WM_RENAME, "&Rename"},
    {IDS_WM_ABORT, "&Abort"},
    {IDS_WM_NO_WATERMARK, "No watermark"},
    {IDS_WM_NONE, "(None)"},
    {IDS_WM_EDIT_BANNER, "Edit Watermark"},
    {IDS_WM_CREATE_BANNER, "Create Watermark"},
    {IDS_WM_ORIENT_NORMAL, "Normal"},
    {IDS_WM_ORIENT_UPSIDE_DOWN, "Upside-down"},
    {IDS_WM_ORIENT_TOP_LEFT, "Top side left"},
    {IDS_WM_ORIENT_TOP_RIGHT, "Top side right"},
    {IDS_WM_USE_DEFAULT, "Use default: %s"},
    {IDS_WM_USE_DEFAULTS, "Use default: %s / %s / %s"},
    {IDS_WM_JUST_TOP_LEFT, "Top left"},
    {IDS_WM_JUST_TOP_CENTER, "Top center"},
    {IDS_WM_JUST_TOP_RIGHT, "Top right"},
    {IDS_WM_JUST_MIDDLE_LEFT, "Middle left"},
    {IDS_WM_JUST_CENTERED, "Centered"},
    {IDS_WM_JUST_MIDDLE_RIGHT, "Middle right"},
    {IDS_WM_JUST_BOTTOM_LEFT, "Bottom left"},
    {IDS_WM_JUST_BOTTOM_CENTER, "Bottom center"},
    {IDS_WM_JUST_BOTTOM_RIGHT, "Bottom right"},
    {IDS_WM_PREVIEW_BANNER, "Preview your watermark"},
    {IDS_WM_TEXT_SIZE, "Text size (%d%%)"},
    {IDS_WM_FONT_HEIGHT, "The font height as a %% of the height of the watermark: %d%%"},
    {IDS_WM_OPACITY, "Opacity (%d%%)"},
    {IDS_WM_FONT_SAMPLE, "AaBbCcDdEe"},
    // File names in lists
    {IDS_HIDE_FILE_EXTENSIONS, "0000"},
    // UI theme
    {IDS_UI_FONT_FACE, "Arial"},
    {IDS_THEME_COLOR_000, "255,255,255"},
    {IDS_THEME_COLOR_001, "255,255,255"},
    {IDS_THEME_COLOR_002, "0,0,0"},
    {IDS_THEME_COLOR_003, "0,0,0"},
    {IDS_THEME_COLOR_004, "255,255,255"},
    {IDS_THEME_COLOR_005, "240,240,240"},
    {IDS_THEME_COLOR_006, "230,230,230"},
    {IDS_THEME_COLOR_007, "120,120,120"},
    {IDS_THEME_COLOR_008, "195,209,253"},
    {IDS_THEME_COLOR_009, "192,192,192"},
    {IDS_THEME_COLOR_010, "234,233,238"},
    {IDS_THEME_COLOR_012, "46,106,197"},
    {IDS_THEME_COLOR_013, "178,180,191"},
    {IDS_THEME_COLOR_014, "255,255,255"},
    {IDS_THEME_COLOR_015, "0,0,0"},
    {IDS_THEME_COLOR_016, "0,0,0"},
    {IDS_THEME_COLOR_017, "128,128,128"},
    {IDS_THEME_COLOR_018, "228,233,243"},
    {IDS_THEME_COLOR_019, "84,114,157"},
    {IDS_THEME_COLOR_020, "192,192,255"},
    {IDS_THEME_COLOR_021, "64,64,64"},
    {IDS_THEME_COLOR_022, "231,235,240"},
    {IDS_THEME_COLOR_023, "0,0,0"},
    {IDS_THEME_COLOR_024, "130,130,153"},
    {IDS_THEME_COLOR_025, "32,32,32,"},
    {IDS_THEME_COLOR_026, "255,255,255"},
    {IDS_THEME_COLOR_027, "255,255,255"},
    {IDS_THEME_COLOR_028, "255,255,255"},
    {IDS_THEME_COLOR_029, "0,0,128"},
    {IDS_THEME_COLOR_030, "0,0,0"},
    {IDS_THEME_COLOR_031, "0,0,0"},
    {IDS_THEME_COLOR_032, "0,0,255"},
    {IDS_THEME_COLOR_033, "192,192,192"},
    {IDS_THEME_COLOR_034, "255,255,255"},
    {IDS_THEME_COLOR_035, "217,233,253"},
    {IDS_THEME_COLOR_036, "123,164,224"},
    {IDS_THEME_COLOR_037, "64,64,64"},
    {IDS_THEME_COLOR_038, "235,235,235"},
    {IDS_THEME_COLOR_039, "70,70,70"},
    {IDS_THEME_COLOR_040, "240,243,246"},
    {IDS_THEME_COLOR_041, "32,32,32"},
    {IDS_THEME_COLOR_042, "250,250,250"},
    {IDS_THEME_COLOR_043, "#0000FF"},
    {IDS_THEME_COLOR_044, "228,233,243"},
    {IDS_THEME_COLOR_045, "#FF0000"},
    {IDS_THEME_COLOR_046, "#0000FF"},
    {IDS_THEME_COLOR_047, "#8080FF"},
    {IDS_THEME_COLOR_048, "#800080"},
    {IDS_THEME_COLOR_049, "255,255,255"},
    {IDS_THEME_COLOR_050, "255,255,0"},
    {IDS_THEME_COLOR_051, "255,255,255"},
    {IDS_THEME_COLOR_052, "214,220,230"},
    {IDS_THEME_COLOR_053, "#FFFFFF"},
    {IDS_THEME_COLOR_054, "#383840"},
    {IDS_THEME_COLOR_055, "48,56,106"},
    {IDS_THEME_COLOR_056, "165,208,238"},
    {IDS_THEME_COLOR_057, "88,109,126"},
    {IDS_THEME_COLOR_058, "#000000"},
    {IDS_THEME_COLOR_059, "255,255,255"},
    {IDS_THEME_COLOR_060, "0,0,0"},
    {IDS_THEME_COLOR_061, "160,160,160"},
    {IDS_THEME_COLOR_062, "227,227,227"},
    {IDS_THEME_COLOR_063, "240,240,240"},
    {IDS_THEME_COLOR_064, "202,211,223"},
    {IDS_THEME_COLOR_065, "#FFFFFF"},
    {IDS_THEME_COLOR_066, "136,136,255"},
    {IDS_THEME_COLOR_067, "175,175,255"},
    {IDS_THEME_COLOR_068, "210,210,255"},
    {IDS_THEME_COLOR_069, "238,238,255"},
    {IDS_THEME_COLOR_070, "249,249,255"},
    {IDS_THEME_COLOR_071, "249,249,255"},
    {IDS_THEME_COLOR_072, "136,136,136"},
    {IDS_THEME_COLOR_073, "175,175,175"},
    {IDS_THEME_COLOR_074, "210,210,210"},
    {IDS_THEME_COLOR_075, "238,238,238"},
    {IDS_THEME_COLOR_076, "249,249,249"},
    {IDS_THEME_COLOR_077, "249,249,249"},
    {IDS_THEME_COLOR_078, "0,0,0"},
    {IDS_THEME_COLOR_079, "240,240,240"},
    {IDS_THEME_COLOR_080, "128,128,128"},
    {IDS_THEME_COLOR_081, "0,0,64"},
    {IDS_THEME_COLOR_082, "255,255,255"},
    {IDS_THEME_COLOR_083, "0,0,255"},
    {IDS_THEME_COLOR_084, "0,128,0"},
    {IDS_THEME_COLOR_085, "128,128,255"},
    {IDS_THEME_COLOR_086, "128,128,255"},
    {IDS_THEME_COLOR_087, "255,0,255"},
    {IDS_THEME_COLOR_088, "255,255,255"},
    {IDS_THEME_COLOR_089, "86,112,151"},
    {IDS_THEME_COLOR_090, "#808080"},
    {IDS_THEME_COLOR_091, "#808080"},
    {IDS_THEME_COLOR_092, "#C0C0C0"},
    {IDS_THEME_COLOR_093, "#E0E0E0"},
    {IDS_THEME_COLOR_094, "#FFFFFF"},
    {IDS_THEME_COLOR_095, "#FFFFFF"},
    {IDS_THEME_COLOR_096, "128,128,255"},
    {IDS_THEME_COLOR_097, "245,245,255"},
    {IDS_THEME_COLOR_098, "245,245,245"},
    {IDS_THEME_COLOR_099, "128,128,254"},
    {IDS_THEME_COLOR_100, "128,128,224"},
    {IDS_THEME_COLOR_101, "60,0,0"},
    // File information panel and viewer
    {IDS_NOT_AVAILABLE, "(Not available)"},
    {IDS_AUDIO_FILE_TITLE, "Audio file"},
    {IDS_FILE_INFO_CAPTIONS, "Name:\nDescription:\nSize:\nDuration:\nBit rate:"},
    {IDS_ERROR_DECODING, "Error Decoding"},
    // Selection list box header
    {IDS_LIST_HEADER_FONT, "Arial"},
    {IDS_LIST_HEADER_NEW, "New"},
    {IDS_LIST_HEADER_DELETE, "Delete"},
    // Text measuring
    {IDS_AVERAGE_CHARS_SAMPLE, "AWI aeiuowstm"},
    // Scripted packages, web links and the product update
    {IDS_PACKAGES_KEY, "SOFTWARE\\Project Tulk\\Project Tulk\\2.0\\Packages"},
    {IDS_DEFAULT_REDIRECT_URL, "https://www.projecttulk.net/clientaction"},
    {IDS_UPDATE_QUESTION, "A new version of Project Tulk is available.\n\nWould you like to upgrade now?"},
    {IDS_UPDATE_QUESTION_MANDATORY, "A new version of Project Tulk is available.  You must upgrade to continue using "
                                    "Project Tulk.\n\nWould you like to upgrade now?"},
    {IDS_UPDATE_BANNER, "Project Tulk Automatic Update"},
    {IDS_UPDATE_NOT_VERIFIED,
     "This update could not be verified.  Please visit the Project Tulk website to download this update."},
    {IDS_FLASH_PLAYER_NEEDED, "Project Tulk requires the Macromedia Flash Player v7.0 or higher.\n\nTo download "
                              "the player, visit:\nhttps://get.adobe.com/flashplayer/"},
    {IDS_ACKNOWLEDGEMENTS, "Acknowledgements"},
    {IDS_ACKNOWLEDGE_FILE, "Acknowledge.rtf"},
    {IDS_SEARCH_NO_RESULTS, "Search complete.  No results were found."},
    {IDS_YES, "Yes"},
    {IDS_NO, "No"},
    {IDS_CHOOSE_FOLDER, "Choose folder"},
    // Dates for display
    {IDS_DATE_DISPLAY, "%s %02u  %u  %02u:%02u"},
    {IDS_NO_DATE_SET, "No date set"},
    {IDS_MONTH_JANUARY, "January"},
    {IDS_MONTH_FEBRUARY, "February"},
    {IDS_MONTH_MARCH, "March"},
    {IDS_MONTH_APRIL, "April"},
    {IDS_MONTH_MAY, "May"},
    {IDS_MONTH_JUNE, "June"},
    {IDS_MONTH_JULY, "July"},
    {IDS_MONTH_AUGUST, "August"},
    {IDS_MONTH_SEPTEMBER, "September"},
    {IDS_MONTH_OCTOBER, "October"},
    {IDS_MONTH_NOVEMBER, "November"},
    {IDS_MONTH_DECEMBER, "December"},
    // Thumbnail views
    {IDS_MEDIA_PICTURE_LINE, "%d by %d pixels"},
    {IDS_MEDIA_VIDEO_LINE, "%d by %d pixels @ %s - %s"},
    {IDS_MEDIA_AUDIO_LINE, "%s - %s"},
    {IDS_MEDIA_UNKNOWN_LINE, "Unknown file format"},
    {IDS_ALBUM_PUBLIC, "Public"},
    {IDS_ALBUM_PRIVATE, "Private"},
    {IDS_ALBUM_ADULT, "Adult"},
    {IDS_ALBUM_GENERAL, "General"},
    {IDS_ALBUM_ONLINE, "Online"},
    {IDS_ALBUM_OFFLINE, "Offline "},
    {IDS_ALBUM_FILE_COUNT, "Files: %d"},
    {IDS_ALBUM_LAST_UPDATED, "Last updated: %s"},
    {IDS_CAPTION_SAMPLE, "Whga"},
};

// Gives the id-to-text index, which spares each lookup a scan of the whole array. The map holds
// pointers to the string literals rather than copies, and this is sound because literals live as
// long as the program does. It is handed out as a const reference, so callers can search it but
// not add or replace texts. Two ids may share one wording and still be separate entries: 8379 and
// 14388 both lead to the same registry path, and either can be changed without touching the other.
const std::unordered_map<unsigned, const char*>& StringMap()
{
    // A function-level static is initialised when control first reaches it, and the language makes
    // other threads wait while one of them does so. No lock is therefore needed here, and since
    // nothing changes the map afterwards, concurrent lookups are fine. The array is a compile-time
    // constant, so it is ready even if the first lookup comes from the start-up code of another
    // static object. If building the map runs out of memory, the exception leaves this function
    // and the next call tries again from the beginning.
    static const std::unordered_map<unsigned, const char*> map = [] {
        std::unordered_map<unsigned, const char*> m;
        // emplace does not overwrite: if an id were listed twice, the first line would win and the
        // later text could never be found by id, with no error to show for it. This is why the ids
        // have to be unique. The position of a line has no other effect on a lookup. For example,
        // the entry for 24009 stores that number as the key and a pointer to "Copy of " as the
        // value.
        for (const StringTableEntry& e : kStringTable)
            m.emplace(e.id, e.text);
        // Returning the finished local initialises the static directly or by a move, so the
        // entries are not copied one by one. Making the static const is possible only because the
        // filling happens inside this lambda.
        return m;
    }();
    return map;
}

} // namespace

// Looks the id up and returns its own copy of the text, or nullopt for an id that is not in the
// table. A text with conversions comes back unformatted, and the caller must pass arguments that
// match it in type and order. For example, 24014 gives "%d:%02d", which printf turns into "3:05"
// for 3 and 5, while 24013 needs a 64-bit integer. A text written for printf doubles its percent
// signs, so "Opacity (%d%%)" with 40 becomes "Opacity (40%)", and shown without formatting it
// would keep both signs.
std::optional<std::string> LoadStringResource(unsigned id)
{
    const auto& map = StringMap();
    // find is used rather than the subscript operator, which would insert missing ids and does not
    // compile on a const map.
    const auto it = map.find(id);
    // A missing id is reported apart from any text, so a caller can tell it from an entry that is
    // blank or made of spaces. The iterator must not be read in this case, hence the test before
    // the return below.
    if (it == map.end())
        return std::nullopt;
    // Copies up to the terminating null, so spaces at the end survive: "Copy of " stays eight
    // characters long and a file name can be appended directly. The caller owns the result and may
    // change it without affecting the table or later lookups.
    return std::string(it->second);
}

// Gives a read-only view of every entry, in the order written above, which the hash map would not
// preserve. Nothing is copied: the span points at the constant array, so it and the text pointers
// in it stay valid for the whole run and must not be freed. It does not build the index. A walk
// would also show both lines of a repeated id, whereas a lookup shows only the first, so this view
// suits a check that ids are unique.
std::span<const StringTableEntry> StringTableEntries()
{
    // The span takes its length from the array type, so adding or removing a line above needs no
    // count to be updated.
    return kStringTable;
}
