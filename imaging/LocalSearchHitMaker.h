#pragma once

#include "database/search/SearchHitMaker.h"

// Shows each local search hit as a thumbnail object of the file.
class CLocalSearchHitMaker : public ISearchHitMaker {
public:
    std::unique_ptr<CLiveContainerObject> MakeSearchHit(const char* key,
                                                        std::unique_ptr<CT_FileInfo> record) override;
};
