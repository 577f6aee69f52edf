// PNG stream to 32-bit RGBA pixels, with its own zlib/DEFLATE inflater; every read is checked against the input.
#pragma once
#include <cstddef>

class PngDecoder {
public:
    // Codes this decoder adds to the standard ones; each is set in `error`.
    enum {
        kErrorRepeatPastEnd = 13,          // a code-length repeat runs past the last code
        kErrorInvalidLengthSymbol = 16,    // literal/length symbol 286 or 287
        kErrorDecompressedTooLong = 17,    // the zlib stream holds more bytes than the image needs
        kErrorDistanceTooFar = 19,         // a back-reference reaches before the start of the output
        kErrorPaletteIndex = 46,           // a pixel's palette index lies beyond the palette
        kErrorRepeatWithoutPrevious = 54,  // code-length repeat 16 before any length was given
        kErrorOutOfMemory = 83,
        kErrorDecompressedTooShort = 91,   // the zlib stream ends before the image is complete
        kErrorImageTooLarge = 92,          // a side above kMaxSide or more than kMaxPixels pixels
        kErrorImageEmpty = 93              // width or height 0
    };
    // A handset never shows more; anything larger is damaged or hostile data.
    static const unsigned long kMaxSide = 16384;
    static const unsigned long kMaxPixels = 4096UL * 4096UL;

    struct Info {
        unsigned long width = 0, height = 0, colorType = 0, bitDepth = 0;
        unsigned long compressionMethod = 0, filterMethod = 0, interlaceMethod = 0;
        unsigned long key_r = 0, key_g = 0, key_b = 0;
        bool key_defined = false;
        unsigned char* palette = nullptr;  // 4 bytes per entry: red, green, blue, alpha
        unsigned int palette_size = 0;     // in bytes
        bool has_alpha = false;
    };

    // Canonical Huffman code of at most kMaxCodes symbols, decoded bit by bit through a node table.
    class HuffmanTree {
    public:
        static const unsigned kMaxCodes = 288;
        // Returns 0 or the error code of a code that cannot form a tree.
        int makeFromLengths(const unsigned* bitlen, unsigned numcodes);
        // Follows one bit from node treepos; decoded tells whether result is a symbol.
        int decode(bool& decoded, unsigned& result, unsigned& treepos, unsigned bit) const;

    private:
        static const unsigned short kUnfilled = 0xFFFF;
        unsigned numcodes_ = 0;
        unsigned short tree2d_[2 * kMaxCodes] = {};
    };

    // DEFLATE (RFC 1951) into an output that grows on demand up to a fixed limit.
    class Inflator {
    public:
        ~Inflator();
        void inflate(const unsigned char* in, size_t in_size, size_t out_limit);
        // Hands the output over to the caller, who frees it with delete[].
        unsigned char* takeOutput();

        unsigned char* out = nullptr;
        size_t out_size = 0;
        int error = 0;
        HuffmanTree codetree, codetreeD, codelengthcodetree;

    private:
        bool readBit(unsigned& bit);
        bool readBits(unsigned count, unsigned& value);
        unsigned decodeSymbol(const HuffmanTree& tree);
        bool reserve(size_t extra);
        void inflateStored();
        void inflateHuffmanBlock(unsigned btype);
        void generateFixedTrees();
        void readDynamicTrees();

        const unsigned char* in_ = nullptr;
        size_t inSize_ = 0, bitPos_ = 0, outCapacity_ = 0, outLimit_ = 0;
    };

    // The zlib (RFC 1950) wrapper: header checks around the inflater; Adler-32 is not checked.
    class Zlib {
    public:
        int decompress(Inflator& inflator, const unsigned char* in, size_t in_size, size_t out_limit);
    };

    PngDecoder() = default;
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Returns width x height RGBA pixels (caller frees with delete[]) or null with `error` set.
    unsigned char* decodePNG(unsigned long& image_width, unsigned long& image_height, bool& has_alpha,
                             const unsigned char* in_png, unsigned long in_size);

    Info info;
    int error = 0;

private:
    unsigned char* decode(const unsigned char* in, size_t size);
    void readHeader(const unsigned char* in, size_t size);
    unsigned char* readChunks(const unsigned char* in, size_t size, size_t& idat_size);
    void readPalette(const unsigned char* data, size_t length);
    void readTransparency(const unsigned char* data, size_t length);
    size_t bitsPerPixel() const;
    size_t scanlineBytes() const;
    void unfilterPass(unsigned char* rows, size_t rowBytes, unsigned long rowCount);
    void convertPass(const unsigned char* rows, size_t rowBytes, unsigned long passWidth,
                     unsigned long passHeight, int pass, unsigned char* rgba);
    bool toRGBA(const unsigned char* row, unsigned long x, unsigned char* pixel);
    void releasePalette();
};
