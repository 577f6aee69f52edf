// The fonts: the character library, reading font descriptors and pictures, the three font slots and switching.
#include "graphics/ImageExt.h"
#include "resources/ResourceManager.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "shell/Log.h"
#include <QDebug>
#include <algorithm>
#include <memory>

namespace {

// Elements of the font package: the library, then each font's descriptor and picture.
constexpr int kLibraryElement = 0;
// Element 0 is the library, so each font takes the next two elements: font 0 has 1 and 2, font 2
// has 5 and 6, the last of the kFontElements elements.
int descriptorElement(int font) { return 1 + 2 * font; }
int pictureElement(int font) { return 2 + 2 * font; }
constexpr int kFontElements = 7;

// Header sizes and record sizes of the descriptor.
constexpr int kFacHeader = 13;
// Four single bytes, then two 16-bit values. The tagged form adds 3 tag bytes and a 16-bit count
// of specials: 8 + 3 + 2 = 13.
constexpr int kOldHeader = 8;
// Glyph, width, height, source x, source y, base.
constexpr int kPlainRecord = 6;
// Glyph, width, height and base, then two components of three bytes each (glyph, x offset, y
// offset): 4 + 2 * 3 = 10.
constexpr int kSpecialRecord = 10;
// Widths and heights are kept as int8, so a larger byte would turn negative in the tables.
constexpr int kMaxGlyphSize = 127;

// The high byte comes first: bytes 1 and 2 give 258.
int readU16B(const byte* p) { return p[0] << 8 | p[1]; }

// Reads a descriptor against its length and a library of n glyphs into a font without its picture;
// null with the reason when damaged.
std::unique_ptr<FontTables> readDescriptor(const byte* d, int length, int n, const char** reason)
{
    // The length is tested before the tag bytes are read, so an element of fewer than 3 bytes
    // counts as the old form and then fails the header check.
    const bool fac = length >= 3 && d[0] == 'F' && d[1] == 'A' && d[2] == 'C';
    const int header = fac ? kFacHeader : kOldHeader;
    if (length < header) {
        *reason = "its header is cut short";
        return nullptr;
    }
    std::unique_ptr<FontTables> t(new FontTables());
    // Stepping over the tag puts the first five values at the same offsets in both forms; only the
    // tagged form has a special count, which pushes its flags from offset 6 to 8.
    const byte* h = fac ? d + 3 : d;
    // Height and baseline distance are signed: a height byte of 200 becomes -56 and is refused
    // below.
    t->fontHeight = static_cast<int8>(h[0]);
    t->topDec = static_cast<int8>(h[1]);
    t->spaceWidth = h[2];
    t->spacing = h[3];
    t->plain = readU16B(h + 4);
    t->specials = fac ? readU16B(h + 6) : 0;
    t->flags = readU16B(fac ? h + 8 : h + 6);
    if (t->fontHeight <= 0) {
        *reason = "its height is not positive";
        return nullptr;
    }
    // This one check lets both record loops walk the element without testing its length again. Two
    // counts of 65535 need about a million bytes, which still fits an int.
    if (header + kPlainRecord * t->plain + kSpecialRecord * t->specials > length) {
        *reason = "its record counts run past the element";
        return nullptr;
    }
    // The empty parentheses clear the tables, which gives a glyph without a record its zero width
    // and height.
    t->height.reset(new int8[n]());
    t->width.reset(new int8[n]());
    t->base.reset(new int8[n]());
    t->posX.reset(new byte[n]());
    t->posY.reset(new byte[n]());
    t->marker.reset(new int16[n]());
    // Glyphs the descriptor does not list are plain: they measure as zero width and draw nothing.
    for (int g = 0; t->marker && g < n; ++g)
        t->marker[g] = FontTables::kPlainGlyph;
    if (t->specials > 0) {
        t->components.reset(new byte[2 * t->specials]());
        t->xOffsets.reset(new int8[2 * t->specials]());
        t->yOffsets.reset(new int8[2 * t->specials]());
    }
    if (!t->height || !t->width || !t->base || !t->posX || !t->posY || !t->marker ||
        (t->specials > 0 && (!t->components || !t->xOffsets || !t->yOffsets))) {
        *reason = "there is no memory for its tables";
        return nullptr;
    }
    const byte* r = d + header;
    // When a glyph is listed twice the later record wins, and a special record wins over a plain
    // one because its loop runs second.
    for (int i = 0; i < t->plain; ++i, r += kPlainRecord) {
        const int g = r[0];
        if (g >= n || r[1] > kMaxGlyphSize || r[2] > kMaxGlyphSize) {
            *reason = g >= n ? "a glyph lies past the character library" : "a glyph is too large";
            return nullptr;
        }
        t->width[g] = static_cast<int8>(r[1]);
        t->height[g] = static_cast<int8>(r[2]);
        t->posX[g] = r[3];
        t->posY[g] = r[4];
        t->base[g] = static_cast<int8>(r[5]);
        t->marker[g] = FontTables::kPlainGlyph;
    }
    for (int k = 0; k < t->specials; ++k, r += kSpecialRecord) {
        const int g = r[0];
        // Both component glyphs must lie inside the library, just like the character itself.
        // Nothing here demands that a component be plain, so a special may refer to another
        // special; fntDrawGlyph limits that nesting.
        if (g >= n || r[4] >= n || r[7] >= n || r[1] > kMaxGlyphSize || r[2] > kMaxGlyphSize) {
            *reason = r[1] > kMaxGlyphSize || r[2] > kMaxGlyphSize ? "a glyph is too large"
                                                                  : "a special character lies past the character library";
            return nullptr;
        }
        t->width[g] = static_cast<int8>(r[1]);
        t->height[g] = static_cast<int8>(r[2]);
        t->base[g] = static_cast<int8>(r[3]);
        // The marker indexes the component tables directly: record 3 owns entries 6 and 7. The
        // special gets no source position, as its pixels come from its components.
        t->marker[g] = static_cast<int16>(2 * k);
        for (int c = 0; c < 2; ++c) {
            t->components[2 * k + c] = r[4 + 3 * c];
            t->xOffsets[2 * k + c] = static_cast<int8>(r[5 + 3 * c]);
            t->yOffsets[2 * k + c] = static_cast<int8>(r[6 + 3 * c]);
        }
    }
    // The space and the no-break space are plain glyphs of the space width, whatever the records say.
    for (int g = GLYPH_SPACE; g <= GLYPH_NO_BREAK_SPACE && g < n; ++g) {
        // The header byte can reach 255 but the table holds at most 127, so a space width of 200
        // is stored as 127. This must stay after the record loops, or a record could override it.
        t->width[g] = static_cast<int8>(t->spaceWidth > kMaxGlyphSize ? kMaxGlyphSize : t->spaceWidth);
        t->marker[g] = FontTables::kPlainGlyph;
    }
    return t;
}

} // namespace

// A font with null tables, no picture and zero header values.
const FontTables GameLoop::kFntNoFont{};

// Does nothing once a library is held. Otherwise it opens the package, reads the library element
// and closes the package again, whatever the outcome.
void GameLoop::fntFontInitCharLibrary()
{
    // A package without a usable library is read once: the next module to ask gets none either.
    if (cFntCharList_ || bFntCharLibraryRefused_ || !m_pRM)
        return;
    m_pRM->resManagerInit("fn", kFontElements, aryPACKAGE_FONTS);
    int length = 0;
    std::unique_ptr<byte[]> element(m_pRM->resManagerRead(kLibraryElement, &length));
    if (!element)
        qCDebug(lcVyrnox, "character library: the font package holds none; no text can be drawn");
    // The null test comes first, so the reader is never handed a missing element. Either failure
    // sets the flag that stops later attempts.
    bFntCharLibraryRefused_ = !element || !fntReadCharLibrary(element.get(), length);
    m_pRM->resManagerClose();
}

// Replaces the library with the one in the element. The old one is freed before the checks, so a
// refused element leaves no library at all.
bool GameLoop::fntReadCharLibrary(const byte* element, int length)
{
    fntFreeCharLibrary();
    const int n = length >= 2 ? readU16B(element) : 0;
    // The element holds a 16-bit count and one 16-bit code point per glyph: 100 glyphs need at
    // least 202 bytes. The upper limit keeps glyph indices below the two reserved codes.
    if (length < 2 || n == 0 || n > FNT_MAX_LIBRARY_SIZE || 2 + 2 * n > length) {
        qCDebug(lcVyrnox, "character library is damaged (%d bytes, %d code points); no text can be drawn", length, n);
        return false;
    }
    cFntCharList_ = new wchar_t[n];
    if (!cFntCharList_)
        return false;
    for (int i = 0; i < n; ++i)
        cFntCharList_[i] = static_cast<wchar_t>(readU16B(element + 2 + 2 * i));
    cFntCharList_length = iFntNbCharsInFontList_ = n;
    return true;
}

// The counts go to 0 together with the pointer, since loops and range checks elsewhere rely on the
// count alone to stay out of the array.
void GameLoop::fntFreeCharLibrary()
{
    delete[] cFntCharList_;
    cFntCharList_ = nullptr;
    cFntCharList_length = iFntNbCharsInFontList_ = 0;
}

// Slots that are already loaded stay loaded, but none is current afterwards: a load or fntFontSet
// has to follow.
void GameLoop::fntFontInit()
{
    fntFontInitCharLibrary();
    iFntCurFont_ = FNT_NONE;
}

// A successful load also makes the font current. Asking for a font that is already loaded changes
// nothing, not even the current font; use fntFontSet for that.
void GameLoop::fntFontLoad(int iFontId)
{
    // Without a library no font can load, which the library's reader has already said.
    if (iFontId < 0 || iFontId >= FNT_SLOTS || fntIsLoaded(iFontId) || !m_pRM || !cFntCharList_)
        return;
    m_pRM->resManagerInit("fn", kFontElements, aryPACKAGE_FONTS);
    int descriptorLength = 0, pictureLength = 0;
    std::unique_ptr<byte[]> descriptor(m_pRM->resManagerRead(descriptorElement(iFontId), &descriptorLength));
    // The picture is not read when the descriptor is missing, as one is useless without the other.
    std::unique_ptr<byte[]> picture(descriptor ? m_pRM->resManagerRead(pictureElement(iFontId), &pictureLength)
                                               : nullptr);
    if (!descriptor || !picture)
        qCDebug(lcVyrnox, "font %d: the font package does not hold it; the font is not loaded", iFontId);
    else
        fntFontLoadElements(iFontId, descriptor.get(), descriptorLength, picture.get(), pictureLength);
    m_pRM->resManagerClose();
}

// Builds the font completely before touching any state, so a failure leaves the slots, the current
// font and the letter spacing as they were.
bool GameLoop::fntFontLoadElements(int iFontId, const byte* descriptor, int descriptorLength, const byte* picture,
                                   int pictureLength)
{
    if (iFontId < 0 || iFontId >= FNT_SLOTS || fntIsLoaded(iFontId))
        return false;
    if (!cFntCharList_) {
        qCDebug(lcVyrnox, "font %d is not loaded: there is no character library", iFontId);
        return false;
    }
    const char* reason = "";
    std::unique_ptr<FontTables> font(readDescriptor(descriptor, descriptorLength, iFntNbCharsInFontList_, &reason));
    if (font) {
        font->image.reset(new ImageExt());
        if (!font->image || !font->image->loadImage(picture, 0, pictureLength, false)) {
            reason = "its picture is damaged";
            font.reset();
        }
    }
    if (!font) {
        qCDebug(lcVyrnox, "font %d is damaged (%s); the font is not loaded", iFontId, reason);
        return false;
    }
    // Spacing and palette are set through the local pointer, which is empty once the font has
    // moved into its slot below.
    iFntCurLetterSpace_ = font->spacing;
    font->image->setPalette(0);
    vFntMultiFontsSlots_[iFontId] = std::move(font);
    iFntCurFont_ = iFontId;
    // Reads the tables of the current font, so the slot and iFntCurFont_ must both be set first.
    fntComputeLetterHeights();
    return true;
}

// The current font follows iFntCurFont_, so making a font current swaps no tables.
void GameLoop::fntFontSet(int iFontId, int iFontLetterSpace)
{
    iFntCurFont_ = iFontId;
    iFntCurLetterSpace_ = iFontLetterSpace;
}

// Uses the font's own spacing from its descriptor. A font that is not loaded leaves the current
// font and spacing alone.
void GameLoop::fntFontSet(int iFontId)
{
    if (fntIsLoaded(iFontId))
        fntFontSet(iFontId, vFntMultiFontsSlots_[iFontId]->spacing);
}

bool GameLoop::fntIsLoaded(int iFontId) const
{
    return iFontId >= 0 && iFontId < FNT_SLOTS && vFntMultiFontsSlots_[iFontId];
}

// Unloading the current font leaves no font current (iFntCurFont_ keeps its value): the views of the
// current font read the empty slot, so none of them is left pointing into freed tables.
void GameLoop::fntFontUnload(int iFontId)
{
    if (iFontId >= 0 && iFontId < FNT_SLOTS)
        vFntMultiFontsSlots_[iFontId].reset();
}

void GameLoop::fntFontUninit()
{
    for (int f = 0; f < FNT_SLOTS; ++f)
        fntFontUnload(f);
    fntFreeCharLibrary();
    iFntCurFont_ = FNT_NONE;
}

// Finds the tallest letter and the highest reach above the baseline, once for all letters and once
// for capitals. Without a library, tables or letters the results stay 0.
void GameLoop::fntComputeLetterHeights()
{
    iFntLettersUppercaseMaxHeight_ = iFntLettersUppercaseMaxExtentTop_ = 0;
    iFntLettersAllMaxHeight_ = iFntLettersAllMaxExtentTop_ = 0;
    const int8* heights = byFntCurLettersInfosHeight_();
    const int8* bases = byFntCurLettersInfosPosBase_();
    if (!cFntCharList_ || !heights)
        return;
    // The library position is also the glyph index, so one index serves the code points and the
    // font's tables.
    for (int i = 0; i < iFntNbCharsInFontList_; ++i) {
        const wchar_t c = cFntCharList_[i];
        if (!isLetter(c))
            continue;
        const int h = heights[i], top = bases[i];
        iFntLettersAllMaxHeight_ = std::max(iFntLettersAllMaxHeight_, h);
        iFntLettersAllMaxExtentTop_ = std::max(iFntLettersAllMaxExtentTop_, top);
        if (isUppercaseLetter(c)) {
            iFntLettersUppercaseMaxHeight_ = std::max(iFntLettersUppercaseMaxHeight_, h);
            iFntLettersUppercaseMaxExtentTop_ = std::max(iFntLettersUppercaseMaxExtentTop_, top);
        }
    }
}
