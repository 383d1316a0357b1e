/*
 * Checks the viewer's lookup functions: zoom steps, the size and watermark asked for an item, the
 * actions behind keys and commands, and the choice of menus, editors and chat refusals. The tests
 * need no window, database or shared state. Most of them run a table of cases through one function
 * and print the inputs of a case that fails, so a new rule is covered by adding a row. Full-screen
 * keys take two lookups, from key to command and from command to action, and both are checked for
 * each row.
 */
#include "core/text/StringIds.h"
#include "database/tables/ContentType.h"
#include "ui/account/viewers/ViewerCommandIds.h"
#include "ui/account/viewers/ViewerItemShow.h"
#include "ui/account/viewers/ViewerKeyTables.h"
#include "ui/account/viewers/ViewerMenuChoice.h"
#include "ui/account/viewers/ViewerZoom.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using A = ViewerAction;
// A mark of one repeated letter can't be mistaken for kZeros, the value that stands for no
// transformation.
const std::string kMark(32, 'E');
const std::string kZeros(32, '0');

// Zoom is counted in tenths of a percent. The function first finds the step nearest to the current
// zoom and then takes that step's neighbour. For 1020 the nearest step is 1000, so zooming in
// gives 1100. For 1050 the steps 1000 and 1100 are equally near and the lower one counts, so
// zooming out gives 750 and not 1000.
TEST(ViewerZoomTest, StepsGoToTheNeighbourOfTheNearestStepAndStopAtBothEnds)
{
    struct Case {
        int zoom;
        bool in;
        int expected;
    };
    // With no further step in the asked direction the zoom comes back unchanged. That holds for 40
    // as well, which lies below the step 100: zooming out must not raise it to 100.
    for (const Case& c : std::vector<Case>{{1050, true, 1100}, // as near to 1000 as to 1100: 1000 counts
                                           {1050, false, 750},
                                           {1000, true, 1100},
                                           {1000, false, 750},
                                           {1020, true, 1100}, // a fit value between steps
                                           {100, false, 100},
                                           {100, true, 120},
                                           {30000, true, 30000},
                                           {30000, false, 25000},
                                           {40, false, 40}}) {
        EXPECT_EQ(NextViewerZoom(c.zoom, c.in), c.expected) << c.zoom << (c.in ? " in" : " out");
    }
    EXPECT_EQ(ViewerZoomSteps().size(), 29U);
    // The text divides by ten: 1250 reads as 125%.
    EXPECT_EQ(ViewerZoomText(1000), "Zoom: 100%");
    EXPECT_EQ(ViewerZoomText(1250), "Zoom: 125%");
    EXPECT_EQ(ViewerZoomText(100), "Zoom: 10%");
}

// Local files follow the local preset and files of others the download preset; the other preset is
// ignored. A local picture of 4000 x 3000 with local preset 0 and download preset 3 is asked for
// at 640 x 480. Preset 3 asks for a picture at its own size, but for a local video at 1024 x 768.
TEST(ViewerItemShowTest, PresetsFollowTheContentTypeAndTheOwner)
{
    struct Case {
        const char* type;
        bool local;
        int width, height;
        unsigned localPreset, downloadPreset;
        ViewerRequest expected;
    };
    // A portrait picture swaps the sides of the preset's box, so 1024 x 768 becomes 768 x 1024.
    // Local audio gets 96 x 96 whatever the preset, while another member's audio follows the
    // download preset. Only the local picture at its own size is progressive. A size of -1 passes
    // through when the picture's own size is asked for.
    for (const Case& c : std::vector<Case>{
             {kContentTypePicture, true, 4000, 3000, 3, 0, {4000, 3000, true}},
             {kContentTypePicture, true, 3000, 4000, 2, 0, {768, 1024, false}}, // portrait
             {kContentTypePicture, true, 4000, 3000, 0, 3, {640, 480, false}},
             {kContentTypeVideo, true, 640, 480, 3, 0, {1024, 768, false}},
             {kContentTypeVideo, true, 640, 480, 1, 0, {800, 600, false}},
             {kContentTypeAudio, true, -1, -1, 3, 0, {96, 96, false}},
             {kContentTypeAudio, true, -1, -1, 1, 0, {96, 96, false}},
             {kContentTypePicture, false, -1, -1, 2, 3, {-1, -1, false}}, // never progressive
             {kContentTypePicture, false, 4000, 3000, 3, 2, {1024, 768, false}},
             {kContentTypeAudio, false, -1, -1, 3, 1, {800, 600, false}},
         }) {
        const ViewerRequest got = GetViewerRequest(c.type, c.local, c.width, c.height, c.localPreset, c.downloadPreset);
        EXPECT_EQ(got.width, c.expected.width) << c.type << " local " << c.local << " preset " << c.localPreset;
        EXPECT_EQ(got.height, c.expected.height) << c.type << " local " << c.local;
        EXPECT_EQ(got.progressive, c.expected.progressive) << c.type << " local " << c.local;
    }
}

// The show setting matters for the member's own pictures only. A picture of someone else keeps its
// mark even with the setting off, and video and audio get zeros in either case.
TEST(ViewerItemShowTest, OnlyPicturesAreWatermarkedAndLocalOnesOnlyWhenWatermarksShow)
{
    struct Case {
        bool local;
        bool show;
        const char* type;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{true, true, kContentTypePicture, kMark},
                                           {true, false, kContentTypePicture, kZeros},
                                           {false, false, kContentTypePicture, kMark},
                                           {false, true, kContentTypePicture, kMark},
                                           {false, true, kContentTypeVideo, kZeros},
                                           {true, true, kContentTypeAudio, kZeros}}) {
        EXPECT_EQ(TransformationToRequest(kMark, c.local, c.show, c.type), c.expected)
            << "local " << c.local << " show " << c.show << " type " << c.type;
    }
    EXPECT_EQ(TransformationToRequest("", false, true, kContentTypePicture), kZeros);
    EXPECT_FALSE(HasTransformation(kZeros));
    EXPECT_FALSE(HasTransformation(""));
    EXPECT_TRUE(HasTransformation(kMark));
}

// Several key codes share one action, as with the four for ZoomIn, so a keyboard that sends
// another code for the same key still works. Shift decides the direction of Tab: without it the
// viewer goes to the next item, with it to the previous one.
TEST(ViewerKeyTablesTest, TheNormalViewsKeys)
{
    struct Case {
        int key;
        bool shift;
        A action;
    };
    for (const Case& c : std::vector<Case>{
             {0x08, false, A::Previous},  {0x21, false, A::Previous}, {0x09, true, A::Previous},
             {0x09, false, A::Next},      {0x22, false, A::Next},     {0x24, false, A::First},
             {0x25, false, A::Previous},  {0x27, false, A::Next},
             {0x23, false, A::Last},      {0x0D, false, A::Properties}, {0x1B, false, A::Escape},
             {'1', false, A::ActualSize}, {'F', false, A::BestFit},   {61, false, A::ZoomIn},
             {107, false, A::ZoomIn},     {187, false, A::ZoomIn},    {251, false, A::ZoomIn},
             {95, false, A::ZoomOut},     {109, false, A::ZoomOut},   {189, false, A::ZoomOut},
             {59, false, A::ToggleResampleQuality}, {186, false, A::ToggleResampleQuality},
             {'A', false, A::FindAlike},  {'L', false, A::RotateLeft}, {'R', false, A::RotateRight},
             {'P', false, A::Play},       {'W', false, A::ToggleWatermark}, {'X', false, A::None},
             {0x7A, false, A::None}, // F11 belongs to the main window
         }) {
        EXPECT_EQ(ViewerKeyAction(c.key, c.shift), c.action) << "key " << c.key << " shift " << c.shift;
    }
}

// An entry matches on key, typed character and modifiers together, so 0x73 closes full screen only
// with Alt, and the letter F works only when it types a lower-case f. Without a match the command
// is 0, which must map to no action.
TEST(ViewerKeyTablesTest, AcceleratorTable15028)
{
    namespace C = ViewerCmd;
    struct Case {
        int key;
        char character;
        bool shift;
        bool alt;
        int command;
        A action;
        // Stands last and has a default so that the rows without Ctrl can leave it out.
        bool control = false;
    };
    // With Ctrl held a letter types its place in the alphabet: L is the 12th letter and gives
    // 0x0c, R the 18th and gives 0x12. The arrows and these two reuse the commands of Page Up,
    // Page Down and the plain letters.
    for (const Case& c : std::vector<Case>{
             {0x1B, 0, false, false, C::kFsClose, A::CloseFullScreen},
             {0x73, 0, false, true, C::kFsClose, A::CloseFullScreen},
             {0x21, 0, false, false, C::kFsPageUp, A::Previous},
             {0x08, 0, false, false, C::kFsBackspace, A::Previous},
             {0x09, 0, true, false, C::kFsShiftTab, A::Previous},
             {0x22, 0, false, false, C::kFsPageDown, A::Next},
             {0x09, 0, false, false, C::kFsTab, A::Next},
             {0x24, 0, false, false, C::kFsHome, A::First},
             {0x23, 0, false, false, C::kFsEnd, A::Last},
             {0x0D, 0, false, false, C::kFsProperties, A::Properties},
             {107, 0, false, false, C::kFsZoomInNumpad, A::ZoomIn},
             {187, 0, false, false, C::kFsZoomInPlus, A::ZoomIn},
             {187, 0, true, false, C::kFsZoomInPlusShift, A::ZoomIn},
             {251, 0, false, false, C::kFsZoomIn251, A::ZoomIn},
             {109, 0, false, false, C::kFsZoomOutNumpad, A::ZoomOut},
             {189, 0, false, false, C::kFsZoomOutMinus, A::ZoomOut},
             {189, 0, true, false, C::kFsZoomOutMinusShift, A::ZoomOut},
             {'1', '1', false, false, C::kFsActualSize, A::ActualSize},
             {'F', 'f', false, false, C::kFsBestFit, A::BestFit},
             {'A', 'a', false, false, C::kFsFindAlike, A::FindAlike},
             {'L', 'l', false, false, C::kFsRotateLeft, A::RotateLeft},
             {'R', 'r', false, false, C::kFsRotateRight, A::RotateRight},
             {186, ';', false, false, C::kFsToggleResample, A::ToggleResampleQuality},
             {'W', 'w', false, false, C::kFsToggleWatermark, A::ToggleWatermark},
             {'F', 'F', true, false, 0, A::None}, // the character is lower-case f only
             {0x73, 0, false, false, 0, A::None}, // F4 without Alt
             {'P', 'p', false, false, 0, A::None},
             // The window view's keys: the arrows, and Ctrl+L and Ctrl+R
             // (which type a control character, not "l" or "r").
             {0x25, 0, false, false, C::kFsPageUp, A::Previous},
             {0x27, 0, false, false, C::kFsPageDown, A::Next},
             {'L', '\x0c', false, false, C::kFsRotateLeft, A::RotateLeft, true},
             {'R', '\x12', false, false, C::kFsRotateRight, A::RotateRight, true},
             {'W', '\x17', false, false, 0, A::None, true}, // Ctrl+W is the main window's
         }) {
        const int command = FullScreenAcceleratorCommand(c.key, c.character, c.shift, c.alt, c.control);
        EXPECT_EQ(command, c.command) << "key " << c.key << " '" << c.character << "'";
        EXPECT_EQ(FullScreenCommandAction(command), c.action) << "command " << command;
    }
    // Equals the number of rows above that expect a command: 32 rows less the 4 that expect 0. A
    // new accelerator needs a row there and a new count here.
    EXPECT_EQ(FullScreenAccelerators().size(), 28U);
    // The window view's table in the next test maps this same command to ExitFullScreen, so the
    // two lookups can't be merged as they stand.
    EXPECT_EQ(FullScreenCommandAction(C::kFullScreenExit), A::CloseFullScreen) << "the toolbar's exit button";
}

TEST(ViewerKeyTablesTest, CommandsOfTheToolbarAndMenus)
{
    namespace C = ViewerCmd;
    struct Case {
        int command;
        A action;
    };
    // Different commands may lead to one action, as the two for going back to the thumbnails do.
    // The editor commands are no fixed actions and give None here, as does an unknown number.
    for (const Case& c : std::vector<Case>{
             {C::kContextMenu, A::ContextMenu}, {C::kChatWithOwner, A::Chat}, {C::kViewThumbnails, A::BackToThumbnails},
             {C::kBackToThumbnails, A::BackToThumbnails}, {C::kProperties, A::Properties}, {C::kDownload, A::Download},
             {C::kFindAlike, A::FindAlike}, {C::kComment, A::Comment}, {C::kEdit, A::Edit},
             {C::kExitFullScreen, A::ExitFullScreen}, {C::kFullScreenExit, A::ExitFullScreen},
             {C::kFullScreen, A::FullScreen}, {C::kPlay, A::Play}, {C::kFirst, A::First}, {C::kPrevious, A::Previous},
             {C::kNext, A::Next}, {C::kLast, A::Last}, {C::kActualSize, A::ActualSize}, {C::kBestFit, A::BestFit},
             {C::kZoomIn, A::ZoomIn}, {C::kZoomOut, A::ZoomOut}, {C::kRotateLeft, A::RotateLeft},
             {C::kRotateRight, A::RotateRight}, {C::kToggleWatermark, A::ToggleWatermark},
             {C::kFirstEditor, A::None}, {12345, A::None}}) {
        EXPECT_EQ(ViewerCommandAction(c.command), c.action) << c.command;
    }
}

// Three yes-or-no inputs give eight combinations, each with a menu of its own. The ids follow no
// arithmetic pattern, so all eight are listed.
TEST(ViewerMenuChoiceTest, OneOfEightMenusByOwnerViewAndPicture)
{
    struct Case {
        bool local, fullScreen, picture;
        int menu;
    };
    for (const Case& c : std::vector<Case>{{true, false, true, 14021},
                                           {true, false, false, 14251},
                                           {true, true, true, 14206},
                                           {true, true, false, 14259},
                                           {false, false, true, 14024},
                                           {false, false, false, 14252},
                                           {false, true, true, 14207},
                                           {false, true, false, 14260}}) {
        EXPECT_EQ(ViewerMenuId(c.local, c.fullScreen, c.picture), c.menu)
            << c.local << c.fullScreen << c.picture;
    }
}

TEST(ViewerMenuChoiceTest, EditorsInDescendingNameOrderServedForLocalPicturesOnly)
{
    // The names are sorted downwards while each entry remembers its index in the list passed in.
    // Pinta comes first with editor 3, then Krita with 1, GIMP with 0 and Darktable with 2.
    const std::vector<ViewerEditorEntry> entries = EditWithEntries({"GIMP", "Krita", "Darktable", "Pinta"});
    ASSERT_EQ(entries.size(), 4U);
    const std::vector<std::string> names{entries[0].name, entries[1].name, entries[2].name, entries[3].name};
    EXPECT_EQ(names, (std::vector<std::string>{"Pinta", "Krita", "GIMP", "Darktable"}));
    // Commands are numbered by place in the sorted menu, not by the host's list, so a command must
    // be turned back into an editor through its entry.
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].command, ViewerCmd::kFirstEditor + static_cast<int>(i));
    EXPECT_EQ(entries[0].editor, 3) << "the entry keeps the editor's place in the host's list";
    EXPECT_EQ(entries[3].editor, 2);
    EXPECT_TRUE(EditWithEntries({}).empty());

    // Both conditions have to hold; either one alone is not enough.
    EXPECT_TRUE(ServesEditWith(true, true));
    EXPECT_FALSE(ServesEditWith(false, true));
    EXPECT_FALSE(ServesEditWith(true, false));
}

// The first condition is tested before the second, so with both true the user gets message 6281
// and not 6242. A result of 0 means that the chat may go ahead.
TEST(ViewerMenuChoiceTest, ChatRefusals)
{
    EXPECT_EQ(ChatRefusal(true, false), 6281U);
    EXPECT_EQ(ChatRefusal(true, true), 6281U);
    EXPECT_EQ(ChatRefusal(false, true), 6242U);
    EXPECT_EQ(ChatRefusal(false, false), 0U);
    EXPECT_EQ(IDS_CHAT_NEEDS_AVAILABLE, 6281U);
}

} // namespace
