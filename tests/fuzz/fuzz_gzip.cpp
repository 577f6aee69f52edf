// libFuzzer target: arbitrary bytes as a gzip member and as a raw DEFLATE stream, decoded into a guarded buffer.
#include "resources/GZip.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const unsigned int kCapacity = 1 << 16;
const unsigned int kGuardSize = 256;
const uint8_t kGuardByte = 0xA5;

uint8_t destination[kCapacity + kGuardSize];
GZip gzip;

// A decoder that writes past its capacity or reports more than it may have written is a bug.
void checkStayedInside(unsigned int written)
{
    if (written > kCapacity)
        abort();
    for (unsigned int i = 0; i < kGuardSize; ++i)
        if (destination[kCapacity + i] != kGuardByte)
            abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    const unsigned int length = static_cast<unsigned int>(size);
    std::memset(destination + kCapacity, kGuardByte, kGuardSize);

    unsigned int written = kCapacity;
    const int result = gzip.decompress(destination, &written, data, length);
    checkStayedInside(written);
    // Success means the output matches the trailer, whose size the header check reports too.
    if (result == 1
        && (GZip::getDecompressedLen(data, length) != static_cast<int>(written)
            || GZip::getcrc32(destination, written) != (data[length - 8] | (data[length - 7] << 8)
                                                        | (data[length - 6] << 16)
                                                        | (static_cast<unsigned int>(data[length - 5]) << 24))))
        abort();

    written = kCapacity;
    gzip.uncompress_inflate(destination, &written, data, length);
    checkStayedInside(written);
    return 0;
}
