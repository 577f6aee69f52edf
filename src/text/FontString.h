// The font-coded string: one glyph index (or the line-break or skip code) per byte, and its length.
#pragma once
#include "shell/Types.h"

struct FNT_STRING_FORMAT {
    // length bytes, all 0; an allocation that fails (or a length of 0) leaves an empty string.
    explicit FNT_STRING_FORMAT(int length);
    // A deep copy; a null source gives an empty string.
    explicit FNT_STRING_FORMAT(const FNT_STRING_FORMAT* other);
    ~FNT_STRING_FORMAT();
    FNT_STRING_FORMAT(const FNT_STRING_FORMAT&) = delete;
    FNT_STRING_FORMAT& operator=(const FNT_STRING_FORMAT&) = delete;

    // No range check: callers keep the index below length and mask the result to 0..255.
    signed char charAt(int i) const { return static_cast<signed char>(pBuffer[i]); }
    void setChar(int i, signed char c)
    {
        if (i >= 0 && i < length)
            pBuffer[i] = static_cast<byte>(c);
    }

    byte* pBuffer = nullptr;
    int length = 0;
};
