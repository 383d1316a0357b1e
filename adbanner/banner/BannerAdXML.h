#pragma once

#include "adbanner/akus10.h"

#include <cstdint>
#include <memory>
#include <string_view>

class BannerAdList;

// The reader of the banner feed: one record for every banner picture that
// may be shown on this machine now, in document order. What may be shown
// depends on the host: for every candidate product and display condition
// its callback fills in a fresh akv10 list with the product's installed
// flag, state and locale. Errors throw a ZepaException (a pointer the
// catcher deletes) with the reader's text; the parser's DOMExceptions pass
// through unchanged. Keeps no state between calls.
class BannerAdXML {
public:
    // A feed larger than this is refused before it is parsed.
    static constexpr std::int32_t kMaxFeedBytes = 1 << 20;

    // The feed in the file at `path`.
    static std::unique_ptr<BannerAdList> read(std::u16string_view path, const AKQProductVersionList* products,
                                              InstallationInfoCallback installationInfo, void* context);
    // The same for feed bytes already in memory (UTF-8, at most kMaxFeedBytes).
    static std::unique_ptr<BannerAdList> readFeed(const char* bytes, std::int32_t size,
                                                  const AKQProductVersionList* products,
                                                  InstallationInfoCallback installationInfo, void* context);
};
