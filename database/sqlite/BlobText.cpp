/*
 * Fetches a blob through the database object and turns it into a string, owning the raw block from
 * the moment it arrives.
 */
#include "database/sqlite/BlobText.h"

#include "database/tables/LiveDB_Base.h"

#include <cstdlib>
#include <cstring>
#include <memory>

bool ReadBlobText(CLiveDB_Base& database, const CDBTable& record, const CDBField* blobField,
                  const CDBField* keyField, std::string_view keyValue, std::string* text)
{
    if (!text)
        return false;
    text->clear();
    void* data = nullptr;
    int length = 0;
    const bool read = database.GetBlob(record, blobField, keyField, keyValue, &data, &length);
    const std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(data), &std::free);
    if (!read || !block || length <= 0)
        return false;
    const auto size = static_cast<size_t>(length);
    // For a length of 3 and the bytes 'a', 'b', zero, the zero is at offset 2 and the text becomes
    // "ab".
    const void* const zero = std::memchr(block.get(), '\0', size);
    text->assign(block.get(), zero ? static_cast<size_t>(static_cast<const char*>(zero) - block.get()) : size);
    return true;
}
