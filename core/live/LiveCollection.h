#pragma once

#include "core/live/CollectionChangeArgs.h"
#include "core/live/LiveKey.h"
#include "core/live/LockPolicy.h"
#include "core/live/RefCounted.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CLiveCollection;
class CLiveCollectionManager;
class CLiveEvent;
class CLiveObject;

// Positive when a belongs before b; 0 or less keeps their order.
using CollectionSortCallback = int (*)(CLiveObject* a, CLiveObject* b, std::uintptr_t userData);

struct CollectionElement {
    CLiveObject* object;
    int id;
};

// A position in a collection's display order: an element, or the end. The
// collection keeps it valid across removals and re-sorts; it is made and
// deleted by the collection and shares the collection's lock.
class CollectionCursor {
public:
    // At the last element MoveNext stays and answers false; from the end it
    // goes to the first element. MovePrev mirrors it.
    [[nodiscard]] bool MoveNext();
    [[nodiscard]] bool MovePrev();
    [[nodiscard]] bool MoveFirst();
    [[nodiscard]] bool MoveLast();
    bool HasNext() const;
    bool HasPrev() const;
    // The object under the cursor with a reference added; false at the end.
    [[nodiscard]] bool GetObject(CLiveObject** out) const;
    [[nodiscard]] bool GetId(int* out) const;

private:
    friend class CLiveCollection;
    using Position = std::list<CollectionElement>::iterator;

    CollectionCursor(CLiveCollection* collection, PPL_Lock* lock, Position position)
        : m_lock(lock), m_position(position), m_collection(collection)
    {
    }

    PPL_Lock* m_lock;
    Position m_position;
    CLiveCollection* m_collection;
};

// Live objects in display order, each with a small id that is never given
// again, found by id or by key. Every addition, removal and change is told on
// the collection's change event, at once or, with notify off, batched until
// notify is switched on again. Every operation holds the collection's lock;
// events fire, objects are released and the sort callback runs after it is
// let go, so that code may call back in.
class CLiveCollection : public LockPolicy_ObjectLevel<CLiveCollection> {
public:
    // Registers the collection with the current collection manager, when
    // there is one.
    explicit CLiveCollection(const char* key = nullptr);
    // Empties the collection (firing the removals) and unregisters it from
    // the manager that registered it, unless that manager has ended.
    // Cursors must be deleted before.
    virtual ~CLiveCollection();
    CLiveCollection(const CLiveCollection&) = delete;
    CLiveCollection& operator=(const CLiveCollection&) = delete;

    // Answers the new id; 0 for a null object. A key already held gets a
    // new id too, and is found by key once the earlier object is removed.
    int Add(CLiveObject* object);
    bool RemoveByKey(const char* key);
    // Fires [1, n, ids ascending], also when empty and whatever notify says;
    // ids are not reused afterwards.
    void RemoveAll();
    [[nodiscard]] bool NotifyChanged(const char* key);
    void SetNotify(bool on);
    bool GetNotify() const;
    void NotifyLoaded();
    // Fires [0, count, ids in list order] to that subscriber only.
    void SendContentsTo(std::uint32_t cookie);

    int GetCount() const;
    int FindId(const char* key) const;
    // The object with a reference added; false (and *out null) when unknown.
    [[nodiscard]] bool GetObjectById(int id, CLiveObject** out) const;
    [[nodiscard]] bool GetObjectByKey(const char* key, CLiveObject** out) const;
    bool ContainsKey(const char* key) const;
    void GetIds(std::vector<int>& out) const;
    // Element 0 the count, then the ids in list order; null when memory ran out.
    std::unique_ptr<int[]> GetIdArray() const;
    // Each object with a reference added; release with ReleaseLiveObjects.
    void GetObjects(std::vector<CLiveObject*>& out) const;
    void GetKeys(std::vector<GuidKey>& out) const;
    void GetKeysUpTo(std::vector<GuidKey>& out, int max) const;
    void GetKeyList(std::vector<std::string>& out) const;
    bool GetKey(GuidKey* out) const;
    // The change event with a reference added.
    bool GetEvent(CLiveEvent** out) const;

    void SetSortCallback(CollectionSortCallback callback, std::uintptr_t userData);
    // Stable sort of the objects (taken in id order); ids and cursors stay.
    // Objects added while the callback runs follow the sorted ones.
    void Resort();

    // A cursor on the object's element, or at the end for an unknown id.
    bool CreateCursor(int id, CollectionCursor** out);
    void DeleteCursor(CollectionCursor* cursor);

private:
    friend class CollectionCursor;
    // Forgets itself in the collections it knows when it ends first.
    friend class CLiveCollectionManager;
    // Removes by id, so that objects sharing a key are each removed once.
    friend void ClearCollection(CLiveCollection* collection, bool callEach);
    using List = std::list<CollectionElement>;

    bool RemoveById(int id);
    // Called with the collection locked once by `lock`, which it lets go
    // before it fires.
    bool RemoveLocked(ScopedObjectLock& lock, int id);

    List::iterator FindElement(int id);
    // The ids of m_order without its holes.
    void CopyOrder(std::vector<int>& out) const;
    std::multimap<GuidKey, int, LiveKeyLess>::const_iterator FindKeyEntry(const GuidKey& key) const;
    void FireLists(const std::vector<ArgList>& lists) const;
    // One change of `id`: kept in `pending` while notification is off, else
    // fired after `lock` (holding the collection once) is let go.
    void Report(ScopedObjectLock& lock, CollectionChange kind, std::vector<int>& pending, int id);

    GuidKey m_key;
    List m_list;
    bool m_notify = true;
    std::vector<int> m_pendingAdded;
    std::vector<int> m_pendingRemoved;
    std::vector<int> m_pendingChanged;
    // The ids in list order, kept beside the list so that handing out the
    // order reads one block instead of a node per element. A removal leaves a
    // hole (0) in its slot; the holes go once they are half the slots.
    std::vector<int> m_order;
    std::size_t m_holes = 0;
    struct Entry {
        List::iterator element;
        std::size_t slot; // in m_order
    };
    // Each id's element of the ordered list; list nodes never move in memory,
    // so these and the cursors stay valid across removals and re-sorts.
    std::map<int, Entry> m_objectsById;
    // Equal keys stay in the order added: lookups find the earliest.
    std::multimap<GuidKey, int, LiveKeyLess> m_idsByKey;
    int m_nextId = 1;
    CollectionSortCallback m_sortCallback = nullptr;
    std::uintptr_t m_sortUserData = 0;
    std::list<CollectionCursor*> m_cursors;
    RefPtr<CLiveEvent> m_event;
    // The manager this collection is registered with; read and written under
    // the manager's class lock.
    CLiveCollectionManager* m_registry = nullptr;
};
