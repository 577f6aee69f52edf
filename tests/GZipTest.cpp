// GZip against zlib as a peer: round trips, header fields, damaged members and hand-built DEFLATE streams.
#include "resources/GZip.h"
#include <gtest/gtest.h>
#include <zlib.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the decoder on streams whose right answer is known and compares its result, length and
// output bytes with the source data or with zlib's own verdict. Members come from zlib's deflate,
// partly damaged afterwards, or are written bit by bit for faults that zlib would not produce.
// Most calls go through one runner that uses buffers of exact size with guard bytes behind the
// destination, so a write just past the end is noticed. Random input comes from generators with
// fixed seeds and plain modulo, so a failing case comes back on the next run.
typedef std::vector<uint8_t> Bytes;

const unsigned int kGuardSize = 64;
// The destination is filled with this value too, so tests can count the bytes the decoder left
// alone.
const uint8_t kGuardByte = 0xA5;

// zlib's deflate with the given window bits: 16 + 15 writes a gzip member, -15 a raw stream.
Bytes zlibDeflate(const Bytes& data, int level, int strategy, int windowBits, gz_header* header = nullptr)
{
    z_stream s;
    // Zeroed allocator fields make zlib use its own malloc and free; deflateInit2 reads them.
    std::memset(&s, 0, sizeof s);
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    if (header) {
        // zlib keeps the pointer and reads the fields while compressing, so this must come before
        // deflate, and the header must stay alive until then.
        EXPECT_EQ(deflateSetHeader(&s, header), Z_OK);
    }
    // Header fields are not part of deflateBound's estimate.
    Bytes out(deflateBound(&s, static_cast<uLong>(data.size())) + 1024);
    // Without ZLIB_CONST the input pointer is not const; deflate only reads from it.
    s.next_in = const_cast<Bytes::value_type*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // A single call with Z_FINISH is enough because the output has room for the whole stream.
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

Bytes zlibGzip(const Bytes& data, int level, int strategy, gz_header* header = nullptr)
{
    return zlibDeflate(data, level, strategy, 16 + 15, header);
}

// A raw stream has neither header nor trailer, so nothing but the DEFLATE data itself can reveal
// damage.
Bytes zlibRawDeflate(const Bytes& data, int strategy) { return zlibDeflate(data, 6, strategy, -15); }

// zlib's verdict on a gzip member (windowBits 31) or a raw stream (-15), output limited to capacity.
bool zlibInflate(const Bytes& input, int windowBits, unsigned int capacity, Bytes* out)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    EXPECT_EQ(inflateInit2(&s, windowBits), Z_OK);
    // The extra byte keeps the pointer non-null at capacity 0, as inflate rejects a null output.
    // It is never offered to zlib.
    out->assign(capacity + 1, 0);
    s.next_in = const_cast<Bytes::value_type*>(input.data());
    s.avail_in = static_cast<uInt>(input.size());
    s.next_out = out->data();
    s.avail_out = capacity;
    const int rc = inflate(&s, Z_FINISH);
    // On failure this keeps the part decoded so far.
    out->resize(s.total_out);
    inflateEnd(&s);
    // Output that does not fit, input that ends early and bad data all end in another code, so
    // they count as failure alike.
    return rc == Z_STREAM_END;
}

// The result is 1 for success and 0 for failure. The length goes in as the capacity and comes back
// as the number of bytes written.
struct Decoded {
    int result;
    unsigned int len;
    Bytes out;      // the whole destination, without the guard
    bool guardIntact;
};

// Runs one decoder call on exact-size copies, so a sanitizer build catches any read past the input.
Decoded runDecoder(const Bytes& input, unsigned int capacity, bool rawStream)
{
    // Empty input is passed as a null pointer with length 0, so the decoder has to cope with that
    // as well.
    std::unique_ptr<uint8_t[]> source(input.empty() ? nullptr : new uint8_t[input.size()]);
    if (source)
        std::memcpy(source.get(), input.data(), input.size());
    std::unique_ptr<uint8_t[]> dest(new uint8_t[capacity + kGuardSize]);
    std::memset(dest.get(), kGuardByte, capacity + kGuardSize);

    GZip gzip;
    Decoded d;
    d.len = capacity;
    d.result = rawStream ? gzip.uncompress_inflate(dest.get(), &d.len, source.get(), input.size())
                         : gzip.decompress(dest.get(), &d.len, source.get(), input.size());
    // The full capacity is copied, not just len bytes, so that tests can also look at what lies
    // behind the output.
    d.out.assign(dest.get(), dest.get() + capacity);
    d.guardIntact = true;
    for (unsigned int i = 0; i < kGuardSize; ++i)
        d.guardIntact = d.guardIntact && dest[capacity + i] == kGuardByte;
    return d;
}

Decoded decodeMember(const Bytes& member, unsigned int capacity) { return runDecoder(member, capacity, false); }

// Whatever the outcome, the decoder stayed inside the destination and reported no more than it wrote.
void expectStayedInside(const Decoded& d, unsigned int capacity)
{
    // Usable for failed calls too: it says nothing about whether the bytes are right.
    EXPECT_TRUE(d.guardIntact);
    EXPECT_LE(d.len, capacity);
}

Bytes randomBytes(size_t size, std::mt19937& rng)
{
    Bytes b(size);
    for (auto& v : b)
        v = static_cast<uint8_t>(rng());
    return b;
}

// The generator goes unused here; it is in the signature so that the function fits the table of
// data kinds.
Bytes singleByteRun(size_t size, std::mt19937&) { return Bytes(size, 'z'); }

Bytes shortPeriod(size_t size, std::mt19937&)
{
    Bytes b(size);
    // A period of three lets the compressor use matches at distance 3 that overlap their own
    // output.
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>("abc"[i % 3]);
    return b;
}

Bytes wordText(size_t size, std::mt19937& rng)
{
    static const char* const words[] = {"enemy ", "formation ", "fighter ", "beam ", "stage ",
                                        "score\n", "dive ", "boss ", "badge ", "x"};
    Bytes b;
    while (b.size() < size) {
        // The modulus must equal the number of words in the list.
        const char* w = words[rng() % 10];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    // The last word may overshoot the size and is cut off here.
    b.resize(size);
    return b;
}

// Fresh random pieces mixed with copies of pieces from up to 32 KiB back: long, far matches.
Bytes farRepeats(size_t size, std::mt19937& rng)
{
    const size_t piece = 500;
    Bytes b;
    while (b.size() < size) {
        // The limit of 32000 keeps the index in range: 32000 - 1000 - 30999 is 1 at the lowest.
        if (b.size() >= 32000 && rng() % 2) {
            // Distances run from 1000 to 31999, inside DEFLATE's window of 32768. At 500 bytes a
            // piece ends before the data being appended.
            const size_t from = b.size() - 1000 - rng() % 31000;
            for (size_t i = 0; i < piece; ++i)
                b.push_back(b[from + i]);
        } else {
            const Bytes fresh = randomBytes(piece, rng);
            b.insert(b.end(), fresh.begin(), fresh.end());
        }
    }
    b.resize(size);
    return b;
}

// Plain function pointers are enough, since the makers keep no state; the random state is handed
// in by the test.
struct DataKind {
    const char* name;
    Bytes (*make)(size_t, std::mt19937&);
};

const DataKind kDataKinds[] = {{"random", randomBytes},
                               {"single byte run", singleByteRun},
                               {"period 3", shortPeriod},
                               {"words", wordText},
                               {"far repeats", farRepeats}};

struct Compression {
    int level;
    int strategy;
    const char* name;
};

// Tests pick entries by index, such as 0 for level 0, 6 for rle and 7 for fixed, so a new entry
// belongs at the end.
const Compression kCompressions[] = {
    {0, Z_DEFAULT_STRATEGY, "level 0"},    {1, Z_DEFAULT_STRATEGY, "level 1"},
    {6, Z_DEFAULT_STRATEGY, "level 6"},    {9, Z_DEFAULT_STRATEGY, "level 9"},
    {6, Z_FILTERED, "filtered"},           {6, Z_HUFFMAN_ONLY, "huffman only"},
    {6, Z_RLE, "rle"},                     {6, Z_FIXED, "fixed"},
    {9, Z_FIXED, "fixed level 9"}};

// A stored block holds at most 65535 bytes, so 65543 bytes need a second one at level 0. The
// largest size goes well past the 32 KiB window.
const size_t kSizes[] = {0, 1, 2, 31, 1000, 65536 + 7, 200000};

// The block type of the first block: bits 1 and 2 of the first deflate byte of a plain member.
int firstBlockType(const Bytes& member) { return (member[10] >> 1) & 3; }

TEST(GZipTest, DecodesZlibMembersOfEveryKindSizeAndStrategy)
{
    std::set<int> blockTypesSeen;
    std::mt19937 rng(1234);
    for (const DataKind& kind : kDataKinds) {
        for (size_t size : kSizes) {
            // Made once for each size, so the different settings compress the very same bytes.
            const Bytes data = kind.make(size, rng);
            for (const Compression& c : kCompressions) {
                SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(size) + " bytes, " + c.name);
                const Bytes member = zlibGzip(data, c.level, c.strategy);
                // Reading the type at byte 10 works because these members have no optional header
                // fields.
                blockTypesSeen.insert(firstBlockType(member));
                // An exact-size destination: the last byte written is the last one allowed.
                const unsigned int capacity = static_cast<unsigned int>(size);
                const Decoded d = decodeMember(member, capacity);
                ASSERT_EQ(d.result, 1);
                EXPECT_EQ(d.len, size);
                EXPECT_TRUE(d.out == data);
                EXPECT_TRUE(d.guardIntact);
                EXPECT_EQ(GZip::getDecompressedLen(member.data(), member.size()), static_cast<int>(size));
            }
        }
    }
    // Makes sure that the run really covered stored (0), fixed (1) and dynamic (2) blocks.
    EXPECT_EQ(blockTypesSeen, (std::set<int>{0, 1, 2}));
}

TEST(GZipTest, SpareCapacityIsLeftUntouched)
{
    std::mt19937 rng(7);
    const Bytes data = wordText(5000, rng);
    const Decoded d = decodeMember(zlibGzip(data, 9, Z_DEFAULT_STRATEGY), 6000);
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.len, 5000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), d.out.begin()));
    // 6000 - 5000 bytes must still hold the fill value.
    EXPECT_EQ(std::count(d.out.begin() + 5000, d.out.end(), kGuardByte), 1000);
}

// The last field is the flag byte expected in the header, which lets the test confirm that zlib
// wrote the optional parts.
struct HeaderFields {
    const char* name;
    bool fileName;
    bool comment;
    bool extra;
    bool headerCrc;
    uint8_t flags;
};

// The flags of the last row are the sum of the others: 0x08 + 0x10 + 0x04 + 0x02 = 0x1E. Other
// tests use rows 3 and 4 by index.
const HeaderFields kHeaderFields[] = {{"file name", true, false, false, false, 0x08},
                                      {"comment", false, true, false, false, 0x10},
                                      {"extra", false, false, true, false, 0x04},
                                      {"header crc", false, false, false, true, 0x02},
                                      {"all fields", true, true, true, true, 0x1E}};

Bytes gzipWithFields(const Bytes& data, const HeaderFields& f)
{
    static Bytef fileName[] = "pack0.bar";
    static Bytef comment[] = "resource element";
    // A gzip subfield: two id bytes, the length 3 with its low byte first, then three data bytes.
    static Bytef extra[] = {'V', 'X', 3, 0, 1, 2, 3};
    gz_header header;
    std::memset(&header, 0, sizeof header);
    header.os = 3;
    // A null pointer makes zlib leave the field and its flag out.
    header.name = f.fileName ? fileName : Z_NULL;
    header.comment = f.comment ? comment : Z_NULL;
    header.extra = f.extra ? extra : Z_NULL;
    header.extra_len = f.extra ? sizeof extra : 0;
    header.hcrc = f.headerCrc;
    return zlibGzip(data, 6, Z_DEFAULT_STRATEGY, &header);
}

TEST(GZipTest, OptionalHeaderFieldsAreSkipped)
{
    std::mt19937 rng(99);
    const Bytes data = farRepeats(40000, rng);
    for (const HeaderFields& f : kHeaderFields) {
        SCOPED_TRACE(f.name);
        const Bytes member = gzipWithFields(data, f);
        ASSERT_EQ(member[3], f.flags);
        const Decoded d = decodeMember(member, static_cast<unsigned int>(data.size()));
        ASSERT_EQ(d.result, 1);
        EXPECT_TRUE(d.out == data);
        EXPECT_EQ(GZip::getDecompressedLen(member.data(), member.size()), 40000);
    }
}

TEST(GZipTest, WrongHeaderCrcFailsBeforeDecoding)
{
    const Bytes data(3000, 'q');
    // Row 3 has the header CRC as its only optional field.
    Bytes member = gzipWithFields(data, kHeaderFields[3]);
    member[10] ^= 0x01; // the header CRC follows the fixed header directly
    const Decoded d = decodeMember(member, 3000);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.len, 0u);
    // Not a single byte may be written: the header is judged before any data is decoded.
    EXPECT_EQ(std::count(d.out.begin(), d.out.end(), kGuardByte), 3000);
    EXPECT_EQ(GZip::getDecompressedLen(member.data(), member.size()), -4);
}

// A gzip member ends with the CRC and then the size, four bytes each, low byte first. Offset 8 is
// therefore the low byte of the CRC and offset 4 that of the size.
struct TrailerDamage {
    const char* name;
    size_t offsetFromEnd;
    int delta;
};

TEST(GZipTest, TrailerMismatchFailsButKeepsTheDecodedBytes)
{
    const TrailerDamage damages[] = {{"size one more", 4, 1}, {"size one less", 4, -1}, {"crc changed", 8, 1}};
    std::mt19937 rng(5);
    const Bytes data = wordText(2000, rng);
    for (const TrailerDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Bytes member = zlibGzip(data, 6, Z_DEFAULT_STRATEGY);
        // 2000 is 0x07D0, so one more or less changes only the low byte, to 0xD1 or 0xCF.
        member[member.size() - damage.offsetFromEnd] += damage.delta;
        // There is spare room, so the failure can only come from the trailer.
        const Decoded d = decodeMember(member, 2100);
        EXPECT_EQ(d.result, 0);
        // The trailer is checked after decoding, so the full length is reported although the call
        // fails.
        EXPECT_EQ(d.len, 2000u);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), d.out.begin()));
        expectStayedInside(d, 2100);
    }
}

TEST(GZipTest, DestinationTooSmallFails)
{
    std::mt19937 rng(11);
    const Bytes data = wordText(3000, rng);
    for (const Compression& c : kCompressions) {
        const Bytes member = zlibGzip(data, c.level, c.strategy);
        // No room at all, one byte, and one byte too few.
        for (unsigned int capacity : {0u, 1u, 2999u}) {
            SCOPED_TRACE(std::string(c.name) + ", capacity " + std::to_string(capacity));
            const Decoded d = decodeMember(member, capacity);
            EXPECT_EQ(d.result, 0);
            expectStayedInside(d, capacity);
            // What was written before the room ran out must be a true beginning of the data.
            EXPECT_TRUE(std::equal(d.out.begin(), d.out.begin() + d.len, data.begin()));
        }
    }
}

TEST(GZipTest, EmptyMemberNeedsNoDestination)
{
    GZip gzip;
    const Bytes empty = zlibGzip(Bytes(), 6, Z_DEFAULT_STRATEGY);
    const Bytes one = zlibGzip(Bytes(1, 'a'), 6, Z_DEFAULT_STRATEGY);
    unsigned int len = 0;
    // With nothing to write, a null destination of capacity 0 is enough for success.
    EXPECT_EQ(gzip.decompress(nullptr, &len, empty.data(), empty.size()), 1);
    EXPECT_EQ(len, 0u);
    // A null destination must make the call fail even though the length claims room for 100 bytes.
    len = 100;
    EXPECT_EQ(gzip.decompress(nullptr, &len, one.data(), one.size()), 0);
    EXPECT_EQ(len, 0u);
}

TEST(GZipTest, TruncatedMembersFailAtEveryCut)
{
    std::mt19937 rng(21);
    const Bytes data = wordText(4000, rng);
    for (const Compression& c : {kCompressions[0], kCompressions[2], kCompressions[7]}) {
        const Bytes member = zlibGzip(data, c.level, c.strategy);
        // Runs from no input at all up to one byte short, so cuts in the header, the data and the
        // trailer are covered.
        for (size_t cut = 0; cut < member.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
            const Decoded d = decodeMember(Bytes(member.begin(), member.begin() + cut), 4000);
            EXPECT_EQ(d.result, 0);
            expectStayedInside(d, 4000);
        }
    }
}

TEST(GZipTest, RawStreamCutShortFailsEvenWithReadableBytesAfterTheCut)
{
    std::mt19937 rng(22);
    const Bytes data = farRepeats(50000, rng);
    GZip gzip;
    Bytes dest(data.size());
    // In a fixed block zero bits read past the end would decode as end-of-block.
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        const Bytes stream = zlibRawDeflate(data, strategy);
        // The call overwrites len with the number of bytes written, so it has to be set anew each
        // time.
        unsigned int len = static_cast<unsigned int>(dest.size());
        // The uncut stream has to decode first, or the failures below would prove nothing.
        ASSERT_EQ(gzip.uncompress_inflate(dest.data(), &len, stream.data(), stream.size()), 1);
        EXPECT_TRUE(dest == data);
        // Steps shrink towards the end: with 6400 bytes left the next cut is 101 further on, and
        // from 63 bytes left each position is tried.
        for (size_t cut = 0; cut < stream.size(); cut += 1 + (stream.size() - cut) / 64) {
            SCOPED_TRACE(std::to_string(strategy) + ", cut at " + std::to_string(cut));
            len = static_cast<unsigned int>(dest.size());
            // Only the length is cut and the rest of the stream stays in memory, so the decoder
            // must obey the length it is given.
            EXPECT_EQ(gzip.uncompress_inflate(dest.data(), &len, stream.data(), cut), 0);
        }
    }
}

// Damaged members either fail or decode exactly what zlib decodes, and never leave the destination.
TEST(GZipTest, CorruptedMembersAgreeWithZlib)
{
    std::mt19937 rng(31337);
    std::vector<Bytes> originals;
    for (const Compression& c : {kCompressions[0], kCompressions[1], kCompressions[6], kCompressions[7]})
        originals.push_back(zlibGzip(wordText(3000, rng), c.level, c.strategy));
    // Includes a member with all the optional fields, so damage can also hit names, extra data and
    // the header CRC.
    originals.push_back(gzipWithFields(farRepeats(6000, rng), kHeaderFields[4]));
    int successes = 0;
    for (int round = 0; round < 3000; ++round) {
        // Works on a copy and takes the five originals in turn, 600 rounds each.
        Bytes member = originals[round % originals.size()];
        // Changes one to four bytes; XOR with a value from 1 to 255 always alters the byte it
        // hits.
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i)
            member[rng() % member.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        const unsigned int capacity = 6000;
        SCOPED_TRACE(round);
        const Decoded d = decodeMember(member, capacity);
        expectStayedInside(d, capacity);
        Bytes peer;
        const bool peerOk = zlibInflate(member, 16 + 15, capacity, &peer);
        // Checked both ways: the decoder may neither accept what zlib refuses nor refuse what zlib
        // accepts.
        ASSERT_EQ(d.result == 1, peerOk);
        if (peerOk) {
            ++successes;
            EXPECT_EQ(d.len, peer.size());
            EXPECT_TRUE(std::equal(peer.begin(), peer.end(), d.out.begin()));
        }
    }
    // Flips inside names, comments and ignored header bytes decode untouched.
    EXPECT_GT(successes, 0);
}

TEST(GZipTest, HeaderChecksReportTheirCodes)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int expected;
    };
    // The codes are -1 for the magic bytes, -2 for the method, -3 for reserved flags, -4 for the
    // header CRC and -5 for a member that is too short. Setting flag 0x02 makes the first two data
    // bytes count as a CRC that does not match. A length of 17 is one short of the 10 header and 8
    // trailer bytes, and an extra length of 0xFFFF asks for 65535 bytes.
    const Case cases[] = {{"first magic byte", [](Bytes& m) { m[0] = 0x1E; }, -1},
                          {"second magic byte", [](Bytes& m) { m[1] = 0x8C; }, -1},
                          {"method 7", [](Bytes& m) { m[2] = 7; }, -2},
                          {"reserved flag 0x20", [](Bytes& m) { m[3] |= 0x20; }, -3},
                          {"reserved flag 0x80", [](Bytes& m) { m[3] |= 0x80; }, -3},
                          {"header crc", [](Bytes& m) { m[3] |= 0x02; }, -4},
                          {"shorter than a header", [](Bytes& m) { m.resize(9); }, -5},
                          {"no room for the trailer", [](Bytes& m) { m.resize(17); }, -5},
                          {"unterminated file name", [](Bytes& m) { m[3] |= 0x08; std::fill(m.begin() + 10, m.end(), 'n'); }, -5},
                          {"extra longer than the member", [](Bytes& m) { m[3] |= 0x04; m[10] = 0xFF; m[11] = 0xFF; }, -5}};
    const Bytes data(500, 'k');
    const Bytes good = zlibGzip(data, 6, Z_DEFAULT_STRATEGY);
    ASSERT_EQ(GZip::getDecompressedLen(good.data(), good.size()), 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a new copy, so faults do not add up.
        Bytes member = good;
        c.damage(member);
        EXPECT_EQ(GZip::getDecompressedLen(member.data(), member.size()), c.expected);
        const Decoded d = decodeMember(member, 500);
        EXPECT_EQ(d.result, 0);
        // Header faults are found before decoding, so nothing is reported as written.
        EXPECT_EQ(d.len, 0u);
        EXPECT_TRUE(d.guardIntact);
    }
}

TEST(GZipTest, Crc32MatchesZlib)
{
    std::mt19937 rng(3);
    for (size_t size : {0, 1, 3, 255, 4096}) {
        const Bytes b = randomBytes(size, rng);
        EXPECT_EQ(GZip::getcrc32(b.data(), b.size()), crc32(0, b.data(), b.size())) << size;
    }
    // The well-known check value of CRC-32, which does not depend on the linked zlib.
    EXPECT_EQ(GZip::getcrc32("123456789", 9), 0xCBF43926u);
}

// Hand-built DEFLATE streams for the checks zlib's own writer never provokes.
struct BitWriter {
    Bytes bytes;
    // 8 means that no byte is open, so the first bit starts a new one.
    int used = 8;
    void bit(unsigned int b)
    {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        // Fills a byte from its lowest bit, as DEFLATE packs them. b must be 0 or 1; bits not
        // reached stay zero and pad the last byte.
        bytes.back() |= static_cast<uint8_t>(b << used++);
    }
    // For header fields and extra bits, lowest bit first: bits(2, 2) writes 0 and then 1.
    void bits(unsigned int value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    // Huffman codes go most significant bit first.
    void code(unsigned int value, int len)
    {
        for (int i = len - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
};

void fixedLiteral(BitWriter& w, int sym)
{
    // The code table fixed by DEFLATE. 'a' is 97 and becomes 0x30 + 97 = 0x91 in 8 bits;
    // end-of-block 256 becomes seven zero bits. Symbols 286 and 287 have codes but no meaning,
    // which one case uses.
    if (sym < 144)
        w.code(0x30 + sym, 8);
    else if (sym < 256)
        w.code(0x190 + sym - 144, 9);
    else if (sym < 280)
        w.code(sym - 256, 7);
    else
        w.code(0xC0 + sym - 280, 8);
}

// Fixed distance codes are five plain bits, so the meaningless symbols 30 and 31 can be written as
// well.
void fixedDistance(BitWriter& w, int sym) { w.code(sym, 5); }

std::vector<unsigned int> canonicalCodes(const std::vector<int>& lengths)
{
    // Shorter codes come first, and equal lengths follow symbol order. With length 1 for 257 and
    // length 2 for 'a' and 256, the codes are 0, 10 and 11.
    int count[16] = {};
    for (int len : lengths)
        if (len)
            ++count[len];
    unsigned int next[16] = {};
    unsigned int code = 0;
    for (int len = 1; len < 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<unsigned int> codes(lengths.size());
    // Symbols of length 0 take no code and keep the value 0, which must not be written.
    for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i])
            codes[i] = next[lengths[i]]++;
    return codes;
}

// Code-length code used by the hand-built dynamic blocks: 4 bits for 0 to 12 and 16 to 18.
std::vector<int> standardClLengths()
{
    // Sixteen codes of four bits use up the code space exactly, so this code is complete. Lengths
    // 13 to 15 cannot be expressed with it.
    std::vector<int> cl(19, 4);
    cl[13] = cl[14] = cl[15] = 0;
    return cl;
}

void dynamicHeader(BitWriter& w, unsigned int hlitField, unsigned int hdistField, const std::vector<int>& cl)
{
    // The last-block bit, then block type 2 for dynamic.
    w.bits(1, 1);
    w.bits(2, 2);
    w.bits(hlitField, 5);
    w.bits(hdistField, 5);
    // The field holds the number of code-length entries less 4, so 15 announces all 19.
    w.bits(15, 4);
    // The lengths are sent in DEFLATE's own shuffled order, not by symbol number.
    for (uint8_t sym : GZip::clcidx)
        w.bits(cl[sym], 3);
}

void clSymbol(BitWriter& w, int sym, unsigned int extra = 0)
{
    // Must be the same lengths that the block header announces, or the decoder would read other
    // symbols.
    static const std::vector<int> cl = standardClLengths();
    static const std::vector<unsigned int> codes = canonicalCodes(cl);
    w.code(codes[sym], cl[sym]);
    // The extra bits hold the repeat count less its minimum: 16 repeats the previous length from 3
    // times, 17 writes zeros from 3 and 18 from 11.
    if (sym == 16)
        w.bits(extra, 2);
    else if (sym == 17)
        w.bits(extra, 3);
    else if (sym == 18)
        w.bits(extra, 7);
}

void codeLengths(BitWriter& w, const std::vector<int>& lengths)
{
    for (size_t i = 0; i < lengths.size();) {
        size_t run = 0;
        // Symbol 18 covers at most 138 zeros, so a longer run is split. The 158 zeros between 'a'
        // and 256 become 138 and 20, with extra values 127 and 9.
        while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138)
            ++run;
        if (run >= 11) {
            clSymbol(w, 18, static_cast<unsigned int>(run - 11));
            i += run;
        } else {
            // Shorter runs of zeros are written one by one, which needs neither 16 nor 17.
            clSymbol(w, lengths[i]);
            ++i;
        }
    }
}

// Lets a case swap in a faulty way of sending the lengths while the rest of the block stays the
// same.
typedef void (*LengthWriter)(BitWriter&, const std::vector<int>&);

// One final dynamic block; the first distance code gets distanceLength, symbol -1 stands for it.
struct DynamicBlock {
    // Pairs of a symbol and its code length; symbols not listed get length 0.
    std::vector<std::pair<int, int>> literalLengths;
    std::vector<int> symbols;
    unsigned int literalCount;
    unsigned int distanceCount;
    int distanceLength;
    LengthWriter writeLengths;
};

Bytes buildDynamic(const DynamicBlock& b)
{
    // Literal and distance lengths form one sequence in the stream, so the first distance length
    // sits at index literalCount.
    std::vector<int> lengths(b.literalCount + b.distanceCount, 0);
    for (auto& p : b.literalLengths)
        lengths[p.first] = p.second;
    lengths[b.literalCount] = b.distanceLength;
    BitWriter w;
    // The fields hold the counts less 257 and less 1. The forbidden counts 287 and 31 both give 30
    // and still fit into five bits.
    dynamicHeader(w, b.literalCount - 257, b.distanceCount - 1, standardClLengths());
    b.writeLengths(w, lengths);
    const std::vector<int> literal(lengths.begin(), lengths.begin() + b.literalCount);
    const std::vector<unsigned int> codes = canonicalCodes(literal);
    for (int sym : b.symbols) {
        if (sym < 0)
            w.code(0, b.distanceLength);
        else
            w.code(codes[sym], literal[sym]);
    }
    return w.bytes;
}

// "a", a match of 3 at distance 1, end of block: "aaaa" whenever the code lengths are accepted.
Bytes validDynamic(unsigned int literalCount, unsigned int distanceCount, LengthWriter writeLengths)
{
    // Lengths 2, 2 and 1 fill the code space exactly: 1/4 + 1/4 + 1/2. Symbol 257 is a match of 3
    // without extra bits.
    return buildDynamic({{{'a', 2}, {256, 2}, {257, 1}}, {'a', 257, -1, 256}, literalCount, distanceCount, 1,
                         writeLengths});
}

void repeatBeforeAnyLength(BitWriter& w, const std::vector<int>& lengths)
{
    clSymbol(w, 16, 0);
    // Leaves out the three lengths that the repeat stands for, so the total stays right and the
    // missing previous length is the only fault.
    codeLengths(w, std::vector<int>(lengths.begin() + 3, lengths.end()));
}

// Repeats the last literal/length code's length (1) three times where one distance length is due.
void repeatPastTheLastLength(BitWriter& w, const std::vector<int>& lengths)
{
    codeLengths(w, std::vector<int>(lengths.begin(), lengths.end() - 1));
    // For counts 258 and 1 this makes 258 + 3 = 261 lengths where 259 are announced.
    clSymbol(w, 16, 0);
}

// The stream is built by a function when its case runs, so the table can hold the recipe instead
// of the bytes.
struct StreamCase {
    const char* name;
    std::function<Bytes()> build;
    unsigned int capacity;
    const char* output; // null when decoding must fail
};

Bytes fixedBlock(const std::vector<std::pair<int, int>>& literalsAndDistances)
{
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    // A negative second value means that no distance follows. Extra bits are never written, so
    // only symbols without any can be used, such as 257, 264 and 285, with distance symbols up to
    // 3.
    for (auto& p : literalsAndDistances) {
        fixedLiteral(w, p.first);
        if (p.second >= 0)
            fixedDistance(w, p.second);
    }
    fixedLiteral(w, 256);
    return w.bytes;
}

// Symbol 264 copies 10 bytes, so 'a' grows to 11. Distance symbol 1 means 2 back: after "ab" a
// match of 3 gives "ababa", but after a single 'a' it reaches before the start. Stored blocks
// carry their length and its complement, 3 and 0xFFFC. Capacities equal the output where a stream
// is valid; most faulty ones get 1024, so lack of room cannot be what fails them.
const StreamCase kStreamCases[] = {
    {"fixed: overlapping copy at distance 1", [] { return fixedBlock({{'a', -1}, {264, 0}}); }, 11, "aaaaaaaaaaa"},
    {"fixed: distance reaching the first byte", [] { return fixedBlock({{'a', -1}, {'b', -1}, {257, 1}}); }, 5,
     "ababa"},
    {"fixed: distance before the first byte", [] { return fixedBlock({{'a', -1}, {257, 1}}); }, 1024, nullptr},
    {"fixed: match longer than the destination", [] { return fixedBlock({{'a', -1}, {285, 0}}); }, 64, nullptr},
    {"fixed: literal beyond the destination", [] { return fixedBlock({{'a', -1}, {'b', -1}}); }, 1, nullptr},
    {"fixed: length symbol 286",
     [] { BitWriter w; w.bits(1, 1); w.bits(1, 2); fixedLiteral(w, 'a'); fixedLiteral(w, 286); w.bits(0, 6);
          // A distance and an end-of-block still follow, so the symbol itself has to be refused,
          // not a lack of input.
          fixedDistance(w, 0); fixedLiteral(w, 256); return w.bytes; },
     1024, nullptr},
    {"fixed: distance symbol 30", [] { return fixedBlock({{'a', -1}, {257, 30}}); }, 1024, nullptr},
    {"block type 3", [] { BitWriter w; w.bits(1, 1); w.bits(3, 2); w.bits(0, 16); return w.bytes; }, 1024, nullptr},
    {"stored: three bytes", [] { return Bytes{0x01, 3, 0, 0xFC, 0xFF, 'x', 'y', 'z'}; }, 3, "xyz"},
    {"stored: beyond the destination", [] { return Bytes{0x01, 3, 0, 0xFC, 0xFF, 'x', 'y', 'z'}; }, 2, nullptr},
    {"stored: complement mismatch", [] { return Bytes{0x01, 3, 0, 0xFC, 0xFE, 'x', 'y', 'z'}; }, 1024, nullptr},
    {"stored: length past the input", [] { return Bytes{0x01, 4, 0, 0xFB, 0xFF, 'x', 'y', 'z'}; }, 1024, nullptr},
    {"stored: no final block", [] { return Bytes{0x00, 2, 0, 0xFD, 0xFF, 'x', 'y'}; }, 1024, nullptr},
    {"dynamic: lone distance code and a match", [] { return validDynamic(258, 1, codeLengths); }, 4, "aaaa"},
    {"dynamic: lone end-of-block code", [] { return buildDynamic({{{256, 1}}, {256}, 257, 1, 0, codeLengths}); },
     0, ""},
    {"dynamic: incomplete literal code",
     [] { return buildDynamic({{{'a', 2}, {256, 2}}, {'a', 256}, 257, 1, 1, codeLengths}); }, 1024, nullptr},
    {"dynamic: over-subscribed literal code",
     [] { return buildDynamic({{{'a', 1}, {'b', 1}, {256, 1}}, {'a', 256}, 257, 1, 1, codeLengths}); }, 1024,
     nullptr},
    {"dynamic: no end-of-block code",
     [] { return buildDynamic({{{'a', 1}, {'b', 1}}, {'a', 'b'}, 257, 1, 1, codeLengths}); }, 1024, nullptr},
    {"dynamic: 287 literal/length codes", [] { return validDynamic(287, 1, codeLengths); }, 1024, nullptr},
    {"dynamic: 31 distance codes", [] { return validDynamic(258, 31, codeLengths); }, 1024, nullptr},
    {"dynamic: repeat with no previous length", [] { return validDynamic(258, 1, repeatBeforeAnyLength); }, 1024,
     nullptr},
    {"dynamic: repeat past the last length", [] { return validDynamic(258, 1, repeatPastTheLastLength); }, 1024,
     nullptr},
    {"dynamic: over-subscribed code-length code",
     [] { std::vector<int> cl(19, 0); cl[16] = cl[17] = cl[18] = 1; BitWriter w; dynamicHeader(w, 0, 0, cl);
          // Three codes of one bit were announced where only two fit; the zero bits behind them
          // keep the input from running out first.
          w.bits(0, 32); return w.bytes; },
     1024, nullptr},
};

TEST(GZipTest, HandBuiltStreamsAreJudgedLikeZlib)
{
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = c.build();
        const Decoded d = runDecoder(stream, c.capacity, true);
        Bytes peer;
        // zlib has to agree with the table as well, which guards against a mistake in a hand-built
        // stream.
        EXPECT_EQ(zlibInflate(stream, -15, c.capacity, &peer), c.output != nullptr);
        if (c.output) {
            ASSERT_EQ(d.result, 1);
            EXPECT_EQ(std::string(d.out.begin(), d.out.begin() + d.len), c.output);
            EXPECT_EQ(std::string(peer.begin(), peer.end()), c.output);
        } else {
            // For faulty streams only the verdict is compared, as the two decoders may stop at
            // different points of the output.
            EXPECT_EQ(d.result, 0);
        }
        expectStayedInside(d, c.capacity);
    }
}

}
