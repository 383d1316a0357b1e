/*
 * Keeps reference-counted objects in display order and reports changes to them through an event.
 * Four structures describe the same contents and are updated together under the object lock:
 * m_list holds the elements, m_order their ids as a flat array, m_objectsById leads from an id to
 * both, and m_idsByKey leads from a key to ids. Calls by key first resolve to an id and go on from
 * there. Changes finish their bookkeeping, let the lock go, and then release objects and fire.
 * Cursors hold list iterators, so a removal also has to move the cursors that stood on the
 * element.
 */
#include "core/live/LiveCollection.h"

#include "core/live/ArgList.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveObject.h"
#include "core/threads/RankedMutex.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>

namespace {

GuidKey MakeKey(const char* text)
{
    GuidKey key;
    key.SetText(text);
    return key;
}

} // namespace

CLiveCollection::CLiveCollection(const char* key) : LockPolicy_ObjectLevel(LockRanks::kCollection)
{
    m_key.SetText(key);
    m_event = MakeRefCounted<CLiveEvent>();
    m_event->SetName((std::string("CLiveCollection: ") + (key ? m_key.text : "(null)")).c_str());
    // Held across both the lookup and the registration, so that m_registry and the manager's list
    // change as one step for other threads. Register takes the same lock again, which relies on a
    // thread being able to nest it.
    const ScopedClassLock<CLiveCollectionManager> lock;
    m_registry = CLiveCollectionManager::GetInstance();
    if (m_registry)
        m_registry->Register(this);
}

CLiveCollection::~CLiveCollection()
{
    // Runs before the class lock is taken, because it calls subscribers and object destructors,
    // which should not run under the manager's lock.
    RemoveAll();
    // The manager's destructor clears m_registry under this lock, so the test and the call after
    // it cannot be split by the manager ending.
    const ScopedClassLock<CLiveCollectionManager> lock;
    if (m_registry)
        m_registry->Unregister(this);
}

void CLiveCollection::FireLists(const std::vector<ArgList>& lists) const
{
    for (const ArgList& args : lists)
        m_event->Fire(args);
}

void CLiveCollection::Report(ScopedObjectLock& lock, CollectionChange kind, std::vector<int>& pending,
                             int id)
{
    // With notify off the caller's lock stays held and the id just waits in its list; with notify
    // on the lock is gone when this returns, so callers must not touch members afterwards.
    if (!m_notify) {
        pending.push_back(id);
        return;
    }
    lock.Unlock();
    FireLists({CollectionChangeArgs::Make(kind, {id})});
}

CLiveCollection::List::iterator CLiveCollection::FindElement(int id)
{
    const auto found = m_objectsById.find(id);
    return found == m_objectsById.end() ? m_list.end() : found->second.element;
}

// Appends to out without clearing it, and expects the caller to hold the lock. Without holes the
// block is copied whole; otherwise the zeros are filtered out, so {3, 0, 7} adds 3 and 7.
void CLiveCollection::CopyOrder(std::vector<int>& out) const
{
    if (m_holes == 0) {
        out.insert(out.end(), m_order.begin(), m_order.end());
        return;
    }
    out.reserve(out.size() + m_order.size() - m_holes);
    std::copy_if(m_order.begin(), m_order.end(), std::back_inserter(out), [](int id) { return id != 0; });
}

std::multimap<GuidKey, int, LiveKeyLess>::const_iterator
CLiveCollection::FindKeyEntry(const GuidKey& key) const
{
    // lower_bound gives the first of several equal keys, which is the earliest added. It also
    // gives the next greater key when there is no match, hence the second comparison.
    const auto found = m_idsByKey.lower_bound(key);
    if (found == m_idsByKey.end() || LiveKeyLess()(key, found->first))
        return m_idsByKey.end();
    return found;
}

int CLiveCollection::Add(CLiveObject* object)
{
    if (!object)
        return 0;
    ScopedObjectLock lock(this);
    const int id = m_nextId++;
    m_list.push_back({object, id});
    // The slot is the size of m_order before the push below, which is the index the id is about to
    // get; swapping the two lines would make it one too high.
    m_objectsById.emplace(id, Entry{std::prev(m_list.end()), m_order.size()});
    m_order.push_back(id);
    m_idsByKey.emplace(object->GetKey(), id);
    // The collection's own reference, taken while still locked: once Report lets go, another
    // thread could remove the object and release it.
    object->AddRef();
    Report(lock, CollectionAdded, m_pendingAdded, id);
    return id;
}

// Removes one object per call, the earliest added under the key. Lookup and removal share one
// lock, so the id cannot go stale between them.
bool CLiveCollection::RemoveByKey(const char* key)
{
    ScopedObjectLock lock(this);
    const auto keyEntry = FindKeyEntry(MakeKey(key));
    return keyEntry != m_idsByKey.end() && RemoveLocked(lock, keyEntry->second);
}

bool CLiveCollection::RemoveById(int id)
{
    ScopedObjectLock lock(this);
    return RemoveLocked(lock, id);
}

bool CLiveCollection::RemoveLocked(ScopedObjectLock& lock, int id)
{
    const auto byId = m_objectsById.find(id);
    if (byId == m_objectsById.end())
        return false;
    const List::iterator element = byId->second.element;
    CLiveObject* const object = element->object;

    // Done before the erase, which would invalidate the iterators of these cursors. A cursor moves
    // to the following element, or to the preceding one when the last is removed: with ids 5, 6,
    // 7, removing 6 leads to 7, and removing 7 leads to 6. Removing a sole element leaves the
    // cursor at the end.
    for (CollectionCursor* cursor : m_cursors) {
        if (cursor->m_position != element)
            continue;
        const auto next = std::next(element);
        if (next != m_list.end())
            cursor->m_position = next;
        else if (element != m_list.begin())
            cursor->m_position = std::prev(element);
        else
            cursor->m_position = m_list.end();
    }
    // Several objects may share the key, so the entry is picked by id; erasing by key would drop
    // the others from the index too.
    auto [keyEntry, keysEnd] = m_idsByKey.equal_range(object->GetKey());
    while (keyEntry != keysEnd && keyEntry->second != id)
        ++keyEntry;
    if (keyEntry != keysEnd)
        m_idsByKey.erase(keyEntry);
    m_list.erase(element);
    // Zero can mark a hole because ids start at 1. Blanking the slot leaves the other slots'
    // indexes valid, which closing the gap at once would not.
    m_order[byId->second.slot] = 0;
    ++m_holes;
    m_objectsById.erase(byId);
    // Closing up waits until more than half the slots are holes, which spreads its cost over many
    // removals. With 5 slots, two holes are kept (4 is not above 5), and the third closes the
    // order up to 2 slots.
    if (m_holes * 2 > m_order.size()) {
        // Each remaining id moves to its slot in the closed-up order.
        std::size_t kept = 0;
        for (const int remaining : m_order) {
            if (remaining == 0)
                continue;
            // The lookup needs no check: a removed id has become 0 in m_order, so a nonzero one
            // still has its entry.
            m_objectsById.find(remaining)->second.slot = kept;
            m_order[kept++] = remaining;
        }
        m_order.resize(kept);
        m_holes = 0;
    }

    // Released with the lock let go: the release may destroy the object, and
    // its destructor is code the collection does not know.
    const bool fire = m_notify;
    // Queued while the lock is still held, since the pending lists are guarded by it.
    if (!fire)
        m_pendingRemoved.push_back(id);
    lock.Unlock();
    object->Release();
    if (fire)
        FireLists({CollectionChangeArgs::Make(CollectionRemoved, {id})});
    return true;
}

void CLiveCollection::RemoveAll()
{
    ScopedObjectLock lock(this);
    // The contents are copied out first, so that the collection is already empty and unlocked when
    // destructors and subscribers run. Walking the map rather than the list is what gives
    // ascending ids.
    std::vector<int> ids;
    std::vector<CLiveObject*> objects;
    ids.reserve(m_objectsById.size());
    objects.reserve(m_objectsById.size());
    for (const auto& [id, entry] : m_objectsById) {
        ids.push_back(id);
        objects.push_back(entry.element->object);
    }
    m_objectsById.clear();
    m_idsByKey.clear();
    m_list.clear();
    m_order.clear();
    m_holes = 0;
    // Clearing the list invalidated iterators to its elements, so the cursors are set to the end,
    // from where MoveNext starts at the first element added later.
    for (CollectionCursor* cursor : m_cursors)
        cursor->m_position = m_list.end();
    // Released with the lock let go: an object's destructor may run.
    lock.Unlock();
    for (CLiveObject* object : objects)
        object->Release();
    FireLists({CollectionChangeArgs::Make(CollectionRemoved, ids)});
}

// True means that the key was found, whether the change was fired or queued. When objects share
// the key, the earliest added one is reported.
bool CLiveCollection::NotifyChanged(const char* key)
{
    ScopedObjectLock lock(this);
    const auto keyEntry = FindKeyEntry(MakeKey(key));
    if (keyEntry == m_idsByKey.end())
        return false;
    Report(lock, CollectionChanged, m_pendingChanged, keyEntry->second);
    return true;
}

void CLiveCollection::SetNotify(bool on)
{
    ScopedObjectLock lock(this);
    if (m_notify == on)
        return;
    m_notify = on;
    if (!on)
        return;
    // The batches are built and the pending lists emptied under the lock, then fired without it.
    // They go out by kind, not in the order things happened: an object added and removed while
    // notify was off appears first in the added batch and then in the removed one.
    std::vector<ArgList> lists;
    const auto take = [&lists](CollectionChange kind, std::vector<int>& pending) {
        if (pending.empty())
            return;
        lists.push_back(CollectionChangeArgs::Make(kind, pending));
        pending.clear();
    };
    take(CollectionAdded, m_pendingAdded);
    take(CollectionRemoved, m_pendingRemoved);
    take(CollectionChanged, m_pendingChanged);
    lock.Unlock();
    FireLists(lists);
}

bool CLiveCollection::GetNotify() const
{
    const ScopedObjectLock lock(this);
    return m_notify;
}

// Fires at once, even with notify off, and does not flush the pending lists.
void CLiveCollection::NotifyLoaded()
{
    m_event->Fire(CollectionChangeArgs::MakeLoaded());
}

// Ignores the notify setting, and sends no event for an empty collection. The ids are copied so
// that the event can fire with the lock let go.
void CLiveCollection::SendContentsTo(std::uint32_t cookie)
{
    ScopedObjectLock lock(this);
    if (m_list.empty())
        return;
    std::vector<int> ids;
    CopyOrder(ids);
    lock.Unlock();
    m_event->Fire(CollectionChangeArgs::Make(CollectionAdded, ids), cookie);
}

int CLiveCollection::GetCount() const
{
    const ScopedObjectLock lock(this);
    // Counts the map, since m_order may also contain holes.
    return static_cast<int>(m_objectsById.size());
}

int CLiveCollection::FindId(const char* key) const
{
    const ScopedObjectLock lock(this);
    const auto keyEntry = FindKeyEntry(MakeKey(key));
    return keyEntry == m_idsByKey.end() ? 0 : keyEntry->second;
}

bool CLiveCollection::GetObjectById(int id, CLiveObject** out) const
{
    if (!out)
        return false;
    const ScopedObjectLock lock(this);
    const auto found = m_objectsById.find(id);
    if (found == m_objectsById.end()) {
        *out = nullptr;
        return false;
    }
    CLiveObject* const object = found->second.element->object;
    // Taken before the lock goes; otherwise a removal on another thread could release the last
    // reference before the caller has its own.
    object->AddRef();
    *out = object;
    return true;
}

bool CLiveCollection::GetObjectByKey(const char* key, CLiveObject** out) const
{
    // Spans both steps, so the object cannot be removed between finding its id and fetching it.
    // FindId and GetObjectById lock again inside, so the lock has to allow nesting on one thread.
    const ScopedObjectLock lock(this);
    const int id = FindId(key);
    if (id == 0) {
        if (out)
            *out = nullptr;
        return false;
    }
    return GetObjectById(id, out);
}

bool CLiveCollection::ContainsKey(const char* key) const
{
    return FindId(key) != 0;
}

void CLiveCollection::GetIds(std::vector<int>& out) const
{
    out.clear();
    const ScopedObjectLock lock(this);
    CopyOrder(out);
}

std::unique_ptr<int[]> CLiveCollection::GetIdArray() const
{
    const ScopedObjectLock lock(this);
    // One extra element holds the count: an order of {3, 0, 7} becomes {2, 3, 7}, and an empty
    // collection gives {0}. The nothrow form turns an allocation failure into a null result
    // instead of an exception.
    std::unique_ptr<int[]> ids(new (std::nothrow) int[m_list.size() + 1]);
    if (!ids)
        return ids;
    ids[0] = static_cast<int>(m_list.size());
    std::copy_if(m_order.begin(), m_order.end(), &ids[1], [](int id) { return id != 0; });
    return ids;
}

void CLiveCollection::GetObjects(std::vector<CLiveObject*>& out) const
{
    out.clear();
    const ScopedObjectLock lock(this);
    out.reserve(m_list.size());
    for (const CollectionElement& element : m_list) {
        element.object->AddRef();
        out.push_back(element.object);
    }
}

void CLiveCollection::GetKeys(std::vector<GuidKey>& out) const
{
    GetKeysUpTo(out, std::numeric_limits<int>::max());
}

void CLiveCollection::GetKeysUpTo(std::vector<GuidKey>& out, int max) const
{
    out.clear();
    const ScopedObjectLock lock(this);
    for (const CollectionElement& element : m_list) {
        // Tested before each key is added, so a max of 0 or less gives an empty result.
        if (static_cast<int>(out.size()) >= max)
            break;
        out.push_back(element.object->GetKey());
    }
}

void CLiveCollection::GetKeyList(std::vector<std::string>& out) const
{
    out.clear();
    const ScopedObjectLock lock(this);
    for (const CollectionElement& element : m_list)
        out.emplace_back(element.object->GetKey().text);
}

bool CLiveCollection::GetKey(GuidKey* out) const
{
    const ScopedObjectLock lock(this);
    *out = m_key;
    return true;
}

// Takes no lock: m_event is assigned in the constructor, and the methods here do not replace it.
bool CLiveCollection::GetEvent(CLiveEvent** out) const
{
    m_event->AddRef();
    *out = m_event.get();
    return true;
}

// Stores the pair under one lock, so that Resort never combines a callback with another's user
// data. It does not sort, and a Resort already running goes on with the pair it copied.
void CLiveCollection::SetSortCallback(CollectionSortCallback callback, std::uintptr_t userData)
{
    const ScopedObjectLock lock(this);
    m_sortCallback = callback;
    m_sortUserData = userData;
}

void CLiveCollection::Resort()
{
    ScopedObjectLock lock(this);
    if (!m_sortCallback)
        return;
    const CollectionSortCallback callback = m_sortCallback;
    const std::uintptr_t userData = m_sortUserData;
    // The callback is the caller's code, so it compares a snapshot with the
    // lock let go. The snapshot is in id order and the sort stable, so equal
    // elements keep that order.
    std::vector<CollectionElement> sorted;
    sorted.reserve(m_objectsById.size());
    for (const auto& [id, entry] : m_objectsById) {
        // Keeps the object alive for the callback even if the collection removes it while the lock
        // is let go.
        entry.element->object->AddRef();
        sorted.push_back(*entry.element);
    }
    // Every id from here on was added while the callback ran.
    const int firstAddedMeanwhile = m_nextId;
    // The snapshot is in id order, so finding it sorted says nothing about a list that an earlier
    // sort has rearranged. Skipping the relinking needs both to hold.
    const bool listInIdOrder = std::is_sorted(m_list.begin(), m_list.end(),
                                              [](const CollectionElement& a, const CollectionElement& b) {
                                                  return a.id < b.id;
                                              });
    lock.Unlock();
    const auto before = [callback, userData](const CollectionElement& a, const CollectionElement& b) {
        return callback(a.object, b.object, userData) > 0;
    };
    // A collection filled in its sort order (a reader that sorted before it
    // added) is checked in one pass instead of sorted again.
    const bool inOrder = listInIdOrder && std::is_sorted(sorted.begin(), sorted.end(), before);
    if (!inOrder)
        std::stable_sort(sorted.begin(), sorted.end(), before);
    lock.Relock();
    // Relinking nodes moves no element, so every cursor stays on its object
    // (or at the end). Elements removed meanwhile are skipped; those added
    // meanwhile follow the sorted ones in the order they had.
    if (!inOrder) {
        std::vector<int> order;
        order.reserve(m_objectsById.size());
        // Moves one surviving element to the end of the list and gives it the next slot. As each
        // is placed once, the list ends up in the order of the calls, matching the new m_order.
        const auto place = [this, &order](int id) {
            const auto found = m_objectsById.find(id);
            if (found == m_objectsById.end())
                return;
            found->second.slot = order.size();
            order.push_back(id);
            m_list.splice(m_list.end(), m_list, found->second.element);
        };
        for (const CollectionElement& element : sorted)
            place(element.id);
        // Holes are 0 and so fail this test. Suppose ids 1, 2, 3 sort as 3, 2, 1 while 2 is
        // removed and 4 is added: the first loop places 3 and 1, this one places 4, giving 3, 1,
        // 4.
        for (const int id : m_order)
            if (id >= firstAddedMeanwhile)
                place(id);
        m_order = std::move(order);
        m_holes = 0;
    }
    lock.Unlock();
    // Returns the snapshot's references without the lock, since one of them may be the last if the
    // object was removed meanwhile.
    for (const CollectionElement& element : sorted)
        element.object->Release();
}

bool CLiveCollection::CreateCursor(int id, CollectionCursor** out)
{
    const ScopedObjectLock lock(this);
    // The cursor gets the collection's own lock, so its moves and the collection's changes exclude
    // each other.
    auto* cursor = new CollectionCursor(this, m_objectLock, FindElement(id));
    m_cursors.push_back(cursor);
    *out = cursor;
    return true;
}

void CLiveCollection::DeleteCursor(CollectionCursor* cursor)
{
    if (!cursor)
        return;
    const ScopedObjectLock lock(this);
    // Taken off the list before it is deleted, because removals write to the cursors listed there.
    m_cursors.remove(cursor);
    delete cursor;
}

bool CollectionCursor::MoveNext()
{
    const PPL_AutoLock lock(m_lock);
    auto& list = m_collection->m_list;
    if (list.empty())
        return false;
    if (m_position == list.end()) {
        m_position = list.begin();
        return true;
    }
    const auto next = std::next(m_position);
    if (next == list.end())
        return false;
    m_position = next;
    return true;
}

bool CollectionCursor::MovePrev()
{
    const PPL_AutoLock lock(m_lock);
    auto& list = m_collection->m_list;
    if (list.empty() || m_position == list.begin())
        return false;
    // Stepping back from the end is valid here, since an empty list has already returned.
    --m_position;  // from the end this is the last element
    return true;
}

bool CollectionCursor::MoveFirst()
{
    const PPL_AutoLock lock(m_lock);
    auto& list = m_collection->m_list;
    // For an empty list begin() equals end(), so the cursor is left at the end.
    m_position = list.begin();
    return !list.empty();
}

bool CollectionCursor::MoveLast()
{
    const PPL_AutoLock lock(m_lock);
    auto& list = m_collection->m_list;
    if (list.empty()) {
        m_position = list.end();
        return false;
    }
    m_position = std::prev(list.end());
    return true;
}

// False at the end position, although MoveNext would go from there to the first element.
bool CollectionCursor::HasNext() const
{
    const PPL_AutoLock lock(m_lock);
    const auto& list = m_collection->m_list;
    return m_position != list.end() && std::next(m_position) != list.end();
}

bool CollectionCursor::HasPrev() const
{
    const PPL_AutoLock lock(m_lock);
    // True at the end of a filled list, where MovePrev reaches the last element; false for an
    // empty one, where begin and end coincide.
    return m_position != m_collection->m_list.begin();
}

// On failure out is left untouched, unlike in GetObjectById, which sets it to null.
bool CollectionCursor::GetObject(CLiveObject** out) const
{
    const PPL_AutoLock lock(m_lock);
    if (m_position == m_collection->m_list.end())
        return false;
    m_position->object->AddRef();
    *out = m_position->object;
    return true;
}

bool CollectionCursor::GetId(int* out) const
{
    const PPL_AutoLock lock(m_lock);
    if (m_position == m_collection->m_list.end())
        return false;
    *out = m_position->id;
    return true;
}
