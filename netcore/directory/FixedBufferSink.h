#pragma once

#include "netcore/directory/VNCDataInterfaces.h"

// Writes into a caller's buffer of fixed capacity; what does not fit is
// refused (the answer is then short, which stops a transfer).
class FixedBufferSink : public IVNCDataSink {
public:
    FixedBufferSink(void* buffer, int capacity);

    int Write(const void* bytes, int length) override;
    int GetUsed() const { return m_used; }
    bool IsFull() const { return m_used >= m_capacity; }

private:
    char* m_buffer;
    int m_capacity;
    int m_used = 0;
};
