/*
 * Checks which advertisement replies are accepted and how the chain then times and sizes them.
 * CheckOffer turns a server reply into an offer or into nothing, and the chain takes such an offer
 * through Show. Reply builds a message that passes, and the tests change one thing in it at a
 * time, so a refusal can be traced to that change. The chain itself is stepped by hand with Tick,
 * without a real timer.
 */
#include "protocol/CsmMessage.h"
#include "protocol/ProfileMessages.h"
#include "ui/account/player/AdvertisementChain.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// A reply with a complete Flash package: 320 x 200 for 25 s.
std::unique_ptr<csm::message> Reply()
{
    auto reply = std::make_unique<csm::message>();
    reply->response = std::make_unique<csm::response>();
    auto& answer = reply->response->Add<csm::GetAdPackageResponse>();
    answer.AdPackage = std::make_unique<csm::AdPackage>();
    csm::AdPackage& package = *answer.AdPackage;
    package.AdMediaGUID = "0123456789ABCDEF0123456789ABCDEF";
    package.AdMediaType = "FLSH";
    package.AdContentURL = "http://127.0.0.1/ad.swf";
    package.AdDuration = 25000;
    package.AdMediaPreferredSize = std::make_unique<csm::AdMediaPreferredSize>();
    package.AdMediaPreferredSize->Size = std::make_unique<csm::Size>();
    package.AdMediaPreferredSize->Size->x = 320;
    package.AdMediaPreferredSize->Size->y = 200;
    package.AdSponsorURL = "http://127.0.0.1/sponsor";
    package.AdSponsorText = "Our sponsor";
    return reply;
}

// Follows the pointers unchecked, so the reply must still have its response, answer and package.
csm::AdPackage& Package(csm::message& reply)
{
    return *reply.response->Get<csm::GetAdPackageResponse>()->AdPackage;
}

} // namespace

TEST(AdvertisementChainTest, ACompleteOfferIsTakenWithItsTimeLimited)
{
    const auto reply = Reply();
    // The last argument is in seconds and the package's duration in milliseconds: 10 x 1000 is
    // less than 25000, so the running time wins.
    const auto offer = AdvertisementChain::CheckOffer(true, 0, reply.get(), 10);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->durationMs, 10000); // AdRunningTime 10 s of the 25 s
    EXPECT_EQ(offer->width, 320);
    EXPECT_EQ(offer->height, 200);
    EXPECT_EQ(offer->sponsorText, "Our sponsor");
    EXPECT_EQ(offer->sponsorUrl, "http://127.0.0.1/sponsor");
    // Here the limit is 30,000,000 ms, so the package's own 25000 stays.
    EXPECT_EQ(AdvertisementChain::CheckOffer(true, 0, reply.get(), 30000)->durationMs, 25000);
    // A server's huge running time does not wrap into a short or negative limit.
    Package(*reply).AdDuration = std::numeric_limits<std::int32_t>::max();
    // 4,300,000 s are 4,300,000,000 ms, more than 32 bits hold; wrapped, they would give
    // 5,032,704. The duration is set to the largest value so that such a wrapped limit would be
    // the smaller one and show up.
    EXPECT_EQ(AdvertisementChain::CheckOffer(true, 0, reply.get(), 4300000)->durationMs,
              std::numeric_limits<std::int32_t>::max());
}

TEST(AdvertisementChainTest, EachFailingCheckDropsTheOffer)
{
    // Every entry breaks one condition, including a GUID in lower case and one that is too short;
    // the index printed on failure tells which.
    const std::vector<std::function<void(csm::message&)>> spoil = {
        [](csm::message& r) { r.response.reset(); },
        [](csm::message& r) { r.response->Get<csm::GetAdPackageResponse>()->AdPackage.reset(); },
        [](csm::message& r) { Package(r).AdMediaPreferredSize.reset(); },
        [](csm::message& r) { Package(r).AdMediaPreferredSize->Size.reset(); },
        [](csm::message& r) { Package(r).AdMediaGUID = "0123456789abcdef0123456789abcdef"; },
        [](csm::message& r) { Package(r).AdMediaGUID = "0123"; },
        [](csm::message& r) { Package(r).AdMediaType = "MPEG"; },
        [](csm::message& r) { Package(r).AdContentURL.clear(); },
        [](csm::message& r) { Package(r).AdDuration = 0; },
        [](csm::message& r) { Package(r).AdSponsorText.clear(); },
        [](csm::message& r) { Package(r).AdSponsorURL.clear(); },
    };
    for (std::size_t i = 0; i < spoil.size(); ++i) {
        // Built anew for each entry, because the spoiling changes the message itself.
        const auto reply = Reply();
        spoil[i](*reply);
        EXPECT_FALSE(AdvertisementChain::CheckOffer(true, 0, reply.get(), 30)) << i;
    }
    // This reply is intact, so the refusals below come from the other arguments alone.
    const auto reply = Reply();
    EXPECT_FALSE(AdvertisementChain::CheckOffer(false, 0, reply.get(), 30)); // none expected
    EXPECT_FALSE(AdvertisementChain::CheckOffer(true, 1, reply.get(), 30));  // the request failed
    EXPECT_FALSE(AdvertisementChain::CheckOffer(true, 0, nullptr, 30));
}

TEST(AdvertisementChainTest, TheWaitEndsAfter15SecondsAndTheAreaIsAtLeast400By300)
{
    AdvertisementChain chain;
    EXPECT_EQ(chain.MediaType(), "NOADYET");
    int ticks = 0;
    // Counts only the ticks that let the wait go on. At 200 ms a tick the 75th reaches exactly
    // 15,000, which is not yet over, and the 76th reaches 15,200.
    while (!chain.Tick(false))
        ++ticks;
    EXPECT_EQ(ticks, 75); // the 76th tick passes 15,000 ms
    EXPECT_TRUE(chain.WaitIsOver());
    // Without the restart the spent wait would already make Tick return true, whatever its
    // argument.
    chain.RestartWait();
    EXPECT_TRUE(chain.Tick(true)); // a finished advertisement starts the item at once

    // The reply is a temporary that ends with this statement, so the offer has to stand without
    // it.
    const auto offer = AdvertisementChain::CheckOffer(true, 0, Reply().get(), 30);
    chain.Show(*offer);
    EXPECT_TRUE(chain.IsShowing());
    EXPECT_EQ(chain.MediaType(), "FLSH");
    // Both sides of the 320 x 200 offer are raised to the minimum, whereas the 640 x 480 one below
    // is kept as it is.
    EXPECT_EQ(chain.Width(), 400);
    EXPECT_EQ(chain.Height(), 300);
    EXPECT_EQ(chain.WaitMs(), 0);
    AdOffer big = *offer;
    big.width = 640;
    big.height = 480;
    chain.Show(big);
    EXPECT_EQ(chain.Width(), 640);
    EXPECT_EQ(chain.Height(), 480);
    chain.Reset();
    EXPECT_EQ(chain.MediaType(), "NOADYET");
    EXPECT_FALSE(chain.IsShowing());
    // The minimum belongs to a shown advertisement; after Reset there is no area at all.
    EXPECT_EQ(chain.Width(), 0);
}
