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
// Font 0 has elements 1 and 2, font 1 has 3 and 4, font 2 has 5 and 6; with the library at 0 this
// makes the seven elements of kFontElements.
int descriptorElement(int font) { return 1 + 2 * font; }
int pictureElement(int font) { return 2 + 2 * font; }
constexpr int kFontElements = 7;

// Header sizes and record sizes of the descriptor.
constexpr int kFacHeader = 13;
// A descriptor without the mark has no count of special characters, hence two bytes less besides
// the mark.
constexpr int kOldHeader = 8;
// Glyph, width, height, picture x, picture y and base, one byte each.
constexpr int kPlainRecord = 6;
// Glyph, width, height and base, then two components of three bytes each: glyph, x offset, y
// offset.
constexpr int kSpecialRecord = 10;
// The largest value the int8 width and height tables can hold; a larger byte would turn negative.
constexpr int kMaxGlyphSize = 127;

// Value record of a slot.
enum { VAL_SPACE_WIDTH, VAL_SPACING, VAL_HEIGHT, VAL_TOP_DEC, VAL_SPECIALS, VAL_FLAGS, VAL_COUNT };
// Byte tables of a slot.
enum { BYTES_HEIGHT, BYTES_WIDTH, BYTES_BASE, BYTES_X_OFFSETS, BYTES_Y_OFFSETS, BYTES_COUNT };
enum { COORDS_X, COORDS_Y, COORDS_COUNT };

// High byte first, so 01 2C gives 300. The sprite description reader uses the opposite order.
int readU16B(const byte* p) { return p[0] << 8 | p[1]; }

// The tables of one font while its descriptor is read; they go to the current font only whole.
struct FontTables {
    // Owning pointers, so each early return of readDescriptor frees what was allocated up to then.
    // The font's own tables are indexed by glyph number; components and the two offset tables are
    // indexed by the marker of a special character.
    std::unique_ptr<int8[]> height, width, base, xOffsets, yOffsets;
    std::unique_ptr<byte[]> posX, posY, components;
    std::unique_ptr<int16[]> marker;
    int fontHeight = 0, topDec = 0, spaceWidth = 0, spacing = 0, plain = 0, specials = 0, flags = 0;
};

// Reads a descriptor against its length and a library of n glyphs; null with the reason when damaged.
std::unique_ptr<FontTables> readDescriptor(const byte* d, int length, int n, const char** reason)
{
    // The mark decides the layout. The length is tested first so that a very short element is not
    // read past its end.
    const bool fac = length >= 3 && d[0] == 'F' && d[1] == 'A' && d[2] == 'C';
    const int header = fac ? kFacHeader : kOldHeader;
    if (length < header) {
        *reason = "its header is cut short";
        return nullptr;
    }
    std::unique_ptr<FontTables> t(new FontTables());
    // Skipping the mark lets both layouts share offsets 0 to 5. At offset 6 they part: the marked
    // one has the count of specials there and its flags at 8, the other its flags at once.
    const byte* h = fac ? d + 3 : d;
    t->fontHeight = static_cast<int8>(h[0]);
    t->topDec = static_cast<int8>(h[1]);
    t->spaceWidth = h[2];
    t->spacing = h[3];
    t->plain = readU16B(h + 4);
    t->specials = fac ? readU16B(h + 6) : 0;
    t->flags = readU16B(fac ? h + 8 : h + 6);
    // The height is a signed byte, so a stored 200 reads as -56 and is refused as well.
    if (t->fontHeight <= 0) {
        *reason = "its height is not positive";
        return nullptr;
    }
    // Checked once for all records, so the loops below can step through them without further
    // length tests. Ten plain and two special records after a marked header need 13 + 60 + 20 = 93
    // bytes.
    if (header + kPlainRecord * t->plain + kSpecialRecord * t->specials > length) {
        *reason = "its record counts run past the element";
        return nullptr;
    }
    // Sized by the library and zeroed, so a glyph without a record has width and height 0.
    t->height.reset(new int8[n]());
    t->width.reset(new int8[n]());
    t->base.reset(new int8[n]());
    t->posX.reset(new byte[n]());
    t->posY.reset(new byte[n]());
    t->marker.reset(new int16[n]());
    // Glyphs the descriptor does not list are plain: they measure as zero width and draw nothing.
    for (int g = 0; t->marker && g < n; ++g)
        t->marker[g] = -1;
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
    // A record names its glyph by number, so records may come in any order; if a glyph is listed
    // twice, the later one wins.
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
        t->marker[g] = -1;
    }
    // Read after the plain records, so a glyph listed in both ends up special. Its two components
    // must lie in the library too, because their numbers index the same glyph tables.
    for (int k = 0; k < t->specials; ++k, r += kSpecialRecord) {
        const int g = r[0];
        if (g >= n || r[4] >= n || r[7] >= n || r[1] > kMaxGlyphSize || r[2] > kMaxGlyphSize) {
            *reason = r[1] > kMaxGlyphSize || r[2] > kMaxGlyphSize ? "a glyph is too large"
                                                                  : "a special character lies past the character library";
            return nullptr;
        }
        t->width[g] = static_cast<int8>(r[1]);
        t->height[g] = static_cast<int8>(r[2]);
        t->base[g] = static_cast<int8>(r[3]);
        // The marker is the index of the first of two neighbouring components: special record 3
        // gets marker 6 and uses places 6 and 7. Plain glyphs have -1.
        t->marker[g] = static_cast<int16>(2 * k);
        for (int c = 0; c < 2; ++c) {
            t->components[2 * k + c] = r[4 + 3 * c];
            t->xOffsets[2 * k + c] = static_cast<int8>(r[5 + 3 * c]);
            t->yOffsets[2 * k + c] = static_cast<int8>(r[6 + 3 * c]);
        }
    }
    // The space and the no-break space are plain glyphs of the space width, whatever the records say.
    for (int g = GLYPH_SPACE; g <= GLYPH_NO_BREAK_SPACE && g < n; ++g) {
        t->width[g] = static_cast<int8>(t->spaceWidth > kMaxGlyphSize ? kMaxGlyphSize : t->spaceWidth);
        t->marker[g] = -1;
    }
    return t;
}

// Takes the pointer by reference and nulls it, so freeing the same slot again does nothing.
template <typename T> void freeTable(T*& table)
{
    delete[] table;
    table = nullptr;
}

} // namespace

// Loads the library at most once while it is held. After fntFreeCharLibrary it is read anew,
// unless it was refused before, as freeing does not clear that mark.
void GameLoop::fntFontInitCharLibrary()
{
    // A package without a usable library is read once: the next module to ask gets none either.
    if (cFntCharList_ || bFntCharLibraryRefused_ || !m_pRM)
        return;
    // The font package is opened only for this read and closed again below, whatever the outcome.
    m_pRM->resManagerInit("fn", kFontElements, aryPACKAGE_FONTS);
    int length = 0;
    std::unique_ptr<byte[]> element(m_pRM->resManagerRead(kLibraryElement, &length));
    if (!element)
        qCDebug(lcVyrnox, "character library: the font package holds none; no text can be drawn");
    bFntCharLibraryRefused_ = !element || !fntReadCharLibrary(element.get(), length);
    m_pRM->resManagerClose();
}

// The element is a count followed by that many two-byte code points. The place of a code point in
// this list is the glyph number that the font tables are indexed by.
bool GameLoop::fntReadCharLibrary(const byte* element, int length)
{
    // The old library goes first, so a damaged element leaves none at all, with both lengths at 0.
    fntFreeCharLibrary();
    const int n = length >= 2 ? readU16B(element) : 0;
    // A count of 95 needs 2 + 190 = 192 bytes; a longer element is accepted and its surplus
    // ignored.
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

// Clears the two lengths along with the pointer so that loops over the library find nothing.
void GameLoop::fntFreeCharLibrary()
{
    freeTable(cFntCharList_);
    cFntCharList_length = iFntNbCharsInFontList_ = 0;
}

// May be called repeatedly: the slot arrays are made once and loaded fonts are kept. It has to run
// before a font is loaded, as the loaders return early without the slots.
void GameLoop::fntFontInit()
{
    fntFontInitCharLibrary();
    if (!byFntMultiFontsSavedByteArrays_) {
        byFntMultiFontsSavedByteArrays_ = new int8**[FNT_SLOTS];
        vFntMultiFontsSavedVariantArrays_ = new byte**[FNT_SLOTS];
        vFntMultiFontsSavedCoordsArrays_ = new byte**[FNT_SLOTS];
        iFntMultiFontsSavedNonArrayValues_ = new int*[FNT_SLOTS];
        iFntMultiFontsSavedShortArray_ = new int16*[FNT_SLOTS];
        iFntMultiFontsSavedImages_ = new ImageExt*[FNT_SLOTS];
        // Array new leaves these pointers undefined, while fntIsLoaded and fntMultiFontDeleteFont
        // take null to mean an empty slot.
        for (int f = 0; f < FNT_SLOTS; ++f) {
            byFntMultiFontsSavedByteArrays_[f] = nullptr;
            vFntMultiFontsSavedVariantArrays_[f] = nullptr;
            vFntMultiFontsSavedCoordsArrays_[f] = nullptr;
            iFntMultiFontsSavedNonArrayValues_[f] = nullptr;
            iFntMultiFontsSavedShortArray_[f] = nullptr;
            iFntMultiFontsSavedImages_[f] = nullptr;
        }
    }
    // No slot has number -1, so the next fntFontSet is sure to take its font from the slot again.
    iFntCurFont_ = -1;
}

// Fetches the descriptor and the picture and passes them to fntFontLoadElements. If the font is
// already loaded it returns at once and does not make it current; that takes fntFontSet.
void GameLoop::fntFontLoad(int iFontId)
{
    // Without a library no font can load, which the library's reader has already said.
    if (iFontId < 0 || iFontId >= FNT_SLOTS || !iFntMultiFontsSavedImages_ || fntIsLoaded(iFontId) || !m_pRM ||
        !cFntCharList_)
        return;
    m_pRM->resManagerInit("fn", kFontElements, aryPACKAGE_FONTS);
    int descriptorLength = 0, pictureLength = 0;
    std::unique_ptr<byte[]> descriptor(m_pRM->resManagerRead(descriptorElement(iFontId), &descriptorLength));
    // The picture is not read when the descriptor is missing, since neither is of use alone.
    std::unique_ptr<byte[]> picture(descriptor ? m_pRM->resManagerRead(pictureElement(iFontId), &pictureLength)
                                               : nullptr);
    if (!descriptor || !picture)
        qCDebug(lcVyrnox, "font %d: the font package does not hold it; the font is not loaded", iFontId);
    else
        fntFontLoadElements(iFontId, descriptor.get(), descriptorLength, picture.get(), pictureLength);
    m_pRM->resManagerClose();
}

// Builds everything aside first and touches slots and current font only when nothing can fail any
// more, so a damaged font leaves the font in use as it was. On success the new font becomes the
// current one.
bool GameLoop::fntFontLoadElements(int iFontId, const byte* descriptor, int descriptorLength, const byte* picture,
                                   int pictureLength)
{
    if (iFontId < 0 || iFontId >= FNT_SLOTS || !iFntMultiFontsSavedImages_ || fntIsLoaded(iFontId))
        return false;
    if (!cFntCharList_) {
        qCDebug(lcVyrnox, "font %d is not loaded: there is no character library", iFontId);
        return false;
    }
    const char* reason = "";
    std::unique_ptr<FontTables> t(readDescriptor(descriptor, descriptorLength, iFntNbCharsInFontList_, &reason));
    std::unique_ptr<ImageExt> image(t ? new ImageExt() : nullptr);
    // Dropping the tables here makes a damaged picture take the same way out as a damaged
    // descriptor.
    if (t && (!image || !image->loadImage(picture, 0, pictureLength, false))) {
        reason = "its picture is damaged";
        t.reset();
    }
    int* values = t ? new int[VAL_COUNT] : nullptr;
    int8** bytes = t ? new int8*[BYTES_COUNT] : nullptr;
    byte** variant = t ? new byte*[1] : nullptr;
    byte** coords = t ? new byte*[COORDS_COUNT] : nullptr;
    if (!t || !values || !bytes || !variant || !coords) {
        qCDebug(lcVyrnox, "font %d is damaged (%s); the font is not loaded", iFontId, t ? "no memory for its slot" : reason);
        delete[] values;
        delete[] bytes;
        delete[] variant;
        delete[] coords;
        return false;
    }
    // The slot's containers must be in place before fntMultiFontSaveFont, which writes through
    // them.
    byFntMultiFontsSavedByteArrays_[iFontId] = bytes;
    vFntMultiFontsSavedVariantArrays_[iFontId] = variant;
    vFntMultiFontsSavedCoordsArrays_[iFontId] = coords;
    iFntMultiFontsSavedNonArrayValues_[iFontId] = values;

    // Overwriting the current pointers loses nothing, because the font they belonged to is still
    // held by its slot. The released tables belong to nobody until fntMultiFontSaveFont stores
    // them in the new slot.
    byFntCurLettersInfosHeight_ = t->height.release();
    byFntCurLettersInfosWidth_ = t->width.release();
    byFntCurLettersInfosPosBase_ = t->base.release();
    byFntSpecialChairLettersXOffset_ = t->xOffsets.release();
    byFntSpecialChairLettersYOffset_ = t->yOffsets.release();
    vFntSpecialChairLettersIndex_ = t->components.release();
    vFntCurLettersInfosPosX_ = t->posX.release();
    vFntCurLettersInfosPosY_ = t->posY.release();
    sFntCurLettersInfosIsSpecialChar_ = t->marker.release();
    byFntSpaceWidth_ = t->spaceWidth;
    byFntCharSpacing_ = t->spacing;
    iFntFontHeight_ = t->fontHeight;
    iFntFontTopDec_ = t->topDec;
    iFntNbFontChars_ = t->plain;
    iFntNbFontSpecialChars_ = t->specials;
    iFntFlags_ = t->flags;
    iFntCurLetterSpace_ = t->spacing;
    imFntCurFont_ = image.release();
    imFntCurFont_->setPalette(0);
    // From here the slot owns the tables and the picture, and the current members only point at
    // them.
    fntMultiFontSaveFont(iFontId);
    iFntCurFont_ = iFontId;
    // Comes last because it measures the tables of the current font.
    fntComputeLetterHeights();
    return true;
}

// Asking for the font already current changes only the letter spacing. An empty slot is accepted
// here and leaves no tables to draw with.
void GameLoop::fntFontSet(int iFontId, int iFontLetterSpace)
{
    if (iFontId != iFntCurFont_)
        fntMultiFontLoadFont(iFontId);
    iFntCurFont_ = iFontId;
    iFntCurLetterSpace_ = iFontLetterSpace;
}

// Uses the spacing from the font's own descriptor. Unlike the form with two arguments it ignores
// an empty slot, so the current font stays.
void GameLoop::fntFontSet(int iFontId)
{
    if (iFontId < 0 || iFontId >= FNT_SLOTS || !iFntMultiFontsSavedNonArrayValues_ ||
        !iFntMultiFontsSavedNonArrayValues_[iFontId])
        return;
    fntFontSet(iFontId, iFntMultiFontsSavedNonArrayValues_[iFontId][VAL_SPACING]);
}

// The picture tells whether a slot is filled: it is stored when a font is saved and nulled when
// the font is deleted.
bool GameLoop::fntIsLoaded(int iFontId) const
{
    return iFontId >= 0 && iFontId < FNT_SLOTS && iFntMultiFontsSavedImages_ && iFntMultiFontsSavedImages_[iFontId];
}

// Frees the slot and, if its font is the current one, clears the current pointers, which would
// otherwise point at freed tables. iFntCurFont_ keeps its number; loading the font again sets the
// pointers anew.
void GameLoop::fntFontUnload(int iFontId)
{
    if (iFontId < 0 || iFontId >= FNT_SLOTS || !iFntMultiFontsSavedImages_)
        return;
    const bool current = iFontId == iFntCurFont_;
    fntMultiFontDeleteFont(iFontId);
    if (!current)
        return;
    byFntCurLettersInfosHeight_ = byFntCurLettersInfosWidth_ = byFntCurLettersInfosPosBase_ = nullptr;
    byFntSpecialChairLettersXOffset_ = byFntSpecialChairLettersYOffset_ = nullptr;
    vFntSpecialChairLettersIndex_ = vFntCurLettersInfosPosX_ = vFntCurLettersInfosPosY_ = nullptr;
    sFntCurLettersInfosIsSpecialChar_ = nullptr;
    imFntCurFont_ = nullptr;
}

void GameLoop::fntFontUninit()
{
    // The fonts go before the slot arrays, through which their tables are reached. Without slots
    // fntFontUnload returns at once, so this may also run before fntFontInit or a second time.
    for (int f = 0; f < FNT_SLOTS; ++f)
        fntFontUnload(f);
    fntFreeCharLibrary();
    delete[] byFntMultiFontsSavedByteArrays_;
    byFntMultiFontsSavedByteArrays_ = nullptr;
    delete[] vFntMultiFontsSavedVariantArrays_;
    vFntMultiFontsSavedVariantArrays_ = nullptr;
    delete[] vFntMultiFontsSavedCoordsArrays_;
    vFntMultiFontsSavedCoordsArrays_ = nullptr;
    delete[] iFntMultiFontsSavedNonArrayValues_;
    iFntMultiFontsSavedNonArrayValues_ = nullptr;
    delete[] iFntMultiFontsSavedShortArray_;
    iFntMultiFontsSavedShortArray_ = nullptr;
    delete[] iFntMultiFontsSavedImages_;
    iFntMultiFontsSavedImages_ = nullptr;
    iFntCurFont_ = -1;
}

// Copies pointers, not tables, so the slot and the current font share them. The slot's containers
// must already exist.
void GameLoop::fntMultiFontSaveFont(int iFontId)
{
    int8** bytes = byFntMultiFontsSavedByteArrays_[iFontId];
    bytes[BYTES_HEIGHT] = byFntCurLettersInfosHeight_;
    bytes[BYTES_WIDTH] = byFntCurLettersInfosWidth_;
    bytes[BYTES_BASE] = byFntCurLettersInfosPosBase_;
    bytes[BYTES_X_OFFSETS] = byFntSpecialChairLettersXOffset_;
    bytes[BYTES_Y_OFFSETS] = byFntSpecialChairLettersYOffset_;
    vFntMultiFontsSavedVariantArrays_[iFontId][0] = vFntSpecialChairLettersIndex_;
    vFntMultiFontsSavedCoordsArrays_[iFontId][COORDS_X] = vFntCurLettersInfosPosX_;
    vFntMultiFontsSavedCoordsArrays_[iFontId][COORDS_Y] = vFntCurLettersInfosPosY_;
    int* values = iFntMultiFontsSavedNonArrayValues_[iFontId];
    values[VAL_SPACE_WIDTH] = byFntSpaceWidth_;
    values[VAL_SPACING] = byFntCharSpacing_;
    values[VAL_HEIGHT] = iFntFontHeight_;
    values[VAL_TOP_DEC] = iFntFontTopDec_;
    values[VAL_SPECIALS] = iFntNbFontSpecialChars_;
    values[VAL_FLAGS] = iFntFlags_;
    iFntMultiFontsSavedShortArray_[iFontId] = sFntCurLettersInfosIsSpecialChar_;
    iFntMultiFontsSavedImages_[iFontId] = imFntCurFont_;
}

// The reverse of fntMultiFontSaveFont: points the current members at the slot's tables without
// copying or freeing any. A field added to one of the two has to be added to the other.
void GameLoop::fntMultiFontLoadFont(int iFontId)
{
    // An empty slot (or no slot at all) leaves no current font: nothing measures or draws.
    const bool filled = fntIsLoaded(iFontId);
    int8* const* bytes = filled ? byFntMultiFontsSavedByteArrays_[iFontId] : nullptr;
    const int* values = filled ? iFntMultiFontsSavedNonArrayValues_[iFontId] : nullptr;
    byFntCurLettersInfosHeight_ = bytes ? bytes[BYTES_HEIGHT] : nullptr;
    byFntCurLettersInfosWidth_ = bytes ? bytes[BYTES_WIDTH] : nullptr;
    byFntCurLettersInfosPosBase_ = bytes ? bytes[BYTES_BASE] : nullptr;
    byFntSpecialChairLettersXOffset_ = bytes ? bytes[BYTES_X_OFFSETS] : nullptr;
    byFntSpecialChairLettersYOffset_ = bytes ? bytes[BYTES_Y_OFFSETS] : nullptr;
    vFntSpecialChairLettersIndex_ = filled ? vFntMultiFontsSavedVariantArrays_[iFontId][0] : nullptr;
    vFntCurLettersInfosPosX_ = filled ? vFntMultiFontsSavedCoordsArrays_[iFontId][COORDS_X] : nullptr;
    vFntCurLettersInfosPosY_ = filled ? vFntMultiFontsSavedCoordsArrays_[iFontId][COORDS_Y] : nullptr;
    sFntCurLettersInfosIsSpecialChar_ = filled ? iFntMultiFontsSavedShortArray_[iFontId] : nullptr;
    imFntCurFont_ = filled ? iFntMultiFontsSavedImages_[iFontId] : nullptr;
    byFntSpaceWidth_ = values ? values[VAL_SPACE_WIDTH] : 0;
    byFntCharSpacing_ = values ? values[VAL_SPACING] : 0;
    iFntFontHeight_ = values ? values[VAL_HEIGHT] : 0;
    iFntFontTopDec_ = values ? values[VAL_TOP_DEC] : 0;
    iFntNbFontSpecialChars_ = values ? values[VAL_SPECIALS] : 0;
    iFntFlags_ = values ? values[VAL_FLAGS] : 0;
}

// Frees the inner tables before the containers that lead to them. Everything is nulled on the way,
// so deleting an empty slot is harmless. The current pointers are left alone; clearing them is up
// to fntFontUnload.
void GameLoop::fntMultiFontDeleteFont(int iFontId)
{
    if (iFontId < 0 || iFontId >= FNT_SLOTS || !iFntMultiFontsSavedImages_)
        return;
    if (int8** bytes = byFntMultiFontsSavedByteArrays_[iFontId]) {
        for (int i = 0; i < BYTES_COUNT; ++i)
            freeTable(bytes[i]);
        freeTable(byFntMultiFontsSavedByteArrays_[iFontId]);
    }
    if (byte** variant = vFntMultiFontsSavedVariantArrays_[iFontId]) {
        freeTable(variant[0]);
        freeTable(vFntMultiFontsSavedVariantArrays_[iFontId]);
    }
    if (byte** coords = vFntMultiFontsSavedCoordsArrays_[iFontId]) {
        for (int i = 0; i < COORDS_COUNT; ++i)
            freeTable(coords[i]);
        freeTable(vFntMultiFontsSavedCoordsArrays_[iFontId]);
    }
    freeTable(iFntMultiFontsSavedNonArrayValues_[iFontId]);
    freeTable(iFntMultiFontsSavedShortArray_[iFontId]);
    delete iFntMultiFontsSavedImages_[iFontId];
    iFntMultiFontsSavedImages_[iFontId] = nullptr;
}

// Finds the largest height and the largest base value over all letters, and again over capitals
// only. The two maxima are taken separately and may come from different glyphs: heights 7 and 9
// with bases 7 and 6 give 9 and 7.
void GameLoop::fntComputeLetterHeights()
{
    // Zeroed before the early return, so that without a font the measures are 0. Starting from 0
    // also means that a negative base value has no effect.
    iFntLettersUppercaseMaxHeight_ = iFntLettersUppercaseMaxExtentTop_ = 0;
    iFntLettersAllMaxHeight_ = iFntLettersAllMaxExtentTop_ = 0;
    if (!cFntCharList_ || !byFntCurLettersInfosHeight_)
        return;
    for (int i = 0; i < iFntNbCharsInFontList_; ++i) {
        // Library and tables share the index i. A letter the font does not list has height 0 and
        // leaves the maximum alone.
        const wchar_t c = cFntCharList_[i];
        if (!isLetter(c))
            continue;
        const int h = byFntCurLettersInfosHeight_[i], top = byFntCurLettersInfosPosBase_[i];
        iFntLettersAllMaxHeight_ = std::max(iFntLettersAllMaxHeight_, h);
        iFntLettersAllMaxExtentTop_ = std::max(iFntLettersAllMaxExtentTop_, top);
        if (isUppercaseLetter(c)) {
            iFntLettersUppercaseMaxHeight_ = std::max(iFntLettersUppercaseMaxHeight_, h);
            iFntLettersUppercaseMaxExtentTop_ = std::max(iFntLettersUppercaseMaxExtentTop_, top);
        }
    }
}
