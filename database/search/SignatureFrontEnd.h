#pragma once

#include <string>
#include <vector>

// Immediate work on the find-alike signatures and the processed server
// actions: each function runs its command and answers true once it has run
// (whatever it achieved), false when it could not be posted. The outs may be
// the caller's locals.

[[nodiscard]] bool DB_AddVuvuRarevSignature(const std::string& fileGuid, const std::string& typeFlag,
                                            const std::string& signature, const std::string& lastUpdateDate);
[[nodiscard]] bool DB_UpdateVuvuRarevSignature(const std::string& fileGuid, const std::string& typeFlag,
                                               const std::string& signature, const std::string& lastUpdateDate);
// Both outs empty when the file has no signature of the type; the found
// flag, when given, tells whether it has a row (whose signature may be empty).
[[nodiscard]] bool DB_GetVuvuRarevSignature(const std::string& fileGuid, const std::string& typeFlag,
                                            std::string* signature, std::string* lastUpdateDate,
                                            bool* found = nullptr);

[[nodiscard]] bool DB_AddProcessedAction(const std::string& actionId);
// The flag becomes 1 when the id is listed, else 0.
[[nodiscard]] bool DB_IsProcessedActionInDB(const std::string& actionId, int* found);
[[nodiscard]] bool DB_DeleteProcessedAction(const std::string& actionId);
// Appends every listed id to the list.
[[nodiscard]] bool DB_GetProcessedActions(std::vector<std::string>* ids);
