/*
 * Hands pins, media types or filters to COM callers in batches of the size they ask for. Each
 * enumerator keeps its own copy of the list and its own read position, so changes made to the
 * filter or graph during an enumeration do not disturb it. Clone copies both, and the copy goes on
 * from the same place. The Create functions return the object with one reference, which the caller
 * must release.
 */
#include "platform/dshow/Enumerators.h"

#include "platform/dshow/Unknown.h"

namespace platform {

namespace {

// An enumerator of counted COM objects.
template <class Interface, class Item, const IID& Iid>
class ObjectEnumerator : public CUnknown, public Interface {
public:
    DECLARE_IUNKNOWN
    explicit ObjectEnumerator(const std::vector<Item*>& items) : m_items(items)
    {
        // The vector holds raw pointers, so these references, matched by the destructor's Release
        // calls, are what keeps the items alive.
        for (Item* item : m_items)
            item->AddRef();
    }
    ~ObjectEnumerator() override
    {
        for (Item* item : m_items)
            item->Release();
    }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == Iid)
            return GetInterface(static_cast<Interface*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }

    HRESULT Next(ULONG count, Item** items, ULONG* fetched) override
    {
        if (!items)
            return E_POINTER;
        ULONG done = 0;
        while (done < count && m_next < m_items.size()) {
            items[done] = m_items[m_next++];
            // The caller gets a reference of its own and must release it; the enumerator keeps the
            // one it took at construction.
            items[done]->AddRef();
            ++done;
        }
        if (fetched)
            *fetched = done;
        // S_FALSE marks a short batch: a count of 5 with 3 items left hands out 3 and sets
        // `fetched` to 3.
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        m_next += count;
        // Skipping exactly to the end succeeds: with 3 items, Skip(3) from the start returns S_OK
        // and the next Next finds nothing.
        return m_next <= m_items.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** copy) override
    {
        if (!copy)
            return E_POINTER;
        auto* clone = new ObjectEnumerator(m_items);
        clone->m_next = m_next;
        // This is the reference the caller receives with the copy.
        clone->NonDelegatingAddRef();
        *copy = clone;
        return S_OK;
    }

private:
    std::vector<Item*> m_items;
    std::size_t m_next = 0;
};

class TypeEnumerator : public CUnknown, public IEnumMediaTypes {
public:
    DECLARE_IUNKNOWN
    explicit TypeEnumerator(const std::vector<CMediaType>& types) : m_types(types) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IEnumMediaTypes)
            return GetInterface(static_cast<IEnumMediaTypes*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }

    HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override
    {
        if (!types)
            return E_POINTER;
        ULONG done = 0;
        while (done < count && m_next < m_types.size()) {
            types[done] = CreateMediaType(&m_types[m_next]);
            // The position moves on only after a successful copy, so a type whose copy failed is
            // offered again by the next call.
            if (!types[done])
                break;
            ++m_next;
            ++done;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        m_next += count;
        return m_next <= m_types.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumMediaTypes** copy) override
    {
        if (!copy)
            return E_POINTER;
        auto* clone = new TypeEnumerator(m_types);
        clone->m_next = m_next;
        clone->NonDelegatingAddRef();
        *copy = clone;
        return S_OK;
    }

private:
    std::vector<CMediaType> m_types;
    std::size_t m_next = 0;
};

template <class Enumerator, class Argument>
auto* MakeEnumerator(const Argument& argument)
{
    auto* created = new Enumerator(argument);
    created->NonDelegatingAddRef();
    return created;
}

} // namespace

IEnumPins* CreatePinEnumerator(const std::vector<IPin*>& pins)
{
    return MakeEnumerator<ObjectEnumerator<IEnumPins, IPin, IID_IEnumPins>>(pins);
}

IEnumMediaTypes* CreateMediaTypeEnumerator(const std::vector<CMediaType>& types)
{
    return MakeEnumerator<TypeEnumerator>(types);
}

IEnumFilters* CreateFilterEnumerator(const std::vector<IBaseFilter*>& filters)
{
    return MakeEnumerator<ObjectEnumerator<IEnumFilters, IBaseFilter, IID_IEnumFilters>>(filters);
}

} // namespace platform
