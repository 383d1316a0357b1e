#include "tests/app/services/SignInClientPair.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace tulk::test {
namespace {

// Alice and bob in processes of their own over the profile client, signed in
// through the loopback server and the rig's router; they become contacts
// once alice has set her profile.
class ProfileDemoTest : public SignInClientPair {
protected:
    ProfileDemoTest() : SignInClientPair(false, "PROFILE_CLIENT") {}

    void TearDown() override
    {
        EXPECT_TRUE(m_bob->Stop());
        EXPECT_TRUE(m_alice->Stop());
        EXPECT_TRUE(m_router->Stop());
    }
};

// What alice sets in her client (her alias, profile and picture) reaches the
// server, and bob's profile dialog of her shows it: her alias above her user
// name, the fields from the profile answer (the birthday in its display
// form), and her picture, downloaded from its address as the avatar list
// arrives. The dialog as bob sees it is kept in the build folder.
TEST_F(ProfileDemoTest, BobSeesTheProfileAndThePictureAliceSet)
{
    const std::string picture = (m_homeA.path() / "alice.jpg").string();
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    ASSERT_TRUE(image.save(QString::fromStdString(picture), "JPG"));

    AwaitOwnAnswers(*m_alice, kAlice);
    ASSERT_EQ(m_alice->Command("myprofile Alice_L"), "ok");
    const std::string uploaded = m_alice->Command("myavatar " + picture);
    ASSERT_EQ(uploaded.rfind("ok ", 0), 0U) << uploaded;
    const std::string md5 = uploaded.substr(3);
    bool put = false;
    for (int index = std::stoi(m_server.Command("count")) - 1; index >= 0 && !put; --index) {
        const std::string at = "get " + std::to_string(index) + " ";
        put = m_server.Command(at + "method") == "PUT" && m_server.Command(at + "digest") == md5;
    }
    EXPECT_TRUE(put) << "alice's client put the picture in the upload session";
    // The server lists the picture alice put at an address of its own.
    ASSERT_EQ(m_server.Command("route /transfer/alice.jpg 200 - @" + picture + " noims"), "ok");
    ASSERT_EQ(m_server.Command("avatar_list " + kAlice + " 0 " + md5 + " " + m_server.HttpUrl("/transfer/alice.jpg")),
              "ok");

    Befriend();
    const std::string grab = std::string(BuildPath("BINARY_DIR")) + "/profile-of-alice.png";
    EXPECT_EQ(m_bob->Command("profile " + kAlice + " " + grab),
              "ok Alice_L|alice|Alice Liddell|Female|July 04  1999|Oxford|avatar");
}

} // namespace
} // namespace tulk::test
