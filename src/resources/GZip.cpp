// Gzip member and DEFLATE decoding, bit by bit against canonical Huffman counts, with every bound checked.
#include "resources/GZip.h"
#include <climits>
#include <cstring>

// Decodes a gzip member held in memory. decompress() has checkHeader() find where the data starts,
// passes the bytes between header and trailer to uncompress_inflate(), then compares the output
// with the trailer's size and CRC. uncompress_inflate() goes block by block, and its helpers share
// one GZIP_DATA holding the input position, bit buffer, output position and current trees. The
// constructor fills the fixed trees and the length and distance tables, which decoding only reads.
const uint8 GZip::clcidx[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

const unsigned int GZip::crc32tab[16] = {
    0x00000000, 0x1DB71064, 0x3B6E20C8, 0x26D930AC, 0x76DC4190, 0x6B6B51F4, 0x4DB26158, 0x5005713C,
    0xEDB88320, 0xF00F9344, 0xD6D6A3E8, 0xCB61B38C, 0x9B64C2B0, 0x86D3D2D4, 0xA00AE278, 0xBDBDF21C};

namespace {

enum {
    FLAG_HCRC = 2,
    FLAG_EXTRA = 4,
    FLAG_NAME = 8,
    FLAG_COMMENT = 16,
    FLAG_RESERVED = 0xE0,
    HEADER_SIZE = 10,
    TRAILER_SIZE = 8,
    MAX_LITLEN_CODES = 286,
    MAX_DIST_CODES = 30,
    END_OF_BLOCK = 256
};

unsigned int readLE16(const uint8* p) { return p[0] | (p[1] << 8); }

unsigned int readLE32(const uint8* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned int>(p[3]) << 24);
}

// Moves *pos past a zero-terminated field; false when the terminator is missing.
bool skipZeroTerminated(const uint8* src, unsigned int sourceLen, unsigned int* pos)
{
    const void* terminator = std::memchr(src + *pos, 0, sourceLen - *pos);
    if (!terminator)
        return false;
    *pos = static_cast<unsigned int>(static_cast<const uint8*>(terminator) - src) + 1;
    return true;
}

// Past the end of the input the decoder sees zero bits and remembers that it ran out. Those bits
// only ever feed range-checked values, and every block ends in a decoded symbol (which fails once
// the input ran out) or a stored copy (which counts its bytes), so cut-off input cannot succeed.
unsigned int readBit(GZIP_DATA& d)
{
    // A byte is fetched only once the previous one is used up, so d.source stays just past the
    // byte in tag and a stored block can go on from it.
    if (d.bitcount == 0) {
        if (d.source == d.sourceEnd) {
            d.inputExhausted = true;
            return 0;
        }
        d.tag = *d.source++;
        d.bitcount = 8;
    }
    const unsigned int bit = d.tag & 1;
    d.tag >>= 1;
    --d.bitcount;
    return bit;
}

unsigned int readBits(GZIP_DATA& d, int count)
{
    // The first bit read becomes the lowest: 1, 1, 0 gives 3. A count of 0 reads nothing and gives
    // 0, as symbols without extra bits need.
    unsigned int value = 0;
    for (int i = 0; i < count; ++i)
        value |= readBit(d) << i;
    return value;
}

// Walks the canonical code one bit at a time; -1 for a bit string that is no code or cut-off input.
int decodeSymbol(GZIP_DATA& d, const GZIP_TREE& t)
{
    // sum counts the symbols with codes up to this length; cur is how far the code lies beyond
    // them. With one 1-bit and two 2-bit codes, the bits 1, 0 give cur 0 and sum 1, then cur -2
    // and sum 3: trans[1].
    int sum = 0;
    int cur = 0;
    for (int len = 1; len < 16; ++len) {
        cur = 2 * cur + static_cast<int>(readBit(d));
        sum += t.table[len];
        cur -= t.table[len];
        if (cur < 0)
            return d.inputExhausted ? -1 : t.trans[sum + cur];
    }
    return -1;
}

// Rejects over-subscribed sets and, like zlib, incomplete ones except an empty set or a lone
// one-bit code where allowed; decoding never indexes past the symbols placed here.
bool buildTree(GZIP_TREE& t, const uint8* lengths, int count, bool allowLoneCode)
{
    std::memset(t.table, 0, sizeof t.table);
    for (int i = 0; i < count; ++i)
        ++t.table[lengths[i]];
    // Length 0 means the symbol has no code; counting it would shift the offsets below.
    t.table[0] = 0;

    // left is the number of codes still free at each length. Lengths 1, 2, 2 give 1, then 0, a
    // complete set; three 1-bit codes give -1 and are refused.
    int left = 1;
    int longest = 0;
    for (int len = 1; len < 16; ++len) {
        left = (left << 1) - t.table[len];
        if (left < 0)
            return false;
        if (t.table[len])
            longest = len;
    }
    if (left > 0 && longest != 0 && !(allowLoneCode && longest == 1))
        return false;

    uint16 offsets[16];
    int sum = 0;
    for (int len = 0; len < 16; ++len) {
        offsets[len] = static_cast<uint16>(sum);
        sum += t.table[len];
    }
    // Symbols of equal length stay in rising order, as a canonical code requires: lengths 2, 1, 2
    // for symbols 0, 1, 2 give trans 1, 0, 2.
    for (int i = 0; i < count; ++i)
        if (lengths[i])
            t.trans[offsets[lengths[i]]++] = static_cast<uint16>(i);
    return true;
}

// Reads a dynamic block's code lengths and builds d.ltree and d.dtree from them.
bool decodeTrees(GZIP_DATA& d)
{
    uint8 lengths[MAX_LITLEN_CODES + MAX_DIST_CODES];
    const unsigned int hlit = readBits(d, 5) + 257;
    const unsigned int hdist = readBits(d, 5) + 1;
    const unsigned int hclen = readBits(d, 4) + 4;
    // Five bits can ask for up to 288 and 32 codes, more than lengths has room for.
    if (hlit > MAX_LITLEN_CODES || hdist > MAX_DIST_CODES)
        return false;

    std::memset(lengths, 0, 19);
    // Lengths arrive in clcidx order and those not sent stay 0: with hclen 4 only symbols 16, 17,
    // 18 and 0 can have a code.
    for (unsigned int i = 0; i < hclen; ++i)
        lengths[GZip::clcidx[i]] = static_cast<uint8>(readBits(d, 3));
    // The code-length code is only needed until the real trees replace it.
    GZIP_TREE& codeLengthTree = d.ltree;
    if (!buildTree(codeLengthTree, lengths, 19, false))
        return false;

    const unsigned int total = hlit + hdist;
    // Both trees' lengths are read as one run, since a repeat may cross from the first tree into
    // the second.
    for (unsigned int num = 0; num < total;) {
        const int sym = decodeSymbol(d, codeLengthTree);
        if (sym < 0)
            return false;
        if (sym < 16) {
            lengths[num++] = static_cast<uint8>(sym);
            continue;
        }
        uint8 fill = 0;
        unsigned int repeat;
        if (sym == 16) {
            if (num == 0)
                return false;
            fill = lengths[num - 1];
            repeat = 3 + readBits(d, 2);
        } else if (sym == 17) {
            repeat = 3 + readBits(d, 3);
        } else {
            repeat = 11 + readBits(d, 7);
        }
        if (repeat > total - num)
            return false;
        std::memset(lengths + num, fill, repeat);
        num += repeat;
    }
    // Without an end-of-block code the block could never finish; refuse it before writing anything.
    if (lengths[END_OF_BLOCK] == 0)
        return false;
    // This overwrites the code-length tree, so it has to wait until the last length is decoded.
    return buildTree(d.ltree, lengths, static_cast<int>(hlit), true)
           && buildTree(d.dtree, lengths + hlit, static_cast<int>(hdist), true);
}

bool inflateStoredBlock(GZIP_DATA& d)
{
    // The block starts at the next byte boundary; the rest of the bit buffer is padding.
    d.bitcount = 0;
    if (d.sourceEnd - d.source < 4)
        return false;
    const unsigned int length = readLE16(d.source);
    // The length is followed by its complement: 5 comes with 0xFFFA. The mask drops the upper bits
    // that ~ sets.
    if (length != (~readLE16(d.source + 2) & 0xFFFF))
        return false;
    d.source += 4;
    // Both limits are checked before copying, so a refused block writes nothing. *destLen never
    // passes destCapacity, so the subtraction cannot wrap.
    if (static_cast<unsigned int>(d.sourceEnd - d.source) < length
        || d.destCapacity - *d.destLen < length)
        return false;
    // An empty block is valid and may come with a null dest, which must not reach memcpy.
    if (length) {
        std::memcpy(d.dest, d.source, length);
        d.source += length;
        d.dest += length;
        *d.destLen += length;
    }
    return true;
}

}

GZip::GZip()
{
    std::memset(sltree.table, 0, sizeof sltree.table);
    // 24 + 152 + 112 makes 288 codes, a full set. trans below lists symbols by code length first,
    // then by value, which puts 280 to 287 between 143 and 144.
    sltree.table[7] = 24;
    sltree.table[8] = 152;
    sltree.table[9] = 112;
    int code = 0;
    for (int sym = 256; sym < 280; ++sym)
        sltree.trans[code++] = static_cast<uint16>(sym);
    for (int sym = 0; sym < 144; ++sym)
        sltree.trans[code++] = static_cast<uint16>(sym);
    for (int sym = 280; sym < 288; ++sym)
        sltree.trans[code++] = static_cast<uint16>(sym);
    for (int sym = 144; sym < 256; ++sym)
        sltree.trans[code++] = static_cast<uint16>(sym);

    std::memset(sdtree.table, 0, sizeof sdtree.table);
    sdtree.table[5] = 32;
    for (int sym = 0; sym < 32; ++sym)
        sdtree.trans[sym] = static_cast<uint16>(sym);

    build_bits_base(length_bits, length_base, 4, 3);
    build_bits_base(dist_bits, dist_base, 2, 1);
    // Symbol 285 stands for the longest match alone.
    length_bits[28] = 0;
    // Set after build_bits_base(), which leaves 6 extra bits and base 259 in this entry.
    length_base[28] = 258;
}

void GZip::build_bits_base(uint8* bits, uint16* base, int delta, int first)
{
    // The extra bits grow by one every delta entries, and a base is the previous base plus the
    // span of its extra bits. With delta 4 and first 3, entries 0 to 7 have bases 3 to 10; entry 8
    // takes one bit at base 11, so entry 9 starts at 13.
    for (int i = 0; i < delta; ++i)
        bits[i] = 0;
    for (int i = 0; i < 30 - delta; ++i)
        bits[i + delta] = static_cast<uint8>(i / delta);
    int sum = first;
    for (int i = 0; i < 30; ++i) {
        base[i] = static_cast<uint16>(sum);
        sum += 1 << bits[i];
    }
}

unsigned int GZip::getcrc32(const void* buf, unsigned int length)
{
    if (length == 0)
        return 0;
    const uint8* p = static_cast<const uint8*>(buf);
    unsigned int crc = 0xFFFFFFFF;
    for (unsigned int i = 0; i < length; ++i) {
        crc ^= p[i];
        crc = crc32tab[crc & 15] ^ (crc >> 4);
        crc = crc32tab[crc & 15] ^ (crc >> 4);
    }
    return ~crc;
}

int GZip::checkHeader(const uint8* src, unsigned int sourceLen, unsigned int* dataStart)
{
    if (sourceLen < HEADER_SIZE)
        return -5;
    if (src[0] != 0x1F || src[1] != 0x8B)
        return -1;
    if (src[2] != 8)
        return -2;
    const uint8 flg = src[3];
    if (flg & FLAG_RESERVED)
        return -3;

    // pos never passes sourceLen from here on, so sourceLen - pos cannot wrap and is the number of
    // bytes left.
    unsigned int pos = HEADER_SIZE;
    if (flg & FLAG_EXTRA) {
        if (sourceLen - pos < 2)
            return -5;
        const unsigned int extraLen = readLE16(src + pos);
        pos += 2;
        if (sourceLen - pos < extraLen)
            return -5;
        pos += extraLen;
    }
    if ((flg & FLAG_NAME) && !skipZeroTerminated(src, sourceLen, &pos))
        return -5;
    if ((flg & FLAG_COMMENT) && !skipZeroTerminated(src, sourceLen, &pos))
        return -5;
    if (flg & FLAG_HCRC) {
        if (sourceLen - pos < 2)
            return -5;
        if (readLE16(src + pos) != (getcrc32(src, pos) & 0xFFFF))
            return -4;
        pos += 2;
    }
    if (sourceLen - pos < TRAILER_SIZE)
        return -5;
    *dataStart = pos;
    return 0;
}

int GZip::getDecompressedLen(const void* source, unsigned int sourceLen)
{
    const uint8* src = static_cast<const uint8*>(source);
    unsigned int dataStart = 0;
    // A null source counts as zero bytes and returns -5 before anything is read.
    const int code = checkHeader(src, src ? sourceLen : 0, &dataStart);
    if (code)
        return code;
    const unsigned int size = readLE32(src + sourceLen - 4);
    // A larger size would turn negative and be taken for an error code.
    return size > INT_MAX ? -5 : static_cast<int>(size);
}

int GZip::decompress(void* dest, unsigned int* destLen, const void* source, unsigned int sourceLen)
{
    if (!destLen)
        return 0;
    // Kept aside so that a bad header can report 0 bytes written before the capacity is put back
    // for the decoder.
    const unsigned int capacity = *destLen;
    *destLen = 0;
    const uint8* src = static_cast<const uint8*>(source);
    unsigned int dataStart = 0;
    if (checkHeader(src, src ? sourceLen : 0, &dataStart) != 0)
        return 0;

    const uint8* trailer = src + sourceLen - TRAILER_SIZE;
    const unsigned int expectedCrc = readLE32(trailer);
    const unsigned int expectedSize = readLE32(trailer + 4);
    *destLen = capacity;
    // The trailer is left out of the input, so damaged data cannot draw bits from it.
    if (uncompress_inflate(dest, destLen, src + dataStart, sourceLen - TRAILER_SIZE - dataStart) != 1)
        return 0;
    if (*destLen != expectedSize || getcrc32(dest, *destLen) != expectedCrc)
        return 0;
    return 1;
}

int GZip::uncompress_inflate(void* dest, unsigned int* destLen, const void* source, unsigned int sourceLen)
{
    if (!destLen)
        return 0;
    GZIP_DATA d;
    d.source = static_cast<const uint8*>(source);
    d.sourceEnd = d.source ? d.source + sourceLen : d.source;
    d.inputExhausted = false;
    d.tag = 0;
    d.bitcount = 0;
    d.dest = static_cast<uint8*>(dest);
    // Must be read before *destLen is reset, since that variable then counts the output. A null
    // dest has capacity 0, so only an empty result can succeed.
    d.destCapacity = dest ? *destLen : 0;
    d.destLen = destLen;
    *destLen = 0;

    unsigned int lastBlock;
    do {
        lastBlock = readBit(d);
        const unsigned int type = readBits(d, 2);
        bool ok = false;
        if (type == 0)
            ok = inflateStoredBlock(d);
        else if (type == 1)
            ok = inflateBlockData(d, sltree, sdtree);
        else if (type == 2)
            ok = decodeTrees(d) && inflateBlockData(d, d.ltree, d.dtree);
        if (!ok)
            return 0;
    } while (!lastBlock);
    return 1;
}

bool GZip::inflateBlockData(GZIP_DATA& d, const GZIP_TREE& lt, const GZIP_TREE& dt) const
{
    for (;;) {
        int sym = decodeSymbol(d, lt);
        if (sym < 0)
            return false;
        if (sym < END_OF_BLOCK) {
            if (*d.destLen == d.destCapacity)
                return false;
            *d.dest++ = static_cast<uint8>(sym);
            ++*d.destLen;
            continue;
        }
        if (sym == END_OF_BLOCK)
            return true;

        sym -= END_OF_BLOCK + 1;
        // Length symbols 286 and 287 and distance symbols 30 and 31 exist in the fixed code only.
        if (sym >= 29)
            return false;
        // Symbol 266 is entry 9, with base 13 and one extra bit: length 13 or 14.
        const unsigned int length = length_base[sym] + readBits(d, length_bits[sym]);
        const int distSym = decodeSymbol(d, dt);
        if (distSym < 0 || distSym >= 30)
            return false;
        const unsigned int dist = dist_base[distSym] + readBits(d, dist_bits[distSym]);
        // The distance may reach back into earlier blocks, as *destLen counts the whole call's
        // output, but not before its start.
        if (dist > *d.destLen || length > d.destCapacity - *d.destLen)
            return false;
        // Byte by byte, so a distance shorter than the length repeats the newest bytes.
        const uint8* from = d.dest - dist;
        // Distance 2 and length 5 after "ab" append "ababa".
        for (unsigned int i = 0; i < length; ++i)
            d.dest[i] = from[i];
        d.dest += length;
        *d.destLen += length;
    }
}
