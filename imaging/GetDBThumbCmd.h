#pragma once

#include "core/LiveCmd.h"
#include "core/LiveImageDescriptor.h"
#include "core/LiveObject.h"
#include "imaging/LiveThumbObject.h"

class CBaseCollection;
class CLiveImageCache;

// Gives a thumbnail object of a view its picture on the database thread:
// from the image cache when it holds the variant the descriptor names, else
// from the file's stored JPEG, wrapped without decoding its pixels and added
// to the cache. The collection, when given, is told the object changed.
// Holds a reference to the thumbnail object until it is freed. Answers 1
// when the picture was attached or the file's row holds no bytes; 0 without
// a thumbnail object, file record or cache, for stored bytes that are no
// JPEG, and for a file with nothing stored (its decode is the picture
// side's).
class CGetDBThumbCmd : public CLiveCmd {
public:
    CGetDBThumbCmd(CLiveThumbObject* thumb, CBaseCollection* collection, CLiveImageCache* cache,
                   const CLiveImageDescriptor& descriptor);
    [[nodiscard]] int Execute() override;

private:
    void Attach(CLiveImageObject* image, const std::string& fileGuid);

    CLiveObjectPtr<CLiveThumbObject> m_thumb;
    CBaseCollection* m_collection;
    CLiveImageCache* m_cache;
    CLiveImageDescriptor m_descriptor;
};
