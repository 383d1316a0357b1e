#pragma once

// Ids of the string table's texts (core/StringTable.cpp), named after what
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
