#pragma once

#include "core/live/LiveDataStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Where a download writes. Made with a reference count of 1 and deleted by
// the last Release.
class CLiveDataSink : public CLiveDataStream<CLiveDataSink> {
public:
    // Stores what it can: the count stored, 0 on failure.
    [[nodiscard]] virtual int WriteData(const std::uint8_t* bytes, int n) = 0;

    // WriteData, then counts what was stored into the total and what was
    // offered into the rate, and fires the notify event (also when nothing
    // was stored). Answers the count stored.
    [[nodiscard]] int Write(const std::uint8_t* bytes, int n);

protected:
    CLiveDataSink() = default;
    friend class CLiveDataStream<CLiveDataSink>;
    virtual ~CLiveDataSink() = default;
};

// Writes into a file, made anew or emptied when opened.
class CLiveFileSink : public CLiveDataSink {
public:
    CLiveFileSink() = default;

    // 1 when the file could be opened for writing, else 0.
    [[nodiscard]] int Open(const std::string& path);
    [[nodiscard]] int WriteData(const std::uint8_t* bytes, int n) override;
    // fclose's result when a file was open, 0 when none was.
    [[nodiscard]] int Close();
    std::string GetPath() const { return m_path; }

protected:
    ~CLiveFileSink() override;

private:
    // Close, logging a failure: a file that does not close may be incomplete.
    void CloseOrLog();

    std::FILE* m_file = nullptr;
    std::string m_path;
};

// Collects the bytes in memory, growing as they come.
class CLiveMemSink : public CLiveDataSink {
public:
    CLiveMemSink() = default;

    // Room for capacity bytes before the first growth: 1, or 0 when the
    // memory cannot be had.
    [[nodiscard]] int Reserve(std::size_t capacity);
    [[nodiscard]] int WriteData(const std::uint8_t* bytes, int n) override;
    std::size_t GetLength() const { return m_length; }
    std::size_t GetCapacity() const { return m_capacity; }
    const std::uint8_t* GetData() const { return m_buffer.get(); }
    // Copies the bytes written into destination (at least GetLength bytes);
    // answers their number.
    std::size_t CopyOut(std::uint8_t* destination) const;

protected:
    ~CLiveMemSink() override = default;

private:
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_length = 0;
};
