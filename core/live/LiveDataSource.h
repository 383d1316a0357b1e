#pragma once

#include "core/live/LiveDataStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Where an upload reads from. Made with a reference count of 1 and deleted
// by the last Release.
class CLiveDataSource : public CLiveDataStream<CLiveDataSource> {
public:
    virtual std::int64_t GetSize() = 0;
    virtual int IsReady() = 0;
    // Moves the read position: 1, or 0 when it is at or past the end. Sets
    // the byte total to the position.
    [[nodiscard]] virtual int Seek(std::int64_t position) = 0;
    // The count read, 0 at the end or on failure.
    [[nodiscard]] virtual int ReadData(std::uint8_t* buffer, int n) = 0;

    // ReadData, then counts what was read into the total and the rate and
    // fires the notify event. Answers the count read.
    [[nodiscard]] int Read(std::uint8_t* buffer, int n);

protected:
    CLiveDataSource() = default;
    friend class CLiveDataStream<CLiveDataSource>;
    virtual ~CLiveDataSource() = default;
};

// Reads an existing file.
class CLiveFileSource : public CLiveDataSource {
public:
    CLiveFileSource() = default;

    // 1 when the file exists and could be opened for reading, else 0.
    [[nodiscard]] int Open(const std::string& path);
    std::int64_t GetSize() override { return m_size; }
    int IsReady() override { return 1; }
    [[nodiscard]] int Seek(std::int64_t position) override;
    [[nodiscard]] int ReadData(std::uint8_t* buffer, int n) override;

protected:
    ~CLiveFileSource() override;

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
};

// Reads a private copy of a block of memory.
class CLiveMemSource : public CLiveDataSource {
public:
    CLiveMemSource() = default;

    // 1, or 0 when the copy cannot be had.
    [[nodiscard]] int SetData(const std::uint8_t* bytes, int n);
    std::int64_t GetSize() override { return m_length; }
    int IsReady() override { return 1; }
    [[nodiscard]] int Seek(std::int64_t position) override;
    [[nodiscard]] int ReadData(std::uint8_t* buffer, int n) override;

protected:
    ~CLiveMemSource() override = default;

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    int m_length = 0;
    int m_position = 0;
};
