#pragma once

// Texts of the application start-up and the per-user session (ids of the
// string table, kept apart from StringIds.h so that adding one rebuilds
// only their users).
inline constexpr unsigned IDS_MY_PICTURES = 8199;              // "My Pictures"
inline constexpr unsigned IDS_DOWNLOADS_FOLDER = 8130;         // "Project Tulk Downloads"
inline constexpr unsigned IDS_RELAY_FOLDER = 6438;             // "Project Tulk Relay Files"
inline constexpr unsigned IDS_COPIES_FOLDER = 6196;            // "Project Tulk Media Files"
inline constexpr unsigned IDS_OLD_PRODUCT_DATABASE_FOLDER = 6605; // "Tamsel Share Database"
inline constexpr unsigned IDS_IMAGE_ENGINE_FAILED = 8150;
inline constexpr unsigned IDS_INTERNAL_ERROR = 8099;
inline constexpr unsigned IDS_WATCHED_FOLDERS_FAILED = 8322;
inline constexpr unsigned IDS_OLE_INIT_FAILED = 6153;
inline constexpr unsigned IDS_SOCKETS_INIT_FAILED = 6154;
inline constexpr unsigned IDS_ABOUT_BANNER = 8005;             // "About Project Tulk"
inline constexpr unsigned IDS_ABOUT_VERSION = 8010;            // "Project Tulk 2.0"
inline constexpr unsigned IDS_PRODUCT_WEB_SITE = 6503;         // the product's web site
