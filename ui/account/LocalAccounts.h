#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One local account: its key below the program's root holds the member's
// per-user settings too.
struct AccountRecord {
    std::string ClientGUID;
    std::string Username;
    std::string Password;
    std::string EmailAddress;
    std::string ScreenName;
    std::uint8_t NewsOptIn = 0; // sent with the creation request only, never stored
};

// Writes the record's texts below the root key's subkey named by the
// upper-cased GUID, and its password to the credential store under its user
// name; false when that key cannot be opened or made, or when the GUID is not
// 32 hexadecimal digits (nothing is written then). `passwordKept`, when
// given, tells whether the credential store kept the password (else it
// lasts for this process only).
[[nodiscard]] bool SaveAccountRecord(const AccountRecord& record, bool* passwordKept = nullptr);

// The root's subkeys whose names have exactly 32 characters, in registry
// order; empty when the root cannot be opened.
void ListLocalAccounts(std::vector<std::string>& names);
std::vector<std::string> ListLocalAccounts(const std::string& rootKey);
