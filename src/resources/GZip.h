// In-memory decoder of one gzip member (DEFLATE data) into a caller-supplied buffer, without allocation.
#pragma once
#include "shell/Types.h"

// A canonical Huffman code: how many codes have each bit length, and the symbols in code order.
struct GZIP_TREE {
    uint16 table[16];
    uint16 trans[288];
};

// Per-call decoder state; lives on the stack of the decoding call.
struct GZIP_DATA {
    const uint8* source;    // next input byte
    const uint8* sourceEnd; // one past the last input byte
    bool inputExhausted;    // a bit was wanted after sourceEnd
    unsigned int tag;       // bit buffer, least significant bit next
    unsigned int bitcount;  // bits left in tag
    uint8* dest;            // next output byte
    unsigned int* destLen;  // bytes written so far
    unsigned int destCapacity;
    GZIP_TREE ltree;
    GZIP_TREE dtree;
};

class GZip {
public:
    GZip();

    // Decodes the member at source into dest and returns 1, or 0 on any damage.
    // On entry *destLen is the capacity of dest; on return it is the number of bytes written,
    // which stay in dest even when the trailer's size or CRC then disagrees with them.
    // Nothing is read outside source/sourceLen nor written past the capacity.
    int decompress(void* dest, unsigned int* destLen, const void* source, unsigned int sourceLen);

    // Decodes a raw DEFLATE stream; *destLen is the capacity on entry and the output count on return.
    int uncompress_inflate(void* dest, unsigned int* destLen, const void* source, unsigned int sourceLen);

    // The member's stated decompressed size, or -1 bad magic bytes, -2 method not 8,
    // -3 reserved flag bits set, -4 header CRC mismatch, -5 header or trailer cut short
    // (or a stated size beyond the int range).
    static int getDecompressedLen(const void* source, unsigned int sourceLen);

    // Standard CRC-32 (as zlib's crc32); 0 for a zero length.
    static unsigned int getcrc32(const void* buf, unsigned int length);

    static const uint8 clcidx[19];
    static const unsigned int crc32tab[16];

private:
    static void build_bits_base(uint8* bits, uint16* base, int delta, int first);
    // Checks the header; returns a getDecompressedLen error code, or 0 with the data's offset.
    static int checkHeader(const uint8* src, unsigned int sourceLen, unsigned int* dataStart);
    bool inflateBlockData(GZIP_DATA& d, const GZIP_TREE& lt, const GZIP_TREE& dt) const;

    GZIP_TREE sltree;
    GZIP_TREE sdtree;
    uint8 length_bits[30];
    uint16 length_base[30];
    uint8 dist_bits[30];
    uint16 dist_base[30];
};
