// Font and text test fixtures: a small character library, a font of ink rectangles, language lists and string packs as bytes.
#pragma once
#include "assetc/Picture.h"
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace textfixtures {

typedef std::vector<uint8_t> Bytes;

struct Glyph {
    int g, w, h, x, y, base;
};
struct Special {
    int g, w, h, base, c1, x1, y1, c2, x2, y2;
};
struct FontDesc {
    bool fac = true;
    int height = 9, topDec = 7, space = 4, spacing = 1, flags = 0;
    std::vector<Glyph> glyphs;
    std::vector<Special> specials;
};

// Glyph indices of the fixture library.
enum {
    G_SPACE = 0, G_NBSP = 1, G_MINUS = 2, G_DIGIT0 = 3, G_A = 13, G_DOTLESS_I = 39, G_ACUTE = 40,
    G_I_ACUTE = 41, G_N_TILDE = 42, G_DOT = 43, G_SMALL_A = 44, G_COUNT = 45
};

// Space, no-break space, '-', the digits, A-Z, the dotless i, the acute accent, 'í', 'Ñ', '.', 'a'.
inline std::vector<uint16_t> libraryCodes()
{
    std::vector<uint16_t> codes = {' ', 0xA0, '-'};
    for (char c = '0'; c <= '9'; ++c)
        codes.push_back(static_cast<uint16_t>(c));
    for (char c = 'A'; c <= 'Z'; ++c)
        codes.push_back(static_cast<uint16_t>(c));
    for (int c : {0x131, 0xB4, 0xED, 0xD1, int('.'), int('a')})
        codes.push_back(static_cast<uint16_t>(c));
    return codes;
}

inline Bytes encodeLibrary(const std::vector<uint16_t>& codes)
{
    Bytes out = {static_cast<uint8_t>(codes.size() >> 8), static_cast<uint8_t>(codes.size())};
    for (uint16_t c : codes) {
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

inline Bytes encodeDescriptor(const FontDesc& f)
{
    Bytes out;
    auto put16 = [&](int v) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    };
    if (f.fac)
        out = {'F', 'A', 'C'};
    for (int v : {f.height, f.topDec, f.space, f.spacing})
        out.push_back(static_cast<uint8_t>(v));
    put16(static_cast<int>(f.glyphs.size()));
    if (f.fac)
        put16(static_cast<int>(f.specials.size()));
    put16(f.flags);
    for (const Glyph& g : f.glyphs)
        for (int v : {g.g, g.w, g.h, g.x, g.y, g.base})
            out.push_back(static_cast<uint8_t>(v));
    // The older header has no special-character section.
    for (const Special& s : f.fac ? f.specials : std::vector<Special>())
        for (int v : {s.g, s.w, s.h, s.base, s.c1, s.x1, s.y1, s.c2, s.x2, s.y2})
            out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The inks of the text font, palettes 0 to 3 after the transparent key.
inline std::vector<std::vector<uint32_t>> inkPalettes()
{
    return {{kKeyColour, 0xFFFFFF}, {kKeyColour, 0xFF0000}, {kKeyColour, 0x00FFDE}, {kKeyColour, 0xFFFF00}};
}

// Every glyph cell of the font filled with ink, the rest transparent.
inline Bytes encodeFontPicture(const FontDesc& f, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 0);
    for (const Glyph& g : f.glyphs)
        for (int y = g.y; y < g.y + g.h && y < height; ++y)
            for (int x = g.x; x < g.x + g.w && x < width; ++x)
                pixels[static_cast<size_t>(y * width + x)] = 1;
    return encodeRawPicture(inkPalettes(), width, height, pixels);
}

constexpr int kPictureWidth = 256, kPictureHeight = 8;

// Digits 5 wide, letters 6, all 7 high standing on the baseline; '-' 4 x 1, '.' 1 x 1, the dotless
// i 2 x 7, the acute 3 x 2; 'í' is the dotless i with the acute drawn one pixel to its left, the
// negative offset moving the i right instead.
inline FontDesc fixtureFont()
{
    FontDesc f;
    int x = 0;
    auto add = [&](int g, int w, int h, int base) {
        f.glyphs.push_back({g, w, h, x, 0, base});
        x += w;
    };
    add(G_MINUS, 4, 1, 4);
    for (int d = 0; d < 10; ++d)
        add(G_DIGIT0 + d, 5, 7, 7);
    for (int l = 0; l < 26; ++l)
        add(G_A + l, 6, 7, 7);
    add(G_DOTLESS_I, 2, 7, 7);
    add(G_ACUTE, 3, 2, 2);
    add(G_N_TILDE, 6, 7, 7);
    add(G_DOT, 1, 1, 1);
    add(G_SMALL_A, 5, 5, 5);
    f.specials.push_back({G_I_ACUTE, 3, 9, 9, G_DOTLESS_I, 0, 0, G_ACUTE, -1, -7});
    return f;
}

// Text with '\n' as the line-break code, "{N}" as special word N and the library's characters.
inline Bytes fontCoded(const std::u16string& text)
{
    const std::vector<uint16_t> codes = libraryCodes();
    Bytes out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            out.push_back(254);
        } else if (text[i] == u'{') {
            size_t end = text.find(u'}', i);
            out.push_back(255);
            out.push_back(static_cast<uint8_t>(std::stoi(std::string(text.begin() + i + 1, text.begin() + end))));
            i = end;
        } else {
            for (size_t g = 0; g < codes.size(); ++g)
                if (codes[g] == text[i])
                    out.push_back(static_cast<uint8_t>(g));
        }
    }
    return out;
}

inline Bytes encodeLanguageList(const std::vector<std::pair<int, std::string>>& entries, int highestId)
{
    Bytes out = {static_cast<uint8_t>(entries.size()), static_cast<uint8_t>(highestId)};
    for (const auto& e : entries) {
        out.push_back(static_cast<uint8_t>(e.first));
        out.push_back(static_cast<uint8_t>(e.second.size() >> 8));
        out.push_back(static_cast<uint8_t>(e.second.size()));
        out.insert(out.end(), e.second.begin(), e.second.end());
    }
    return out;
}

// A pack of strings for text ids first, first + 1, ...; skip bytes of padding before the section.
inline Bytes encodeTextPack(int first, const std::vector<Bytes>& strings, int skip = 0)
{
    Bytes out = {static_cast<uint8_t>(skip >> 8), static_cast<uint8_t>(skip)};
    out.insert(out.end(), static_cast<size_t>(skip), 0);
    for (int v : {first, static_cast<int>(strings.size())}) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    for (const Bytes& s : strings) {
        out.push_back(static_cast<uint8_t>(s.size() >> 8));
        out.push_back(static_cast<uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// A text of the loaded pack as the application converts it, in UTF-16 to compare with sources.
template <class App>
std::u16string textOf(App& app, int id)
{
    std::unique_ptr<wchar_t[]> w(app.txtConvertTextToString(id));
    std::u16string out;
    for (const wchar_t* c = w.get(); c && *c; ++c)
        out.push_back(static_cast<char16_t>(*c));
    return out;
}

} // namespace textfixtures
