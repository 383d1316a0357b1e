/*
 * Checks which watermark guid is chosen for a contact's request, given the picture's size, the
 * transformation asked for and the albums that contact may see. A fake host supplies two albums
 * and is put in place through a scope, since the functions under test take no host argument. A
 * table of cases covers the choices that succeed; the calls after it cover the refusals.
 */
#include "core/runtime/CurrentInstance.h"
#include "imaging/watermarks/AlbumTransformationGuid.h"
#include "tests/support/FakeWatermarkHost.h"
#include "transfers/ChoosePeerWatermark.h"

#include <gtest/gtest.h>

using namespace tulk::test;

namespace {

// Serves both ways: as a request that names no album and as the answer that no watermark applies.
const std::string kNone(32, '0');

class ChoosePeerWatermarkTest : public ::testing::Test {
protected:
    ChoosePeerWatermarkTest()
    {
        // Each album has three guids, one per size preset, all of different digits, so a result
        // shows both the album and the preset chosen: '5' can only be SECOND at medium size.
        host.AddAlbum("FIRST", std::string(32, '1'), std::string(32, '2'), std::string(32, '3'));
        host.AddAlbum("SECOND", std::string(32, '4'), std::string(32, '5'), std::string(32, '6'));
    }

    FakeWatermarkHost host;
    // Declared after the host, so it is destroyed first, while the host it refers to still exists.
    CurrentInstance<IWatermarkAlbumHost>::Scope scope{host};
};

} // namespace

TEST_F(ChoosePeerWatermarkTest, TheOwnerDecidesByTheAlbumsTheContactSees)
{
    const std::string second = AlbumWatermarkSignature("SECOND");
    // With equal signatures the cases could not tell a match on SECOND from a fall back to FIRST.
    ASSERT_NE(second, AlbumWatermarkSignature("FIRST"));
    struct Case {
        const char* what;
        int width, height;
        bool isPicture;
        std::string transformation;
        bool firstVisible, secondVisible;
        std::string expected;
    };
    // A named album counts only while visible: SECOND hidden at 640 x 480 falls back to FIRST and
    // gives its '1' guid. With zeros and FIRST hidden, the first visible album is SECOND, hence
    // '4'. Sizes up to 96 x 96 and files that are no pictures give zeros.
    const Case cases[] = {
        {"named visible album", 640, 480, true, second, true, true, std::string(32, '4')},
        {"medium preset", 800, 600, true, second, true, true, std::string(32, '5')},
        {"large preset", 1024, 768, true, second, true, true, std::string(32, '6')},
        {"named album not visible", 640, 480, true, second, true, false, std::string(32, '1')},
        {"zeros name no album", 640, 480, true, kNone, false, true, std::string(32, '4')},
        {"unknown signature", 640, 480, true, "ffffffffffffffffffffffffffffffff", true, true, std::string(32, '1')},
        {"thumbnail", 96, 96, true, second, true, true, kNone},
        {"smaller than a thumbnail", 64, 48, true, second, true, true, kNone},
        {"not a picture", 640, 480, false, second, true, true, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int requested[2] = {c.width, c.height};
        std::string out;
        // Zeros are a successful answer too, so the call must return true in every row of the
        // table.
        ASSERT_TRUE(ChoosePeerWatermark(c.isPicture, requested, c.transformation,
                                        {{"FIRST", c.firstVisible}, {"SECOND", c.secondVisible}}, out));
        EXPECT_EQ(out, c.expected);
    }
    const int requested[2] = {640, 480};
    std::string out;
    // With no visible album the request is refused, even though it names an existing one; an empty
    // list acts the same.
    EXPECT_FALSE(ChoosePeerWatermark(true, requested, second, {{"FIRST", false}, {"SECOND", false}}, out));
    EXPECT_FALSE(ChoosePeerWatermark(true, requested, second, {}, out));
}
