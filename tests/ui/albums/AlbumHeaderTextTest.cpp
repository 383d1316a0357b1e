/*
 * Checks the status line of an album header, built from the album's kind and its rating, first for
 * records outside the tree and then for a sub-album.
 */
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/AlbumHeaderText.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulk::test;

namespace {

using AlbumHeaderTextTest = OwnAlbumsFixture;

TEST_F(AlbumHeaderTextTest, TheStatusLineNamesStateKindAndTheTopsRating)
{
    struct Case {
        const char* kind;
        const char* rating;
        const char* line;
    };
    // Some kinds leave out the rating, and some give no line at all.
    for (const Case& c : {Case{"0002", "0001", "Online | Public | General"}, Case{"0000", "9999", "Offline | Adult"},
                          Case{"0003", "0001", "Online | Private | General"}, Case{"0008", "9999", "Public"},
                          Case{"0007", "0001", "Private"}, Case{"1001", "0001", ""},
                          Case{"0001", "9999", ""}, Case{"0006", "0001", ""}, Case{"1006", "0001", ""}}) {
        SCOPED_TRACE(c.kind);
        CT_AlbumInfo album;
        // No album in the tree has this GUID, so the record's own rating is the one shown.
        album.AlbumGUID.SetValue(std::string(32, 'E'));
        album.AlbumTypeFlag.SetValue(c.kind);
        album.AlbumRatingFlag.SetValue(c.rating);
        EXPECT_EQ(AlbumHeaderStatus(album), c.line);
    }
    // A sub-album is rated as its top-level album is.
    const auto sub = Row(kSub);
    // The change stays in this record. "Adult" still comes out, because album B at the top is
    // rated "9999".
    sub->AlbumRatingFlag.SetValue("0001");
    EXPECT_EQ(AlbumHeaderStatus(*sub), "Online | Private | Adult");
}

} // namespace
