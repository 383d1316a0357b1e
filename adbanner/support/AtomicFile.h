#pragma once

#include <cstddef>
#include <string>

// A file written under a temporary name in its destination's folder and
// renamed over the destination only once every byte is written, so that a
// failed or cancelled write leaves whatever the destination held before.
// Paths are UTF-8.
class AtomicFile {
public:
    explicit AtomicFile(std::string destination);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false when the folder takes no new file.
    [[nodiscard]] bool open();
    // Writes all of it; false (and every later write and the commit fail)
    // when the disk took less.
    [[nodiscard]] bool write(const void* data, std::size_t size);
    // Closes the file and renames it over the destination; with `sync` the
    // bytes are on the disk first. False when a write or this failed; the
    // temporary file is gone either way.
    [[nodiscard]] bool commit(bool sync);

private:
    void discard();

    std::string m_destination;
    std::string m_temporary;
    int m_fd = -1;
    bool m_failed = false;
};
