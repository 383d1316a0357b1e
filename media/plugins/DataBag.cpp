/*
 * Stores lists of values and of child bags under string keys, with an optional type name for the
 * bag itself. Values go in through Add, which the typed helpers call with a filled variant; child
 * bags are filed under their own type. Both can be read by key and position or by one index
 * running over the whole bag. Values are copied in and out, while child bags are shared objects.
 * No lock is taken here, so callers on several threads must take turns.
 */
#include "media/plugins/DataBag.h"

using namespace platform;

CDataBag::Value::Value()
{
    VariantInit(&variant);
}

CDataBag::Value::~Value()
{
    (void)VariantClear(&variant);
}

// The contents move over bit for bit, so the source must be marked empty; otherwise both
// destructors would free the same string. Growing a value list relies on this.
CDataBag::Value::Value(Value&& other) noexcept : variant(other.variant)
{
    other.variant.vt = VT_EMPTY;
}

CDataBag::CDataBag() = default;
CDataBag::~CDataBag() = default;

HRESULT CDataBag::GetType(BSTR* type)
{
    if (!type)
        return E_POINTER;
    *type = nullptr;
    // A type that was never set, or was set to null, is S_OK with a null string, unlike an empty
    // type, which gives an empty string.
    if (!m_hasType)
        return S_OK;
    *type = SysAllocStringLen(m_type.data(), static_cast<std::uint32_t>(m_type.size()));
    return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDataBag::SetType(LPCWSTR type)
{
    m_hasType = type != nullptr;
    m_type = type ? type : u"";
    return S_OK;
}

HRESULT CDataBag::ClearValues()
{
    m_values.clear();
    return S_OK;
}

HRESULT CDataBag::ClearBags()
{
    m_bags.clear();
    return S_OK;
}

// A null key is taken as the empty one, and removing a key that is absent still succeeds.
HRESULT CDataBag::RemoveKey(LPCWSTR key)
{
    m_values.erase(key ? key : u"");
    return S_OK;
}

HRESULT CDataBag::RemoveBagKey(LPCWSTR key)
{
    m_bags.erase(key ? key : u"");
    return S_OK;
}

HRESULT CDataBag::Add(LPCWSTR key, const VARIANT& value)
{
    if (!key)
        return E_POINTER;
    if (!*key)
        return E_INVALIDARG;
    Value stored;
    // A value that cannot be copied is kept as a VT_ERROR entry with the failure code, and Add
    // still returns S_OK. The list keeps its positions, but readers must check the variant's type.
    if (const HRESULT hr = VariantCopy(&stored.variant, &value); FAILED(hr)) {
        stored.variant.vt = VT_ERROR;
        stored.variant.scode = hr;
    }
    // An existing key gets the value appended, so duplicates are kept in the order they were
    // added.
    m_values[key].push_back(std::move(stored));
    return S_OK;
}

HRESULT CDataBag::AddLong(LPCWSTR key, std::int32_t value)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return Add(key, v);
}

HRESULT CDataBag::AddDouble(LPCWSTR key, double value)
{
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = value;
    return Add(key, v);
}

HRESULT CDataBag::AddShort(LPCWSTR key, std::int16_t value)
{
    VARIANT v;
    v.vt = VT_I2;
    v.iVal = value;
    return Add(key, v);
}

HRESULT CDataBag::AddString(LPCWSTR key, LPCWSTR value)
{
    if (!key || !value)
        return E_POINTER;
    // Add copies the text; the variant only lends it.
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    // Out of memory is handled as in Add: an error entry is stored in place of the text.
    if (!v.bstrVal) {
        v.vt = VT_ERROR;
        v.scode = E_OUTOFMEMORY;
    }
    const HRESULT hr = Add(key, v);
    (void)VariantClear(&v);
    return hr;
}

HRESULT CDataBag::AddDouble2(LPCWSTR key, double value)
{
    return AddDouble(key, value);
}

// The key is the child's type at this moment; a later SetType on the child does not move it. A
// child with a null or empty type is refused with E_INVALIDARG.
HRESULT CDataBag::AddBag(IDataBag* child)
{
    if (!child)
        return E_POINTER;
    BSTR type = nullptr;
    if (const HRESULT hr = child->GetType(&type); FAILED(hr))
        return hr;
    const std::u16string key = type ? type : u"";
    SysFreeString(type);
    if (key.empty())
        return E_INVALIDARG;
    m_bags[key].push_back(ComPtr<IDataBag>::Share(child));
    return S_OK;
}

HRESULT CDataBag::GetValueCount(std::int32_t* count)
{
    if (!count)
        return E_POINTER;
    std::size_t total = 0;
    for (const auto& entry : m_values)
        total += entry.second.size();
    *count = static_cast<std::int32_t>(total);
    return S_OK;
}

// Finds a value by its index over all keys, skipping whole lists. With lists of 2 and 3 values,
// index 3 leaves 3 - 2 = 1, the second value of the second list. The result points into the bag
// and is valid until the list or key is changed; null means out of range.
VARIANT* CDataBag::ValueAt(std::int32_t index)
{
    if (index < 0)
        return nullptr;
    auto remaining = static_cast<std::size_t>(index);
    for (auto& entry : m_values) {
        if (remaining < entry.second.size())
            return &entry.second[remaining].variant;
        remaining -= entry.second.size();
    }
    return nullptr;
}

HRESULT CDataBag::GetValueAt(std::int32_t index, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    const VARIANT* stored = ValueAt(index);
    if (!stored)
        return E_INVALIDARG;
    // VariantCopy clears the target first, so the caller must pass an initialized variant and
    // later clear the copy.
    return VariantCopy(value, stored);
}

HRESULT CDataBag::SetValueAt(std::int32_t index, const VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VARIANT* stored = ValueAt(index);
    if (!stored)
        return E_INVALIDARG;
    // Replaces the value in place; its key and position stay the same, though its type may change.
    return VariantCopy(stored, value);
}

HRESULT CDataBag::GetKeyValueCount(LPCWSTR key, std::int32_t* count)
{
    if (count)
        *count = 0;
    if (!key || !count)
        return E_POINTER;
    // An unknown key is not an error: it counts 0 with S_OK.
    const auto found = m_values.find(key);
    if (found != m_values.end())
        *count = static_cast<std::int32_t>(found->second.size());
    return S_OK;
}

HRESULT CDataBag::GetKeyValue(LPCWSTR key, std::int32_t index, VARIANT* value)
{
    if (!key || !value)
        return E_POINTER;
    const auto found = m_values.find(key);
    // S_OK here leaves the caller's variant untouched, so it should be initialized before the
    // call. An index out of range on a known key does fail.
    if (found == m_values.end())
        return S_OK;
    if (index < 0 || static_cast<std::size_t>(index) >= found->second.size())
        return E_INVALIDARG;
    return VariantCopy(value, &found->second[static_cast<std::size_t>(index)].variant);
}

HRESULT CDataBag::SetKeyValue(LPCWSTR key, std::int32_t index, const VARIANT* value)
{
    if (!key || !value)
        return E_POINTER;
    const auto found = m_values.find(key);
    // An unknown key succeeds without storing anything; new keys come from Add.
    if (found == m_values.end())
        return S_OK;
    if (index < 0 || static_cast<std::size_t>(index) >= found->second.size())
        return E_INVALIDARG;
    return VariantCopy(&found->second[static_cast<std::size_t>(index)].variant, value);
}

HRESULT CDataBag::GetBagCount(std::int32_t* count)
{
    if (!count)
        return E_POINTER;
    std::size_t total = 0;
    for (const auto& entry : m_bags)
        total += entry.second.size();
    *count = static_cast<std::int32_t>(total);
    return S_OK;
}

// Walks the lists as ValueAt does and returns an extra reference that the caller must release.
HRESULT CDataBag::GetBagAt(std::int32_t index, IDataBag** bag)
{
    if (!bag)
        return E_POINTER;
    *bag = nullptr;
    if (index < 0)
        return E_INVALIDARG;
    auto remaining = static_cast<std::size_t>(index);
    for (const auto& entry : m_bags) {
        if (remaining < entry.second.size()) {
            *bag = ComPtr<IDataBag>(entry.second[remaining]).Detach();
            return S_OK;
        }
        remaining -= entry.second.size();
    }
    return E_INVALIDARG;
}

HRESULT CDataBag::GetKeyBagCount(LPCWSTR key, std::int32_t* count)
{
    if (count)
        *count = 0;
    if (!key || !count)
        return E_POINTER;
    const auto found = m_bags.find(key);
    if (found != m_bags.end())
        *count = static_cast<std::int32_t>(found->second.size());
    return S_OK;
}

HRESULT CDataBag::GetKeyBag(LPCWSTR key, std::int32_t index, IDataBag** bag)
{
    if (!key || !bag)
        return E_POINTER;
    *bag = nullptr;
    const auto found = m_bags.find(key);
    // Stricter than GetKeyValue: an unknown key is E_INVALIDARG here, so S_OK comes with a bag.
    if (found == m_bags.end() || index < 0 || static_cast<std::size_t>(index) >= found->second.size())
        return E_INVALIDARG;
    *bag = ComPtr<IDataBag>(found->second[static_cast<std::size_t>(index)]).Detach();
    return S_OK;
}
