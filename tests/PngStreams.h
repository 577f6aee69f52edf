// Test helpers that assemble PNG streams chunk by chunk, with correct CRCs and zlib data.
#pragma once
#include <zlib.h>
#include <vector>

namespace pngstreams {
using Bytes = std::vector<unsigned char>;

// Most significant byte first, as PNG stores integers: 0x01020304 gives 1, 2, 3, 4. Bits above the
// low 32 are dropped.
inline Bytes bigEndian32(unsigned long value)
{
    return Bytes{static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                 static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

// Exactly four characters of type are copied, without a terminator, so it must point to at least
// four.
inline Bytes chunk(const char* type, const Bytes& data)
{
    // The length counts the data alone: an empty chunk says 0 yet takes 12 bytes.
    Bytes out = bigEndian32(data.size());
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    const Bytes crcBytes = bigEndian32(crc);
    out.insert(out.end(), crcBytes.begin(), crcBytes.end());
    return out;
}

// Nothing is range-checked, so tests can build invalid headers; each int is cut to its low byte.
inline Bytes ihdr(unsigned long width, unsigned long height, int bitDepth, int colorType, int compression = 0,
                  int filter = 0, int interlace = 0)
{
    Bytes data = bigEndian32(width);
    const Bytes h = bigEndian32(height);
    data.insert(data.end(), h.begin(), h.end());
    data.insert(data.end(), {static_cast<unsigned char>(bitDepth), static_cast<unsigned char>(colorType),
                             static_cast<unsigned char>(compression), static_cast<unsigned char>(filter),
                             static_cast<unsigned char>(interlace)});
    return chunk("IHDR", data);
}

// Signature, the IHDR chunk, the given chunks and IEND.
inline Bytes pngOf(const Bytes& header, const std::vector<Bytes>& chunks)
{
    Bytes out{137, 80, 78, 71, 13, 10, 26, 10};
    out.insert(out.end(), header.begin(), header.end());
    // Chunks go in as given, in the caller's order.
    for (const Bytes& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    const Bytes end = chunk("IEND", Bytes());
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// raw is compressed unchanged, so image rows must already carry their filter bytes.
inline Bytes zlibOf(const Bytes& raw)
{
    Bytes out(compressBound(raw.size()));
    // Passed in as the buffer's capacity, overwritten with the compressed length.
    uLongf size = out.size();
    compress2(out.data(), &size, raw.data(), raw.size(), 9);
    out.resize(size);
    return out;
}
}
