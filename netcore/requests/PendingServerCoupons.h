#pragma once

#include <string>
#include <vector>

// The server coupons of accepted invitations, waiting in the per-user option
// "PendingServerCoupons" (each followed by ";") until the server answers
// their claim. The UI thread adds coupons while the server-response thread
// takes answered ones off: every change of the list goes through here, under
// one lock, so that neither writes back a list read before the other's change.

// Appends the coupon; refuses (false) an empty one and one that holds ";" or
// a control character, which would split or break the list, and any outside
// a session.
bool AddPendingServerCoupon(const std::string& coupon);
// Takes the coupon off the list: its claim was answered.
void DropPendingServerCoupon(const std::string& coupon);
std::vector<std::string> GetPendingServerCoupons();
