/*
 * Builds the layouts of the album dialogs as data and registers them with the dialog system. A
 * function per dialog, or per family of similar dialogs, answers a DialogTemplate with its id,
 * caption, size and items; two helpers supply the items that several dialogs share. AlbumTemplate
 * runs all of these functions once, on its first call, and hands back the id it was given, so it
 * has to be called before a dialog looks its template up. The last two functions serve the small
 * pictures of the layouts, one making them and the other giving them their pixel size after
 * placement.
 */
#include "ui/albums/windows/AlbumTemplates.h"

#include "ui/controls/BitmapStatic.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <mutex>
#include <utility>
#include <vector>

// Named, not anonymous: the dialogs' own files declare the short alias K in
// their functions, and a batch of the build compiles several files as one.
namespace album_templates {

using K = DlgItemKind;

// The parts both album dialogs share; the files section adds 90 units.
std::vector<DlgItemTemplate> EditItems(int okTop)
{
    // After id, kind and text come left, top, width and height in dialog units. IDC_STATIC is
    // shared by many labels, so a control that code has to reach needs an id of its own. The
    // frames 4090 and 4091 only surround the items listed after them; moving an item does not move
    // its frame, and the coordinates are all relative to the dialog.
    return {
        {4090, K::Custom, "Properties", 7, 4, 321, 80, 0},
        {IDC_STATIC, K::Static, "&Name:", 14, 17, 50, 9, 0},
        {IDC_ALBUM_NAME, K::Edit, "", 70, 15, 250, 13, 0},
        {IDC_STATIC, K::Static, "&Description:", 14, 34, 50, 9, 0},
        {IDC_ALBUM_DESCRIPTION, K::Edit, "", 70, 32, 250, 13, 0},
        {IDC_STATIC, K::Static, "&Rating:", 14, 52, 50, 9, 0},
        {IDC_ALBUM_RATING, K::Static, "", 70, 51, 10, 10, 0},
        {IDC_ALBUM_ADULT, K::CheckBox, "Album may contain adult content", 86, 51, 200, 10, 0},
        {IDC_ALLOW_DOWNLOADS, K::CheckBox,
         "Content in this &album is in the public domain or not copyrighted and may be downloaded", 14, 63, 306,
         18, 0},
        {4091, K::Custom, "The album will be visible to", 7, 88, 321, 90, 0},
        {IDC_VISIBLE_OFFLINE, K::Custom, "Nobody (O&ffline)", 14, 100, 200, 10, 0},
        {IDC_VISIBLE_PUBLIC, K::Custom, "Everyone (P&ublic)", 14, 112, 200, 10, 0},
        {IDC_VISIBLE_PRIVATE, K::Custom, "Selected contacts and groups (Pri&vate)", 14, 124, 200, 10, 0},
        {IDC_SELECT_CONTACTS, K::OwnerDrawButton, "&Select Contacts and Groups...", 26, 137, 130, 14, 0},
        {IDC_CONTACTS_PICTURE, K::Static, "", 166, 137, 10, 10, 0},
        {IDC_CONTACTS_SUMMARY, K::Static, "", 180, 137, 141, 9, 0},
        {IDC_GROUPS_PICTURE, K::Static, "", 166, 148, 10, 10, 0},
        {IDC_GROUPS_SUMMARY, K::Static, "", 180, 148, 141, 9, 0},
        {IDC_PARENT_LABEL, K::Static, "Parent Album:", 14, 158, 50, 9, 0},
        {IDC_PARENT_PATH, K::Static, "", 70, 158, 250, 9, 0},
        {IDC_PARENT_NOTE, K::Static, "Privacy and ratings are inherited from the top-level parent album.", 14, 167,
         306, 9, 0},
        {IDOK, K::OwnerDrawButton, "OK", 214, okTop, 55, 14, 0},
        {IDCANCEL, K::OwnerDrawButton, "Cancel", 273, okTop, 55, 14, 0},
    };
}

// The two variants differ by the 90 units of the files section, and height and okTop must grow
// together: 276 + 14 for the buttons + 7 of margin gives 297, and 186 + 14 + 7 gives 207. Each
// variant has its own id, so both can be registered side by side.
DialogTemplate EditTemplate(bool files)
{
    DialogTemplate t{files ? IDD_ALBUM_EDIT_FILES : IDD_ALBUM_EDIT, "Albums", 335, files ? 297 : 207,
                     EditItems(files ? 276 : 186)};
    // The section fills the gap that the lower buttons leave: the visibility frame ends at 88 + 90
    // = 178, this one runs from 182 to 270, and OK starts at 276. Being appended, these items
    // stand after OK and Cancel in the list although they lie above them on the dialog.
    if (files) {
        t.items.push_back({4092, K::Custom, "Album files", 7, 182, 321, 88, 0});
        t.items.push_back({IDC_CHOOSE_FILES, K::OwnerDrawButton, "Choose Files...", 14, 194, 70, 14, 0});
        t.items.push_back({IDC_ALBUM_FILES, K::Custom, "", 14, 212, 306, 54, 0});
    }
    return t;
}

// The two trees of the access dialogs, with their buttons, from the top.
std::vector<DlgItemTemplate> AccessItems(int top, int allLabel, int chosenLabel)
{
    // Three columns side by side: the left tree covers 7 to 131, the buttons 135 to 209 and the
    // right tree 213 to 339. All tops are relative to the parameter, and the trees end at top +
    // 131, which a caller needs to know to place its own buttons below. The label ids are
    // parameters because one dialog has to find its labels again and the other does not.
    const K label = K::Static;
    return {
        {allLabel, label, "All &contacts and groups:", 7, top, 124, 18, 0},
        {IDC_ACCESS_ALL, K::Custom, "", 7, top + 20, 124, 111, 0},
        {IDC_ACCESS_ADD, K::OwnerDrawButton, "&Add Selected", 135, top + 45, 74, 14, 0},
        {IDC_ACCESS_REMOVE, K::OwnerDrawButton, "&Remove Selected", 135, top + 65, 74, 14, 0},
        {chosenLabel, label, "Contacts and &groups with &private access:", 213, top, 126, 18, 0},
        {IDC_ACCESS_CHOSEN, K::Custom, "", 213, top + 20, 126, 111, 0},
    };
}

// With the block at 34 the trees end at 165, the buttons stand at 170 and end at 184, and the
// dialog is 190 high. Moving the block means moving the buttons and the height by the same amount.
DialogTemplate AccessTemplate()
{
    DialogTemplate t{IDD_ALBUM_ACCESS, "Album Private Access", 346, 190, {}};
    t.items = {
        {4085, K::Custom, "", 7, 4, 332, 24, 0},
        {IDC_STATIC, K::Static, "The following contacts and groups have private access to:", 14, 13, 200, 9, 0},
        {IDC_ACCESS_ALBUM_NAME, K::Static, "", 214, 13, 120, 9, 0},
    };
    // The loop keeps the returned vector alive until it ends, so its items can be moved out
    // instead of copied. Both labels get IDC_STATIC here, since their texts stay as they are in
    // the template.
    for (DlgItemTemplate& item : AccessItems(34, IDC_STATIC, IDC_STATIC))
        t.items.push_back(std::move(item));
    t.items.push_back({IDOK, K::OwnerDrawButton, "&OK", 225, 170, 55, 14, 0});
    t.items.push_back({IDCANCEL, K::OwnerDrawButton, "&Cancel", 284, 170, 55, 14, 0});
    return t;
}

// The same block as in AccessTemplate, 46 units lower to make room for the three visibility
// choices: 80 instead of 34, the buttons at 216 instead of 170, the height 236 instead of 190. The
// choices carry the same ids as in the edit dialog, but with other texts.
DialogTemplate PermitTemplate()
{
    DialogTemplate t{IDD_ALBUM_PERMIT, "Albums", 346, 236, {}};
    t.items = {
        {4085, K::Custom, "Album privacy", 7, 4, 332, 70, 0},
        {IDC_STATIC, K::Static, "Album:", 14, 15, 30, 9, 0},
        {IDC_ACCESS_ALBUM_NAME, K::Static, "", 46, 15, 280, 9, 0},
        {IDC_VISIBLE_OFFLINE, K::Custom, "Shared with nobody (O&ffline)", 14, 28, 250, 10, 0},
        {IDC_VISIBLE_PUBLIC, K::Custom, "Shared with everyone (P&ublic)", 14, 40, 250, 10, 0},
        {IDC_VISIBLE_PRIVATE, K::Custom, "Shared with selected contacts and groups (Pri&vate):", 14, 52, 250, 10, 0},
    };
    // The labels get ids of their own here, so that the dialog's code can address each of them;
    // with IDC_STATIC they could not be told apart from the "Album:" label.
    for (DlgItemTemplate& item : AccessItems(80, IDC_ACCESS_ALL_LABEL, IDC_ACCESS_CHOSEN_LABEL))
        t.items.push_back(std::move(item));
    t.items.push_back({IDOK, K::OwnerDrawButton, "&OK", 225, 216, 55, 14, 0});
    t.items.push_back({IDCANCEL, K::OwnerDrawButton, "&Cancel", 284, 216, 55, 14, 0});
    return t;
}

// The tree on the left ends at 157 and the preview starts at 163. Both are Custom items without
// text, so the template only reserves their places. "New..." has its own id and stands apart from
// OK and Cancel, at the left edge.
DialogTemplate SelectTemplate()
{
    return {IDD_SELECT_ALBUM, "Album", 300, 200,
            {
                {IDC_SELECT_TREE, K::Custom, "", 7, 4, 150, 170, 0},
                {IDC_SELECT_PREVIEW, K::Custom, "", 163, 4, 130, 90, 0},
                {IDC_SELECT_NEW, K::OwnerDrawButton, "&New...", 7, 180, 55, 14, 0},
                {IDOK, K::OwnerDrawButton, "&OK", 179, 180, 55, 14, 0},
                {IDCANCEL, K::OwnerDrawButton, "&Cancel", 238, 180, 55, 14, 0},
            }};
}

// There is no IDOK item: the two wide buttons are the choices, each with its own id, and IDCANCEL
// is the only standard button. Code that looks for an OK button here finds none.
DialogTemplate WizardTemplate()
{
    return {IDD_ADD_WIZARD, "Add albums wizard", 250, 110,
            {
                {IDC_STATIC, K::Static,
                 "Project Tulk can create albums with images you select from disk.  OR you can choose to scan drives "
                 "and folders and create instant albums.",
                 7, 7, 236, 28, 0},
                {IDC_ADDWIZ_ONE_ALBUM, K::OwnerDrawButton, "&Add one album...", 7, 40, 115, 14, 0},
                {IDC_ADDWIZ_SCAN, K::OwnerDrawButton, "&Scan for instant albums ...", 128, 40, 115, 14, 0},
                {IDC_ADDWIZ_EXPERT, K::CheckBox, "&Expert mode - do not show this wizard again", 7, 66, 236, 10, 0},
                {IDCANCEL, K::OwnerDrawButton, "&Cancel", 188, 89, 55, 14, 0},
            }};
}

// Laid out like the wizard, with two wide choices and Cancel but no IDOK. The icon item is the
// only one among these templates whose last field is not 0; the text starts at 32, to the right of
// the icon's 7 + 20.
DialogTemplate SuggestTemplate()
{
    return {IDD_SUGGEST_ADD, "Albums", 250, 90,
            {
                {IDC_STATIC, K::Icon, "", 7, 7, 20, 20, 14381},
                {IDC_STATIC, K::Static,
                 "Create a shareable album - add files to a new album or scan disk folders for files.", 32, 7, 211,
                 28, 0},
                {IDC_SUGGEST_ADD, K::OwnerDrawButton, "&Add New Album...", 7, 44, 115, 14, 0},
                {IDC_SUGGEST_SCAN, K::OwnerDrawButton, "&Scan for Files...", 128, 44, 115, 14, 0},
                {IDCANCEL, K::OwnerDrawButton, "&Cancel", 188, 69, 55, 14, 0},
            }};
}

// The frame is a GroupBox item here, while the other templates use Custom items for their frames.
// Its number 4085 also occurs in other templates, so it identifies the frame only within one
// dialog.
DialogTemplate ChooseTypeTemplate()
{
    return {IDD_CHOOSE_TYPE, "Media types", 200, 110,
            {
                {4085, K::GroupBox, "Select types", 7, 4, 186, 78, 0},
                {IDC_STATIC, K::Static, "Show the following media file types:", 14, 16, 170, 9, 0},
                {IDC_TYPE_PICTURES, K::CheckBox, "&Pictures", 20, 30, 100, 10, 0},
                {IDC_TYPE_VIDEO, K::CheckBox, "&Video", 20, 44, 100, 10, 0},
                {IDC_TYPE_AUDIO, K::CheckBox, "&Audio", 20, 58, 100, 10, 0},
                {IDOK, K::OwnerDrawButton, "OK", 79, 89, 55, 14, 0},
                {IDCANCEL, K::OwnerDrawButton, "Cancel", 138, 89, 55, 14, 0},
            }};
}

// A read-only view: the values are Static items filled by id, and OK is the only button. Rows are
// 14 units apart except after the description, whose value is 18 high for two lines, so that the
// next row starts at 43 instead of 35.
DialogTemplate PropertiesTemplate()
{
    return {IDD_ALBUM_PROPERTIES_BASIC, "Album Properties", 250, 100,
            {
                {IDC_STATIC, K::Static, "Name:", 7, 7, 70, 9, 0},
                {IDC_PROPERTY_NAME, K::Static, "", 80, 7, 163, 9, 0},
                {IDC_STATIC, K::Static, "Description:", 7, 21, 70, 9, 0},
                {IDC_PROPERTY_DESCRIPTION, K::Static, "", 80, 21, 163, 18, 0},
                {IDC_STATIC, K::Static, "Allows Downloads:", 7, 43, 70, 9, 0},
                {IDC_PROPERTY_DOWNLOADS, K::Static, "", 80, 43, 163, 9, 0},
                {IDC_STATIC, K::Static, "Adult:", 7, 57, 70, 9, 0},
                {IDC_PROPERTY_ADULT, K::Static, "", 80, 57, 163, 9, 0},
                {IDOK, K::OwnerDrawButton, "OK", 188, 79, 55, 14, 0},
            }};
}

// The rating, visibility, contact and group items reuse the ids of the edit dialog, so code that
// works by these ids, such as CreateAlbumPicture and SizeAlbumPictures, fits both dialogs. The
// button that starts the scan is IDOK, which makes starting the way to accept the dialog;
// "Options..." has an id of its own.
DialogTemplate ScanOptionsTemplate()
{
    return {IDD_SCAN_OPTIONS, "Albums", 330, 236,
            {
                {4085, K::Custom, "Choose folder", 7, 4, 316, 66, 0},
                {IDC_STATIC, K::Static, "Project Tulk will scan drives and folders and create albums automatically.",
                 14, 16, 300, 9, 0},
                {IDC_SCAN_FOLDER_EDIT, K::Edit, "", 14, 30, 240, 13, 0},
                {IDC_SCAN_BROWSE, K::OwnerDrawButton, "Browse...", 260, 29, 55, 14, 0},
                {IDC_SCAN_SUBFOLDERS, K::CheckBox, "Include &subdirectories - will be mapped to sub-albums", 14, 50,
                 290, 10, 0},
                {4086, K::Custom, "Content and access for top level albums", 7, 76, 316, 104, 0},
                {IDC_ALBUM_RATING, K::Static, "", 14, 90, 10, 10, 0},
                {IDC_ALBUM_ADULT, K::CheckBox, "Albums may contain adult content", 28, 90, 276, 10, 0},
                {IDC_VISIBLE_OFFLINE, K::Custom, "O&ffline - share with no one", 14, 106, 290, 10, 0},
                {IDC_VISIBLE_PUBLIC, K::Custom, "P&ublic - share with everyone", 14, 118, 290, 10, 0},
                {IDC_VISIBLE_PRIVATE, K::Custom, "Pri&vate - share with contacts and groups", 14, 130, 290, 10, 0},
                {IDC_SELECT_CONTACTS, K::OwnerDrawButton, "Select contacts and &groups...", 26, 144, 120, 14, 0},
                {IDC_CONTACTS_PICTURE, K::Static, "", 154, 144, 10, 10, 0},
                {IDC_CONTACTS_SUMMARY, K::Static, "", 168, 144, 146, 9, 0},
                {IDC_GROUPS_PICTURE, K::Static, "", 154, 156, 10, 10, 0},
                {IDC_GROUPS_SUMMARY, K::Static, "", 168, 156, 146, 9, 0},
                {IDC_STATIC, K::Static,
                 "There are media type and size settings for instant album files.\nTo view or change the defaults, "
                 "click \"Options\".",
                 7, 188, 250, 18, 0},
                {IDC_SCAN_OPTIONS, K::OwnerDrawButton, "&Options...", 268, 190, 55, 14, 0},
                {IDOK, K::OwnerDrawButton, "S&tart Scan!", 209, 215, 55, 14, 0},
                {IDCANCEL, K::OwnerDrawButton, "Cancel", 268, 215, 55, 14, 0},
            }};
}

// Three frames stand one below the other, 4 to 44, 50 to 100 and 106 to 234, with 6 units between
// them. The bar over the ignored folders ends at 160 and the list begins at 161, so the two look
// like one control; a change to one's height has to move the other.
DialogTemplate ScanExtOptionsTemplate()
{
    return {IDD_SCAN_EXT_OPTIONS, "Scanning Options", 300, 262,
            {
                {4085, K::Custom, "Media files included", 7, 4, 286, 40, 0},
                {IDC_STATIC, K::Static, "Scan for the following file types:", 14, 16, 270, 9, 0},
                {IDC_SCAN_PICTURES, K::CheckBox, "P&ictures", 14, 28, 80, 10, 0},
                {IDC_SCAN_VIDEO, K::CheckBox, "&Videos", 100, 28, 80, 10, 0},
                {IDC_SCAN_AUDIO, K::CheckBox, "&Audio", 186, 28, 80, 10, 0},
                {4086, K::Custom, "Picture specific settings", 7, 50, 286, 50, 0},
                {IDC_STATIC, K::Static,
                 "Setting a minimum size for pictures helps to exclude system and program graphics.", 14, 62, 270,
                 18, 0},
                {IDC_STATIC, K::Static, "Minimum size:", 14, 84, 60, 9, 0},
                {IDC_SCAN_MIN_SIZE, K::Custom, "", 80, 82, 150, 13, 0},
                {4087, K::Custom, "Ignore folders", 7, 106, 286, 128, 0},
                {IDC_STATIC, K::Static,
                 "Project Tulk can ignore certain folders when scanning.  Usually they contain system or program "
                 "graphics.  Add or remove ignored folders in the list below.",
                 14, 118, 270, 27, 0},
                {IDC_SCAN_IGNORED_BAR, K::Custom, "Ignored folders:", 14, 145, 270, 15, 0},
                {IDC_SCAN_IGNORED, K::Custom, "", 14, 161, 270, 66, 0},
                {IDOK, K::OwnerDrawButton, "&OK", 179, 241, 55, 14, 0},
                {IDCANCEL, K::OwnerDrawButton, "&Cancel", 238, 241, 55, 14, 0},
            }};
}

// Labels and values above two rows of four previews of 96 pixels (64 units).
DialogTemplate ScanProgressTemplate()
{
    // The texts "N/A" and "None" show until the dialog's code replaces them by id. The frame 4086
    // has to be tall and wide enough for the previews that the loop below adds: it spans 70 to 196
    // and 7 to 290.
    DialogTemplate t{IDD_SCAN_PROGRESS, "Media Files", 297, 222,
                     {
                         {4085, K::Custom, "Progress", 7, 4, 283, 62, 0},
                         {IDC_STATIC, K::Static, "Scanning folder:", 14, 16, 90, 9, 0},
                         {IDC_SCAN_FOLDER, K::Static, "", 106, 16, 178, 9, 0},
                         {IDC_STATIC, K::Static, "Last album created:", 14, 28, 90, 9, 0},
                         {IDC_SCAN_LAST_ALBUM, K::Static, "N/A", 106, 28, 178, 9, 0},
                         {IDC_STATIC, K::Static, "New albums created:", 14, 40, 90, 9, 0},
                         {IDC_SCAN_ALBUMS, K::Static, "None", 106, 40, 178, 9, 0},
                         {IDC_STATIC, K::Static, "Files scanned:", 14, 52, 90, 9, 0},
                         {IDC_SCAN_FILES, K::Static, "None", 106, 52, 178, 9, 0},
                         {4086, K::Custom, "Recent files", 7, 70, 283, 126, 0},
                         {IDCANCEL, K::OwnerDrawButton, "&Cancel Scan", 215, 201, 75, 14, 0},
                     }};
    // Slot 5, for example, gets column 1 and row 1, thus left 14 + 68 = 82 and top 82 + 56 = 138.
    // The steps are the preview's size plus a gap of 4, and the last slot ends at 282 across and
    // 190 down, inside the frame. The ids come from the array because they are not consecutive:
    // slot 5 has 4196 between 4100 and 4102. More than eight slots would need a third row and a
    // taller frame and dialog.
    for (std::size_t slot = 0; slot < kScanPreviewIds.size(); ++slot) {
        const int column = static_cast<int>(slot % 4);
        const int row = static_cast<int>(slot / 4);
        t.items.push_back({kScanPreviewIds[slot], K::Custom, "", 14 + column * 68, 82 + row * 56, 64, 52, 0});
    }
    return t;
}

// The single-file properties: a row per detail the type has, then the
// description.
DialogTemplate FilePropsTemplate(int id)
{
    // The list decides both which controls exist and how tall the dialog gets. Pictures have four
    // rows, audio files five and videos six, as a video has a resolution as well as a bit rate and
    // a duration. Code filling the values must expect that controls of the other types are absent.
    std::vector<std::pair<int, const char*>> rows{
        {IDC_FILE_NAME, "File name:"}, {IDC_FILE_SIZE, "File size:"}, {IDC_FILE_DATE, "File date:"}};
    // Both conditions exclude one type instead of naming the others, so an id that is neither
    // audio nor picture gets every row.
    if (id != IDD_FILE_PROPS_AUDIO)
        rows.emplace_back(IDC_FILE_RESOLUTION, "Resolution:");
    if (id != IDD_FILE_PROPS_PICTURE) {
        rows.emplace_back(IDC_FILE_BITRATE, "Bit rate:");
        rows.emplace_back(IDC_FILE_DURATION, "Duration:");
    }
    // Everything below the rows hangs on this height. For a picture it is 4 * 14 = 56, so the
    // first frame ends at 4 + 56 + 16 = 76, the update section starts at 24 + 56 = 80 and the
    // dialog is 80 + 58 = 138 high; for a video these are 84, 104, 108 and 166.
    const int rowsHeight = static_cast<int>(rows.size()) * 14;
    const int update = 24 + rowsHeight;
    DialogTemplate t{id, "Properties", 260, update + 58, {{4090, K::Custom, "File properties", 7, 4, 246, rowsHeight + 16, 0}}};
    int y = 16;
    for (const auto& [control, label] : rows) {
        // The label is 9 high and the value 12, so the label sits one unit lower to line up with
        // it. The file name alone gets an Edit item, the other values are Static.
        t.items.push_back({IDC_STATIC, K::Static, label, 14, y + 1, 60, 9, 0});
        t.items.push_back({control, control == IDC_FILE_NAME ? K::Edit : K::Static, "", 78, y, 168, 12, 0});
        y += 14;
    }
    // Positions are relative to the update section: its frame is 30 high, the buttons follow at 38
    // and end at 52, which leaves 6 units of the 58 that were added for the dialog's height.
    t.items.push_back({4091, K::Custom, "Update ", 7, update, 246, 30, 0});
    t.items.push_back({IDC_STATIC, K::Static, "&Description:", 14, update + 13, 60, 9, 0});
    t.items.push_back({IDC_FILE_DESCRIPTION, K::Edit, "", 78, update + 11, 168, 13, 0});
    t.items.push_back({IDOK, K::OwnerDrawButton, "&OK", 139, update + 38, 55, 14, 0});
    t.items.push_back({IDCANCEL, K::OwnerDrawButton, "&Cancel", 198, update + 38, 55, 14, 0});
    return t;
}

// Shows no details, since they differ from file to file, only the description and the overwrite
// box. IDC_FILE_DESCRIPTION is the same id as in the single-file dialogs, so the same lookup finds
// the field in both.
DialogTemplate FilePropsMultipleTemplate()
{
    return {IDD_FILE_PROPS_MULTIPLE, "Properties", 260, 150,
            {
                {4090, K::Custom, "File properties", 7, 4, 246, 40, 0},
                {IDC_STATIC, K::Static,
                 "More than one file is selected - any changes you make will be applied to each of the selected "
                 "files",
                 14, 16, 232, 18, 0},
                {4091, K::Custom, "Update ", 7, 48, 246, 76, 0},
                {IDC_STATIC, K::Static, "&Description:", 14, 62, 60, 9, 0},
                {IDC_FILE_DESCRIPTION, K::Edit, "", 78, 60, 168, 13, 0},
                {IDC_STATIC, K::Static,
                 "If some of these files have descriptions you wish to preserve, check the box below - only those "
                 "files which do not have specific settings will be updated.",
                 14, 78, 232, 27, 0},
                {IDC_FILE_OVERWRITE, K::CheckBox, "Multiple files selected: O&verwrite existing descriptions", 14,
                 108, 232, 10, 0},
                {IDOK, K::OwnerDrawButton, "&OK", 139, 130, 55, 14, 0},
                {IDCANCEL, K::OwnerDrawButton, "&Cancel", 198, 130, 55, 14, 0},
            }};
}

// Offers nothing to edit: there is no description field and no Cancel, only a notice and OK. Code
// shared with the other file property dialogs has to cope with the missing controls.
DialogTemplate FilePropsRemoteMultipleTemplate()
{
    return {IDD_FILE_PROPS_REMOTE_MULTIPLE, "Properties", 200, 64,
            {
                {4090, K::Custom, "File properties", 7, 4, 186, 30, 0},
                {IDC_STATIC, K::Static, "More than one file is selected", 14, 16, 172, 9, 0},
                {IDOK, K::OwnerDrawButton, "&OK", 138, 42, 55, 14, 0},
            }};
}

// The bar and the list have the same numbers as those of the ignored folders in
// ScanExtOptionsTemplate, 4118 and 4191, so these ids are unique only within one dialog. The adult
// box is here without the rating picture, and there is no Cancel button. The Frame item, one unit
// high, draws a line between the list and the rating.
DialogTemplate WatchedFoldersTemplate()
{
    return {IDD_WATCHED_FOLDERS, "Albums", 355, 209,
            {
                {4087, K::Custom, "Choose disk folders", 7, 7, 341, 175, 0},
                {IDC_STATIC, K::Static,
                 "Project Tulk monitors watched folders and adds new files to same-named top level albums. ", 14,
                 19, 327, 9, 0},
                {IDC_STATIC, K::Static, "Add or remove folders from the list below.", 14, 30, 327, 9, 0},
                {IDC_WATCHED_BAR, K::Custom, "Watched folders:", 14, 44, 327, 15, 0},
                {IDC_WATCHED_LIST, K::Custom, "", 14, 61, 327, 90, 0},
                {IDC_STATIC, K::Frame, "", 14, 155, 327, 1, 0},
                {IDC_STATIC, K::Static, "Rating:", 14, 163, 40, 9, 0},
                {IDC_ALBUM_ADULT, K::CheckBox, "Folders may contain &adult content", 58, 162, 250, 10, 0},
                {IDOK, K::OwnerDrawButton, "&OK", 152, 188, 50, 14, 0},
            }};
}

} // namespace album_templates

int AlbumTemplate(int id)
{
    using namespace album_templates;
    // The flag is shared by all callers: the first one registers every template, whatever id it
    // asks for, and others arriving meanwhile wait for it. Should the registration throw, the flag
    // stays unset and the next call starts over from the first template.
    static std::once_flag registered;
    std::call_once(registered, [] {
        // A new template function has to be added to this list, or its dialog stays unregistered.
        // The elements of a braced list are const, so the loop takes a copy of each, which can
        // then be moved on.
        for (DialogTemplate t : {EditTemplate(true), EditTemplate(false), AccessTemplate(), PermitTemplate(),
                                 SelectTemplate(), WizardTemplate(), SuggestTemplate(), ChooseTypeTemplate(),
                                 PropertiesTemplate(), ScanProgressTemplate(), ScanOptionsTemplate(),
                                 ScanExtOptionsTemplate(), FilePropsTemplate(IDD_FILE_PROPS_PICTURE),
                                 FilePropsTemplate(IDD_FILE_PROPS_AUDIO), FilePropsTemplate(IDD_FILE_PROPS_VIDEO),
                                 FilePropsMultipleTemplate(), FilePropsRemoteMultipleTemplate(),
                                 WatchedFoldersTemplate()})
            RegisterDialogTemplate(std::move(t));
    });
    // Handed back unchecked, also for an id that has no template here, so that a call can stand
    // wherever the id itself is wanted.
    return id;
}

// The widget is made without being given a parent, so the caller has to take it over. Null tells
// the caller that the id is not one of these pictures and that the item has to be made in another
// way.
QWidget* CreateAlbumPicture(int id)
{
    switch (id) {
    case IDC_ALBUM_RATING:
        return new CBitmapStatic(IDB_RATING_ADULT, IDB_RATING_GENERAL);
    case IDC_CONTACTS_PICTURE:
        // The access pictures have one image only, unlike the rating with its two states, hence
        // the 0 for the second.
        return new CBitmapStatic(IDB_ACCESS_CONTACTS, 0);
    case IDC_GROUPS_PICTURE:
        return new CBitmapStatic(IDB_ACCESS_GROUPS, 0);
    default:
        return nullptr;
    }
}

void SizeAlbumPictures(const QWidget& dialog)
{
    // The templates give these pictures 10 x 10 dialog units, which are not pixels, so the size is
    // set here once the dialog has placed them; the position stays. A dialog without some of them,
    // such as the watched folders, is simply skipped for those ids.
    for (const int id : {IDC_ALBUM_RATING, IDC_CONTACTS_PICTURE, IDC_GROUPS_PICTURE})
        if (QWidget* const picture = GetDlgItem(dialog, id))
            picture->resize(16, 16);
}
