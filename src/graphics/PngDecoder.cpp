// PNG stream to 32-bit RGBA pixels, with its own zlib/DEFLATE inflater; every read is checked against the input.
#include "graphics/PngDecoder.h"
#include "shell/Log.h"
#include <QDebug>
#include <cstring>

namespace {
// Indexed by literal/length symbol minus 257. Symbol 266 selects entry 9, base 13 with one extra
// bit, so it stands for a length of 13 or 14.
const unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance symbol. Symbol 6 has base 9 and two extra bits, giving distances 9 to 12.
// There are only 30 entries, so symbols 30 and 31 must be refused before the lookup.
const unsigned kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of the code-length code.
const unsigned kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Sizes the per-length counters in makeFromLengths, so a longer code has to be rejected before it
// is counted.
const unsigned kMaxBits = 15;
// These are the full alphabet sizes, including symbols that may not appear in a stream. The trees
// are built at these sizes even when a block lists fewer lengths.
const unsigned kLiteralCodes = 288, kDistanceCodes = 32, kCodeLengthCodes = 19;

// Adam7 passes 0-6; entry 7 is the whole picture of a non-interlaced image.
const unsigned long kPassX[8] = {0, 4, 0, 2, 0, 1, 0, 0};
const unsigned long kPassY[8] = {0, 0, 4, 0, 2, 0, 1, 0};
// A pass takes the pixels at kPassX + x * kPassDX and kPassY + y * kPassDY. Each start is smaller
// than its step, which keeps the subtraction in passWidth and passHeight from wrapping below zero.
const unsigned long kPassDX[8] = {8, 8, 4, 4, 2, 2, 1, 1};
const unsigned long kPassDY[8] = {8, 8, 8, 4, 4, 2, 2, 1};
const int kWholeImagePass = 7;

const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

unsigned long read32(const unsigned char* p)
{
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

unsigned long read16(const unsigned char* p) { return (static_cast<unsigned long>(p[0]) << 8) | p[1]; }

// Counts the columns of the image that fall into the pass, rounding up from the pass's first
// column. For pass 1 (start 4, step 8) a width of 5 gives (5 + 7 - 4) / 8 = 1, while a width of 4
// gives 7 / 8 = 0, an empty pass.
unsigned long passWidth(unsigned long width, int pass)
{
    return (width + kPassDX[pass] - 1 - kPassX[pass]) / kPassDX[pass];
}

unsigned long passHeight(unsigned long height, int pass)
{
    return (height + kPassDY[pass] - 1 - kPassY[pass]) / kPassDY[pass];
}

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c. With a =
// 10, b = 20, c = 15 the estimate is 15 and c wins with distance 0.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    // Ties go to a, then b, then c. The PNG format fixes this order, so changing it would
    // reconstruct wrong bytes.
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Sample number index of a packed row, big-endian for 16 bits, most significant bits first below 8.
unsigned long sampleAt(const unsigned char* row, size_t index, unsigned long depth)
{
    if (depth == 16)
        return read16(row + 2 * index);
    if (depth == 8)
        return row[index];
    // For depth 2 and index 5 the sample starts at bit 10, which is byte 1, bit 2 from the top.
    // The shift is 8 - 2 - 2 = 4 and the mask is 3.
    const size_t bit = index * depth;
    const unsigned shift = static_cast<unsigned>(8 - depth - (bit & 7));
    return (row[bit >> 3] >> shift) & ((1u << depth) - 1);
}

// Scales a sample to 0-255. Sixteen-bit samples keep their high byte, and narrow ones are
// stretched so that the largest value becomes 255: at depth 2, sample 2 gives 2 * 255 / 3 = 170.
unsigned char toByte(unsigned long sample, unsigned long depth)
{
    if (depth == 16)
        return static_cast<unsigned char>(sample >> 8);
    if (depth == 8)
        return static_cast<unsigned char>(sample);
    return static_cast<unsigned char>(sample * 255 / ((1u << depth) - 1));
}
}

// ---- HuffmanTree ----

int PngDecoder::HuffmanTree::makeFromLengths(const unsigned* bitlen, unsigned numcodes)
{
    // Until the build succeeds the tree counts as empty, so decode on a refused tree returns an
    // error at once.
    numcodes_ = 0;
    if (numcodes < 2 || numcodes > kMaxCodes)
        return 55;
    unsigned blcount[kMaxBits + 1] = {}, nextcode[kMaxBits + 1] = {};
    for (unsigned n = 0; n < numcodes; ++n) {
        if (bitlen[n] > kMaxBits)
            return 55;
        ++blcount[bitlen[n]];
    }
    // Length 0 marks an unused symbol. Counting those would shift the first code of every real
    // length.
    blcount[0] = 0;
    // The first code of each length follows the last code of the shorter length, extended by a
    // zero bit. Lengths 2, 1, 3, 3 give first codes 0, 10 and 110 in binary, so the four symbols
    // receive 10, 0, 110 and 111.
    for (unsigned bits = 1; bits <= kMaxBits; ++bits)
        nextcode[bits] = (nextcode[bits - 1] + blcount[bits - 1]) << 1;

    for (unsigned i = 0; i < 2 * numcodes; ++i)
        tree2d_[i] = kUnfilled;
    // Node 0 is the root; slot values below numcodes are symbols, the others numcodes + node.
    // Lengths that name more codes than their bits allow make paths collide, which is refused.
    unsigned nodefilled = 0;
    for (unsigned n = 0; n < numcodes; ++n) {
        const unsigned length = bitlen[n];
        if (length == 0)
            continue;
        // Symbols of equal length get consecutive codes in symbol order. That convention is what
        // lets a stream transmit lengths alone.
        const unsigned code = nextcode[length]++;
        unsigned treepos = 0;
        for (unsigned i = 0; i < length; ++i) {
            // Walks the code from its most significant bit, because that is the order in which
            // decode meets the bits. Each node owns two adjacent slots, one for bit 0 and one for
            // bit 1.
            unsigned short& slot = tree2d_[2 * treepos + ((code >> (length - i - 1)) & 1)];
            if (i + 1 == length) {
                if (slot != kUnfilled)
                    return 55;
                slot = static_cast<unsigned short>(n);
            } else if (slot == kUnfilled) {
                // The table has room for numcodes nodes including the root. Going past that would
                // write beyond the slots initialised above.
                if (++nodefilled >= numcodes)
                    return 55;
                slot = static_cast<unsigned short>(nodefilled + numcodes);
                treepos = nodefilled;
            } else {
                // The path runs through a slot that already holds a symbol, so a shorter code
                // would be a prefix of this one.
                if (slot < numcodes)
                    return 55;
                treepos = slot - numcodes;
            }
        }
    }
    numcodes_ = numcodes;
    return 0;
}

// The caller keeps treepos between calls and starts it at 0. While decoded is false, result holds
// only an internal slot value; once a symbol is reached, treepos returns to the root for the next
// code.
int PngDecoder::HuffmanTree::decode(bool& decoded, unsigned& result, unsigned& treepos, unsigned bit) const
{
    if (treepos >= numcodes_)
        return 11;
    const unsigned short slot = tree2d_[2 * treepos + (bit & 1)];
    // Incomplete codes are accepted when the tree is built, and the gap is reported only if the
    // stream actually uses it.
    if (slot == kUnfilled)
        return 11;
    result = slot;
    decoded = slot < numcodes_;
    treepos = decoded ? 0 : slot - numcodes_;
    return 0;
}

// ---- Inflator ----

PngDecoder::Inflator::~Inflator() { delete[] out; }

// Leaves the inflater empty, so its destructor frees nothing of what was handed over. Read
// out_size before calling, since it is reset here.
unsigned char* PngDecoder::Inflator::takeOutput()
{
    unsigned char* taken = out;
    out = nullptr;
    out_size = outCapacity_ = 0;
    return taken;
}

// Takes bits from the least significant end of each byte, as DEFLATE packs them. At the end of the
// input it returns false without setting error; callers choose the code.
bool PngDecoder::Inflator::readBit(unsigned& bit)
{
    if ((bitPos_ >> 3) >= inSize_)
        return false;
    bit = (in_[bitPos_ >> 3] >> (bitPos_ & 7)) & 1;
    ++bitPos_;
    return true;
}

// The first bit read becomes bit 0 of value. A count of 0 succeeds with value 0 and consumes
// nothing, which the length and distance symbols without extra bits rely on.
bool PngDecoder::Inflator::readBits(unsigned count, unsigned& value)
{
    value = 0;
    for (unsigned i = 0; i < count; ++i) {
        unsigned bit = 0;
        if (!readBit(bit))
            return false;
        value |= bit << i;
    }
    return true;
}

// Feeds single bits to the tree until a symbol is complete. The returned 0 is also a valid symbol,
// so callers must check error before using the result. Each step overwrites error, so it must not
// be called with an earlier error still pending.
unsigned PngDecoder::Inflator::decodeSymbol(const HuffmanTree& tree)
{
    unsigned treepos = 0;
    for (;;) {
        unsigned bit = 0;
        if (!readBit(bit)) {
            error = 10;
            return 0;
        }
        bool decoded = false;
        unsigned result = 0;
        error = tree.decode(decoded, result, treepos, bit);
        if (error)
            return 0;
        if (decoded)
            return result;
    }
}

// Makes room for extra more bytes after out_size without changing out_size. Call it before
// writing, and do not keep a pointer into out across the call, because growth moves the buffer.
bool PngDecoder::Inflator::reserve(size_t extra)
{
    // Since out_size never exceeds outLimit_, this subtraction cannot wrap, whereas adding first
    // could overflow.
    if (extra > outLimit_ - out_size) {
        error = kErrorDecompressedTooLong;
        return false;
    }
    const size_t needed = out_size + extra;
    if (needed <= outCapacity_)
        return true;
    // Grown on demand: a header may promise far more pixels than the stream really holds.
    size_t capacity = outCapacity_ > outLimit_ / 2 ? outLimit_ : outCapacity_ * 2;
    if (capacity < 4096)
        capacity = 4096;
    if (capacity < needed)
        capacity = needed;
    // The minimum of 4096 may exceed a small limit: with a limit of 63 the buffer ends up 63 bytes
    // long. The needed size still fits, as it was checked against the limit above.
    if (capacity > outLimit_)
        capacity = outLimit_;
    unsigned char* grown = new unsigned char[capacity];
    if (!grown) {
        error = kErrorOutOfMemory;
        return false;
    }
    if (out_size)
        std::memcpy(grown, out, out_size);
    delete[] out;
    out = grown;
    outCapacity_ = capacity;
    return true;
}

// Resets all state apart from the trees, so one inflater can be run repeatedly; output not taken
// from the previous run is freed. On failure, out may hold a partial result, so error has to be
// checked first.
void PngDecoder::Inflator::inflate(const unsigned char* in, size_t in_size, size_t out_limit)
{
    delete[] out;
    out = nullptr;
    out_size = outCapacity_ = 0;
    in_ = in;
    inSize_ = in_size;
    bitPos_ = 0;
    outLimit_ = out_limit;
    error = 0;
    unsigned lastBlock = 0;
    // Each block begins with a last-block bit and a two-bit type. Bytes after the last block are
    // ignored, which is why the caller may leave the trailing checksum in the input.
    while (!lastBlock && !error) {
        unsigned btype = 0;
        if (!readBit(lastBlock) || !readBits(2, btype)) {
            error = 52;
            return;
        }
        if (btype == 3) {
            error = 20;
            return;
        }
        if (btype == 0)
            inflateStored();
        else
            inflateHuffmanBlock(btype);
    }
}

void PngDecoder::Inflator::inflateStored()
{
    // Stored data starts on a byte boundary. If the block header ended at bit 3, the position
    // moves to bit 8, and the length fields begin at byte 1.
    bitPos_ = (bitPos_ + 7) & ~static_cast<size_t>(7);
    size_t p = bitPos_ >> 3;
    if (inSize_ - p < 4) {
        error = 52;
        return;
    }
    const size_t len = in_[p] | (in_[p + 1] << 8);
    const size_t nlen = in_[p + 2] | (in_[p + 3] << 8);
    p += 4;
    // The second field is the one's complement of the first, so a matching pair adds up to 65535:
    // 5 goes with 65530.
    if (len + nlen != 65535) {
        error = 21;
        return;
    }
    if (len > inSize_ - p) {
        error = 23;
        return;
    }
    if (!reserve(len))
        return;
    // An empty stored block is valid, and out may still be null at that point because reserve(0)
    // allocates nothing.
    if (len)
        std::memcpy(out + out_size, in_ + p, len);
    out_size += len;
    bitPos_ = (p + len) * 8;
}

// Builds the predefined trees of block type 1 from their code lengths. The literal tree includes
// symbols 286 and 287 and the distance tree 30 and 31; they complete the codes, and
// inflateHuffmanBlock refuses them if they occur.
void PngDecoder::Inflator::generateFixedTrees()
{
    unsigned bitlen[kLiteralCodes], bitlenD[kDistanceCodes];
    for (unsigned i = 0; i < kLiteralCodes; ++i)
        bitlen[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    for (unsigned i = 0; i < kDistanceCodes; ++i)
        bitlenD[i] = 5;
    error = codetree.makeFromLengths(bitlen, kLiteralCodes);
    if (!error)
        error = codetreeD.makeFromLengths(bitlenD, kDistanceCodes);
}

// Reads the trees in two stages: a small code describes the code lengths, and those lengths then
// define the literal/length and distance trees. Both final trees are replaced, so nothing carries
// over from an earlier block.
void PngDecoder::Inflator::readDynamicTrees()
{
    unsigned hlit = 0, hdist = 0, hclen = 0;
    if (!readBits(5, hlit) || !readBits(5, hdist) || !readBits(4, hclen)) {
        error = 49;
        return;
    }
    // The largest field values give 31 + 257 = 288 literal lengths, 31 + 1 = 32 distance lengths
    // and 15 + 4 = 19 code-length lengths, exactly what the arrays hold.
    hlit += 257;
    hdist += 1;
    hclen += 4;
    unsigned codelengthcode[kCodeLengthCodes] = {};
    for (unsigned i = 0; i < hclen; ++i) {
        if (!readBits(3, codelengthcode[kCodeLengthOrder[i]])) {
            error = 49;
            return;
        }
    }
    error = codelengthcodetree.makeFromLengths(codelengthcode, kCodeLengthCodes);
    if (error)
        return;

    // Literal/length lengths followed by distance lengths; a repeat may cross from one to the other.
    unsigned lengths[kLiteralCodes + kDistanceCodes] = {};
    const unsigned total = hlit + hdist;
    unsigned count = 0;
    while (count < total) {
        const unsigned code = decodeSymbol(codelengthcodetree);
        if (error)
            return;
        if (code <= 15) {
            lengths[count++] = code;
            continue;
        }
        // Symbol 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18
        // writes 11 to 138 zeros. For example, 18 with extra bits 5 writes 16 zeros.
        const unsigned extraBits = code == 16 ? 2 : code == 17 ? 3 : 7;
        unsigned repeat = 0;
        if (!readBits(extraBits, repeat)) {
            error = 50;
            return;
        }
        repeat += code == 18 ? 11 : 3;
        unsigned value = 0;
        if (code == 16) {
            if (count == 0) {
                error = kErrorRepeatWithoutPrevious;
                return;
            }
            value = lengths[count - 1];
        }
        if (repeat > total - count) {
            error = kErrorRepeatPastEnd;
            return;
        }
        while (repeat--)
            lengths[count++] = value;
    }
    // Symbol 256 ends the block; without a code for it the block could not finish normally.
    if (lengths[256] == 0) {
        error = 64;
        return;
    }
    // Symbols beyond the transmitted counts keep length 0 and thus get no code, so both trees can
    // be built at full size.
    unsigned bitlen[kLiteralCodes] = {}, bitlenD[kDistanceCodes] = {};
    for (unsigned i = 0; i < hlit; ++i)
        bitlen[i] = lengths[i];
    for (unsigned i = 0; i < hdist; ++i)
        bitlenD[i] = lengths[hlit + i];
    error = codetree.makeFromLengths(bitlen, kLiteralCodes);
    if (!error)
        error = codetreeD.makeFromLengths(bitlenD, kDistanceCodes);
}

// Builds the trees for this block, then alternates between literals and length/distance pairs
// until symbol 256 or an error. Output from earlier blocks stays in out, so a back-reference may
// reach across a block boundary.
void PngDecoder::Inflator::inflateHuffmanBlock(unsigned btype)
{
    if (btype == 1)
        generateFixedTrees();
    else
        readDynamicTrees();
    while (!error) {
        const unsigned code = decodeSymbol(codetree);
        if (error || code == 256)
            return;
        if (code < 256) {
            if (!reserve(1))
                return;
            out[out_size++] = static_cast<unsigned char>(code);
            continue;
        }
        // Keeps code - 257 within the 29 entries of the length tables.
        if (code > 285) {
            error = kErrorInvalidLengthSymbol;
            return;
        }
        unsigned extra = 0;
        if (!readBits(kLengthExtra[code - 257], extra)) {
            error = 51;
            return;
        }
        const size_t length = kLengthBase[code - 257] + extra;
        const unsigned codeD = decodeSymbol(codetreeD);
        if (error)
            return;
        if (codeD > 29) {
            error = 18;
            return;
        }
        if (!readBits(kDistanceExtra[codeD], extra)) {
            error = 51;
            return;
        }
        const size_t distance = kDistanceBase[codeD] + extra;
        // Must precede the copy: out_size - distance would otherwise wrap to a huge index. A
        // distance equal to out_size refers to the very first byte and is valid.
        if (distance > out_size) {
            error = kErrorDistanceTooFar;
            return;
        }
        if (!reserve(length))
            return;
        // Byte by byte: the copy may overlap the bytes it is producing.
        for (size_t i = 0; i < length; ++i, ++out_size)
            out[out_size] = out[out_size - distance];
    }
}

// ---- Zlib ----

int PngDecoder::Zlib::decompress(Inflator& inflator, const unsigned char* in, size_t in_size, size_t out_limit)
{
    if (!in || in_size < 2)
        return 53;
    // The first two bytes, read as a big-endian number, must be a multiple of 31. For 120 and 156
    // that is 30876 = 31 * 996.
    if ((in[0] * 256 + in[1]) % 31 != 0)
        return 24;
    // Only method 8 (DEFLATE) with a window of at most 32 KB is accepted. A preset dictionary is
    // refused because there is no way to supply one here.
    const unsigned method = in[0] & 15, window = (in[0] >> 4) & 15, presetDictionary = (in[1] >> 5) & 1;
    if (method != 8 || window > 7)
        return 25;
    if (presetDictionary)
        return 26;
    inflator.inflate(in + 2, in_size - 2, out_limit);
    return inflator.error;
}

// ---- PngDecoder ----

PngDecoder::~PngDecoder() { releasePalette(); }

// Clears pointer and size together, so that a size of 0 stands for no palette and repeated calls
// do no harm.
void PngDecoder::releasePalette()
{
    delete[] info.palette;
    info.palette = nullptr;
    info.palette_size = 0;
}

unsigned char* PngDecoder::decodePNG(unsigned long& image_width, unsigned long& image_height, bool& has_alpha,
                                     const unsigned char* in_png, unsigned long in_size)
{
    // The old palette has to go first, since resetting info would overwrite the only pointer to
    // it.
    releasePalette();
    info = Info();
    error = 0;
    unsigned char* pixels = decode(in_png, in_size);
    // The sizes come from the header and may be nonzero although decoding failed; callers should
    // test the returned pointer or error.
    image_width = info.width;
    image_height = info.height;
    has_alpha = info.has_alpha;
    // The palette is needed only while pixels are converted, so info.palette is null after the
    // call. The other header fields remain readable.
    releasePalette();
    if (error)
        qCDebug(lcVyrnox) << "PngDecoder: cannot decode the PNG stream, error" << error;
    return pixels;
}

// Runs the stages in order: header, chunks, inflate, then unfilter and convert for each pass. The
// filtered rows belong to the local inflater and are freed with it; only the RGBA buffer goes to
// the caller.
unsigned char* PngDecoder::decode(const unsigned char* in, size_t size)
{
    if (!in || size == 0) {
        error = 48;
        return nullptr;
    }
    readHeader(in, size);
    if (error)
        return nullptr;
    size_t idatSize = 0;
    unsigned char* idat = readChunks(in, size, idatSize);
    if (error) {
        delete[] idat;
        return nullptr;
    }
    // The exact byte count serves both as the output limit and as the required result. The passes
    // below index the rows without further length checks, so they depend on this equality.
    const size_t expected = scanlineBytes();
    Inflator inflator;
    Zlib zlib;
    error = zlib.decompress(inflator, idat, idatSize, expected);
    delete[] idat;
    if (error)
        return nullptr;
    if (inflator.out_size != expected) {
        error = kErrorDecompressedTooShort;
        return nullptr;
    }
    unsigned char* rgba = new unsigned char[info.width * info.height * 4];
    if (!rgba) {
        error = kErrorOutOfMemory;
        return nullptr;
    }
    const size_t bpp = bitsPerPixel();
    size_t offset = 0;
    const int firstPass = info.interlaceMethod ? 0 : kWholeImagePass;
    const int lastPass = info.interlaceMethod ? kWholeImagePass - 1 : kWholeImagePass;
    for (int pass = firstPass; pass <= lastPass && !error; ++pass) {
        const unsigned long w = passWidth(info.width, pass), h = passHeight(info.height, pass);
        // An empty pass has no bytes in the stream, not even filter bytes, so offset must stay
        // where it is. scanlineBytes skips the same passes.
        if (w == 0 || h == 0)
            continue;
        const size_t rowBytes = (w * bpp + 7) / 8;
        unfilterPass(inflator.out + offset, rowBytes, h);
        if (!error)
            convertPass(inflator.out + offset, rowBytes, w, h, pass, rgba);
        // Every row is preceded by one filter byte, hence rowBytes + 1.
        offset += h * (rowBytes + 1);
    }
    if (error) {
        delete[] rgba;
        return nullptr;
    }
    return rgba;
}

// Fills info from the first chunk and rejects what later stages cannot handle. The size and depth
// arithmetic that follows relies on these checks.
void PngDecoder::readHeader(const unsigned char* in, size_t size)
{
    // The last field read is the byte at index 28, so at least 29 bytes are required.
    if (size <= 28) {
        error = 27;
        return;
    }
    if (std::memcmp(in, kSignature, sizeof kSignature) != 0) {
        error = 28;
        return;
    }
    if (std::memcmp(in + 12, "IHDR", 4) != 0) {
        error = 29;
        return;
    }
    info.width = read32(in + 16);
    info.height = read32(in + 20);
    info.bitDepth = in[24];
    info.colorType = in[25];
    info.compressionMethod = in[26];
    info.filterMethod = in[27];
    info.interlaceMethod = in[28];
    const unsigned long depth = info.bitDepth;
    // Each colour type permits its own depths: packed samples below 8 bits exist only for grey (0)
    // and palette (3), and a palette index has at most 8 bits.
    switch (info.colorType) {
    case 0:
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
            error = 37;
        break;
    case 3:
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
            error = 37;
        break;
    case 2:
    case 4:
    case 6:
        if (depth != 8 && depth != 16)
            error = 37;
        break;
    default:
        error = 31;
    }
    if (error)
        return;
    if (info.compressionMethod != 0)
        error = 32;
    else if (info.filterMethod != 0)
        error = 33;
    else if (info.interlaceMethod > 1)
        error = 34;
    else if (info.width == 0 || info.height == 0)
        error = kErrorImageEmpty;
    else if (info.width > kMaxSide || info.height > kMaxSide || info.width * info.height > kMaxPixels)
        error = kErrorImageTooLarge;
}

// Walks the chunks up to IEND, joining the IDAT data and applying PLTE and tRNS as they come. The
// caller owns the returned buffer even when error is set. Without an IDAT it is null, which the
// zlib step refuses.
unsigned char* PngDecoder::readChunks(const unsigned char* in, size_t size, size_t& idat_size)
{
    // Every IDAT lies inside the rest of the input, so one buffer of that size joins any number of them.
    unsigned char* idat = nullptr;
    idat_size = 0;
    // The first chunk follows the 8-byte signature and takes 4 length, 4 type, 13 data and 4 CRC
    // bytes: 8 + 25 = 33.
    size_t pos = 33;
    for (;;) {
        if (pos + 8 > size) {
            error = 30;
            return idat;
        }
        // The limit of 2^31 also keeps length + 4 below from overflowing where size_t has 32 bits.
        const size_t length = read32(in + pos);
        if (length >= 0x80000000UL) {
            error = 63;
            return idat;
        }
        // The data and the four CRC bytes after it must lie inside the input.
        if (length + 4 > size - pos - 8) {
            error = 35;
            return idat;
        }
        const unsigned char* type = in + pos + 4;
        const unsigned char* data = in + pos + 8;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!idat) {
                idat = new unsigned char[size - pos];
                if (!idat) {
                    error = kErrorOutOfMemory;
                    return nullptr;
                }
            }
            std::memcpy(idat + idat_size, data, length);
            idat_size += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return idat;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            readPalette(data, length);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            // Bit 5 of the first type letter is set for lowercase, which marks an optional chunk
            // that can be skipped. An unknown uppercase type is critical to the picture, so
            // decoding stops.
            readTransparency(data, length);
        } else if (!(type[0] & 32)) {
            error = 69;
        }
        if (error)
            return idat;
        // Skips length, type and CRC, 12 bytes in all, plus the data. The CRC is not verified.
        pos += 12 + length;
    }
}

// Expands RGB triples to four bytes with alpha 255, which readTransparency may lower afterwards. A
// later palette replaces the earlier one together with its alpha values.
void PngDecoder::readPalette(const unsigned char* data, size_t length)
{
    const size_t entries = length / 3;
    if (entries > 256) {
        error = 38;
        return;
    }
    releasePalette();
    if (entries == 0)
        return;
    info.palette = new unsigned char[4 * entries];
    if (!info.palette) {
        error = kErrorOutOfMemory;
        return;
    }
    for (size_t i = 0; i < entries; ++i) {
        std::memcpy(info.palette + 4 * i, data + 3 * i, 3);
        info.palette[4 * i + 3] = 255;
    }
    info.palette_size = static_cast<unsigned int>(4 * entries);
}

// Depends on the colour type: alpha values for palette entries, or a single colour that becomes
// transparent for grey and RGB.
void PngDecoder::readTransparency(const unsigned char* data, size_t length)
{
    switch (info.colorType) {
    case 3:
        // Alpha values need their palette entries to exist already, so a tRNS before PLTE fails
        // here unless it is empty. Fewer values than entries are fine; the remaining entries stay
        // opaque.
        if (4 * length > info.palette_size) {
            error = 39;
            return;
        }
        for (size_t i = 0; i < length; ++i)
            info.palette[4 * i + 3] = data[i];
        break;
    case 0:
        if (length != 2) {
            error = 40;
            return;
        }
        // The key is kept at the image's own depth, because toRGBA compares it with the raw sample
        // before scaling to 8 bits.
        info.key_r = info.key_g = info.key_b = read16(data);
        info.key_defined = true;
        break;
    case 2:
        if (length != 6) {
            error = 41;
            return;
        }
        info.key_r = read16(data);
        info.key_g = read16(data + 2);
        info.key_b = read16(data + 4);
        info.key_defined = true;
        break;
    default:
        error = 42;
        return;
    }
    info.has_alpha = true;
}

size_t PngDecoder::bitsPerPixel() const
{
    const size_t channels = info.colorType == 2 ? 3 : info.colorType == 4 ? 2 : info.colorType == 6 ? 4 : 1;
    return channels * info.bitDepth;
}

// Totals the filtered size over the same passes that decode visits, so the two must change
// together. A plain 5 x 3 image at 32 bits per pixel needs 3 * (1 + 20) = 63 bytes.
size_t PngDecoder::scanlineBytes() const
{
    const size_t bpp = bitsPerPixel();
    const int firstPass = info.interlaceMethod ? 0 : kWholeImagePass;
    const int lastPass = info.interlaceMethod ? kWholeImagePass - 1 : kWholeImagePass;
    size_t total = 0;
    for (int pass = firstPass; pass <= lastPass; ++pass) {
        const unsigned long w = passWidth(info.width, pass), h = passHeight(info.height, pass);
        if (w && h)
            total += h * (1 + (w * bpp + 7) / 8);
    }
    return total;
}

// Undoes the row filters in place, top to bottom and left to right, since each byte depends on
// neighbours that are already restored. It is called once per pass, so the first row of a pass has
// no row above.
void PngDecoder::unfilterPass(unsigned char* rows, size_t rowBytes, unsigned long rowCount)
{
    // Filters work on whole bytes: the left neighbour is one pixel back, at least one byte.
    const size_t left = (bitsPerPixel() + 7) / 8;
    const unsigned char* prior = nullptr;
    for (unsigned long y = 0; y < rowCount; ++y) {
        unsigned char* line = rows + y * (rowBytes + 1);
        unsigned char* recon = line + 1;
        switch (line[0]) {
        case 0:
            break;
        case 1:
            // The first pixel has no left neighbour, which counts as 0, so its bytes are already
            // final.
            for (size_t i = left; i < rowBytes; ++i)
                recon[i] = static_cast<unsigned char>(recon[i] + recon[i - left]);
            break;
        case 2:
            if (prior)
                for (size_t i = 0; i < rowBytes; ++i)
                    recon[i] = static_cast<unsigned char>(recon[i] + prior[i]);
            break;
        case 3:
            for (size_t i = 0; i < rowBytes; ++i) {
                const unsigned a = i >= left ? recon[i - left] : 0, b = prior ? prior[i] : 0;
                // The sum is formed in more than 8 bits before halving: 200 and 100 average to
                // 150. Only the final addition wraps modulo 256.
                recon[i] = static_cast<unsigned char>(recon[i] + ((a + b) >> 1));
            }
            break;
        case 4:
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= left ? recon[i - left] : 0, b = prior ? prior[i] : 0;
                const int c = prior && i >= left ? prior[i - left] : 0;
                recon[i] = static_cast<unsigned char>(recon[i] + paeth(a, b, c));
            }
            break;
        default:
            error = 36;
            return;
        }
        // Points at the restored row, not the filter byte, so equal indexes are vertical
        // neighbours.
        prior = recon;
    }
}

// Spreads the pixels of one pass over their places in the full image. In pass 3, x = 1 and y = 2
// land at column 2 + 4 = 6 and row 0 + 8 = 8. Stops at the first pixel that cannot be converted,
// with error set by toRGBA.
void PngDecoder::convertPass(const unsigned char* rows, size_t rowBytes, unsigned long passWidth,
                             unsigned long passHeight, int pass, unsigned char* rgba)
{
    for (unsigned long y = 0; y < passHeight; ++y) {
        const unsigned char* row = rows + y * (rowBytes + 1) + 1;
        const unsigned long imageY = kPassY[pass] + y * kPassDY[pass];
        for (unsigned long x = 0; x < passWidth; ++x) {
            const unsigned long imageX = kPassX[pass] + x * kPassDX[pass];
            if (!toRGBA(row, x, rgba + 4 * (imageY * info.width + imageX)))
                return;
        }
    }
}

bool PngDecoder::toRGBA(const unsigned char* row, unsigned long x, unsigned char* pixel)
{
    const unsigned long depth = info.bitDepth;
    switch (info.colorType) {
    case 0: {
        const unsigned long grey = sampleAt(row, x, depth);
        pixel[0] = pixel[1] = pixel[2] = toByte(grey, depth);
        // The full sample is compared, so a 16-bit value that differs from the key only in its low
        // byte stays opaque.
        pixel[3] = info.key_defined && grey == info.key_r ? 0 : 255;
        return true;
    }
    case 2: {
        const unsigned long r = sampleAt(row, 3 * x, depth), g = sampleAt(row, 3 * x + 1, depth),
                            b = sampleAt(row, 3 * x + 2, depth);
        pixel[0] = toByte(r, depth);
        pixel[1] = toByte(g, depth);
        pixel[2] = toByte(b, depth);
        pixel[3] = info.key_defined && r == info.key_r && g == info.key_g && b == info.key_b ? 0 : 255;
        return true;
    }
    case 3: {
        const unsigned long index = sampleAt(row, x, depth);
        // palette_size is a multiple of 4, so an index that passes has all four bytes available.
        // An image without a palette fails at its first pixel.
        if (4 * index >= info.palette_size) {
            error = kErrorPaletteIndex;
            return false;
        }
        std::memcpy(pixel, info.palette + 4 * index, 4);
        return true;
    }
    case 4:
        pixel[0] = pixel[1] = pixel[2] = toByte(sampleAt(row, 2 * x, depth), depth);
        pixel[3] = toByte(sampleAt(row, 2 * x + 1, depth), depth);
        return true;
    // Only colour type 6 arrives here, as readHeader refuses the rest; its four samples are
    // already in RGBA order.
    default:
        for (unsigned long c = 0; c < 4; ++c)
            pixel[c] = toByte(sampleAt(row, 4 * x + c, depth), depth);
        return true;
    }
}
