#pragma once

#include <cstdint>

// The registry, kept in one SQLite file per root below ConfigFolder(). The
// calls take the shape and give the result codes of their Win32 namesakes;
// names and texts are UTF-8 and lengths count bytes (the "A" forms). Key and
// value names compare case-insensitively and keep the case they were created
// with. Every write is on disk when its call returns. All calls are safe from
// any thread and from several processes sharing the same files.
namespace platform {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using REGSAM = DWORD;
using BYTE = std::uint8_t;

struct HKEY__;
using HKEY = HKEY__*;

// The predefined roots; they need no opening and are never closed.
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Result codes.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types. The registry stores the bytes it is given whatever the type
// says; REG_SZ data includes its terminating zero by convention.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights of an opened key.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Options of RegCreateKeyEx and its dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits, in UTF-16 units as Windows counts them.
inline constexpr DWORD kMaxKeyNameLength = 255;
inline constexpr DWORD kMaxValueNameLength = 16383;

// Creates the path of keys below `key` that is missing and opens the last;
// `disposition` (may be null) tells whether it was new. An empty or null
// `subKey` opens `key` itself again. `className` and `security` are ignored.
[[nodiscard]]
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* className,
                    DWORD options, REGSAM access, const void* security, HKEY* result,
                    DWORD* disposition);

// Opens an existing key; ERROR_FILE_NOT_FOUND when any part of the path is missing.
[[nodiscard]] LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);

[[nodiscard]] LONG RegCloseKey(HKEY key);

// Reads a value. With `data` null only the type and the size are answered;
// when *dataSize is too small the result is ERROR_MORE_DATA and *dataSize
// becomes the size needed. `reserved` must be null. A null or empty name is
// the key's default value.
[[nodiscard]]
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);

[[nodiscard]]
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);

// Enumerates the subkeys by index in the registry's order (by name, ignoring
// case). *nameLength is the buffer size in bytes on entry and the name's
// length without its zero on return; too small gives ERROR_MORE_DATA. Past
// the last subkey: ERROR_NO_MORE_ITEMS. The class is always empty and the
// write time zero.
[[nodiscard]]
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved,
                  char* className, DWORD* classLength, FILETIME* lastWriteTime);

// Enumerates the values by index in the order they were first written; name
// and data buffers behave as in RegEnumKeyEx and RegQueryValueEx.
[[nodiscard]]
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* dataSize);

[[nodiscard]] LONG RegDeleteValue(HKEY key, const char* valueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some),
// together with its values. The predefined roots cannot be deleted.
[[nodiscard]] LONG RegDeleteKey(HKEY key, const char* subKey);

// Deletes a key with all its subkeys and values; with a null or empty
// `subKey` it empties `key` (values and subkeys) and keeps the key itself.
[[nodiscard]] LONG RegDeleteTree(HKEY key, const char* subKey);

// Closes the registry files and forgets every opened key; the next call
// opens the files again below the configuration folder of that moment.
// For tests that move the folder, and for the end of the process.
void RegistryReset();

} // namespace platform
