// Tests of the PNG decoder: pixels compared with libpng's reader, and refusal of damaged streams by code.
#include "PngStreams.h"
#include "graphics/PngDecoder.h"
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <csetjmp>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
using namespace pngstreams;

// Samples per pixel for a PNG colour type: 3 for RGB (2), 2 for grey with alpha (4), 4 for RGBA
// (6). Grey (0) and palette (3) have one sample, which for a palette picture is the index.
int channelsOf(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// A picture as libpng's writer takes it: packed rows, palette and transparency.
struct Picture {
    // The defaults describe a 1 x 1 grey picture at 8 bits. rows holds height runs of rowBytes()
    // bytes with no filter byte in front, since libpng adds that while writing.
    int width = 1, height = 1, colorType = 0, bitDepth = 8;
    bool interlaced = false;
    Bytes rows;
    std::vector<png_color> palette;
    // One alpha value per palette entry, counted from entry 0. It may be shorter than the palette,
    // and the entries past its end are opaque.
    Bytes paletteAlpha;
    // Says whether key is written as a tRNS chunk. It serves grey and RGB pictures, while palette
    // pictures use paletteAlpha instead.
    bool keyed = false;
    png_color_16 key{};

    // Rounds up to whole bytes, because a row starts on a byte boundary even at low depths. A row
    // of 37 pixels at 4 bits has 148 bits, and (148 + 7) / 8 gives 19 bytes with the last half
    // byte unused.
    size_t rowBytes() const { return (static_cast<size_t>(width) * channelsOf(colorType) * bitDepth + 7) / 8; }
};

// One way of compressing the same pixels: the row filters libpng may choose from, then the zlib
// level and strategy.
struct Encoding {
    const char* name;
    int filters;
    int level;
    int strategy;
};

// The first five entries allow a single filter each. Level 0 makes zlib emit stored blocks and
// Z_FIXED keeps it from using dynamic Huffman codes, so between them the entries bring out the
// different DEFLATE block types. Tests below pick "all" as kEncodings[7], so the order matters.
const Encoding kEncodings[] = {
    {"none", PNG_FILTER_NONE, 9, Z_DEFAULT_STRATEGY}, {"sub", PNG_FILTER_SUB, 9, Z_DEFAULT_STRATEGY},
    {"up", PNG_FILTER_UP, 9, Z_DEFAULT_STRATEGY},     {"average", PNG_FILTER_AVG, 9, Z_DEFAULT_STRATEGY},
    {"paeth", PNG_FILTER_PAETH, 9, Z_DEFAULT_STRATEGY}, {"stored", PNG_ALL_FILTERS, 0, Z_DEFAULT_STRATEGY},
    {"fixed", PNG_ALL_FILTERS, 6, Z_FIXED},          {"all", PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY},
};

// libpng's write callback. The io pointer is the Bytes that encodeWithLibpng registered, and
// libpng calls this many times for one picture, so the data is appended.
void appendToBytes(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// An empty function rather than a null pointer: given null, libpng falls back to its own flush,
// which would treat the io pointer as a FILE.
void noFlush(png_structp) {}

// Writes the picture to a PNG stream in memory. A libpng error becomes a test failure and an empty
// result, so the caller carries on with zero bytes.
Bytes encodeWithLibpng(const Picture& picture, const Encoding& encoding)
{
    // Both vectors are constructed before setjmp, so a jump out of libpng does not skip a
    // constructor or destructor of theirs.
    Bytes out;
    std::vector<png_bytep> rowPointers;
    // libpng wants an array of pointers to non-const rows, hence the cast. The pointers refer to
    // picture.rows, which must not be resized until the writing is done.
    for (int y = 0; y < picture.height; ++y)
        rowPointers.push_back(const_cast<png_bytep>(picture.rows.data() + y * picture.rowBytes()));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called. An error inside libpng jumps back here with a non-zero
    // value, and the structs are then released on this path.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng cannot write the test picture";
        return Bytes();
    }
    // Must come before the first write, as it hands `out` to appendToBytes as the io pointer.
    png_set_write_fn(png, &out, appendToBytes, noFlush);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // stand in front of the image data.
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (!picture.paletteAlpha.empty())
        png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()), nullptr);
    if (picture.keyed)
        png_set_tRNS(png, info, nullptr, 0, &picture.key);
    // These settings steer how the rows are compressed, so they are made before any row is
    // written.
    png_set_filter(png, 0, encoding.filters);
    png_set_compression_level(png, encoding.level);
    png_set_compression_strategy(png, encoding.strategy);
    png_write_info(png, info);
    // Takes full rows even for an Adam7 picture and runs the seven passes itself, so rowPointers
    // is the same for both layouts.
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The stream being read and the position of the next unread byte. readFromBytes keeps pos at or
// below the size of the data.
struct ReadSource {
    const Bytes* data;
    size_t pos;
};

void readFromBytes(png_structp png, png_bytep out, png_size_t length)
{
    ReadSource* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    // Compares with the bytes left instead of adding length to pos, so the sum cannot overflow.
    // png_error does not return: it jumps to the setjmp in decodeWithLibpng, and the copy below is
    // never reached with too few bytes.
    if (length > source->data->size() - source->pos)
        png_error(png, "read past the end of the test stream");
    std::memcpy(out, source->data->data() + source->pos, length);
    source->pos += length;
}

// libpng's reader turned to 8-bit RGBA: 16-bit samples keep their high byte, low depths are
// scaled up, palettes looked up, tRNS becomes alpha, grey is copied to the three colours.
Bytes decodeWithLibpng(const Bytes& stream)
{
    // Declared ahead of setjmp for the same reason as in the writer: an error jump must not leave
    // a vector half way through its lifetime.
    Bytes rgba;
    std::vector<png_bytep> rowPointers;
    ReadSource source{&stream, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng cannot read the test picture";
        return Bytes();
    }
    png_set_read_fn(png, &source, readFromBytes);
    png_read_info(png, info);
    // Expands palette indices to RGB, grey below 8 bits to 8 bits, and tRNS to an alpha channel.
    png_set_expand(png);
    // Drops the low byte without rounding, so a 16-bit sample 0x12FF becomes 0x12. The decoder
    // under test is held to the same rule.
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte after the colours where the picture has no alpha by now; alpha
    // that came from the file or from tRNS is kept.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transformations requested above to the info struct. The row size read afterwards
    // is that of the RGBA output, not of the file, so this has to follow the png_set calls.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Confirms that the transformations ended in 4 bytes per pixel, on which the buffer size and
    // the row pointers below rely.
    EXPECT_EQ(png_get_rowbytes(png, info), width * 4);
    rgba.resize(static_cast<size_t>(width) * height * 4);
    // The pointers are taken after the resize, because a resize may move the buffer.
    for (png_uint_32 y = 0; y < height; ++y)
        rowPointers.push_back(rgba.data() + y * width * 4);
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return rgba;
}

// Reads one sample from a packed row. The index counts samples, not pixels, so in an RGB row 0, 1
// and 2 are the colours of pixel 0.
unsigned sampleOf(const Picture& picture, const unsigned char* row, int index)
{
    const int depth = picture.bitDepth;
    // PNG stores 16-bit samples with the high byte first.
    if (depth == 16)
        return (row[2 * index] << 8) | row[2 * index + 1];
    if (depth == 8)
        return row[index];
    // Low depths fill each byte from its high bits down. At depth 2, index 5 starts at bit 10, so
    // byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
    const int bit = index * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
}

// Counterpart of sampleOf for depths up to 8; at 16 the shift would be negative. The value must
// fit the depth, as it is not masked and would spill into the neighbouring samples.
void setSample(Picture& picture, unsigned char* row, int index, unsigned value)
{
    const int depth = picture.bitDepth;
    const int bit = index * depth;
    const int shift = 8 - depth - bit % 8;
    // Clears the sample's own bits before setting them and leaves the others in the byte alone. At
    // depth 4, index 3 starts at bit 12, the shift is 0, and the low half of byte 1 is replaced.
    row[bit / 8] = static_cast<unsigned char>((row[bit / 8] & ~(((1 << depth) - 1) << shift)) | (value << shift));
}

// Random samples; a keyed picture takes its key from pixel 0 and repeats that pixel often.
Picture randomPicture(int colorType, int bitDepth, int width, int height, bool interlaced, bool transparent,
                      std::mt19937& rng)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = colorType;
    picture.bitDepth = bitDepth;
    picture.interlaced = interlaced;
    // Sized after width, height, type and depth are set, since rowBytes() is computed from them.
    picture.rows.resize(picture.rowBytes() * height);
    if (colorType == 3) {
        // Except at 1 bit the palette is smaller than the depth allows: 3 entries at 2 bits, 15 at
        // 4 bits, 200 at 8 bits. The indices drawn below stay under this count, so the picture is
        // valid.
        const int entries = bitDepth == 8 ? 200 : bitDepth == 1 ? 2 : (1 << bitDepth) - 1;
        // A braced list is evaluated from left to right, which fixes the order of the rng calls
        // and so the colours that a seed gives.
        for (int i = 0; i < entries; ++i)
            picture.palette.push_back(png_color{static_cast<png_byte>(rng()), static_cast<png_byte>(rng()),
                                                static_cast<png_byte>(rng())});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                setSample(picture, picture.rows.data() + y * picture.rowBytes(), x, rng() % entries);
        if (transparent) {
            // Between 1 and `entries` values, so the tRNS chunk is often shorter than the palette
            // and the remaining entries must come out opaque.
            picture.paletteAlpha.resize(1 + rng() % entries);
            for (unsigned char& alpha : picture.paletteAlpha)
                alpha = static_cast<unsigned char>(rng());
            // Makes sure that at least one entry is not opaque, even if the random values happened
            // to be 255.
            picture.paletteAlpha[0] = 0;
        }
        return picture;
    }
    // Fills whole bytes, so at low depths the unused bits at the end of a row are random too and
    // must not influence the decoded pixels.
    for (unsigned char& byte : picture.rows)
        byte = static_cast<unsigned char>(rng());
    if (!transparent)
        return picture;
    // Reached for grey and RGB alone: the callers ask for no transparency with types 4 and 6,
    // where PNG forbids a tRNS chunk.
    picture.keyed = true;
    const unsigned char* first = picture.rows.data();
    if (colorType == 0) {
        picture.key.gray = static_cast<png_uint_16>(sampleOf(picture, first, 0));
    } else {
        picture.key.red = static_cast<png_uint_16>(sampleOf(picture, first, 0));
        picture.key.green = static_cast<png_uint_16>(sampleOf(picture, first, 1));
        picture.key.blue = static_cast<png_uint_16>(sampleOf(picture, first, 2));
    }
    // Pixels below 8 bits share bytes and cannot be copied this way. They have at most 16 values,
    // so the key tends to recur by chance.
    if (bitDepth >= 8) {
        const size_t pixelBytes = static_cast<size_t>(channelsOf(colorType)) * bitDepth / 8;
        // Copies pixel 0 over each fifth pixel. In a picture 37 wide, p = 40 is row 1, column 3. A
        // 1 x 1 picture skips the loop, and its single pixel is the key itself.
        for (size_t p = 5; p < static_cast<size_t>(width) * height; p += 5) {
            const size_t at = (p / width) * picture.rowBytes() + (p % width) * pixelBytes;
            std::memcpy(picture.rows.data() + at, first, pixelBytes);
        }
    }
    return picture;
}

::testing::AssertionResult samePixels(const unsigned char* decoded, const Bytes& expected)
{
    // Checked first, so a refused picture is reported as a failure instead of being read through a
    // null pointer.
    if (!decoded)
        return ::testing::AssertionFailure() << "decodePNG returned null";
    // The length comes from `expected`, because the raw pointer carries none; the decoded buffer
    // must hold at least that many bytes. The first difference ends the comparison: byte 10 is
    // reported as pixel 2, channel 2.
    for (size_t i = 0; i < expected.size(); ++i)
        if (decoded[i] != expected[i])
            return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << i % 4 << ": decoded "
                                                 << int(decoded[i]) << ", libpng " << int(expected[i]);
    return ::testing::AssertionSuccess();
}

// A colour type and bit depth pair, the parameter of the comparison with libpng.
struct Format {
    int colorType;
    int bitDepth;
};

// Turns a format into the test's suffix, such as GreyAlpha16 for {4, 16}. The table is indexed by
// colour type; 1 and 5 are empty because PNG has no such types. The names have to differ, as
// GoogleTest rejects duplicates.
std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    static const char* const names[] = {"Grey", "", "Rgb", "Palette", "GreyAlpha", "", "Rgba"};
    return std::string(names[info.param.colorType]) + std::to_string(info.param.bitDepth);
}

class PngDecoderPeerTest : public ::testing::TestWithParam<Format> {};

// Encodes random pictures with libpng, decodes each stream with libpng and with PngDecoder, and
// compares the RGBA bytes. A format runs through 3 sizes, 2 layouts and 8 encodings, which makes
// 48 pictures, or 96 where tRNS is allowed.
TEST_P(PngDecoderPeerTest, DecodesLikeLibpng)
{
    const Format format = GetParam();
    // The seed is fixed by the format, for example 616 for RGBA at 16 bits, so a failure can be
    // repeated and the formats get different pictures.
    std::mt19937 rng(static_cast<unsigned>(format.colorType * 100 + format.bitDepth));
    const bool transparencyAllowed = format.colorType != 4 && format.colorType != 6;
    // The small sizes leave Adam7 passes without pixels: 1 x 1 fills just the first, and 3 x 2 has
    // nothing in passes 2, 3 and 5. A width of 37 makes rows at 1, 2 and 4 bits end inside a byte.
    const int sizes[][2] = {{1, 1}, {3, 2}, {37, 23}};
    PngDecoder decoder;  // one decoder for every picture: nothing may leak from one decode into the next
    for (const auto& size : sizes) {
        for (bool interlaced : {false, true}) {
            for (bool transparent : {false, true}) {
                if (transparent && !transparencyAllowed)
                    continue;
                for (const Encoding& encoding : kEncodings) {
                    SCOPED_TRACE(::testing::Message() << size[0] << "x" << size[1] << (interlaced ? " Adam7" : "")
                                                      << (transparent ? " tRNS " : " ") << encoding.name);
                    const Picture picture = randomPicture(format.colorType, format.bitDepth, size[0], size[1],
                                                          interlaced, transparent, rng);
                    const Bytes stream = encodeWithLibpng(picture, encoding);
                    const Bytes expected = decodeWithLibpng(stream);
                    unsigned long width = 0, height = 0;
                    // Starts as the opposite of the expected answer, so the check below passes
                    // only if the decoder sets the flag.
                    bool hasAlpha = !transparent;
                    unsigned char* decoded = decoder.decodePNG(width, height, hasAlpha, stream.data(), stream.size());
                    EXPECT_EQ(decoder.error, 0);
                    EXPECT_EQ(width, static_cast<unsigned long>(size[0]));
                    EXPECT_EQ(height, static_cast<unsigned long>(size[1]));
                    // The flag reports transparency from tRNS, not an alpha channel: for types 4
                    // and 6 `transparent` is false here, and hasAlpha has to be false as well.
                    EXPECT_EQ(hasAlpha, transparent);
                    EXPECT_TRUE(samePixels(decoded, expected));
                    // The decoder hands over an array that the caller must free. After a failed
                    // decode this is a null pointer, on which delete[] does nothing.
                    delete[] decoded;
                }
            }
        }
    }
}

// These 15 pairs are the combinations of colour type and depth that PNG permits.
INSTANTIATE_TEST_SUITE_P(AllFormats, PngDecoderPeerTest,
                         ::testing::Values(Format{0, 1}, Format{0, 2}, Format{0, 4}, Format{0, 8}, Format{0, 16},
                                           Format{2, 8}, Format{2, 16}, Format{3, 1}, Format{3, 2}, Format{3, 4},
                                           Format{3, 8}, Format{4, 8}, Format{4, 16}, Format{6, 8}, Format{6, 16}),
                         formatName);

// ---- hand-made streams ----

// A zlib header with a correct check value around raw DEFLATE bytes.
Bytes zlibAround(const Bytes& deflate, unsigned char cmf = 0x78, unsigned char flagBits = 0)
{
    // flagBits must leave the low five bits clear, since the check value is added into them. No
    // Adler-32 is appended after the data, so the stream ends with the DEFLATE bytes given.
    unsigned char flg = flagBits;
    // Makes cmf * 256 + flg a multiple of 31, as zlib requires. For 0x78 and 0 the remainder is
    // 30, so 1 is added and the header is 78 01. With flag 0x20 the remainder is already 0, and
    // the outer % 31 turns the 31 into 0.
    flg = static_cast<unsigned char>(flg + (31 - (cmf * 256 + flg) % 31) % 31);
    Bytes out{cmf, flg};
    out.insert(out.end(), deflate.begin(), deflate.end());
    return out;
}

// A 1 x 1 8-bit grey picture whose only IDAT holds the given zlib stream.
Bytes greyPixelWithIdat(const Bytes& zlib) { return pngOf(ihdr(1, 1, 8, 0), {chunk("IDAT", zlib)}); }

// DEFLATE bits: values least significant bit first, Huffman codes most significant bit first.
struct BitWriter {
    // The calls chain by returning the writer. `used` counts the bits written so far, and its
    // value modulo 8 is the next free position in the last byte.
    Bytes bytes;
    unsigned used = 0;

    BitWriter& bits(unsigned value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i, ++used) {
            // A new zero byte is started only when a bit needs it, so the bits left over at the
            // end of the last byte stay 0.
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() = static_cast<unsigned char>(bytes.back() | (((value >> i) & 1) << (used % 8)));
        }
        return *this;
    }
    // Sends the bits one at a time from the top, since bits() alone would reverse them: code(30,
    // 5) writes 1, 1, 1, 1, 0.
    BitWriter& code(unsigned value, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            bits((value >> i) & 1, 1);
        return *this;
    }
    // The fixed literal/length code of DEFLATE, in its four ranges. Symbol 65 becomes 0x71 in 8
    // bits and 257 becomes 1 in 7 bits. Symbols 286 and 287 have codes as well although they stand
    // for no length, which one of the bad cases uses.
    BitWriter& fixedSymbol(unsigned symbol)
    {
        if (symbol < 144)
            return code(0x30 + symbol, 8);
        if (symbol < 256)
            return code(0x190 + symbol - 144, 9);
        if (symbol < 280)
            return code(symbol - 256, 7);
        return code(0xC0 + symbol - 280, 8);
    }
    // Starts at the next byte boundary, as the contents of a stored block must; the rest of the
    // current byte is left as zero padding. `used` is moved to the end, so later bits open a new
    // byte.
    BitWriter& raw(const Bytes& data)
    {
        bytes.insert(bytes.end(), data.begin(), data.end());
        used = static_cast<unsigned>(bytes.size() * 8);
        return *this;
    }
};

// A final block (1 bit) of type 1 (2 bits). The chained calls return a reference to the temporary,
// and the return by value copies it before it is destroyed.
BitWriter fixedBlock() { return BitWriter().bits(1, 1).bits(1, 2); }
BitWriter storedBlock() { return BitWriter().bits(1, 1).bits(0, 2); }

// A final dynamic block with 257 literal/length and 1 distance code, whose code-length code gives
// length 1 to two symbols of {16, 17, 18, 0} (the first four in transmission order), 0 to the others.
BitWriter dynamicBlock(unsigned len16, unsigned len17, unsigned len18, unsigned len0)
{
    // The zero fields are counts stored less 257, 1 and 4. Codes of equal length go to the symbols
    // in ascending order: with len18 and len0 at 1, symbol 0 gets code 0 and symbol 18 gets code
    // 1, so code(1, 1) followed by 7 bits is a run of zero lengths. With len16 and len0, code 1
    // means symbol 16 instead.
    return BitWriter().bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4).bits(len16, 3).bits(len17, 3).bits(
        len18, 3).bits(len0, 3);
}

// A damaged stream, the name shown when it fails, and the value expected in PngDecoder::error.
struct BadCase {
    const char* name;
    Bytes stream;
    int error;
};

// Builds one stream per defect. Outside its defect each stream has to be right up to the point of
// refusal, or another code would be reported first.
std::vector<BadCase> badCases()
{
    const Bytes good = greyPixelWithIdat(zlibOf({0, 0x80}));
    Bytes noSignature = good;
    noSignature[0] = 0;
    Bytes notIhdr = good;
    // Bytes 0 to 7 are the signature, 8 to 11 the length and 12 to 15 the type, so this turns IHDR
    // into IHDX.
    notIhdr[15] = 'X';
    // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13, CRC 4.
    const Bytes headerOnly(good.begin(), good.begin() + 33);
    Bytes cutChunkHeader = headerOnly;
    cutChunkHeader.insert(cutChunkHeader.end(), {0, 0, 0, 2, 'I'});
    // A length of 2^31 is one above what PNG allows. The 8 bytes after the type are enough for a
    // complete chunk frame, so the length is what gets refused and not a cut header.
    Bytes hugeChunk = headerOnly;
    hugeChunk.insert(hugeChunk.end(), {0x80, 0, 0, 0, 't', 'E', 'X', 't', 1, 2, 3, 4, 5, 6, 7, 8});
    Bytes overlongChunk = headerOnly;
    overlongChunk.insert(overlongChunk.end(), {0, 0, 0, 100, 't', 'E', 'X', 't', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const Bytes twoColours(6, 0x40);

    // In the dynamic blocks, symbol 18 stands for 11 zero lengths plus its 7 extra bits. "no end
    // code" writes 138 + 120 = 258 lengths, exactly 257 + 1, so symbol 256 has none. "past the
    // last code" writes 138 + 138 = 276, which is too many. "symbol cut" leaves 5 padding bits
    // where the shortest fixed code needs 7, and "distance extra bits cut" leaves 1 bit where
    // distance code 29 needs 13. "distance before the output" copies from distance 1 before any
    // byte has been written.
    return {
        {"empty input", Bytes(), 48},
        {"28 bytes", Bytes(good.begin(), good.begin() + 28), 27},
        {"no signature", noSignature, 28},
        {"first chunk not IHDR", notIhdr, 29},
        {"colour type 5", pngOf(ihdr(1, 1, 8, 5), {}), 31},
        {"RGB at 4 bits", pngOf(ihdr(1, 1, 4, 2), {}), 37},
        {"palette at 16 bits", pngOf(ihdr(1, 1, 16, 3), {}), 37},
        {"grey at 3 bits", pngOf(ihdr(1, 1, 3, 0), {}), 37},
        {"compression method 1", pngOf(ihdr(1, 1, 8, 0, 1), {}), 32},
        {"filter method 1", pngOf(ihdr(1, 1, 8, 0, 0, 1), {}), 33},
        {"interlace method 2", pngOf(ihdr(1, 1, 8, 0, 0, 0, 2), {}), 34},
        {"width 0", pngOf(ihdr(0, 1, 8, 0), {}), PngDecoder::kErrorImageEmpty},
        {"height 0", pngOf(ihdr(1, 0, 8, 0), {}), PngDecoder::kErrorImageEmpty},
        {"width above the limit", pngOf(ihdr(PngDecoder::kMaxSide + 1, 1, 8, 0), {}), PngDecoder::kErrorImageTooLarge},
        {"height 2^32-1", pngOf(ihdr(1, 0xFFFFFFFFUL, 8, 0), {}), PngDecoder::kErrorImageTooLarge},
        {"too many pixels", pngOf(ihdr(4097, 4097, 1, 0), {}), PngDecoder::kErrorImageTooLarge},
        {"input ends in a chunk header", cutChunkHeader, 30},
        {"chunk length 2^31", hugeChunk, 63},
        {"chunk data past the end", overlongChunk, 35},
        {"PLTE of 257 entries", pngOf(ihdr(1, 1, 8, 3), {chunk("PLTE", Bytes(3 * 257, 1))}), 38},
        {"tRNS longer than the palette",
         pngOf(ihdr(1, 1, 8, 3), {chunk("PLTE", twoColours), chunk("tRNS", {1, 2, 3})}), 39},
        {"tRNS before PLTE", pngOf(ihdr(1, 1, 8, 3), {chunk("tRNS", {1})}), 39},
        {"grey tRNS of 3 bytes", pngOf(ihdr(1, 1, 8, 0), {chunk("tRNS", {0, 1, 2})}), 40},
        {"RGB tRNS of 2 bytes", pngOf(ihdr(1, 1, 8, 2), {chunk("tRNS", {0, 1})}), 41},
        {"tRNS in grey-alpha", pngOf(ihdr(1, 1, 8, 4), {chunk("tRNS", {0, 1})}), 42},
        {"tRNS in RGBA", pngOf(ihdr(1, 1, 8, 6), {chunk("tRNS", {0, 1})}), 42},
        {"unknown critical chunk", pngOf(ihdr(1, 1, 8, 0), {chunk("ABCD", {1})}), 69},
        {"no IDAT", pngOf(ihdr(1, 1, 8, 0), {}), 53},
        {"1-byte zlib stream", greyPixelWithIdat({0x78}), 53},
        {"zlib check value", greyPixelWithIdat({0x78, 0x00, 0x03, 0x00}), 24},
        {"zlib method 7", greyPixelWithIdat(zlibAround({0x03, 0x00}, 0x77)), 25},
        {"zlib window 64K", greyPixelWithIdat(zlibAround({0x03, 0x00}, 0x88)), 25},
        {"zlib preset dictionary", greyPixelWithIdat(zlibAround({0, 0, 0, 0, 0}, 0x78, 0x20)), 26},
        {"block type 3", greyPixelWithIdat(zlibAround(BitWriter().bits(1, 1).bits(3, 2).bytes)), 20},
        {"no block at all", greyPixelWithIdat(zlibAround(Bytes())), 52},
        {"no final block", greyPixelWithIdat(zlibAround(BitWriter().bits(0, 3).raw({0, 0, 0xFF, 0xFF}).bytes)), 52},
        {"stored header cut", greyPixelWithIdat(zlibAround(storedBlock().raw({2, 0}).bytes)), 52},
        {"stored NLEN wrong", greyPixelWithIdat(zlibAround(storedBlock().raw({2, 0, 0xFD, 0xFE, 0, 1}).bytes)), 21},
        {"stored data cut", greyPixelWithIdat(zlibAround(storedBlock().raw({5, 0, 0xFA, 0xFF, 0, 1}).bytes)), 23},
        {"symbol cut", greyPixelWithIdat(zlibAround(fixedBlock().bytes)), 10},
        {"code outside the tree", greyPixelWithIdat(zlibAround(dynamicBlock(0, 0, 1, 0).code(1, 1).bytes)), 11},
        {"distance code 30",
         greyPixelWithIdat(zlibAround(fixedBlock().fixedSymbol(65).fixedSymbol(257).code(30, 5).bytes)), 18},
        {"dynamic header cut", greyPixelWithIdat(zlibAround(BitWriter().bits(1, 1).bits(2, 2).bytes)), 49},
        {"code-length repeat cut", greyPixelWithIdat(zlibAround(dynamicBlock(0, 0, 1, 1).code(1, 1).bytes)), 50},
        {"distance extra bits cut",
         greyPixelWithIdat(zlibAround(fixedBlock().fixedSymbol(65).fixedSymbol(257).code(29, 5).bytes)), 51},
        {"over-subscribed code-length code", greyPixelWithIdat(zlibAround(dynamicBlock(1, 1, 1, 0).bytes)), 55},
        {"no end code",
         greyPixelWithIdat(zlibAround(dynamicBlock(0, 0, 1, 1).code(1, 1).bits(127, 7).code(1, 1).bits(109, 7).bytes)),
         64},
        {"code-length repeat past the last code",
         greyPixelWithIdat(zlibAround(dynamicBlock(0, 0, 1, 1).code(1, 1).bits(127, 7).code(1, 1).bits(127, 7).bytes)),
         PngDecoder::kErrorRepeatPastEnd},
        {"repeat of no length", greyPixelWithIdat(zlibAround(dynamicBlock(1, 0, 0, 1).code(1, 1).bits(0, 2).bytes)),
         PngDecoder::kErrorRepeatWithoutPrevious},
        {"length symbol 286", greyPixelWithIdat(zlibAround(fixedBlock().fixedSymbol(286).bytes)),
         PngDecoder::kErrorInvalidLengthSymbol},
        {"distance before the output",
         greyPixelWithIdat(zlibAround(fixedBlock().fixedSymbol(257).code(0, 5).fixedSymbol(256).bytes)),
         PngDecoder::kErrorDistanceTooFar},
        {"more data than the picture", greyPixelWithIdat(zlibOf({0, 0x80, 0x80})), PngDecoder::kErrorDecompressedTooLong},
        {"less data than the picture", greyPixelWithIdat(zlibOf({0})), PngDecoder::kErrorDecompressedTooShort},
        {"filter type 5", greyPixelWithIdat(zlibOf({5, 0x80})), 36},
        {"palette index beyond the palette",
         pngOf(ihdr(1, 1, 8, 3), {chunk("PLTE", twoColours), chunk("IDAT", zlibOf({0, 2}))}),
         PngDecoder::kErrorPaletteIndex},
        {"index into a missing palette", pngOf(ihdr(1, 1, 8, 3), {chunk("IDAT", zlibOf({0, 0}))}),
         PngDecoder::kErrorPaletteIndex},
    };
}

// The decoder trusts nothing in its stream: every read or write out of bounds, a palette index
// beyond the palette, and a picture over 16384 on a side or 4096 x 4096 pixels, which no handset
// shows, is refused with a code of its own (13, 16, 17, 19, 46, 54, 83, 91 to 93).
TEST(PngDecoderTest, RefusesDamagedStreamsWithTheirCode)
{
    // The reference stream itself must decode, or every case below would fail for the wrong reason.
    const Bytes good = greyPixelWithIdat(zlibOf({0, 0x80}));
    PngDecoder decoder;
    unsigned long width = 0, height = 0;
    bool hasAlpha = false;
    unsigned char* pixels = decoder.decodePNG(width, height, hasAlpha, good.data(), good.size());
    ASSERT_NE(pixels, nullptr);
    // The grey sample is repeated in the three colours and the alpha is opaque.
    EXPECT_EQ(Bytes(pixels, pixels + 4), (Bytes{0x80, 0x80, 0x80, 0xFF}));
    delete[] pixels;

    // The decoder that has just succeeded is used for each case in turn, so a code left over from
    // an earlier decode would show up as a mismatch.
    for (const BadCase& bad : badCases()) {
        SCOPED_TRACE(bad.name);
        pixels = decoder.decodePNG(width, height, hasAlpha, bad.stream.data(), bad.stream.size());
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(decoder.error, bad.error);
        // Frees the pixels if a damaged stream was decoded after all; on the expected null it does
        // nothing.
        delete[] pixels;
    }
}

// Cuts one valid stream at each length from 0 to one byte short. Even a stream that lacks just the
// last CRC byte of IEND must be refused.
TEST(PngDecoderTest, EveryTruncationFails)
{
    std::mt19937 rng(5);
    // A 4-bit palette picture with tRNS and Adam7, so the cuts also fall inside the PLTE and tRNS
    // chunks.
    const Bytes stream = encodeWithLibpng(randomPicture(3, 4, 19, 11, true, true, rng), kEncodings[7]);
    PngDecoder decoder;
    for (size_t length = 0; length < stream.size(); ++length) {
        unsigned long width = 0, height = 0;
        bool hasAlpha = false;
        unsigned char* pixels = decoder.decodePNG(width, height, hasAlpha, stream.data(), length);
        EXPECT_EQ(pixels, nullptr) << "prefix of " << length << " bytes";
        EXPECT_NE(decoder.error, 0) << "prefix of " << length << " bytes";
        delete[] pixels;
    }
}

// A chunk taken out of a stream. The CRC is not kept, so writing the chunk again means building it
// anew.
struct Chunk {
    std::string type;
    Bytes data;
};

// Splits a stream into its chunks, starting after the 8-byte signature. It expects a well-formed
// stream: the length field is not compared with the bytes that are left.
std::vector<Chunk> chunksOf(const Bytes& stream)
{
    std::vector<Chunk> chunks;
    for (size_t pos = 8; pos + 12 <= stream.size();) {
        // The top byte is widened first, because shifting a value of 0x80 or more by 24 would not
        // fit an int.
        const size_t length = (size_t(stream[pos]) << 24) | (stream[pos + 1] << 16) | (stream[pos + 2] << 8) |
                              stream[pos + 3];
        chunks.push_back({std::string(stream.begin() + pos + 4, stream.begin() + pos + 8),
                          Bytes(stream.begin() + pos + 8, stream.begin() + pos + 8 + length)});
        // 12 bytes are the length, type and CRC fields around the data, so even an empty chunk
        // such as IEND moves the position on.
        pos += 12 + length;
    }
    return chunks;
}

// The stream again with `extra` put in front of the first IDAT and the image data cut into IDATs of
// at most idatBytes bytes each.
Bytes rechunked(const Bytes& stream, size_t idatBytes, const std::vector<Bytes>& extra = {})
{
    // `out` begins with the signature, which chunksOf leaves out. `zlib` collects the data of the
    // IDAT chunks, which together form a single zlib stream.
    Bytes zlib, out(stream.begin(), stream.begin() + 8);
    std::vector<Chunk> chunks = chunksOf(stream);
    for (const Chunk& c : chunks)
        if (c.type == "IDAT")
            zlib.insert(zlib.end(), c.data.begin(), c.data.end());
    // The whole image data goes out at the first IDAT. Later ones leave `piece` empty and so
    // vanish from the result.
    bool idatWritten = false;
    for (const Chunk& c : chunks) {
        Bytes piece;
        if (c.type != "IDAT") {
            piece = chunk(c.type.c_str(), c.data);
        } else if (!idatWritten) {
            idatWritten = true;
            for (const Bytes& e : extra)
                piece.insert(piece.end(), e.begin(), e.end());
            // 2500 bytes with idatBytes 1000 become pieces of 1000, 1000 and 500. idatBytes must
            // not be 0, or the loop would never advance.
            for (size_t at = 0; at < zlib.size(); at += idatBytes) {
                const Bytes part(zlib.begin() + at, zlib.begin() + std::min(zlib.size(), at + idatBytes));
                const Bytes idat = chunk("IDAT", part);
                piece.insert(piece.end(), idat.begin(), idat.end());
            }
        }
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// Holds one valid 24 x 17 RGBA stream and its pixels as libpng reads them. The tests alter the
// stream in ways that must leave the pixels unchanged, or that must be refused.
class PngDecoderStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937 rng(11);
        stream = encodeWithLibpng(randomPicture(6, 8, 24, 17, false, false, rng), kEncodings[7]);
        expected = decodeWithLibpng(stream);
    }

    ::testing::AssertionResult decodesToExpected(const Bytes& variant)
    {
        // A new decoder for each variant, so the result depends on that stream alone.
        PngDecoder decoder;
        unsigned long width = 0, height = 0;
        bool hasAlpha = false;
        unsigned char* pixels = decoder.decodePNG(width, height, hasAlpha, variant.data(), variant.size());
        ::testing::AssertionResult result = samePixels(pixels, expected);
        // The result already holds its message as text, so the pixels can be freed before it is
        // returned.
        delete[] pixels;
        if (!result)
            result << " (error " << decoder.error << ")";
        return result;
    }

    Bytes stream, expected;
};

TEST_F(PngDecoderStreamTest, ManyOneByteIdatChunksDecode)
{
    const Bytes split = rechunked(stream, 1);
    size_t idats = 0;
    for (const Chunk& c : chunksOf(split))
        idats += c.type == "IDAT";
    // Guards the test itself: with more than 255 chunks, a chunk count held in one byte would
    // wrap.
    ASSERT_GT(idats, 255u);
    EXPECT_TRUE(decodesToExpected(split));
}

TEST_F(PngDecoderStreamTest, WrongChunkCrcsStillDecode)
{
    Bytes damaged = stream;
    damaged[29] ^= 0xFF;  // the IHDR's CRC
    damaged[damaged.size() - 1] ^= 0xFF;  // the IEND's CRC
    // The first IDAT starts at 33, after the signature and IHDR. Its 8 bytes of length and type
    // and then its data come before the CRC. This holds only if the second chunk is the IDAT,
    // which the next line checks.
    const size_t firstIdatCrc = 33 + 8 + chunksOf(stream)[1].data.size();
    ASSERT_EQ(chunksOf(stream)[1].type, "IDAT");
    damaged[firstIdatCrc] ^= 0x55;
    EXPECT_TRUE(decodesToExpected(damaged));
}

TEST_F(PngDecoderStreamTest, AncillaryChunkIsSkippedCriticalOneFails)
{
    // The case of the first letter decides: lower case marks a chunk that a decoder may skip,
    // upper case one that it has to understand. The same five bytes are therefore ignored as teSt
    // and refused as TeSt.
    EXPECT_TRUE(decodesToExpected(rechunked(stream, 1000, {chunk("teSt", {1, 2, 3, 4, 5})})));
    const Bytes critical = rechunked(stream, 1000, {chunk("TeSt", {1, 2, 3, 4, 5})});
    PngDecoder decoder;
    unsigned long width = 0, height = 0;
    bool hasAlpha = false;
    EXPECT_EQ(decoder.decodePNG(width, height, hasAlpha, critical.data(), critical.size()), nullptr);
    EXPECT_EQ(decoder.error, 69);
}

TEST(PngDecoderTest, PaletteEntryWithAlphaZero)
{
    const Bytes stream = pngOf(ihdr(1, 1, 8, 3),
                               {chunk("PLTE", {10, 20, 30}), chunk("tRNS", {0}), chunk("IDAT", zlibOf({0, 0}))});
    PngDecoder decoder;
    unsigned long width = 0, height = 0;
    bool hasAlpha = false;
    unsigned char* pixels = decoder.decodePNG(width, height, hasAlpha, stream.data(), stream.size());
    ASSERT_NE(pixels, nullptr);
    // The colour of a fully transparent entry is kept as it stands in the palette and is not
    // cleared to 0.
    EXPECT_EQ(Bytes(pixels, pixels + 4), (Bytes{10, 20, 30, 0}));
    EXPECT_TRUE(hasAlpha);
    delete[] pixels;
}

TEST(PngDecoderTest, SixteenBitGreyKeyComparesAllSixteenBits)
{
    // Both pixels share the high byte 0x12 that the output keeps; only the first equals the key.
    const Bytes stream = pngOf(ihdr(2, 1, 16, 0), {chunk("tRNS", {0x12, 0x34}),
                                                   chunk("IDAT", zlibOf({0, 0x12, 0x34, 0x12, 0x35}))});
    PngDecoder decoder;
    unsigned long width = 0, height = 0;
    bool hasAlpha = false;
    unsigned char* pixels = decoder.decodePNG(width, height, hasAlpha, stream.data(), stream.size());
    ASSERT_NE(pixels, nullptr);
    // Comparing only the high bytes would make both pixels transparent; here the second one has to
    // stay opaque.
    EXPECT_EQ(Bytes(pixels, pixels + 8), (Bytes{0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 0xFF}));
    delete[] pixels;
}

// Compares the decoder with itself: the same samples, written once row by row and once in Adam7
// passes, must give equal output.
TEST(PngDecoderTest, InterlacedTwinDecodesToTheSamePixels)
{
    for (int colorType : {0, 3, 6}) {
        SCOPED_TRACE(colorType);
        std::mt19937 rng(3);
        // Grey and palette run at 2 bits, where the passes have to pick pixels out of shared
        // bytes, and RGBA at 16 bits. Neither 29 nor 31 is a multiple of 8, so the Adam7 pattern
        // is cut off at the right and bottom edges.
        Picture picture = randomPicture(colorType, colorType == 6 ? 16 : 2, 29, 31, false, false, rng);
        const Bytes plain = encodeWithLibpng(picture, kEncodings[7]);
        // Only the flag changes. The samples are kept, so the two streams differ in layout and not
        // in picture.
        picture.interlaced = true;
        const Bytes interlaced = encodeWithLibpng(picture, kEncodings[7]);
        PngDecoder decoder;
        unsigned long width = 0, height = 0;
        bool hasAlpha = false;
        unsigned char* fromPlain = decoder.decodePNG(width, height, hasAlpha, plain.data(), plain.size());
        unsigned char* fromInterlaced = decoder.decodePNG(width, height, hasAlpha, interlaced.data(), interlaced.size());
        // Needed before the comparison, which builds a Bytes from this pointer. A null
        // fromInterlaced is reported by samePixels itself.
        ASSERT_NE(fromPlain, nullptr);
        EXPECT_TRUE(samePixels(fromInterlaced, Bytes(fromPlain, fromPlain + 29 * 31 * 4)));
        delete[] fromPlain;
        delete[] fromInterlaced;
    }
}
}
