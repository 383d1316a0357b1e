#pragma once

#include <string>

class IDownloadProgressCallback;

// The file-name part of an installer's address (after its last "/" or "\",
// without query or fragment), cleaned to letters, digits, ".", "_" and "-"
// with no leading dot; empty when nothing is left.
std::string UpdateFileName(const std::string& url);

// Downloads the installer at an http or https address into a new private
// folder (mkdtemp, 0700) under its cleaned name, then its detached signature
// (the address + ".sig", Base64), and verifies the file against the public
// key (Base64 DER). 0 with `installer` set to the verified file; otherwise a
// network result (-1 no usable address or name, 8 no or a bad signature, 9
// cancelled, or the download's code), and everything downloaded is deleted.
[[nodiscard]] int DownloadVerifiedUpdate(const std::string& url, const std::string& publicKey,
                                         IDownloadProgressCallback* progress, std::string& installer);

// The key that update signatures are checked against, which the build reads
// from app/services/update_key.pub (or the file named by TULK_UPDATE_KEY).
std::string UpdatePublicKey();
