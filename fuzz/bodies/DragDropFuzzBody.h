#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Defined beside the application service tests (tests/app/services), as it
// stands on the application's drag and drop layer.
//
// Drag data of any bytes, as another program may offer it: the reader stays
// inside the bytes, and a collection it reads writes, reads back and writes
// again to the same bytes.
std::string FuzzDragDropCollection(const std::uint8_t* data, std::size_t size);
