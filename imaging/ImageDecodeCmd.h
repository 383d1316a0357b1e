#pragma once

#include "core/threads/LiveCmd.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/live/LiveObject.h"
#include "imaging/LiveThumbObject.h"

#include <string>

class CBaseCollection;
class CLiveImageCache;
class Dispatcher;

// Makes the picture variant the descriptor names from a thumbnail object's
// file, on the image dispatcher: decodes the file (found through its
// record's PathGUID and Name), adds the result to the image cache, shows it
// on the thumbnail object (the collection, when given, is told) and queues
// its storing as the file's thumbnail on the database dispatcher
// (CAddThumbCmd). A variant the cache holds already is shown without a
// decode. A picture file that is there but does not decode is marked
// undecodable (DecodeState 4) in its record, at once, and in its row, queued
// on the same dispatcher; the collection is told, so that its views show it
// failed. Its cull key is the asking window's, so that closing the window
// drops it; the collection must outlive it unless culled. Holds a reference
// to the thumbnail object until freed. 1 when the picture was shown; 0
// without a thumbnail object, file record or cache, for a file whose path
// is not known, and when the decode failed.
class CImageDecodeCmd : public CLiveCmd {
public:
    CImageDecodeCmd(std::string requesterKey, CLiveThumbObject* thumb, CBaseCollection* collection,
                    Dispatcher* database, CLiveImageCache* cache, const CLiveImageDescriptor& descriptor);
    [[nodiscard]] int Execute() override;
    const CLiveImageDescriptor* GetImageDescriptor() const override { return &m_descriptor; }

private:
    void MarkUndecodable(const std::string& path);

    CLiveObjectPtr<CLiveThumbObject> m_thumb;
    CBaseCollection* m_collection;
    Dispatcher* m_database;
    CLiveImageCache* m_cache;
    CLiveImageDescriptor m_descriptor;
};
