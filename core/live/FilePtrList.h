#pragma once

#include "core/live/MapStringToPtr.h"

#include <memory>
#include <optional>
#include <string>

class CObject;

// A map from a text key (a file path or name) to an owned object, with one
// built-in iteration cursor. The objects are deleted when the list is emptied
// with deletion or destroyed.
class CFilePtrList {
public:
    CFilePtrList() = default;
    virtual ~CFilePtrList();
    CFilePtrList(const CFilePtrList&) = delete;
    CFilePtrList& operator=(const CFilePtrList&) = delete;

    // Makes the map; 1, or 0 when memory runs out.
    [[nodiscard]] int Create();
    // Stores or replaces the object under the key, deleting a replaced
    // object; 0 without map or for a null object, else 1.
    [[nodiscard]] int SetAt(const std::string& key, CObject* object);
    // The object under the key, or null.
    CObject* Lookup(const std::string& key) const;

    // Starts a walk; whether there are entries.
    [[nodiscard]] int BeginIteration();
    // Takes the next entry of the walk: 1 with its object, 0 when the walk is
    // over (key untouched) or the entry holds no object.
    [[nodiscard]] int GetNext(std::string& key, CObject*& object);

    // Empties the map, first deleting every object when asked. Ends any walk.
    void RemoveAll(bool deleteObjects);
    void DeleteAll() { RemoveAll(true); }

private:
    std::unique_ptr<CMapStringToPtr> m_map;
    std::optional<CMapStringToPtr::const_iterator> m_cursor;
};
