#pragma once

#include "core/live/MapStringToPtr.h"

#include <string>

class CObject;

// The base of the small text-keyed caches that windows and the database
// maintenance keep: each concrete cache knows what its values are and frees
// them in RemoveAll. Owners add and read entries through the map itself; the
// values are objects held by their CObject address (ObjectValue, ObjectAs).
// The base destructor frees no value.
class CCacheStringToPtr {
public:
    CCacheStringToPtr() = default;
    virtual ~CCacheStringToPtr() = default;
    CCacheStringToPtr(const CCacheStringToPtr&) = delete;
    CCacheStringToPtr& operator=(const CCacheStringToPtr&) = delete;

    // Frees every value and empties the map.
    virtual void RemoveAll() = 0;

    // Stores the value under the key unless the key has an entry already,
    // which is kept (and the value stays with the caller). Answers 1.
    int AddIfAbsent(const std::string& key, CObject* value);

    CMapStringToPtr& Map() { return m_map; }
    const CMapStringToPtr& Map() const { return m_map; }

protected:
    // Deletes every value as the object it is and empties the map.
    void DeleteObjects();

private:
    CMapStringToPtr m_map;
};

// Group GUID text to an owned record of that group; the records are deleted
// with the cache.
class CCacheGroupGuidToListPtr : public CCacheStringToPtr {
public:
    CCacheGroupGuidToListPtr() = default;
    ~CCacheGroupGuidToListPtr() override;

    void RemoveAll() override;
};
