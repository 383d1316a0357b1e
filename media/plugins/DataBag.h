#pragma once

#include "media/plugins/PluginContract.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

#include <map>
#include <string>
#include <vector>

// The host's typed property bag: a type, value keys each holding an ordered
// list of values, and bag keys each holding an ordered list of child bags
// filed under their own type. Keys are ordered by VarBstrCmp; indexes over
// all keys run through the keys in that order, then the entries in the order
// they were added. Used by one thread at a time.
class CDataBag final : public platform::ComObject<IDataBag, IID_IDataBag> {
public:
    CDataBag();

    platform::HRESULT GetType(platform::BSTR* type) override;
    platform::HRESULT SetType(platform::LPCWSTR type) override;
    platform::HRESULT ClearValues() override;
    platform::HRESULT ClearBags() override;
    platform::HRESULT RemoveKey(platform::LPCWSTR key) override;
    platform::HRESULT RemoveBagKey(platform::LPCWSTR key) override;
    platform::HRESULT AddLong(platform::LPCWSTR key, std::int32_t value) override;
    platform::HRESULT AddDouble(platform::LPCWSTR key, double value) override;
    platform::HRESULT AddShort(platform::LPCWSTR key, std::int16_t value) override;
    platform::HRESULT AddString(platform::LPCWSTR key, platform::LPCWSTR value) override;
    platform::HRESULT AddDouble2(platform::LPCWSTR key, double value) override;
    platform::HRESULT AddBag(IDataBag* child) override;
    platform::HRESULT GetValueCount(std::int32_t* count) override;
    platform::HRESULT GetValueAt(std::int32_t index, platform::VARIANT* value) override;
    platform::HRESULT SetValueAt(std::int32_t index, const platform::VARIANT* value) override;
    platform::HRESULT GetKeyValueCount(platform::LPCWSTR key, std::int32_t* count) override;
    platform::HRESULT GetKeyValue(platform::LPCWSTR key, std::int32_t index, platform::VARIANT* value) override;
    platform::HRESULT SetKeyValue(platform::LPCWSTR key, std::int32_t index, const platform::VARIANT* value) override;
    platform::HRESULT GetBagCount(std::int32_t* count) override;
    platform::HRESULT GetBagAt(std::int32_t index, IDataBag** bag) override;
    platform::HRESULT GetKeyBagCount(platform::LPCWSTR key, std::int32_t* count) override;
    platform::HRESULT GetKeyBag(platform::LPCWSTR key, std::int32_t index, IDataBag** bag) override;

private:
    ~CDataBag() override;

    // A VARIANT that frees what it holds.
    class Value {
    public:
        Value();
        ~Value();
        Value(Value&& other) noexcept;
        Value& operator=(Value&&) = delete;
        Value(const Value&) = delete;
        platform::VARIANT variant;
    };

    platform::HRESULT Add(platform::LPCWSTR key, const platform::VARIANT& value);
    platform::VARIANT* ValueAt(std::int32_t index);

    std::u16string m_type;
    bool m_hasType = false;
    std::map<std::u16string, std::vector<Value>, platform::BstrLess> m_values;
    std::map<std::u16string, std::vector<platform::ComPtr<IDataBag>>, platform::BstrLess> m_bags;
};
