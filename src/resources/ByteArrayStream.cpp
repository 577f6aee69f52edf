// A byte buffer with a cursor, used to build and read saved records.
#include "resources/ByteArrayStream.h"

ByteArrayStream::ByteArrayStream(int size)
{
    if (size > 0) {
        m_pBuffer = new byte[size];
        if (m_pBuffer)
            m_nBufferSize = size;
    }
}

ByteArrayStream::~ByteArrayStream()
{
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
}

int ByteArrayStream::read()
{
    if (m_nBufferPos >= m_nBufferSize)
        return -1;
    return m_pBuffer[m_nBufferPos++];
}

void ByteArrayStream::write(int b)
{
    if (m_nBufferPos < m_nBufferSize)
        m_pBuffer[m_nBufferPos++] = static_cast<byte>(b);
}
