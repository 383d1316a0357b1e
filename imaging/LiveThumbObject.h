#pragma once

#include "database/files/LiveFileObject.h"

#include <atomic>

class CBaseCollection;
class CLiveImageObject;
class CTextField;
class CT_FileInfo;

// The live object of one file shown as a thumbnail, keyed by its FileGUID.
// The attached object (GetRecord/SetRecord) is the picture, a
// CLiveImageObject that normally belongs to the image cache and so is never
// freed here; the file record is owned and goes with the object.
class CLiveThumbObject : public CLiveFileObject {
public:
    explicit CLiveThumbObject(const char* key) : CLiveFileObject(key) {}
    ~CLiveThumbObject() override;

    // Deletes the file record and lets go of the picture.
    void FreeRecord() override;

    CT_FileInfo* GetFileRecord() const override { return m_pFileRecord; }
    // Attaches the file record, which the object owns from then on. One
    // attached before is not freed: attach once, right after construction.
    void SetFileRecord(CT_FileInfo* record) { m_pFileRecord = record; }
    // A fetch of file rows into a collection makes one object per row, keyed
    // by its FileGUID and carrying the row as its file record.
    using RecordType = CT_FileInfo;
    static const CTextField& KeyColumn(const CT_FileInfo& record);
    void AttachRecord(CT_FileInfo* record) { SetFileRecord(record); }
    // The attached picture, or null.
    CLiveImageObject* GetImage() const;
    // Attaches the picture when none is attached yet (a picture shown stays
    // until it is released) and tells the collection, when given, that the
    // object changed. The picture's bitmap is decoded first, on the calling
    // thread: the commands that find or make pictures run off the UI thread,
    // and the views only draw what is decoded.
    void ShowImage(CLiveImageObject* image, CBaseCollection* collection);
    // Tells the collection, when given and still registered, that the object
    // changed, so that its views draw it again.
    void TellChanged(CBaseCollection* collection) const;
    // Attaches the picture when none is attached yet, and nothing else.
    void AttachImage(CLiveImageObject* image);
    // Detaches the picture without freeing it (pictures belong to the image
    // cache, which empties stale ones); nothing when none is attached.
    void ReleaseImage();

private:
    std::atomic_ref<CObject*> Picture() const;

    CT_FileInfo* m_pFileRecord = nullptr; // owned
};
