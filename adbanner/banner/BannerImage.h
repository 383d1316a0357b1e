#pragma once

#include "adbanner/akus10.h"

#include <cstdint>

class BannerAdRecord;
class BannerAdSession;

// Turns a record of the session's list into the exported picture: its
// cached file "<artwork directory>/<image id>.jpg" decoded, its click areas
// in the record's order, and one impression sent. The caller holds the
// session's lock.
//
// AKUS_OK with *image set; AKUS_NOTHING_TO_DISPLAY with *image null when
// the file is missing, empty or unreadable (all is left as it is) or cannot
// be decoded: such a picture is dropped for good (its file, its registry
// record and the record, which is deleted; the session's index stays, so the
// next ad is the one after the record that moves into its place).
std::int32_t buildBannerImage(BannerAdSession& session, BannerAdRecord* record, BannerAdImage** image);

// Frees a picture that buildBannerImage made, with its click areas.
void freeBannerImage(BannerAdImage* image);
