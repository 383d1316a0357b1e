#pragma once

#include "core/text/Guid.h"
#include "core/live/LiveObject.h"
#include "database/tables/Tables.h"

#include <cstdint>
#include <memory>
#include <utility>

class CBaseCollection;

// A live object that owns one attached record of its kind's table; the
// record goes with the object, or earlier with FreeRecord.
template <class Record>
class CLiveRecordObject : public CLiveContainerObject {
public:
    using RecordType = Record;

    using CLiveContainerObject::CLiveContainerObject;
    ~CLiveRecordObject() override { delete m_pRecord; }

    void FreeRecord() override { delete std::exchange(m_pRecord, nullptr); }
    // The attached record as its table's class; null when none (or another
    // class) is attached.
    Record* GetTableRecord() const { return dynamic_cast<Record*>(m_pRecord); }
    // How a fetch hands the object its new record.
    void AttachRecord(Record* record) { SetRecord(record); }
};

// A contact row (ContactBaseInfo), keyed by its UserGUID.
class CLiveContactObject : public CLiveRecordObject<CT_ContactBaseInfo> {
public:
    explicit CLiveContactObject(const char* key) : CLiveRecordObject(key) {}
    static const CTextField& KeyColumn(const CT_ContactBaseInfo& record) { return record.UserGUID; }
};

// An album row (AlbumInfo), keyed by its AlbumGUID.
class CLiveAlbumObject : public CLiveRecordObject<CT_AlbumInfo> {
public:
    explicit CLiveAlbumObject(const char* key) : CLiveRecordObject(key) {}
    static const CTextField& KeyColumn(const CT_AlbumInfo& record) { return record.AlbumGUID; }

    std::int32_t GetExtra() const { return m_extra; }

private:
    std::int32_t m_extra = 0; // set by nothing in the database layer
};

// An external editor row (Editor), keyed by its EditorGUID.
class CLiveEditorObject : public CLiveRecordObject<CT_Editor> {
public:
    explicit CLiveEditorObject(const char* key) : CLiveRecordObject(key) {}
    static const CTextField& KeyColumn(const CT_Editor& record) { return record.EditorGUID; }
};

// A watermark row (Watermark), keyed by its WatermarkGUID.
class CLiveWatermarkObject : public CLiveRecordObject<CT_Watermark> {
public:
    explicit CLiveWatermarkObject(const char* key) : CLiveRecordObject(key) {}
    static const CTextField& KeyColumn(const CT_Watermark& record) { return record.WatermarkGUID; }
};

// Adds the object to the collection, which registers it and takes the first
// reference: the new id. -1 when the collection cannot take it (no object
// manager); the object is then deleted with its record.
int AddLiveObject(CBaseCollection& collection, std::unique_ptr<CLiveContainerObject> object);

// Wraps a fetched record in a new live object of kind T, keyed by the first
// 32 characters of the record's key column, and adds it to the collection:
// the new id, or -1 as AddLiveObject.
template <class T>
int AddRecordObject(CBaseCollection& collection, std::unique_ptr<typename T::RecordType> record)
{
    if (!record)
        return -1;
    GuidKey key;
    key.SetStdString(T::KeyColumn(*record).GetValue());
    auto object = std::make_unique<T>(key.c_str());
    object->AttachRecord(record.release());
    return AddLiveObject(collection, std::move(object));
}
