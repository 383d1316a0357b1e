/*
 * Caches named, typed options in memory over sections of a registry key under HKEY_CURRENT_USER.
 * An option is registered first; a read goes through Find and Load, which takes the registry value
 * or falls back to the default. Setters change only the cached bytes, after asking the filter, and
 * Flush writes loaded persistent options back. Values are held as raw bytes in the form the
 * registry stores. m_lock guards the key, the filter and the option map, and the helpers Find,
 * Load, ReadRegistry and Allowed expect the caller to hold it.
 */
#include "core/settings/LiveOption.h"

#include "core/runtime/Check.h"
#include "platform/DebugSink.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

DWORD RegistryType(CLiveOption::OptionType type)
{
    switch (type) {
    case CLiveOption::OPTION_DWORD:
        return REG_DWORD;
    case CLiveOption::OPTION_STRING:
        return REG_SZ;
    case CLiveOption::OPTION_BINARY:
        break;
    }
    return REG_BINARY;
}

// Closes a key the store opened; failing means it lost track of its handles.
void CloseOwnKey(HKEY key)
{
    const LONG closed = RegCloseKey(key);
    TULK_CHECK(closed == ERROR_SUCCESS, "the options store closes only keys it opened");
}

std::vector<std::uint8_t> NumberBytes(std::uint32_t value)
{
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

std::uint32_t NumberOf(const std::vector<std::uint8_t>& bytes)
{
    // Starting from 0 and copying at most four bytes keeps a shorter block from being read past
    // its end.
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

// A text up to its first zero (if any), stored with its terminating zero.
std::vector<std::uint8_t> TextBytes(std::string_view text)
{
    // With no zero in the text, find gives npos and substr keeps everything. An empty text becomes
    // one zero byte, so it still counts as a value when GetString tests for empty bytes.
    text = text.substr(0, text.find('\0'));
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

const char* TextOf(const std::vector<std::uint8_t>& bytes)
{
    return reinterpret_cast<const char*>(bytes.data());
}

// Makes what the registry held into the option's form, or nothing when it
// does not fit the option's type: a number must be a REG_DWORD of four
// bytes, a text a REG_SZ with a terminating zero, a block a REG_BINARY.
std::optional<std::vector<std::uint8_t>> Accept(CLiveOption::OptionType type, DWORD registryType,
                                                const std::vector<std::uint8_t>& data)
{
    if (registryType != RegistryType(type))
        return std::nullopt;
    switch (type) {
    case CLiveOption::OPTION_DWORD:
        if (data.size() != sizeof(std::uint32_t))
            return std::nullopt;
        break;
    case CLiveOption::OPTION_STRING: {
        const auto zero = std::find(data.begin(), data.end(), 0);
        if (zero == data.end())
            return std::nullopt;
        // Keeps the text up to and including the first zero, so the bytes a, b, 0, c, 0 become a,
        // b, 0.
        return std::vector<std::uint8_t>(data.begin(), zero + 1);
    }
    case CLiveOption::OPTION_BINARY:
        break;
    }
    return data;
}

} // namespace

// The default answers are 1, which Allowed takes as consent; an answer of 0 refuses the change.
int CLiveOptionFilter::OnBinaryChange(const char*, const std::uint8_t*, std::uint32_t, const std::uint8_t*,
                                      std::uint32_t)
{
    return 1;
}

int CLiveOptionFilter::OnStringChange(const char*, const char*, const char*)
{
    return 1;
}

int CLiveOptionFilter::OnDWORDChange(const char*, std::uint32_t, std::uint32_t)
{
    return 1;
}

CLiveOption::~CLiveOption()
{
    if (m_key)
        Close();
}

bool CLiveOption::Open(const std::string& keyPath, CLiveOptionFilter* filter)
{
    const std::lock_guard lock(m_lock);
    HKEY key = nullptr;
    // The new key is opened before the old one is closed, so a failure leaves the store on its
    // former key and filter. Cached options are kept, loaded values included, when the key
    // changes.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    if (m_key)
        CloseOwnKey(m_key);
    m_key = key;
    m_filter = filter;
    return true;
}

bool CLiveOption::IsOpen() const
{
    const std::lock_guard lock(m_lock);
    return m_key != nullptr;
}

void CLiveOption::Close()
{
    const std::lock_guard lock(m_lock);
    if (m_key)
        CloseOwnKey(m_key);
    // Drops registrations and values without writing them; Flush must run before Close for changes
    // to last, and options must be registered again afterwards.
    m_key = nullptr;
    m_options.clear();
}

int CLiveOption::Register(const std::string& name, const std::string& section, OptionType type, int flags)
{
    const std::lock_guard lock(m_lock);
    OpInfo option;
    option.valueName = name;
    option.section = section;
    option.type = type;
    option.flags = flags;
    // Registering a name again replaces the whole entry, including a value already loaded or set.
    // Unlike RegisterDefault, this gives the option no default value.
    m_options.insert_or_assign(name, std::move(option));
    return 1;
}

int CLiveOption::RegisterDWORD(const std::string& name, const std::string& section,
                               std::uint32_t defaultValue, bool persistent)
{
    return RegisterDefault(name, section, OPTION_DWORD, NumberBytes(defaultValue), persistent);
}

int CLiveOption::RegisterString(const std::string& name, const std::string& section,
                                std::string_view defaultText, bool persistent)
{
    return RegisterDefault(name, section, OPTION_STRING, TextBytes(defaultText), persistent);
}

int CLiveOption::RegisterDefault(const std::string& name, const std::string& section, OptionType type,
                                 std::vector<std::uint8_t> defaultValue, bool persistent)
{
    const std::lock_guard lock(m_lock);
    OpInfo option;
    option.valueName = name;
    option.section = section;
    option.type = type;
    option.value = std::move(defaultValue);
    // A non-persistent option counts as loaded from the start, so Load never looks in the registry
    // and the default stands until a setter replaces it.
    option.loaded = !persistent;
    option.persistent = persistent;
    m_options.insert_or_assign(name, std::move(option));
    return 1;
}

bool CLiveOption::IsRegistered(std::string_view name) const
{
    const std::lock_guard lock(m_lock);
    return m_options.find(name) != m_options.end();
}

int CLiveOption::GetFlags(std::string_view name, int& flags) const
{
    const std::lock_guard lock(m_lock);
    const auto found = m_options.find(name);
    if (found == m_options.end())
        return 0;
    flags = found->second.flags;
    return 1;
}

int CLiveOption::GetType(std::string_view name, OptionType& type) const
{
    const std::lock_guard lock(m_lock);
    const auto found = m_options.find(name);
    if (found == m_options.end())
        return 0;
    type = found->second.type;
    return 1;
}

CLiveOption::OpInfo* CLiveOption::Find(std::string_view name, OptionType type)
{
    const auto found = m_options.find(name);
    // A name asked for under the wrong type is treated as not registered, so callers never take
    // bytes in the wrong form. The pointer may be used only while m_lock is held, since
    // registering or closing can change the entry.
    return found != m_options.end() && found->second.type == type ? &found->second : nullptr;
}

void CLiveOption::ReadRegistry(OpInfo& option)
{
    HKEY section = nullptr;
    // A missing section is a normal case: the value stays as it was, so a default survives.
    if (RegOpenKeyEx(m_key, option.section.c_str(), 0, KEY_READ, &section) != ERROR_SUCCESS)
        return;
    // Asks for the size, then the bytes; again if another process made the
    // value longer in between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD type = REG_NONE;
        DWORD size = 0;
        if (RegQueryValueEx(section, option.valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<std::uint8_t> data(size);
        const LONG result = RegQueryValueEx(section, option.valueName.c_str(), nullptr, &type,
                                            data.empty() ? nullptr : data.data(), &size);
        // The value no longer fits the buffer, so the loop starts over with a fresh size query;
        // after three tries the option keeps the value it had.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        // The value may have shrunk since the size query; the spare bytes must go, or Accept would
        // judge a wrong length.
        data.resize(std::min<std::size_t>(size, data.size()));
        if (auto accepted = Accept(option.type, type, data))
            option.value = std::move(accepted);
        else
            OutputDebugString("Options: \"" + option.section + "\\" + option.valueName +
                              "\" in the registry does not fit its type; it is ignored\n");
        break;
    }
    CloseOwnKey(section);
}

bool CLiveOption::Load(OpInfo& option)
{
    if (option.loaded)
        return true;
    if (option.persistent && m_key)
        ReadRegistry(option);
    // A failed registry read still succeeds when a default exists, and loaded then stops further
    // lookups. Without any value the option stays unloaded, so the next read tries the registry
    // again.
    if (!option.value)
        return false;
    option.loaded = true;
    return true;
}

int CLiveOption::GetDWORD(std::string_view name, std::uint32_t& value)
{
    const std::lock_guard lock(m_lock);
    OpInfo* option = Find(name, OPTION_DWORD);
    if (!option || !Load(*option) || option->value->size() != sizeof value)
        return 0;
    value = NumberOf(*option->value);
    return 1;
}

int CLiveOption::GetString(std::string_view name, std::string& value)
{
    const std::lock_guard lock(m_lock);
    OpInfo* option = Find(name, OPTION_STRING);
    if (!option || !Load(*option) || option->value->empty())
        return 0;
    value.assign(TextOf(*option->value), strnlen(TextOf(*option->value), option->value->size()));
    return 1;
}

int CLiveOption::GetStdString(std::string_view name, std::string& value)
{
    return GetString(name, value);
}

int CLiveOption::GetBinary(std::string_view name, void* buffer, std::uint32_t size)
{
    const std::lock_guard lock(m_lock);
    OpInfo* option = Find(name, OPTION_BINARY);
    if (!option || (!buffer && size != 0) || !Load(*option))
        return 0;
    // A smaller buffer gets the first bytes and the answer is still 1: with 16 bytes held and size
    // 4, 4 are copied. Buffer bytes beyond the held length are not touched, so GetBinarySize is
    // the way to learn the full length.
    const std::size_t count = std::min<std::size_t>(size, option->value->size());
    if (count != 0)
        std::memcpy(buffer, option->value->data(), count);
    return 1;
}

int CLiveOption::GetBinarySize(std::string_view name, std::uint32_t& length)
{
    const std::lock_guard lock(m_lock);
    OpInfo* option = Find(name, OPTION_BINARY);
    if (!option || !Load(*option))
        return 0;
    length = static_cast<std::uint32_t>(option->value->size());
    return 1;
}

bool CLiveOption::Allowed(const OpInfo& option, const std::vector<std::uint8_t>& newValue)
{
    // Needs option.value to be set, which Set checks before calling. The filter runs with m_lock
    // held, and the pointers it gets are good only during the call.
    const std::vector<std::uint8_t>& held = *option.value;
    const char* name = option.valueName.c_str();
    switch (option.type) {
    case OPTION_DWORD:
        return m_filter->OnDWORDChange(name, NumberOf(held), NumberOf(newValue)) != 0;
    case OPTION_STRING:
        return m_filter->OnStringChange(name, TextOf(held), TextOf(newValue)) != 0;
    case OPTION_BINARY:
        break;
    }
    return m_filter->OnBinaryChange(name, held.data(), static_cast<std::uint32_t>(held.size()), newValue.data(),
                                    static_cast<std::uint32_t>(newValue.size())) != 0;
}

void CLiveOption::Set(std::string_view name, OptionType type, std::vector<std::uint8_t> newValue, bool force)
{
    const std::lock_guard lock(m_lock);
    OpInfo* option = Find(name, type);
    if (!option)
        return;
    // The filter sees the held value, which is still the default when the
    // option was never read: a setter does not load first.
    if (option->value && !force && m_filter && !Allowed(*option, newValue))
        return;
    option->value = std::move(newValue);
    // Marking it loaded keeps a later read from replacing the new value with the registry's, and
    // lets Flush write it.
    option->loaded = true;
}

void CLiveOption::SetDWORD(std::string_view name, std::uint32_t value, bool force)
{
    Set(name, OPTION_DWORD, NumberBytes(value), force);
}

void CLiveOption::SetString(std::string_view name, std::string_view text, bool force)
{
    Set(name, OPTION_STRING, TextBytes(text), force);
}

void CLiveOption::SetBinary(std::string_view name, const void* bytes, std::uint32_t length, bool force)
{
    if (!bytes && length != 0)
        return;
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    Set(name, OPTION_BINARY, std::vector<std::uint8_t>(begin, begin + length), force);
}

int CLiveOption::Flush()
{
    const std::lock_guard lock(m_lock);
    if (!m_key)
        return 1;
    for (const auto& [name, option] : m_options) {
        // An option that was never read or set is skipped, so its default is not written; once
        // read, a persistent default is written like any other value.
        if (!option.loaded || !option.persistent || !option.value)
            continue;
        HKEY section = nullptr;
        // Creates the section when absent. An option that fails is passed over and the rest are
        // still tried; the answer stays 1.
        if (RegCreateKeyEx(m_key, option.section.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &section, nullptr) != ERROR_SUCCESS)
            continue;
        const std::vector<std::uint8_t>& value = *option.value;
        if (RegSetValueEx(section, option.valueName.c_str(), 0, RegistryType(option.type), value.data(),
                          static_cast<DWORD>(value.size())) != ERROR_SUCCESS)
            OutputDebugString("Options: cannot write \"" + option.section + "\\" + option.valueName + "\"\n");
        CloseOwnKey(section);
    }
    return 1;
}

std::string GetOptionText(CLiveOption& options, std::string_view name)
{
    std::string text;
    // A failed read and an empty text give the same empty result, so callers that must tell them
    // apart use GetStdString.
    return options.GetStdString(name, text) != 0 ? text : std::string();
}
