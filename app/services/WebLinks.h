#pragma once

#include <string>

// Addresses on the product's web site, all through its one redirect page:
// base?id=ID[&pid=CODE][&cid=GUID]. The base is the profile's "RedirectURL"
// when it is an http or https address, else the built-in default; the three
// values are percent-encoded.
std::string BuildRedirectUrl(const std::string& actionId);
// Kinds: 0 home, 1 support, 2 terms, 3 privacy, 5 lostpassword, 6 update;
// any other kind gives an empty id.
inline constexpr int kLostPasswordWebLink = 5;
std::string GetWebLinkUrl(int kind);
// Open the address in the desktop's browser; OpenUrl tells the member when none opens it.
void OpenWebLink(int kind);
void OpenRedirectUrl(const std::string& actionId);
// Fires "CP_NEW_URL" with the address, for the main container pane to show.
void EmbedRedirectUrl(const std::string& actionId);

// Letters, digits, ".", "_" and "-", at least three.
bool IsValidUserName(const std::string& name);

// Every byte outside the unreserved set (letters, digits, "-", ".", "_", "~")
// as %XX.
std::string PercentEncode(const std::string& text);
