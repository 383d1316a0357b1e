/*
 * Checks IsHiddenByMediaKind against a table of picker kinds and content types, plus one type
 * outside the table.
 */
#include "ui/albums/PickerMediaKind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PickerMediaKind, EachKindHidesItsTwoExcludedContentTypes)
{
    // Columns: no kind, picture, audio, video.
    const char* const types[] = {"", "0001", "0002", "0003"};
    // hidden[t] is the expected answer for types[t]: kind 2 hides "0001" and "0003", while -1 and
    // 3 hide only the empty type.
    struct Case {
        int kind;
        bool hidden[4];
    } const cases[] = {
        {1, {false, false, true, true}},
        {2, {false, true, false, true}},
        {4, {false, true, true, false}},
        {6, {true, true, false, false}},
        {-1, {true, false, false, false}},
        {3, {true, false, false, false}},
    };
    for (const Case& c : cases)
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(IsHiddenByMediaKind(c.kind, types[t]), c.hidden[t]) << "kind " << c.kind << " type '" << types[t] << "'";
    EXPECT_FALSE(IsHiddenByMediaKind(1, "0004")); // a kind no table row names is shown
}

} // namespace
