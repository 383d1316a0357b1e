#pragma once

#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/LiveImageCache.h"
#include "tests/support/LoopbackCoreFixture.h"
#include "ui/account/ProfileService.h"

#include <memory>
#include <string>

class CT_ContactBaseInfo;
namespace csm {
class message;
}

namespace tulk::test {

// A real profile with its image cache and contact collection, the per-user
// options the profile code reads (this member is kOwn), the session's profile
// service, and a network core that reaches the loopback server (one for the
// suite).
class ProfileServerFixture : public LoopbackCoreFixture {
protected:
    static constexpr const char* kOwn = "0A000000000000000000000000000001";
    static constexpr const char* kAnn = "0A000000000000000000000000000002";

    void SetUp() override;
    void TearDown() override;

    // A contact row and its object in the collection.
    void AddContact(const std::string& guid, const std::string& username, const std::string& alias);
    // The contact's record as stored.
    static std::unique_ptr<CT_ContactBaseInfo> StoredContact(const std::string& guid);
    // The request sent through the core and waited for; its answer.
    std::unique_ptr<csm::message> Exchange(const csm::message& request);
    std::string Text(const char* option);

    CLiveOption m_settings;
    // Its avatar transfers end before the settings go.
    CProfileService m_profiles;
    CurrentInstance<IProfileService>::Scope m_profilesCurrent{m_profiles};
    CLiveImageCache m_imageCache;
    CurrentInstance<IThumbnailImageCache>::Scope m_imageCacheCurrent{m_imageCache};
    std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create()};
};

// A small JPEG of one colour.
std::string FlatJpegBytes(int width, int height, int shade);

} // namespace tulk::test
