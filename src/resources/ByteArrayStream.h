// A byte buffer with a cursor, used to build and read saved records.
#pragma once
#include "shell/Types.h"

class ByteArrayStream {
public:
    explicit ByteArrayStream(int size);
    ~ByteArrayStream();
    ByteArrayStream(const ByteArrayStream&) = delete;
    ByteArrayStream& operator=(const ByteArrayStream&) = delete;

    // The byte at the cursor as 0..255, or -1 at or past the capacity.
    int read();
    // Stores the low byte of b at the cursor; ignored at or past the capacity.
    void write(int b);

    byte* buffer() const { return m_pBuffer; }
    int capacity() const { return m_nBufferSize; }
    int position() const { return m_nBufferPos; }

private:
    byte* m_pBuffer = nullptr;
    int m_nBufferSize = 0;
    int m_nBufferPos = 0;
};
