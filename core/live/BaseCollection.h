#pragma once

#include "core/live/LiveCollection.h"

#include <atomic>

class CLiveObjectManager;

// A collection with an object manager attached, which registers the
// objects it adds.
class CBaseCollection : public CLiveCollection {
public:
    explicit CBaseCollection(const char* key = nullptr) : CLiveCollection(key) {}
    // Deletes an owned manager.
    ~CBaseCollection() override;

    virtual void SetManager(CLiveObjectManager* manager, bool owned);
    // Registers the object with the manager and adds it: the new id, or -1
    // for a null object or when no manager is attached.
    virtual int AddObject(CLiveObject* object);
    // Adds the object as it is (it keeps its manager): the new id, -1 for null.
    virtual int InsertObject(CLiveObject* object);
    virtual CLiveObjectManager* GetManager();

private:
    CLiveObjectManager* m_manager = nullptr;
    bool m_owned = false;
};

// A collection with an object manager of its own.
class CSelfManagedCollection : public CBaseCollection {
public:
    static CSelfManagedCollection* Create(const char* key = nullptr);
    // Empties the collection while its manager still exists.
    ~CSelfManagedCollection() override;

private:
    using CBaseCollection::CBaseCollection;
};

// Empties a collection in batch mode: notify goes off and stays off, so the
// removals wait until the caller refills it and switches notify on. With
// callEach every container object's record is freed first.
void ClearCollection(CLiveCollection* collection, bool callEach);

// The application's live collection of contacts; null until the signed-in
// user's collections exist. Set and cleared by the application.
extern std::atomic<CBaseCollection*> ContactCollection;

// The contact object of a user GUID (first 32 characters) with a reference
// added, or null.
CLiveObject* FindContactObject(const char* userGuid);
