// The character library (assets/fonts/charset.txt): the code point of every glyph index, shared by all fonts and texts.
#include "CharacterLibrary.h"
#include <QString>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Number drawing takes glyph 2 as the minus sign and glyphs 3..12 as the digits; glyphs 0 and 1
// are the two spaces the font loader gives the space width.
const uint32_t kFixedGlyphs[] = {0x20, 0xA0, '-', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

} // namespace

bool parseCodePoint(const std::string& word, uint32_t& code)
{
    // Six hex digits are at most 24 bits, so code cannot overflow below. Only the form is judged
    // here: U+FFFFFF passes, and readCharacterLibrary adds its own limit of U+FFFF.
    if (word.size() < 6 || word.size() > 8 || word.compare(0, 2, "U+") != 0)
        return false;
    code = 0;
    for (size_t i = 2; i < word.size(); ++i) {
        const char c = word[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return false;
        // U+00C7 gathers 0, 0, 12 and then 12 * 16 + 7 = 199.
        code = code * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

std::string describeCode(uint32_t code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", code);
    const char32_t c = code;
    // Control characters are replaced by '?' so that a tab or line break cannot tear the message
    // apart.
    const std::string shown = code < 0x20 ? std::string("?") : QString::fromUcs4(&c, 1).toStdString();
    return "'" + shown + "' (" + hex + ")";
}

bool readCharacterLibrary(const std::string& assetsDir, CharacterLibrary& library)
{
    const std::string path = assetsDir + "/fonts/charset.txt";
    library = CharacterLibrary();
    library.file = path;
    std::vector<uint32_t>& codes = library.codes;
    std::ifstream in(path);
    if (!in)
        return sourceError(path, 0, "cannot read the character library");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        uint32_t code = 0;
        if (!parseCodePoint(word, code) || code > 0xFFFF)
            return sourceError(path, number, "expected a code point U+0000..U+FFFF, then an optional name");
        // glyphIndexOf returns the first match, so a second entry for the same code point could
        // never be reached.
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            return sourceError(path, number, describeCode(code) + " is listed twice");
        const size_t index = codes.size();
        // The position is checked while reading, so the error names the offending line: the entry
        // with index 3 must be '0', U+0030.
        if (index < sizeof kFixedGlyphs / sizeof kFixedGlyphs[0] && code != kFixedGlyphs[index])
            return sourceError(path, number,
                               "glyph " + std::to_string(index) + " must be " + describeCode(kFixedGlyphs[index]));
        codes.push_back(code);
        library.lines.push_back(number);
        // The test follows the push, so a library of exactly kMaxLibraryEntries passes and the
        // next entry is refused. After a failure the library keeps what was read so far.
        if (static_cast<int>(codes.size()) > kMaxLibraryEntries)
            return sourceError(path, number, "more than " + std::to_string(kMaxLibraryEntries) + " entries");
    }
    // The loop only compares entries that exist; a file that ends early is caught here.
    if (codes.size() < sizeof kFixedGlyphs / sizeof kFixedGlyphs[0])
        return sourceError(path, 0, "the library must begin with the two spaces, '-' and the ten digits");
    return true;
}

Bytes encodeCharacterLibrary(const std::vector<uint32_t>& codes)
{
    Bytes out;
    // The count and the codes fit 16 bits because the reader bounds both. Thirteen entries start
    // with the bytes 00 0D, then 00 20 for the first space.
    putBe16(out, static_cast<uint32_t>(codes.size()));
    for (uint32_t code : codes)
        putBe16(out, code);
    return out;
}

int glyphIndexOf(const std::vector<uint32_t>& codes, uint32_t code)
{
    const auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
}
