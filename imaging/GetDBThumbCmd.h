#pragma once

#include "core/threads/LiveCmd.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/live/LiveObject.h"
#include "imaging/LiveThumbObject.h"

#include <string>

class CBaseCollection;
class CLiveImageCache;
class Dispatcher;
class ImageDispatch;

// Gives a thumbnail object of a view its picture on the database thread:
// from the image cache when it holds the variant the descriptor names, else
// from the file's stored JPEG, wrapped without decoding its pixels and added
// to the cache, else by a decode (CImageDecodeCmd under the requester key)
// queued at the head of the image dispatcher, unless one for the same
// variant is queued already. The collection, when given, is told the object
// changed. Holds a reference to the thumbnail object until it is freed.
// Answers 1 when the picture was attached, the file's row holds no bytes or
// a decode is on its way; 0 without a thumbnail object, file record or
// cache, for stored bytes that are no JPEG, and for a file with nothing
// stored and no image dispatcher.
class CGetDBThumbCmd : public CLiveCmd {
public:
    CGetDBThumbCmd(std::string requesterKey, CLiveThumbObject* thumb, CBaseCollection* collection,
                   Dispatcher* database, CLiveImageCache* cache, ImageDispatch* images,
                   const CLiveImageDescriptor& descriptor);
    [[nodiscard]] int Execute() override;

private:
    [[nodiscard]] int RequestDecode();

    std::string m_requesterKey;
    CLiveObjectPtr<CLiveThumbObject> m_thumb;
    CBaseCollection* m_collection;
    Dispatcher* m_database;
    CLiveImageCache* m_cache;
    ImageDispatch* m_images;
    CLiveImageDescriptor m_descriptor;
};
