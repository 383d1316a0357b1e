#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct HKEY__;
}

// Decides on changes to a settings store: each hook answers 0 to veto the
// change, anything else to allow it. This base allows every change.
class CLiveOptionFilter {
public:
    virtual ~CLiveOptionFilter() = default;
    [[nodiscard]]
    virtual int OnBinaryChange(const char* name, const std::uint8_t* oldBytes, std::uint32_t oldLength,
                               const std::uint8_t* newBytes, std::uint32_t newLength);
    [[nodiscard]] virtual int OnStringChange(const char* name, const char* oldText, const char* newText);
    [[nodiscard]] virtual int OnDWORDChange(const char* name, std::uint32_t oldValue, std::uint32_t newValue);
};

// The registry-backed settings store. Options are registered by name with a
// section (a subkey of the store's key), a type and a default; each is read
// from the registry on first use, changed in memory, and written back only
// by Flush. Names compare case-sensitively. Safe from any thread: every
// registration, read, write and flush holds the store's own re-entrant
// lock, also while the registry is touched and while the filter runs.
class CLiveOption {
public:
    enum OptionType : std::uint32_t {
        OPTION_DWORD = 0,  // 32-bit number, REG_DWORD
        OPTION_STRING = 1, // zero-terminated text, REG_SZ
        OPTION_BINARY = 2, // byte block, REG_BINARY
    };

    struct OpInfo {
        std::string valueName;
        std::string section;
        OptionType type = OPTION_DWORD;
        // Exactly the bytes the registry holds: 4 for a number, the text with
        // its zero, the block. Empty when the option has no value.
        std::optional<std::vector<std::uint8_t>> value;
        bool loaded = false; // read, defaulted or set: Flush writes it
        int flags = 0;       // the caller's, returned by GetFlags
        bool persistent = true;
    };

    CLiveOption() = default;
    ~CLiveOption();
    CLiveOption(const CLiveOption&) = delete;
    CLiveOption& operator=(const CLiveOption&) = delete;

    // Creates or opens `keyPath` below HKEY_CURRENT_USER; a failure leaves the store as it was.
    [[nodiscard]] bool Open(const std::string& keyPath, CLiveOptionFilter* filter);
    bool IsOpen() const;
    // Closes the key and forgets every option; changes not flushed are lost.
    void Close();

    // Each answers 1; registering a name again replaces its record.
    int Register(const std::string& name, const std::string& section, OptionType type, int flags);
    int RegisterDWORD(const std::string& name, const std::string& section, std::uint32_t defaultValue,
                      bool persistent);
    int RegisterString(const std::string& name, const std::string& section, std::string_view defaultText,
                       bool persistent);

    bool IsRegistered(std::string_view name) const;
    [[nodiscard]] int GetFlags(std::string_view name, int& flags) const;
    // The registered type; answers 0 with `type` untouched for an unknown name.
    [[nodiscard]] int GetType(std::string_view name, OptionType& type) const;

    // Each answers 1, or 0 with the output untouched when the name is
    // unknown, of another type, or has no value.
    [[nodiscard]] int GetDWORD(std::string_view name, std::uint32_t& value);
    [[nodiscard]] int GetString(std::string_view name, std::string& value);
    [[nodiscard]] int GetStdString(std::string_view name, std::string& value);
    // Copies the smaller of `size` and the block's length.
    [[nodiscard]] int GetBinary(std::string_view name, void* buffer, std::uint32_t size);
    [[nodiscard]] int GetBinarySize(std::string_view name, std::uint32_t& length);

    // Unknown names and other types are ignored. Unless `force` is set, the
    // filter is asked first when the option already holds a value.
    void SetDWORD(std::string_view name, std::uint32_t value, bool force);
    void SetString(std::string_view name, std::string_view text, bool force);
    void SetBinary(std::string_view name, const void* bytes, std::uint32_t length, bool force);

    // Writes every loaded persistent option to the registry; answers 1.
    int Flush();

private:
    // A typed option starting from its default; one that is not persistent
    // never reads the registry.
    int RegisterDefault(const std::string& name, const std::string& section, OptionType type,
                        std::vector<std::uint8_t> defaultValue, bool persistent);
    OpInfo* Find(std::string_view name, OptionType type);
    [[nodiscard]] bool Load(OpInfo& option);
    void ReadRegistry(OpInfo& option);
    bool Allowed(const OpInfo& option, const std::vector<std::uint8_t>& newValue);
    void Set(std::string_view name, OptionType type, std::vector<std::uint8_t> newValue, bool force);

    mutable std::recursive_mutex m_lock;
    std::map<std::string, OpInfo, std::less<>> m_options;
    platform::HKEY__* m_key = nullptr;
    CLiveOptionFilter* m_filter = nullptr;
};

// The option's text; "" when it is not registered or has none.
std::string GetOptionText(CLiveOption& options, std::string_view name);
