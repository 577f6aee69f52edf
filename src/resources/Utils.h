// Little- and big-endian byte readers shared by the element formats.
#pragma once
#include "shell/Types.h"

class InputStream;

class Utils {
public:
    // Four bytes little-endian; sets ok false (when given) if the stream ended first.
    static int readINT32(InputStream* in, bool* ok = nullptr);
    static int readUINT8(const signed char* buf, int off);
    static int readINT16(const signed char* buf, int off);
    static int readUINT16(const signed char* buf, int off);
    static int readUINT16B(const signed char* buf, int off);
};
