#pragma once

#include <array>

class QWidget;

// Ids of the album dialogs' templates and of the controls their code names.
inline constexpr int IDD_ALBUM_EDIT_FILES = 14205;
inline constexpr int IDD_ALBUM_EDIT = 14223;
inline constexpr int IDD_ALBUM_ACCESS = 14210;
inline constexpr int IDD_ALBUM_PERMIT = 14216;
inline constexpr int IDD_SELECT_ALBUM = 5146;
inline constexpr int IDD_ADD_WIZARD = 14262;
inline constexpr int IDD_SUGGEST_ADD = 14139;
inline constexpr int IDD_CHOOSE_TYPE = 14253;
inline constexpr int IDD_ALBUM_PROPERTIES_BASIC = 14386;
inline constexpr int IDD_SCAN_PROGRESS = 14063;
inline constexpr int IDD_SCAN_OPTIONS = 14208;
inline constexpr int IDD_SCAN_EXT_OPTIONS = 5137;
inline constexpr int IDD_FILE_PROPS_PICTURE = 5168;
inline constexpr int IDD_FILE_PROPS_AUDIO = 16029;
inline constexpr int IDD_FILE_PROPS_VIDEO = 16030;
inline constexpr int IDD_FILE_PROPS_MULTIPLE = 16031;
inline constexpr int IDD_FILE_PROPS_REMOTE_MULTIPLE = 16028;
inline constexpr int IDD_WATCHED_FOLDERS = 14207;
inline constexpr int IDB_ALBUM_BANNER = 16045;
inline constexpr int IDB_ACCESS_BANNER = 16046;

// The add and edit album dialog.
inline constexpr int IDC_ALBUM_NAME = 4010;
inline constexpr int IDC_ALBUM_DESCRIPTION = 4007;
inline constexpr int IDC_ALBUM_ADULT = 4147;
inline constexpr int IDC_ALBUM_RATING = 12037;
// The rating picture's two states: adult, general.
inline constexpr int IDB_RATING_ADULT = 14029;
inline constexpr int IDB_RATING_GENERAL = 14030;
inline constexpr int IDC_VISIBLE_OFFLINE = 12229;
inline constexpr int IDC_VISIBLE_PUBLIC = 12230;
inline constexpr int IDC_VISIBLE_PRIVATE = 12231;
inline constexpr int IDC_SELECT_CONTACTS = 12178;
inline constexpr int IDC_CONTACTS_SUMMARY = 12392;
inline constexpr int IDC_GROUPS_SUMMARY = 12393;
// The pictures before the two summary lines, and theirs.
inline constexpr int IDC_CONTACTS_PICTURE = 12038;
inline constexpr int IDC_GROUPS_PICTURE = 12039;
inline constexpr int IDB_ACCESS_CONTACTS = 14214;
inline constexpr int IDB_ACCESS_GROUPS = 14213;
inline constexpr int IDC_ALLOW_DOWNLOADS = 12202;
inline constexpr int IDC_PARENT_LABEL = 12430;
inline constexpr int IDC_PARENT_PATH = 12431;
inline constexpr int IDC_PARENT_NOTE = 12432;
inline constexpr int IDC_CHOOSE_FILES = 12422;
inline constexpr int IDC_ALBUM_FILES = 12415;

// The private access dialogs.
inline constexpr int IDC_ACCESS_ALL = 12001;
inline constexpr int IDC_ACCESS_CHOSEN = 12003;
inline constexpr int IDC_ACCESS_ADD = 2152;
inline constexpr int IDC_ACCESS_REMOVE = 2093;
inline constexpr int IDC_ACCESS_ALBUM_NAME = 12232;
inline constexpr int IDC_ACCESS_ALL_LABEL = 12407;
inline constexpr int IDC_ACCESS_CHOSEN_LABEL = 12408;

// The album chooser.
inline constexpr int IDC_SELECT_TREE = 4009;
inline constexpr int IDC_SELECT_NEW = 3;
inline constexpr int IDC_SELECT_PREVIEW = 15018;

// The small dialogs.
inline constexpr int IDC_ADDWIZ_ONE_ALBUM = 12482;
inline constexpr int IDC_ADDWIZ_SCAN = 12483;
inline constexpr int IDC_ADDWIZ_EXPERT = 4189;
inline constexpr int IDC_SUGGEST_ADD = 12154;
inline constexpr int IDC_SUGGEST_SCAN = 12153;
inline constexpr int IDC_TYPE_PICTURES = 12464;
inline constexpr int IDC_TYPE_VIDEO = 12466;
inline constexpr int IDC_TYPE_AUDIO = 12467;
inline constexpr int IDC_PROPERTY_NAME = 12501;
inline constexpr int IDC_PROPERTY_DESCRIPTION = 12502;
inline constexpr int IDC_PROPERTY_DOWNLOADS = 12503;
inline constexpr int IDC_PROPERTY_ADULT = 12504;

// The folder scan's options (with the access items of the album dialog)
// and its further options.
inline constexpr int IDC_SCAN_FOLDER_EDIT = 4066;
inline constexpr int IDC_SCAN_BROWSE = 12442;
inline constexpr int IDC_SCAN_SUBFOLDERS = 4178;
inline constexpr int IDC_SCAN_OPTIONS = 4167;
inline constexpr int IDC_SCAN_MIN_SIZE = 4166;
inline constexpr int IDC_SCAN_PICTURES = 12462;
inline constexpr int IDC_SCAN_VIDEO = 12463;
inline constexpr int IDC_SCAN_AUDIO = 12465;
inline constexpr int IDC_SCAN_IGNORED = 4191;
// The bar above the list, with its "New" and "Delete" buttons.
inline constexpr int IDC_SCAN_IGNORED_BAR = 4118;

// The folder scan's progress window; its previews in slot order.
inline constexpr int IDC_SCAN_FOLDER = 4052;
inline constexpr int IDC_SCAN_LAST_ALBUM = 4053;
inline constexpr int IDC_SCAN_ALBUMS = 4050;
inline constexpr int IDC_SCAN_FILES = 4054;
inline constexpr std::array<int, 8> kScanPreviewIds{4096, 4097, 4098, 4099, 4100, 4196, 4102, 4103};

// The file properties.
inline constexpr int IDC_FILE_NAME = 12443;
inline constexpr int IDC_FILE_SIZE = 12012;
inline constexpr int IDC_FILE_DATE = 12013;
inline constexpr int IDC_FILE_RESOLUTION = 12016;
inline constexpr int IDC_FILE_BITRATE = 12017;
inline constexpr int IDC_FILE_DURATION = 12018;
inline constexpr int IDC_FILE_DESCRIPTION = 12010;
inline constexpr int IDC_FILE_OVERWRITE = 4187;

// The watched folders (and IDC_ALBUM_ADULT).
inline constexpr int IDC_WATCHED_LIST = 4191;
inline constexpr int IDC_WATCHED_BAR = 4118;

// Registers the album dialogs' templates once and answers the id.
int AlbumTemplate(int id);

// The pictures beside the rating and the two access lines (IDC_ALBUM_RATING,
// IDC_CONTACTS_PICTURE, IDC_GROUPS_PICTURE), made for a dialog's template;
// null for any other id.
QWidget* CreateAlbumPicture(int id);
// Those the dialog has, sized to 16 x 16 pixels where they stand.
void SizeAlbumPictures(const QWidget& dialog);
