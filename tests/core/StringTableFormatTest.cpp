/*
 * Compares each text of the string table with the arguments recorded for it, so that a mismatch
 * fails here instead of making a formatter read the wrong variadic arguments. ConversionsOf()
 * turns a printf format into a list of argument kinds, and FormatArguments() holds the expected
 * list for each text id. The main test looks both ways: from each text to its recorded kinds, and
 * from each recorded id to its text. Whoever changes the conversions of a text, or adds a text
 * that has some, must keep its row in step.
 */
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/HistoryStringIds.h"
#include "core/text/TrafficStringIds.h"
#include "core/text/ChatStringIds.h"
#include "core/text/ContactStringIds.h"
#include "core/text/PlayerStringIds.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What a printf conversion reads from the argument list.
enum class Arg { Int, Int64, Double, Text };

// GoogleTest finds this operator because it stands in the same namespace as Arg, and so prints a
// mismatch as words such as int and text.
std::ostream& operator<<(std::ostream& out, Arg kind)
{
    switch (kind) {
    case Arg::Int: return out << "int";
    case Arg::Int64: return out << "int64";
    case Arg::Double: return out << "double";
    case Arg::Text: return out << "text";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so a
    // compiler can warn when a new one is not handled.
    return out;
}

// The argument kinds that the formatters in core/text/TextFormat.cpp pass with each
// format text, in order. A format text missing here, or whose conversions do
// not read these kinds, reads its arguments wrongly at run time.
const std::map<unsigned, std::vector<Arg>>& FormatArguments()
{
    // Built on the first call and kept, so the returned reference stays valid. The kinds stand in
    // the order of the arguments. An id must have one row only: the map keeps a single entry for a
    // key and drops the other without a word.
    static const std::map<unsigned, std::vector<Arg>> uses = {
        {IDS_WM_TEXT_SIZE, {Arg::Int}},
        {IDS_SHARED_WITH_CONTACT, {Arg::Text}},
        {IDS_INVITE_PREPARING, {Arg::Int, Arg::Int}},
        {IDS_INVITE_SENDING, {Arg::Int, Arg::Int}},
        {IDS_SHARED_WITH_GROUP, {Arg::Text}},
        {IDS_SHARED_WITH_CONTACTS, {Arg::Int}},
        {IDS_SHARED_WITH_GROUPS, {Arg::Int}},
        {IDS_ALBUM_NOT_SAVED, {Arg::Text}},
        {IDS_INVITES_NOT_WRITTEN, {Arg::Text}},
        {IDS_ACCOUNT_NOT_SAVED, {Arg::Text}},
        {IDS_PASSWORD_NOT_KEPT, {Arg::Text}},
        {IDS_CHAT_FILES_ALBUM, {Arg::Text}},
        {IDS_INBOX_UNREAD_COUNT, {Arg::Int}},
        {IDS_REGISTER_INVITED, {Arg::Text}},
        {IDS_FILES_SELECTED, {Arg::Int, Arg::Int}},
        {IDS_DOWNLOAD_NOT_ALLOWED, {Arg::Text}},
        {IDS_DECODE_FAILED_FILE, {Arg::Text}},
        {IDS_WM_FONT_HEIGHT, {Arg::Int}},
        {IDS_WM_OPACITY, {Arg::Int}},
        {IDS_WM_USE_DEFAULT, {Arg::Text}},
        {IDS_WM_USE_DEFAULTS, {Arg::Text, Arg::Text, Arg::Text}},
        {IDS_SIZE_BYTES, {Arg::Int64}},
        {IDS_SIZE_KB, {Arg::Double}},
        {IDS_SIZE_MB, {Arg::Double}},
        {IDS_PLAYER_TIME_SHORT, {Arg::Int, Arg::Int, Arg::Int, Arg::Int}},
        {IDS_PLAYER_TIME_LONG, {Arg::Int, Arg::Int, Arg::Int, Arg::Int, Arg::Int, Arg::Int}},
        {IDS_PLAYER_TITLE, {Arg::Text}},
        {IDS_BLOCKED_DATE, {Arg::Text}},
        {IDS_LINK_NOT_OPENED, {Arg::Text}},
        {IDS_PLAYER_BUFFERING, {Arg::Int}},
        {IDS_PLAYER_VOLUME_TIP, {Arg::Int}},
        {IDS_PLAYER_SEEK_TIP, {Arg::Text}},
        {IDS_SIZE_GB, {Arg::Double}},
        {IDS_PROGRESS_BYTES, {Arg::Int64, Arg::Int64}},
        {IDS_PROGRESS_KB, {Arg::Double, Arg::Double}},
        {IDS_PROGRESS_MB, {Arg::Double, Arg::Double}},
        {IDS_PROGRESS_GB, {Arg::Double, Arg::Double}},
        {IDS_RATE_BYTES, {Arg::Int64}},
        {IDS_RATE_KB, {Arg::Double}},
        {IDS_RATE_MB, {Arg::Double}},
        {IDS_RATE_GB, {Arg::Double}},
        {IDS_BITRATE_KBPS, {Arg::Int}},
        {IDS_DURATION_MINUTES, {Arg::Int, Arg::Int}},
        {IDS_DURATION_HOURS, {Arg::Int, Arg::Int, Arg::Int}},
        {IDS_DATE_DISPLAY, {Arg::Text, Arg::Int, Arg::Int, Arg::Int, Arg::Int}},
        {IDS_DAY_DISPLAY, {Arg::Text, Arg::Int, Arg::Int}},
        {IDS_PICTURE_SIZE, {Arg::Int, Arg::Int}},
        {IDS_MEDIA_PICTURE_LINE, {Arg::Int, Arg::Int}},
        {IDS_MEDIA_VIDEO_LINE, {Arg::Int, Arg::Int, Arg::Text, Arg::Text}},
        {IDS_MEDIA_AUDIO_LINE, {Arg::Text, Arg::Text}},
        {IDS_HISTORY_COUNTS, {Arg::Text, Arg::Text}},
        {IDS_HOSTED_PICTURE_INFO, {Arg::Int, Arg::Int}},
        {IDS_HOSTED_VIDEO_INFO, {Arg::Int, Arg::Int, Arg::Text, Arg::Text}},
        {IDS_HOSTED_AUDIO_INFO, {Arg::Text, Arg::Text}},
        {IDS_ALBUM_FILE_COUNT, {Arg::Int}},
        {IDS_ALBUM_LAST_UPDATED, {Arg::Text}},
        {IDS_TIP_LOCAL_PICTURE, {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Int, Arg::Int}},
        {IDS_TIP_LOCAL_AUDIO, {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
        {IDS_TIP_LOCAL_VIDEO,
         {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Int, Arg::Int, Arg::Text, Arg::Text}},
        {IDS_TIP_REMOTE_PICTURE, {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Int, Arg::Int}},
        {IDS_TIP_REMOTE_AUDIO, {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
        {IDS_TIP_REMOTE_VIDEO,
         {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Int, Arg::Int, Arg::Text, Arg::Text}},
        {IDS_TIP_SEARCH_RESULT, {Arg::Text, Arg::Text, Arg::Text}},
        {IDS_PREPARING_PUBLIC_FILES, {Arg::Int, Arg::Int}},
        {IDS_PREPARING_FOR_SHARING, {Arg::Text, Arg::Int}},
        {IDS_TIP_CONTACT_ALBUM, {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
        {IDS_TIP_OWN_ALBUM, {Arg::Text, Arg::Text, Arg::Text, Arg::Text}},
        {IDS_TIP_OWN_PLAIN_ALBUM, {Arg::Text, Arg::Text}},
        {IDS_TIP_DOWNLOAD_ALBUM, {Arg::Text, Arg::Text}},
        {IDS_TIP_CONTACT_ONLINE, {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Int, Arg::Int}},
        {IDS_TIP_CONTACT_OFFLINE, {Arg::Text, Arg::Text, Arg::Text, Arg::Text, Arg::Int}},
        {IDS_WINDOW_NOT_YET, {Arg::Text}},
        {IDS_VIEWER_ZOOM, {Arg::Int}},
        {IDS_OPTION_MAX_LENGTH, {Arg::Int}},
        {IDS_OPTION_RANGE, {Arg::Int, Arg::Int}},
        {IDS_PICTURE_UNREADABLE, {Arg::Text}},
        {IDS_HOME_NOT_WRITABLE, {Arg::Text}},
        {IDS_DELETE_CONTACT_CONFIRM, {Arg::Text}},
        {IDS_PERMISSIONS_OF, {Arg::Text}},
        {IDS_PERMISSIONS_ALBUMS_OF, {Arg::Text}},
        {IDS_DELETE_GROUP_CONFIRM, {Arg::Text}},
        {IDS_FILES_VERIFIED, {Arg::Int, Arg::Int}},
        {IDS_FILES_FAILED_VALIDATION, {Arg::Int}},
        {IDS_COPYING_FILE_N, {Arg::Int, Arg::Int}},
        {IDS_SCAN_DRIVE_ALBUM, {Arg::Text}},
        {IDS_LOCAL_COPIES_FAILED, {Arg::Int}},
        {IDS_SHARE_PUBLIC_CONFIRM, {Arg::Text}},
        {IDS_SHARE_PRIVATE_CONFIRM, {Arg::Text}},
        {IDS_SHARE_PRIVATE_SUB_CONFIRM, {Arg::Text, Arg::Text}},
        {IDS_CHAT_SAYS_AT, {Arg::Text, Arg::Text}},
        {IDS_CHAT_SAYS, {Arg::Text}},
        {IDS_CHAT_CONNECT_ERROR, {Arg::Text}},
        {IDS_CHAT_NOT_ACCEPTING, {Arg::Text}},
        {IDS_CHAT_AWAY, {Arg::Text}},
        {IDS_CHAT_BUSY, {Arg::Text}},
        {IDS_CHAT_UNAVAILABLE, {Arg::Text}},
        {IDS_CHAT_OFFLINE, {Arg::Text}},
        {IDS_CHAT_INVITED_ALBUM, {Arg::Text}},
        {IDS_CHAT_INVITES_ALBUM, {Arg::Text}},
        {IDS_CHAT_ADULT_REFUSED, {Arg::Text}},
        {IDS_CHAT_INVITED_FILE, {Arg::Text}},
        {IDS_CHAT_INVITED_AUDIO, {Arg::Text}},
        {IDS_CHAT_INVITED_VIDEO, {Arg::Text}},
        {IDS_CHAT_INVITES_FILE, {Arg::Text}},
        {IDS_CHAT_INVITES_AUDIO, {Arg::Text}},
        {IDS_CHAT_INVITES_VIDEO, {Arg::Text}},
        {IDS_CHAT_LOG_NOT_SAVED, {Arg::Text}},
    };
    return uses;
}

// The kinds the conversions of a printf format read, in order; nothing when
// a conversion is one this table has no use for (or is cut off).
std::optional<std::vector<Arg>> ConversionsOf(std::string_view format)
{
    std::vector<Arg> kinds;
    // The steps in the body move i as well. At the end of a conversion it stands on the conversion
    // letter, and the ++i of the loop moves past that.
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // A doubled percent sign prints one and reads no argument. If the text ends right after
        // the sign, i now equals the size, the steps below do nothing and the check after them
        // returns nullopt.
        if (++i < format.size() && format[i] == '%')
            continue;
        // Flags come before the width, so in %02d the 0 is taken here and the 2 is left as the
        // width.
        while (i < format.size() && std::strchr("-+ #0", format[i]))
            ++i;
        // Reads a width or a precision, which have the same form: a star or digits, or nothing at
        // all.
        const auto skipCount = [&] {
            if (i < format.size() && format[i] == '*') {
                // A star takes an int from the argument list ahead of the value itself, so it is
                // recorded first: %*d gives Int, Int.
                kinds.push_back(Arg::Int);
                ++i;
            }
            // The cast matters because isdigit is undefined for negative values, which bytes
            // beyond ASCII have where char is signed.
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        };
        skipCount();
        if (i < format.size() && format[i] == '.') {
            // The digits after the dot may be missing, as in %.f; skipCount then moves nothing.
            ++i;
            skipCount();
        }
        // Other length letters, such as h or z, are not skipped. They reach the switch below and
        // make the whole format unreadable.
        int longs = 0;
        while (i < format.size() && format[i] == 'l') {
            ++longs;
            ++i;
        }
        // The text ended inside a conversion, so there is no letter to read.
        if (i >= format.size())
            return std::nullopt;
        switch (format[i]) {
        case 'd':
        case 'i':
        case 'u':
            // One l counts as 64 bits just as two do, which is right where long is that wide, as
            // on 64-bit Linux. Signed and unsigned are not told apart, since both take the same
            // room in the argument list.
            kinds.push_back(longs == 0 ? Arg::Int : Arg::Int64);
            break;
        case 'f':
        case 'e':
        case 'g':
            // One l changes nothing here: %lf reads a double just like %f. Two are not a valid
            // conversion.
            if (longs > 1)
                return std::nullopt;
            kinds.push_back(Arg::Double);
            break;
        case 's':
            // With an l the argument would be a wide string, a kind that Arg does not have.
            if (longs != 0)
                return std::nullopt;
            kinds.push_back(Arg::Text);
            break;
        default:
            // Skipping an unknown conversion would shift the kinds after it, so the parser gives
            // up on the whole text.
            return std::nullopt;
        }
    }
    // An empty list means that the text reads no arguments, which is different from nullopt, a
    // text that could not be read.
    return kinds;
}

} // namespace

TEST(StringTableFormat, ParserReadsTheConversionKinds)
{
    EXPECT_EQ(ConversionsOf("100%% done"), std::vector<Arg>{});
    // The first conversion passes through each step: the flag -, the width 5, the precision 2, one
    // l, then f, which gives Double.
    EXPECT_EQ(ConversionsOf("%-5.2lf|%02d|%ld|%s"),
              (std::vector<Arg>{Arg::Double, Arg::Int, Arg::Int64, Arg::Text}));
    EXPECT_EQ(ConversionsOf("%*d"), (std::vector<Arg>{Arg::Int, Arg::Int}));
    // EXPECT_FALSE on an optional checks that it holds no value; an empty list would not pass.
    EXPECT_FALSE(ConversionsOf("%p"));
    EXPECT_FALSE(ConversionsOf("cut %"));
}

TEST(StringTableFormat, EveryTextReadsTheArgumentsItsCallersPass)
{
    const auto& uses = FormatArguments();
    for (const StringTableEntry& entry : StringTableEntries()) {
        // Names the text in the message of a failure, which would otherwise look the same for each
        // entry.
        SCOPED_TRACE("id " + std::to_string(entry.id) + ": \"" + entry.text + "\"");
        const std::optional<std::vector<Arg>> kinds = ConversionsOf(entry.text);
        // ASSERT, because the checks below dereference kinds, which is undefined without a value.
        // A text that cannot be read therefore ends the whole test at once.
        ASSERT_TRUE(kinds) << "a conversion no caller passes";
        const auto use = uses.find(entry.id);
        // A text without a row must read no arguments. With a row, the kinds must agree in number
        // and in order, so swapping %d and %s in a text fails even though the count is right.
        if (use == uses.end())
            EXPECT_EQ(*kinds, std::vector<Arg>{}) << "a text shown as it stands holds a conversion";
        else
            EXPECT_EQ(*kinds, use->second);
    }
    // The loop above sees only ids that have a text, so a row whose text is gone would pass
    // unnoticed without this one.
    for (const auto& [id, kinds] : uses)
        EXPECT_TRUE(LoadStringResource(id).has_value()) << "no text for format id " << id;
}
