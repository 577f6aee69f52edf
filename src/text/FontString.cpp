// The font-coded string's storage.
#include "text/FontString.h"
#include <cstring>

FNT_STRING_FORMAT::FNT_STRING_FORMAT(int n)
{
    // The system's allocator clears the bytes and gives null for a length of 0.
    pBuffer = n > 0 ? new byte[n] : nullptr;
    length = pBuffer ? n : 0;
}

FNT_STRING_FORMAT::FNT_STRING_FORMAT(const FNT_STRING_FORMAT* other) : FNT_STRING_FORMAT(other ? other->length : 0)
{
    if (length > 0)
        std::memcpy(pBuffer, other->pBuffer, static_cast<size_t>(length));
}

FNT_STRING_FORMAT::~FNT_STRING_FORMAT() { delete[] pBuffer; }
