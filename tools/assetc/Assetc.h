// The asset compiler's builder registry: each resource file is made by one builder in its own source file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// The font and text packages keep their 16-bit fields big-endian.
inline void putBe16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
// Whether a value fits a signed byte of a descriptor.
inline bool fitsSigned8(int v) { return v >= -128 && v <= 127; }

// A builder reads its sources under assetsDir and fills the elements of its pack in order;
// a preview writes PNG sheets into previewDir. Both print "file:line: reason" and return false
// on a bad source. A builder file registers itself at start-up:
//     static const bool registered = registerPackBuilder({"s0.bar", buildSpritePack, previewSprites});
// The number of elements each package holds is fixed in main.cpp and checked there.
struct PackBuilder {
    const char* fileName;
    bool (*build)(const std::string& assetsDir, std::vector<Bytes>& elements);
    bool (*preview)(const std::string& assetsDir, const std::string& previewDir); // may be null
};

bool registerPackBuilder(const PackBuilder& builder);
const std::vector<PackBuilder>& packBuilders();

// Prints "file:line: reason" (line 0: "file: reason") to stderr and returns false, for `return sourceError(...)`.
bool sourceError(const std::string& file, int line, const std::string& reason);
