#pragma once

// Ids of the string table's texts (core/text/StringTable.cpp), named after what
// each text says. Code names a text only through these.

// Registry paths (below HKEY_CURRENT_USER unless said otherwise)
inline constexpr unsigned IDS_PRODUCT_ROOT_KEY = 6585;        // this version's settings key
inline constexpr unsigned IDS_VERSION10_ROOT_KEY = 8375;      // settings of the 1.0 version
inline constexpr unsigned IDS_VERSION15_ROOT_KEY = 8376;      // settings of the 1.5 version
inline constexpr unsigned IDS_PRODUCT_VERSION = 8377;         // "2.0"
inline constexpr unsigned IDS_PRODUCT_MACHINE_KEY = 8378;     // below HKEY_LOCAL_MACHINE
inline constexpr unsigned IDS_VERSION15_GLOBAL_KEY = 8379;
inline constexpr unsigned IDS_DATABASE_VERSION_FOLDER = 8382; // "20-1"
inline constexpr unsigned IDS_PRODUCT_FOLDER = 8101;          // "Project Tulk"
inline constexpr unsigned IDS_DATABASE_FOLDER = 8119;         // "Project Tulk Database"
inline constexpr unsigned IDS_TAMSEL_ROOT_KEY = 6604;
inline constexpr unsigned IDS_TAMSEL_GLOBAL_KEY = 14388;

// Default server addresses
inline constexpr unsigned IDS_DEFAULT_DIRECTORY_URL = 6563;
inline constexpr unsigned IDS_DEFAULT_SERVER_URL = 6564;

// Workspace pane
inline constexpr unsigned IDS_SEARCH_BUTTON = 8232;   // the search pane is closed
inline constexpr unsigned IDS_HIDE_SEARCH = 8098;     // the search pane is open
inline constexpr unsigned IDS_SHARE_BUTTON = 8249;
inline constexpr unsigned IDS_SETTINGS_BUTTON = 8248;
inline constexpr unsigned IDS_TWINSPOT_BUTTON = 8193;
inline constexpr unsigned IDS_DOWNLOAD_BUTTON = 8129;
inline constexpr unsigned IDS_FILTER_BUTTON = 8143;
inline constexpr unsigned IDS_NETWORK_TITLE = 2057;
inline constexpr unsigned IDS_FILTER_OWN_FILES = 6203;      // the filter refuses own files
inline constexpr unsigned IDS_FILTER_CONTACTS_FILES = 6304; // the filter meets contacts' files

// Sizes, rates and durations (printf formats)
inline constexpr unsigned IDS_SIZE_MB = 24006;
inline constexpr unsigned IDS_SIZE_KB = 24007;
inline constexpr unsigned IDS_COPY_OF = 24009; // "Copy of ", no format
inline constexpr unsigned IDS_SIZE_GB = 24012;
inline constexpr unsigned IDS_SIZE_BYTES = 24013;
inline constexpr unsigned IDS_DURATION_MINUTES = 24014; // minutes:seconds
inline constexpr unsigned IDS_DURATION_HOURS = 24015;   // hours:minutes:seconds
inline constexpr unsigned IDS_BITRATE_KBPS = 24016;
inline constexpr unsigned IDS_PROGRESS_MB = 24018;
inline constexpr unsigned IDS_PROGRESS_KB = 24019;
inline constexpr unsigned IDS_PROGRESS_GB = 24020;
inline constexpr unsigned IDS_PROGRESS_BYTES = 24021;
inline constexpr unsigned IDS_RATE_MB = 24022;
inline constexpr unsigned IDS_RATE_KB = 24023;
inline constexpr unsigned IDS_RATE_GB = 24024;
inline constexpr unsigned IDS_RATE_BYTES = 24025;

// Album names
inline constexpr unsigned IDS_DRIVE_ALBUM_PREFIX = 8224; // "Drive ", before a mount's name

// Message dialog
inline constexpr unsigned IDS_PRODUCT_NAME = 25027; // the banner text

// Conversion of the previous version's database: step and outcome texts
inline constexpr unsigned IDS_CONVERTING_ALBUMS = 6513;
inline constexpr unsigned IDS_CONVERTING_FILES = 6517;
inline constexpr unsigned IDS_CONVERTING_DISK_FOLDERS = 6237;
inline constexpr unsigned IDS_CONVERTING_CONTACTS = 6248;
inline constexpr unsigned IDS_CONVERTING_IGNORED_CONTACTS = 6529;
inline constexpr unsigned IDS_CONVERTING_SIGNATURES = 6521;
inline constexpr unsigned IDS_CONVERTING_GROUPS = 6515;
inline constexpr unsigned IDS_CONVERTING_IGNORED_FOLDERS = 6216;
inline constexpr unsigned IDS_CONVERTING_WATCHED_FOLDERS = 6243;
inline constexpr unsigned IDS_CONVERTING_SYSTEM = 6241;
inline constexpr unsigned IDS_CONVERSION_SUCCEEDED = 6245;
inline constexpr unsigned IDS_CONVERSION_FAILED = 6523;

// Database maintenance
inline constexpr unsigned IDS_MAINTENANCE_TITLE = 6300;
inline constexpr unsigned IDS_MAINTENANCE_PROGRESS_TITLE = 6301;
inline constexpr unsigned IDS_MAINTENANCE_NOT_COMPLETED = 6302;
inline constexpr unsigned IDS_DATABASE_OPEN_FAILED = 8116;

// Watermark dialogs
inline constexpr unsigned IDS_WM_NAME_PROMPT = 6429;
inline constexpr unsigned IDS_WM_LOGO_PROMPT = 6430;
inline constexpr unsigned IDS_WM_TEXT_PROMPT = 6431;
inline constexpr unsigned IDS_WM_MANAGER_BANNER = 6432;
inline constexpr unsigned IDS_WM_NAME_EXISTS = 6433;
inline constexpr unsigned IDS_WM_RENAME = 6434;
inline constexpr unsigned IDS_WM_ABORT = 6435;
inline constexpr unsigned IDS_WM_NO_WATERMARK = 6437;
inline constexpr unsigned IDS_WM_NONE = 6439;
inline constexpr unsigned IDS_OWN_INVITE = 6226; // an invitation file of the user's own
inline constexpr unsigned IDS_ANONYMOUS = 6440; // the names of an anonymous contact action
inline constexpr unsigned IDS_WM_EDIT_BANNER = 6441;
inline constexpr unsigned IDS_WM_CREATE_BANNER = 6442;
inline constexpr unsigned IDS_WM_ORIENT_NORMAL = 6443;
inline constexpr unsigned IDS_WM_ORIENT_UPSIDE_DOWN = 6444;
inline constexpr unsigned IDS_WM_ORIENT_TOP_LEFT = 6445;
inline constexpr unsigned IDS_WM_ORIENT_TOP_RIGHT = 6446;
inline constexpr unsigned IDS_WM_USE_DEFAULT = 6451;
inline constexpr unsigned IDS_WM_USE_DEFAULTS = 6452;
inline constexpr unsigned IDS_WM_JUST_TOP_LEFT = 6458;
inline constexpr unsigned IDS_WM_JUST_TOP_CENTER = 6459;
inline constexpr unsigned IDS_WM_JUST_TOP_RIGHT = 6460;
inline constexpr unsigned IDS_WM_JUST_MIDDLE_LEFT = 6461;
inline constexpr unsigned IDS_WM_JUST_CENTERED = 6462;
inline constexpr unsigned IDS_WM_JUST_MIDDLE_RIGHT = 6463;
inline constexpr unsigned IDS_WM_JUST_BOTTOM_LEFT = 6464;
inline constexpr unsigned IDS_WM_JUST_BOTTOM_CENTER = 6465;
inline constexpr unsigned IDS_WM_JUST_BOTTOM_RIGHT = 6468;
inline constexpr unsigned IDS_WM_PREVIEW_BANNER = 6469;
inline constexpr unsigned IDS_WM_TEXT_SIZE = 6330;
inline constexpr unsigned IDS_WM_FONT_HEIGHT = 6495;
inline constexpr unsigned IDS_WM_OPACITY = 6498;
inline constexpr unsigned IDS_WM_FONT_SAMPLE = 6533;

// UI theme: the face of the theme fonts, and the colours by theme index
// (index 11 has no text).
inline constexpr unsigned IDS_UI_FONT_FACE = 24008;
inline constexpr unsigned IDS_THEME_COLOR_000 = 24264;
inline constexpr unsigned IDS_THEME_COLOR_001 = 24265;
inline constexpr unsigned IDS_THEME_COLOR_002 = 24266;
inline constexpr unsigned IDS_THEME_COLOR_003 = 24267;
inline constexpr unsigned IDS_THEME_COLOR_004 = 24268;
inline constexpr unsigned IDS_THEME_COLOR_005 = 24283;
inline constexpr unsigned IDS_THEME_COLOR_006 = 24284;
inline constexpr unsigned IDS_THEME_COLOR_007 = 24270;
inline constexpr unsigned IDS_THEME_COLOR_008 = 24286;
inline constexpr unsigned IDS_THEME_COLOR_009 = 24287;
inline constexpr unsigned IDS_THEME_COLOR_010 = 24288;
inline constexpr unsigned IDS_THEME_COLOR_012 = 24289;
inline constexpr unsigned IDS_THEME_COLOR_013 = 24290;
inline constexpr unsigned IDS_THEME_COLOR_014 = 24291;
inline constexpr unsigned IDS_THEME_COLOR_015 = 24292;
inline constexpr unsigned IDS_THEME_COLOR_016 = 24293;
inline constexpr unsigned IDS_THEME_COLOR_017 = 24294;
inline constexpr unsigned IDS_THEME_COLOR_018 = 24295;
inline constexpr unsigned IDS_THEME_COLOR_019 = 24296;
inline constexpr unsigned IDS_THEME_COLOR_020 = 24297;
inline constexpr unsigned IDS_THEME_COLOR_021 = 24298;
inline constexpr unsigned IDS_THEME_COLOR_022 = 24300;
inline constexpr unsigned IDS_THEME_COLOR_023 = 24301;
inline constexpr unsigned IDS_THEME_COLOR_024 = 24302;
inline constexpr unsigned IDS_THEME_COLOR_025 = 24303;
inline constexpr unsigned IDS_THEME_COLOR_026 = 24304;
inline constexpr unsigned IDS_THEME_COLOR_027 = 24305;
inline constexpr unsigned IDS_THEME_COLOR_028 = 24306;
inline constexpr unsigned IDS_THEME_COLOR_029 = 24307;
inline constexpr unsigned IDS_THEME_COLOR_030 = 24308;
inline constexpr unsigned IDS_THEME_COLOR_031 = 24309;
inline constexpr unsigned IDS_THEME_COLOR_032 = 24310;
inline constexpr unsigned IDS_THEME_COLOR_033 = 24311;
inline constexpr unsigned IDS_THEME_COLOR_034 = 24312;
inline constexpr unsigned IDS_THEME_COLOR_035 = 24313;
inline constexpr unsigned IDS_THEME_COLOR_036 = 24314;
inline constexpr unsigned IDS_THEME_COLOR_037 = 24315;
inline constexpr unsigned IDS_THEME_COLOR_038 = 24317;
inline constexpr unsigned IDS_THEME_COLOR_039 = 24316;
inline constexpr unsigned IDS_THEME_COLOR_040 = 24318;
inline constexpr unsigned IDS_THEME_COLOR_041 = 24319;
inline constexpr unsigned IDS_THEME_COLOR_042 = 24285;
inline constexpr unsigned IDS_THEME_COLOR_043 = 24320;
inline constexpr unsigned IDS_THEME_COLOR_044 = 24321;
inline constexpr unsigned IDS_THEME_COLOR_045 = 24322;
inline constexpr unsigned IDS_THEME_COLOR_046 = 24323;
inline constexpr unsigned IDS_THEME_COLOR_047 = 24324;
inline constexpr unsigned IDS_THEME_COLOR_048 = 24325;
inline constexpr unsigned IDS_THEME_COLOR_049 = 24029;
inline constexpr unsigned IDS_THEME_COLOR_050 = 24030;
inline constexpr unsigned IDS_THEME_COLOR_051 = 24031;
inline constexpr unsigned IDS_THEME_COLOR_052 = 24326;
inline constexpr unsigned IDS_THEME_COLOR_053 = 24327;
inline constexpr unsigned IDS_THEME_COLOR_054 = 24328;
inline constexpr unsigned IDS_THEME_COLOR_055 = 24329;
inline constexpr unsigned IDS_THEME_COLOR_056 = 24330;
inline constexpr unsigned IDS_THEME_COLOR_057 = 24027;
inline constexpr unsigned IDS_THEME_COLOR_058 = 24331;
inline constexpr unsigned IDS_THEME_COLOR_059 = 24332;
inline constexpr unsigned IDS_THEME_COLOR_060 = 24333;
inline constexpr unsigned IDS_THEME_COLOR_061 = 24334;
inline constexpr unsigned IDS_THEME_COLOR_062 = 24335;
inline constexpr unsigned IDS_THEME_COLOR_063 = 24336;
inline constexpr unsigned IDS_THEME_COLOR_064 = 24337;
inline constexpr unsigned IDS_THEME_COLOR_065 = 24338;
inline constexpr unsigned IDS_THEME_COLOR_066 = 24339;
inline constexpr unsigned IDS_THEME_COLOR_067 = 24340;
inline constexpr unsigned IDS_THEME_COLOR_068 = 24341;
inline constexpr unsigned IDS_THEME_COLOR_069 = 24342;
inline constexpr unsigned IDS_THEME_COLOR_070 = 24343;
inline constexpr unsigned IDS_THEME_COLOR_071 = 24344;
inline constexpr unsigned IDS_THEME_COLOR_072 = 24345;
inline constexpr unsigned IDS_THEME_COLOR_073 = 24346;
inline constexpr unsigned IDS_THEME_COLOR_074 = 24347;
inline constexpr unsigned IDS_THEME_COLOR_075 = 24348;
inline constexpr unsigned IDS_THEME_COLOR_076 = 24349;
inline constexpr unsigned IDS_THEME_COLOR_077 = 24350;
inline constexpr unsigned IDS_THEME_COLOR_078 = 24351;
inline constexpr unsigned IDS_THEME_COLOR_079 = 24352;
inline constexpr unsigned IDS_THEME_COLOR_080 = 24353;
inline constexpr unsigned IDS_THEME_COLOR_081 = 24354;
inline constexpr unsigned IDS_THEME_COLOR_082 = 24355;
inline constexpr unsigned IDS_THEME_COLOR_083 = 24356;
inline constexpr unsigned IDS_THEME_COLOR_084 = 24357;
inline constexpr unsigned IDS_THEME_COLOR_085 = 24358;
inline constexpr unsigned IDS_THEME_COLOR_086 = 24359;
inline constexpr unsigned IDS_THEME_COLOR_087 = 24360;
inline constexpr unsigned IDS_THEME_COLOR_088 = 24361;
inline constexpr unsigned IDS_THEME_COLOR_089 = 24362;
inline constexpr unsigned IDS_THEME_COLOR_090 = 24363;
inline constexpr unsigned IDS_THEME_COLOR_091 = 24364;
inline constexpr unsigned IDS_THEME_COLOR_092 = 24365;
inline constexpr unsigned IDS_THEME_COLOR_093 = 24366;
inline constexpr unsigned IDS_THEME_COLOR_094 = 24367;
inline constexpr unsigned IDS_THEME_COLOR_095 = 24368;
inline constexpr unsigned IDS_THEME_COLOR_096 = 24369;
inline constexpr unsigned IDS_THEME_COLOR_097 = 24370;
inline constexpr unsigned IDS_THEME_COLOR_098 = 24371;
inline constexpr unsigned IDS_THEME_COLOR_099 = 24372;
inline constexpr unsigned IDS_THEME_COLOR_100 = 24373;
inline constexpr unsigned IDS_THEME_COLOR_101 = 24374;

// "0000": file names are shown without their extension.
inline constexpr unsigned IDS_HIDE_FILE_EXTENSIONS = 24028;

// File information panel and viewer
inline constexpr unsigned IDS_NOT_AVAILABLE = 25028;       // "(Not available)"
inline constexpr unsigned IDS_AUDIO_FILE_TITLE = 25039;    // the panel's title in the viewer
inline constexpr unsigned IDS_FILE_INFO_CAPTIONS = 25040;  // one caption a line
inline constexpr unsigned IDS_ERROR_DECODING = 25041;
// The item viewer's navigation buttons
inline constexpr unsigned IDS_GO_TO_FIRST_FILE = 15008;
inline constexpr unsigned IDS_GO_TO_PREVIOUS_FILE = 15009;
inline constexpr unsigned IDS_GO_TO_NEXT_FILE = 15010;
inline constexpr unsigned IDS_GO_TO_LAST_FILE = 15011;
inline constexpr unsigned IDS_PLAY_THE_FILE = 10369;

// Selection list box header
inline constexpr unsigned IDS_LIST_HEADER_FONT = 24010;  // face of the UI font and the caption
inline constexpr unsigned IDS_LIST_HEADER_NEW = 25042;   // tip of the "New" button
inline constexpr unsigned IDS_LIST_HEADER_DELETE = 25043;

// Text measuring
inline constexpr unsigned IDS_AVERAGE_CHARS_SAMPLE = 24011;  // "AWI aeiuowstm"

// Scripted packages, web links and the product update
inline constexpr unsigned IDS_PACKAGES_KEY = 24375;          // installed-package records, per user
inline constexpr unsigned IDS_DEFAULT_REDIRECT_URL = 6235;   // the web site's redirect page
inline constexpr unsigned IDS_UPDATE_QUESTION = 8038;
inline constexpr unsigned IDS_UPDATE_QUESTION_MANDATORY = 8039;
inline constexpr unsigned IDS_UPDATE_BANNER = 8041;
inline constexpr unsigned IDS_UPDATE_NOT_VERIFIED = 8313;
inline constexpr unsigned IDS_FLASH_PLAYER_NEEDED = 6311;
inline constexpr unsigned IDS_ACKNOWLEDGEMENTS = 6268;
inline constexpr unsigned IDS_ACKNOWLEDGE_FILE = 6535;       // "Acknowledge.rtf"
inline constexpr unsigned IDS_SEARCH_NO_RESULTS = 8234;
inline constexpr unsigned IDS_SEARCHING = 8236;
inline constexpr unsigned IDS_SEARCH_MY_ALBUMS = 8166;
inline constexpr unsigned IDS_SEARCH_NETWORK = 8216;
inline constexpr unsigned IDS_SEARCH_TWINSPOT = 8144;
inline constexpr unsigned IDS_PREPARING_PUBLIC_FILES = 6260; // "%d of %d" files listed
inline constexpr unsigned IDS_PREPARING_FOR_SHARING = 6531; // file name, percent
inline constexpr unsigned IDS_YES = 6251;
inline constexpr unsigned IDS_NO = 6368;
inline constexpr unsigned IDS_CHOOSE_FOLDER = 8096;

// Dates for display
inline constexpr unsigned IDS_DATE_DISPLAY = 6282;  // month name, day, year, hour, minute
inline constexpr unsigned IDS_NO_DATE_SET = 6270;
inline constexpr unsigned IDS_DAY_DISPLAY = 6373;  // month name, day, year
inline constexpr unsigned IDS_PICTURE_SIZE = 6194;  // width, height
inline constexpr unsigned IDS_ADD_NEW_FOLDER = 6232;
inline constexpr unsigned IDS_SELECT_FILES = 14008;
inline constexpr unsigned IDS_SELECT_FILE = 6198;
inline constexpr unsigned IDS_SELECT_FILE_FROM_ALBUM = 6293;
inline constexpr unsigned IDS_MONTH_JANUARY = 8181;
inline constexpr unsigned IDS_MONTH_FEBRUARY = 8180;
inline constexpr unsigned IDS_MONTH_MARCH = 8184;
inline constexpr unsigned IDS_MONTH_APRIL = 8177;
inline constexpr unsigned IDS_MONTH_MAY = 8185;
inline constexpr unsigned IDS_MONTH_JUNE = 8183;
inline constexpr unsigned IDS_MONTH_JULY = 8182;
inline constexpr unsigned IDS_MONTH_AUGUST = 8178;
inline constexpr unsigned IDS_MONTH_SEPTEMBER = 8188;
inline constexpr unsigned IDS_MONTH_OCTOBER = 8187;
inline constexpr unsigned IDS_MONTH_NOVEMBER = 8186;
inline constexpr unsigned IDS_MONTH_DECEMBER = 8179;

// Thumbnail views: media lines, album list texts, caption measuring
inline constexpr unsigned IDS_MEDIA_PICTURE_LINE = 23011; // width, height
inline constexpr unsigned IDS_MEDIA_VIDEO_LINE = 23038;   // width, height, bitrate text, duration text
// Hosted uploads: the metadata of a file in an invitation
inline constexpr unsigned IDS_HOSTED_INFO_NAME = 6560;
inline constexpr unsigned IDS_HOSTED_PICTURE_INFO = 14377; // width, height
inline constexpr unsigned IDS_HOSTED_VIDEO_INFO = 14378;   // width, height, bitrate text, duration text
inline constexpr unsigned IDS_HOSTED_AUDIO_INFO = 14379;   // bitrate text, duration text
inline constexpr unsigned IDS_MEDIA_AUDIO_LINE = 23039;   // bitrate text, duration text
inline constexpr unsigned IDS_MEDIA_UNKNOWN_LINE = 23040;
inline constexpr unsigned IDS_ALBUM_PUBLIC = 23014;
inline constexpr unsigned IDS_ALBUM_PRIVATE = 23015;
inline constexpr unsigned IDS_ALBUM_ADULT = 23016;
inline constexpr unsigned IDS_ALBUM_GENERAL = 23017;
inline constexpr unsigned IDS_ALBUM_ONLINE = 23018;
inline constexpr unsigned IDS_ALBUM_OFFLINE = 23019;      // with its trailing blank
inline constexpr unsigned IDS_ALBUM_FILE_COUNT = 23020;   // number of files
inline constexpr unsigned IDS_ALBUM_LAST_UPDATED = 23023; // date text
inline constexpr unsigned IDS_CAPTION_SAMPLE = 23031;     // "Whga", measured for the caption height

// Sign-in and server replies
inline constexpr unsigned IDS_BIND_NETWORK_ERROR = 8202;   // no listen port or address at sign-in
inline constexpr unsigned IDS_SERVER_SIGNED_OUT = 6217;    // a server error signs the client out
inline constexpr unsigned IDS_LOGGED_IN_ELSEWHERE = 8340;
inline constexpr unsigned IDS_BLANK = 6256;                // 24 blanks: clears a collection message
inline constexpr unsigned IDS_SEARCH_FAILED = 8235;
inline constexpr unsigned IDS_SERVER_CONNECT_ERROR = 8337;
inline constexpr unsigned IDS_INVALID_LOGIN = 8339;
inline constexpr unsigned IDS_CONNECTION_FAILED = 6276;
inline constexpr unsigned IDS_SERVER_UNAVAILABLE = 6277;
inline constexpr unsigned IDS_SERVER_SECURITY_ERROR = 6278;
inline constexpr unsigned IDS_PUBLIC_FILES_ALBUM = 8031;
inline constexpr unsigned IDS_PRIVATE_FILES_ALBUM = 8029;

// Tool-tip texts of files, albums and contacts (printf formats of the
// tool-tip kit's HTML subset; "%%" stands for the "%" of "<hr=100%>")
inline constexpr unsigned IDS_TIP_LOCAL_PICTURE = 8281;   // title, location, member of, size, date, x, y
inline constexpr unsigned IDS_TIP_LOCAL_AUDIO = 8290;     // title, location, member of, size, date, rate, duration
inline constexpr unsigned IDS_TIP_LOCAL_VIDEO = 8317;     // title, location, member of, size, date, x, y, rate, duration
inline constexpr unsigned IDS_TIP_REMOTE_PICTURE = 8283;  // as local, owner for location
inline constexpr unsigned IDS_TIP_REMOTE_AUDIO = 8292;
inline constexpr unsigned IDS_TIP_REMOTE_VIDEO = 8323;
inline constexpr unsigned IDS_TIP_SEARCH_RESULT = 8300;   // title, owner, description
inline constexpr unsigned IDS_TIP_RANKING = 8344;         // no format
inline constexpr unsigned IDS_TIP_CONTACT_ALBUM = 8282;   // name, owner, description, type, rating
inline constexpr unsigned IDS_TIP_OWN_ALBUM = 8280;       // name, description, type, rating
inline constexpr unsigned IDS_TIP_OWN_PLAIN_ALBUM = 8324; // name, description
inline constexpr unsigned IDS_TIP_DOWNLOAD_ALBUM = 8328;  // name, "Private" or "Public"
inline constexpr unsigned IDS_TIP_CONTACT_ONLINE = 8303;  // title, username, alias, status, free slots, icon id
inline constexpr unsigned IDS_TIP_CONTACT_OFFLINE = 8304; // title, username, alias, status, icon id
inline constexpr unsigned IDS_UNKNOWN_CONTACT = 8311;
inline constexpr unsigned IDS_TIP_PUBLIC = 8277;
inline constexpr unsigned IDS_TIP_PRIVATE = 8276;
inline constexpr unsigned IDS_TIP_GENERAL = 8273;
inline constexpr unsigned IDS_TIP_ADULT = 8271;
inline constexpr unsigned IDS_NOT_SPECIFIED = 8204;
inline constexpr unsigned IDS_STATUS_ONLINE = 8207;
inline constexpr unsigned IDS_STATUS_NOT_ONLINE = 8206;
inline constexpr unsigned IDS_RANK_PERFECT = 6382;
inline constexpr unsigned IDS_RANK_EXCELLENT = 6306;
inline constexpr unsigned IDS_RANK_GOOD = 6307;
inline constexpr unsigned IDS_RANK_FAIR = 6309;

// Static thumbnail preview
inline constexpr unsigned IDS_NO_ALBUM_SELECTED = 6496;

// Main window commands
inline constexpr unsigned IDS_WAIT_UNTIL_SIGNED_IN = 6290;
inline constexpr unsigned IDS_DOWNLOADS_REFUSED = 6478;
inline constexpr unsigned IDS_DOWNLOADS_QUEUED = 6336;
inline constexpr unsigned IDS_INVALID_EMAIL_ADDRESS = 8205;

// Sharing an album
inline constexpr unsigned IDS_SHARE_PUBLIC_CONFIRM = 6485;      // the album's name
inline constexpr unsigned IDS_SHARE_PRIVATE_CONFIRM = 6484;     // the album's name
inline constexpr unsigned IDS_SHARE_PRIVATE_SUB_CONFIRM = 6486; // the sub-album's and its top album's names
inline constexpr unsigned IDS_SHARE_PRIVATE_BANNER = 6349;
inline constexpr unsigned IDS_SHARE_PUBLIC_BANNER = 6508;
inline constexpr unsigned IDS_SHARE_PRIVATE_NO_WARN = 6534;
inline constexpr unsigned IDS_SHARE_PUBLIC_NO_WARN = 6530;
inline constexpr unsigned IDS_SHARE_NO_RECIPIENTS = 6347;
inline constexpr unsigned IDS_SHARE_NO_ALBUM = 6346;
inline constexpr unsigned IDS_SHARE_EMPTY_ALBUM = 6583;
inline constexpr unsigned IDS_SHARE_INVITE_SENDING = 8336;
inline constexpr unsigned IDS_QUICK_SHARE_BANNER = 6329;
inline constexpr unsigned IDS_QUICK_SHARE_NAME_COLUMN = 6341;
inline constexpr unsigned IDS_QUICK_SHARE_ADDRESS_COLUMN = 6342;
inline constexpr unsigned IDS_PICK_CONTACTS_BANNER = 6332;
inline constexpr unsigned IDS_SELECT_EMAIL_BANNER = 8240;
inline constexpr unsigned IDS_EDIT_EMAIL_BANNER = 6339;
inline constexpr unsigned IDS_EMAIL_NAME_COLUMN = 8136;
inline constexpr unsigned IDS_EMAIL_ADDRESS_COLUMN = 8135;
inline constexpr unsigned IDS_NO_ADDRESS_BOOK = 6317;
inline constexpr unsigned IDS_MAINTENANCE_NEEDS_OFFLINE = 14056;
inline constexpr unsigned IDS_SHOW_ALBUMS_PANE = 6401;
inline constexpr unsigned IDS_HIDE_ALBUMS_PANE = 6403;
inline constexpr unsigned IDS_SHOW_CONTACTS_PANE = 6402;
inline constexpr unsigned IDS_HIDE_CONTACTS_PANE = 6404;
inline constexpr unsigned IDS_SHOW_TAB_BAR = 6408;
inline constexpr unsigned IDS_HIDE_TAB_BAR = 6409;
inline constexpr unsigned IDS_DOWNLOAD_NOT_ALLOWED = 6229; // the contact's name
inline constexpr unsigned IDS_DECODE_FAILED = 8121;
inline constexpr unsigned IDS_DECODE_FAILED_FILE = 8122;  // the file's path

// Main container pane and thumbnail view
inline constexpr unsigned IDS_FILES_SELECTED = 6595;        // selected count, file count
inline constexpr unsigned IDS_ALBUM_EMPTY = 8022;
inline constexpr unsigned IDS_ALBUM_CONTENTS_ERROR = 8221; // a contact's album whose file list did not come
inline constexpr unsigned IDS_CONTACTING_REMOTE = 8108;
inline constexpr unsigned IDS_CONTACT_NOT_ONLINE = 6280;
inline constexpr unsigned IDS_ALBUM_BROWSE_ERROR = 6361;
inline constexpr unsigned IDS_FILE_RETRIEVE_ERROR = 6294;
inline constexpr unsigned IDS_NETWORK_CONTENT = 6502;
inline constexpr unsigned IDS_MIXED_SELECTION = 6357;
inline constexpr unsigned IDS_DELETE_FILE_CONFIRM = 6233;
inline constexpr unsigned IDS_DELETE_FILES_CONFIRM = 6234;
inline constexpr unsigned IDS_DELETE_ALBUM_TREE_CONFIRM = 6457;
inline constexpr unsigned IDS_DELETE_ALBUM_CONFIRM = 6528;
inline constexpr unsigned IDS_DELETE_CONTACT_CONFIRM = 6500; // the contact's alias
inline constexpr unsigned IDS_DELETE_GROUP_CONFIRM = 6501;   // the group's name
inline constexpr unsigned IDS_PUBLIC_ALBUMS = 8030;
inline constexpr unsigned IDS_PRIVATE_ALBUMS = 8028;
inline constexpr unsigned IDS_OFFLINE_ALBUMS = 8026;
inline constexpr unsigned IDS_NO_ALBUMS_AVAILABLE = 6479;
// Album pane: its groups and their texts when empty
inline constexpr unsigned IDS_NETWORK_GROUP = 8027;
inline constexpr unsigned IDS_RECENT_DOWNLOADS = 8025;
inline constexpr unsigned IDS_SEARCH_RESULTS_GROUP = 8034;
inline constexpr unsigned IDS_NO_NETWORK_CONTENT = 6394;
inline constexpr unsigned IDS_NO_PUBLIC_ALBUMS = 6182;
inline constexpr unsigned IDS_NO_PRIVATE_ALBUMS = 6183;
inline constexpr unsigned IDS_NO_OFFLINE_ALBUMS = 6184;
inline constexpr unsigned IDS_NO_SEARCH_RESULTS = 6185;
inline constexpr unsigned IDS_ADD_PUBLIC_ALBUM = 6480;
inline constexpr unsigned IDS_ADD_PRIVATE_ALBUM = 6481;
inline constexpr unsigned IDS_ADD_OFFLINE_ALBUM = 6482;
inline constexpr unsigned IDS_MIXED_MEDIA_WATERMARK = 6186;
inline constexpr unsigned IDS_SERIOUS_INTERNAL_ERROR = 8246;
inline constexpr unsigned IDS_PROFILE_NOT_SET = 6348; // the profile question's banner
inline constexpr unsigned IDS_FILES_VERIFIED = 6236;         // files checked, files in all
inline constexpr unsigned IDS_FILES_FAILED_VALIDATION = 6601; // the count
inline constexpr unsigned IDS_COPYING_FILES = 6593;
inline constexpr unsigned IDS_VERIFYING_FILES = 6228;
inline constexpr unsigned IDS_CHOOSE_ALBUM_FILES = 8093;
inline constexpr unsigned IDS_FOLDER_WITHOUT_MEDIA = 6474;
inline constexpr unsigned IDS_NO_MEDIA_TYPES = 6189;
inline constexpr unsigned IDS_COPYING_FILE_N = 6594;          // index, files in all
// Status texts of the thumbnail view's copy and move commands, by command id
inline constexpr unsigned IDS_COPY_TO_ALBUM_STATUS = 10033;
inline constexpr unsigned IDS_COPY_TO_FOLDER_STATUS = 10034;
inline constexpr unsigned IDS_MOVE_TO_ALBUM_STATUS = 10037;
inline constexpr unsigned IDS_MOVE_TO_FOLDER_STATUS = 10038;
// The status texts of the main menu's database maintenance and plug-in items, by command id
inline constexpr unsigned IDS_DATABASE_MAINTENANCE_STATUS = 10091;
inline constexpr unsigned IDS_MANAGE_PLUGINS_STATUS = 10234;
inline constexpr unsigned IDS_CHAT_NEEDS_AVAILABLE = 6281;
inline constexpr unsigned IDS_CONTACT_IGNORED_NO_CHAT = 6242;
inline constexpr unsigned IDS_CONTACT_ALREADY_LISTED = 6321;

// Plug-in settings
inline constexpr unsigned IDS_PLUGIN_COLUMN = 6386;
inline constexpr unsigned IDS_PLUGIN_STATUS_COLUMN = 6387;
inline constexpr unsigned IDS_PLUGIN_ON = 6388;
inline constexpr unsigned IDS_PLUGIN_OFF = 6424;

// Main window, tray and sign-in
inline constexpr unsigned IDS_APP_CAPTION = 100;          // the window caption and the tray tip
inline constexpr unsigned IDS_STATE_OFFLINE = 6383;
inline constexpr unsigned IDS_STATE_CONNECTING = 6475;
inline constexpr unsigned IDS_STATE_SIGNING_IN = 6380;
inline constexpr unsigned IDS_STATE_ONLINE = 6376;
inline constexpr unsigned IDS_MANAGE_TRANSFERS = 8175;
inline constexpr unsigned IDS_STILL_RUNNING_TITLE = 6271;
inline constexpr unsigned IDS_STILL_RUNNING_TEXT = 6272;
inline constexpr unsigned IDS_EXIT_WHILE_SHARING = 6319;
inline constexpr unsigned IDS_EXIT_WHILE_PREPARING_AND_SHARING = 6543;
inline constexpr unsigned IDS_EXIT_WHILE_PREPARING = 6545;
inline constexpr unsigned IDS_TRAY_OPEN = 2108;
inline constexpr unsigned IDS_TRAY_OPEN_INBOX = 10383;
inline constexpr unsigned IDS_INBOX_HEADER_TITLE = 8151;
inline constexpr unsigned IDS_INBOX_UNREAD_COUNT = 6191;  // the contact pane's inbox header
inline constexpr unsigned IDS_INBOX_NONE_UNREAD = 8203;
// The inbox window
inline constexpr unsigned IDS_INBOX_EMPTY = 6225;
inline constexpr unsigned IDS_INBOX_ADULT_REFUSED = 6374;
inline constexpr unsigned IDS_INBOX_CLEAR = 6405;
inline constexpr unsigned IDS_INBOX_CLEAR_UNREAD = 6406;
inline constexpr unsigned IDS_TRAY_EXIT = 2107;
inline constexpr unsigned IDS_SIGNING_OUT = 8262;         // the sign-out dialog's banner

// Album dialogs: titles, default names, the access summary and lists
inline constexpr unsigned IDS_ADD_NEW_ALBUM_BANNER = 8008;
inline constexpr unsigned IDS_ADD_ALBUM_TITLE = 6493;
inline constexpr unsigned IDS_ADD_SUB_ALBUM_TITLE = 6494;
inline constexpr unsigned IDS_EDIT_ALBUM_TITLE = 6483;
inline constexpr unsigned IDS_EDIT_SUB_ALBUM_TITLE = 6492;
inline constexpr unsigned IDS_NEW_ALBUM_NAME = 8126;
inline constexpr unsigned IDS_NEW_SUB_ALBUM_NAME = 8366;
inline constexpr unsigned IDS_SHARED_WITH_CONTACT = 8367;  // the contact's name
inline constexpr unsigned IDS_SHARED_WITH_GROUP = 8368;    // the group's name
inline constexpr unsigned IDS_NO_CONTACTS_SELECTED_SUMMARY = 8369;
inline constexpr unsigned IDS_NO_GROUPS_SELECTED_SUMMARY = 8370;
inline constexpr unsigned IDS_SHARED_WITH_CONTACTS = 8371; // the count
inline constexpr unsigned IDS_SHARED_WITH_GROUPS = 8372;   // the count
inline constexpr unsigned IDS_SCAN_ROOT_ALBUM = 8373;      // the album of a scan without a folder
inline constexpr unsigned IDS_SCAN_DRIVE_ALBUM = 8374;     // a mount's name
inline constexpr unsigned IDS_SCAN_OPTIONS_BANNER = 8228;
inline constexpr unsigned IDS_SCAN_EXT_OPTIONS_BANNER = 8230;
inline constexpr unsigned IDS_FILE_PROPERTIES_BANNER = 6179;
inline constexpr unsigned IDS_WATCHED_FOLDERS_BANNER = 8321;
inline constexpr unsigned IDS_PRIVATE_ACCESS_BANNER = 6450;
inline constexpr unsigned IDS_ACCESS_CONTACTS_ROOT = 6525;
inline constexpr unsigned IDS_ACCESS_GROUPS_ROOT = 8128;
inline constexpr unsigned IDS_ACCESS_NO_CONTACTS = 6526;
inline constexpr unsigned IDS_ACCESS_NO_GROUPS = 6178;
inline constexpr unsigned IDS_ACCESS_NO_CONTACTS_SELECTED = 6337;
inline constexpr unsigned IDS_ACCESS_NO_GROUPS_SELECTED = 6338;
inline constexpr unsigned IDS_ASK_IMAGE_COPY = 6195;
inline constexpr unsigned IDS_ALBUM_STATUS_OFFLINE = 8274;
inline constexpr unsigned IDS_ALBUM_STATUS_ONLINE = 8275;
inline constexpr unsigned IDS_SELECT_AN_ALBUM = 8238;
inline constexpr unsigned IDS_CHOOSE_MEDIA_TYPES = 6188;

// Sign-in and password dialogs
inline constexpr unsigned IDS_SIGN_IN_BANNER = 6325;
inline constexpr unsigned IDS_PASSWORD_REQUIRED = 8191;
inline constexpr unsigned IDS_USERNAME_INVALID = 8327;
inline constexpr unsigned IDS_PASSWORD_INCORRECT = 17020;
inline constexpr unsigned IDS_PASSWORD_MISMATCH = 17021;
inline constexpr unsigned IDS_SET_PASSWORD_BANNER = 8361;
inline constexpr unsigned IDS_ENTER_PASSWORD_BANNER = 6230;

// The options dialog's frame, its page base and the profile pages
inline constexpr unsigned IDS_OPTIONS_BANNER = 8208;
inline constexpr unsigned IDS_OPTION_MAX_LENGTH = 17007; // the longest text
inline constexpr unsigned IDS_OPTION_RANGE = 17016;      // the smallest and the largest number
inline constexpr unsigned IDS_OPTIONS_IDENTITY_INFO = 17000;
inline constexpr unsigned IDS_OPTIONS_GENDER_LIST = 17004;
inline constexpr unsigned IDS_OPTCAT_PROFILE = 17008;
inline constexpr unsigned IDS_OPTCAT_PROFILE_INFO = 17009;
inline constexpr unsigned IDS_OPTCAT_BIO = 17010;
inline constexpr unsigned IDS_OPTCAT_BIO_INFO = 17011;
inline constexpr unsigned IDS_OPTCAT_NETWORK = 17012;
inline constexpr unsigned IDS_OPTCAT_NETWORK_INFO = 17013;
inline constexpr unsigned IDS_OPTCAT_WINDOWS = 17014;
inline constexpr unsigned IDS_OPTCAT_WINDOWS_INFO = 17015;
inline constexpr unsigned IDS_OPTCAT_MEDIA = 17017;
inline constexpr unsigned IDS_OPTCAT_MEDIA_INFO = 17018;
inline constexpr unsigned IDS_IDENTITY_UPDATE_FAILED = 17023;

// Registration form and name suggestions
inline constexpr unsigned IDS_REGISTER_BANNER = 8114;
inline constexpr unsigned IDS_REGISTER_WELCOME = 14161;
inline constexpr unsigned IDS_REGISTER_INVITED = 14163; // the inviter's name (and alias)
inline constexpr unsigned IDS_PASSWORDS_DIFFER = 8211;
inline constexpr unsigned IDS_USERNAME_REQUIRED = 8192;
inline constexpr unsigned IDS_NAME_TAKEN_BANNER = 8353;
inline constexpr unsigned IDS_UPDATING_IDENTITY = 6335;       // the profile upload's banner
inline constexpr unsigned IDS_CONTACT_PROFILE = 6257;         // the contact profile's banner
inline constexpr unsigned IDS_PROFILE_NOT_YET_AVAILABLE = 6258;
inline constexpr unsigned IDS_NAME_NOT_AVAILABLE = 6267;
inline constexpr unsigned IDS_GENDER_FEMALE = 6372;
inline constexpr unsigned IDS_GENDER_MALE = 6264;
inline constexpr unsigned IDS_GENDER_NOT_SPECIFIED = 6265;
inline constexpr unsigned IDS_CHOOSE_DIFFERENT_NAME = 8351;
inline constexpr unsigned IDS_POLICY_FILE = 6274;       // beside the program
inline constexpr unsigned IDS_POLICY_BANNER = 6275;
inline constexpr unsigned IDS_MOVIE_BENEFITS = 6211;     // the introductory movies' addresses
inline constexpr unsigned IDS_MOVIE_HOW_IT_WORKS = 6212;

// New-account flow
inline constexpr unsigned IDS_CREATE_ACCOUNT_BANNER = 8347;
inline constexpr unsigned IDS_CONNECTING_TO_SERVER = 8103;
inline constexpr unsigned IDS_CREATING_ACCOUNT = 8349;
inline constexpr unsigned IDS_ACCOUNT_SERVER_ERROR = 8265;
inline constexpr unsigned IDS_SIGN_IN_EXISTING_BANNER = 6202;
inline constexpr unsigned IDS_VALIDATING_ACCOUNT = 6206;
inline constexpr unsigned IDS_NEWS_OPT_IN_CODE = 6603; // the kind of mail a new member asks for
// External picture editors.
inline constexpr unsigned IDS_NO_DEFAULT_EDITOR = 6477;
inline constexpr unsigned IDS_EDITOR_NAME_COLUMN = 17025;
inline constexpr unsigned IDS_EDITOR_DEFAULT_COLUMN = 17026;
inline constexpr unsigned IDS_EDITOR_IS_DEFAULT = 17027;
inline constexpr unsigned IDS_ADD_EDITOR_BANNER = 17028;
inline constexpr unsigned IDS_MODIFY_EDITOR_BANNER = 17029;
inline constexpr unsigned IDS_EDIT_WITH = 6456;

// Texts of this version's own, for what the original program did not say
// (ids above the original table's).
inline constexpr unsigned IDS_WINDOW_NOT_YET = 41001;     // the window's name
inline constexpr unsigned IDS_PICTURE_UNREADABLE = 41002; // the file's path
inline constexpr unsigned IDS_HOME_NOT_WRITABLE = 41003;  // the folder's path
inline constexpr unsigned IDS_LINK_NOT_OPENED = 41004;    // the address
inline constexpr unsigned IDS_ALBUM_NOT_SAVED = 41020;     // the album's name
inline constexpr unsigned IDS_MOVE_INTO_OWN_FOLDER = 41022;
inline constexpr unsigned IDS_LOCAL_COPIES_FAILED = 41040; // the count
inline constexpr unsigned IDS_INVITES_NOT_WRITTEN = 41060; // the album's name
inline constexpr unsigned IDS_ACCOUNT_NOT_SAVED = 41080;   // the user name
inline constexpr unsigned IDS_PASSWORD_NOT_KEPT = 41081;   // the user name
inline constexpr unsigned IDS_PASSWORD_ASKED_AT_START = 41086;
inline constexpr unsigned IDS_CHAT_FILES_ALBUM = 41140;    // the contact's name

// Image viewer: its status texts, and its commands' tool tips under the
// commands' own ids (with the item viewer's navigation and play texts)
inline constexpr unsigned IDS_VIEWER_PLEASE_WAIT = 8214;
inline constexpr unsigned IDS_VIEWER_DECODE_ERROR = 8123;
inline constexpr unsigned IDS_VIEWER_ZOOM = 6476; // the zoom in percent
inline constexpr unsigned IDS_VIEWER_CHAT_WITH_OWNER = 10021;
inline constexpr unsigned IDS_VIEWER_RETURN_TO_THUMBNAILS = 10131;
inline constexpr unsigned IDS_VIEWER_PROPERTIES = 10132;
inline constexpr unsigned IDS_VIEWER_DOWNLOAD = 10133;
inline constexpr unsigned IDS_VIEWER_FIND_SIMILAR = 10134;
inline constexpr unsigned IDS_VIEWER_COMMENT = 10209;
inline constexpr unsigned IDS_VIEWER_EDIT = 10253;
inline constexpr unsigned IDS_VIEWER_CLOSE_FULL_SCREEN = 10277;
inline constexpr unsigned IDS_VIEWER_SHOW_FULL_SCREEN = 10278;
inline constexpr unsigned IDS_VIEWER_ACTUAL_SIZE = 15012;
inline constexpr unsigned IDS_VIEWER_BEST_FIT = 15013;
inline constexpr unsigned IDS_VIEWER_ZOOM_IN = 15014;
inline constexpr unsigned IDS_VIEWER_ZOOM_OUT = 15015;
inline constexpr unsigned IDS_VIEWER_ROTATE_LEFT = 15016;
inline constexpr unsigned IDS_VIEWER_ROTATE_RIGHT = 15017;
inline constexpr unsigned IDS_VIEWER_BACK_TO_THUMBNAILS = 15018;
inline constexpr unsigned IDS_VIEWER_TOGGLE_WATERMARK = 15019;
inline constexpr unsigned IDS_VIEWER_EXIT_FULL_SCREEN = 15020;
// Contact pane
inline constexpr unsigned IDS_CASUAL_CONTACTS_ROOT = 8048;
inline constexpr unsigned IDS_LOCAL_NETWORK_ROOT = 8049;
inline constexpr unsigned IDS_NO_CONTACTS_ONLINE = 6350;
inline constexpr unsigned IDS_NO_CONTACTS_OFFLINE = 6177;
inline constexpr unsigned IDS_FETCHING_ALBUMS = 6378;
inline constexpr unsigned IDS_CONTACT_HAS_NO_ALBUMS = 6180;
inline constexpr unsigned IDS_CHAT_SELF_UNAVAILABLE = 6269;
inline constexpr unsigned IDS_STATUS_AWAY = 6391;
inline constexpr unsigned IDS_STATUS_BUSY = 6398;
inline constexpr unsigned IDS_STATUS_UNAVAILABLE = 6399;
inline constexpr unsigned IDS_CANCEL_SIGN_IN = 6379;
inline constexpr unsigned IDS_INBOX_BALLOON_TITLE = 6207;
inline constexpr unsigned IDS_INBOX_BALLOON_TEXT = 6322;
inline constexpr unsigned IDS_INBOX_NEW_ITEM_TIP = 6288;
