#pragma once

// Work that follows a sign-in (the network status worker runs it).

// Makes sure the two built-in albums ("Public Files", "Private Files") exist
// and belong to this user and machine; 0 without a local client GUID, else 1.
int EnsureBuiltInAlbums();
// Sends a ClaimCoupon for every coupon in "PendingServerCoupons" (";"
// separated) to the server response handler. A coupon leaves the option only
// when its claim is answered, so one whose exchange failed is claimed again
// at the next sign-in.
void ClaimPendingCoupons();
