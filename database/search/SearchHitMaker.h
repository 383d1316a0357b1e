#pragma once

#include <memory>

class CLiveContainerObject;
class CT_FileInfo;

// Makes the live object that shows one search hit (a thumbnail of the file,
// which the picture side owns), so the database need not know it. The user
// session makes its maker current while the session runs.
class ISearchHitMaker {
public:
    virtual ~ISearchHitMaker() = default;
    // A new object under the key that owns the file record from then on.
    [[nodiscard]] virtual std::unique_ptr<CLiveContainerObject> MakeSearchHit(const char* key,
                                                                             std::unique_ptr<CT_FileInfo> record) = 0;
};

// The maker of the open session, or null outside a session.
ISearchHitMaker* GetSearchHitMaker();
