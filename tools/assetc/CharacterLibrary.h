// The character library (assets/fonts/charset.txt): the code point of every glyph index, shared by all fonts and texts.
#pragma once
#include "text/FontIds.h"
#include "Assetc.h"

// A library holds at most this many entries: codes 254 and 255 of font-coded strings are the
// line-break and special-word codes.
constexpr int kMaxLibraryEntries = FNT_MAX_LIBRARY_SIZE;

struct CharacterLibrary {
    std::string file;
    std::vector<uint32_t> codes; // in glyph-index order
    std::vector<int> lines;      // the source line of each entry
};

// Reads assetsDir/fonts/charset.txt; "file:line: reason" on a bad source.
bool readCharacterLibrary(const std::string& assetsDir, CharacterLibrary& library);
// Element 0 of the font package: big-endian count, then each code point as a big-endian 16-bit word.
Bytes encodeCharacterLibrary(const std::vector<uint32_t>& codes);
// The glyph index of a code point, -1 when the library lacks it.
int glyphIndexOf(const std::vector<uint32_t>& codes, uint32_t code);
// "U+XXXX" (four to six upper-case hex digits) read as a code point; false for any other word.
bool parseCodePoint(const std::string& word, uint32_t& code);
// "'X' (U+XXXX)" for messages.
std::string describeCode(uint32_t code);
