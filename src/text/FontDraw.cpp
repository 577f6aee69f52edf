// Measuring and drawing font-coded strings with the current font: widths, anchors, glyph blits, inks.
#include "graphics/Graphics.h"
#include "graphics/ImageExt.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/FontString.h"
#include <algorithm>
#include <memory>

// Measures font-coded strings and draws them with whichever font is current. Wide strings are
// converted first, and the converted copy is freed after use. fntDrawSubString turns the anchor
// into a pen position and a baseline, then passes each glyph to fntDrawGlyph, which uses the clip
// to cut the glyph's cell out of the single font picture. Measuring and drawing both advance by
// glyph width plus iFntCurLetterSpace_, so they have to change together or anchored text shifts.
int GameLoop::fntGlyphWidth(int c) const
{
    const int8* widths = byFntCurLettersInfosWidth_();
    if (!widths || c < 0 || c >= iFntNbCharsInFontList_)
        return 0;
    return widths[c];
}

// Gives the width of the widest line in the range, with iEnd included. Glyphs 5 and 6 wide with a
// spacing of 1 add up to 5 + 1 + 6 + 1, less the last spacing: 12.
int GameLoop::fntGetSubStringWidth(const FNT_STRING_FORMAT* vString, int iStart, int iEnd) const
{
    int widest = 0, current = 0;
    if (vString) {
        // Ends outside the string are clamped here, whereas fntDrawSubString refuses a range that
        // runs past the end.
        const int first = std::max(iStart, 0), last = std::min(iEnd, vString->length - 1);
        for (int i = first; i <= last; ++i) {
            const int c = vString->pBuffer[i];
            if (c == FNT_CODE_SKIP)
                continue;
            if (c == FNT_CODE_LINE_BREAK) {
                widest = std::max(widest, current);
                current = 0;
                continue;
            }
            current += fntGlyphWidth(c) + iFntCurLetterSpace_;
        }
    }
    // The spacing after the last glyph of the widest line is not counted.
    return std::max(widest, current) - iFntCurLetterSpace_;
}

int GameLoop::fntGetStringWidth(const FNT_STRING_FORMAT* vString) const
{
    return fntGetSubStringWidth(vString, 0, vString ? vString->length - 1 : -1);
}

int GameLoop::fntGetStringWidth(const wchar_t* wString)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtConvertToFontFormat(wString, -1));
    return fntGetStringWidth(s.get());
}

// Without a vertical anchor iPosY is the top of the line; BOTTOM and VCENTER move it up by the
// whole or half the font height. iEndChar is included in the range.
void GameLoop::fntDrawSubString(Graphics* rG, const FNT_STRING_FORMAT* vString, int iPosX, int iPosY,
                                int iStartChar, int iEndChar, int iAnchor)
{
    // A range that runs past the string draws nothing, as a range that starts past it.
    if (!rG || !vString || iStartChar >= vString->length || iEndChar >= vString->length)
        return;
    iStartChar = std::max(iStartChar, 0);
    if (iAnchor & BOTTOM)
        iPosY -= iFntFontHeight_();
    else if (iAnchor & VCENTER)
        iPosY -= iFntFontHeight_() >> 1;
    if (iAnchor & HCENTER)
        iPosX -= fntGetSubStringWidth(vString, iStartChar, iEndChar) >> 1;
    else if (iAnchor & RIGHT)
        iPosX -= fntGetSubStringWidth(vString, iStartChar, iEndChar);
    // Glyphs hang from a common baseline, topDec rows below the top of the line.
    const int baseline = iPosY + iFntFontTopDec_();
    const int clipX = rG->getClipX(), clipY = rG->getClipY(), clipW = rG->getClipWidth(), clipH = rG->getClipHeight();
    int x = iPosX;
    for (int i = iStartChar; i <= iEndChar; ++i) {
        const int c = vString->pBuffer[i];
        if (c == FNT_CODE_SKIP)
            continue;
        if (c == FNT_CODE_LINE_BREAK) {
            // A line break only leaves a gap of one space here; splitting text into lines is the
            // work of txtDrawTextInBox.
            x += byFntSpaceWidth_();
            continue;
        }
        fntDrawFontLetter(rG, c, x, baseline);
        x += fntGlyphWidth(c) + iFntCurLetterSpace_;
    }
    rG->setClip(clipX, clipY, clipW, clipH);
}

void GameLoop::fntDrawString(Graphics* rG, const FNT_STRING_FORMAT* vString, int iPosX, int iPosY, int iAnchor)
{
    if (vString)
        fntDrawSubString(rG, vString, iPosX, iPosY, 0, vString->length - 1, iAnchor);
}

void GameLoop::fntDrawString(Graphics* rG, const wchar_t* wString, int iPosX, int iPosY, int iAnchor)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtConvertToFontFormat(wString, -1));
    fntDrawString(rG, s.get(), iPosX, iPosY, iAnchor);
}

void GameLoop::fntDrawFontLetter(Graphics* rG, int iLetter, int iPosX, int iPosY)
{
    fntDrawGlyph(rG, iLetter, iPosX, iPosY, 0);
}

// Draws a plain glyph from the picture, or a special one as its two components through recursion.
// iPosY is the baseline, not the top.
void GameLoop::fntDrawGlyph(Graphics* rG, int iLetter, int iPosX, int iPosY, int depth)
{
    ImageExt* picture = imFntCurFont_();
    const int16* markers = sFntCurLettersInfosIsSpecialChar_();
    if (!rG || !picture || !markers || iLetter < 0 || iLetter >= iFntNbCharsInFontList_)
        return;
    const int k = markers[iLetter];
    if (k != FontTables::kPlainGlyph) {
        const byte* components = vFntSpecialChairLettersIndex_();
        // The depth limit ends the recursion when a special's components lead back to itself.
        if (depth >= kFntMaxComponentDepth || !components)
            return;
        const int8* xOffsets = byFntSpecialChairLettersXOffset_();
        const int8* yOffsets = byFntSpecialChairLettersYOffset_();
        const int o1 = xOffsets[k], o2 = xOffsets[k + 1];
        // An accent with a negative offset moves the base letter right instead, so that no pixel
        // falls left of the pen.
        const int x1 = o2 < 0 ? iPosX - o2 : iPosX + o1;
        const int x2 = o2 < 0 ? iPosX : iPosX + o2;
        fntDrawGlyph(rG, components[k], x1, iPosY + yOffsets[k], depth + 1);
        fntDrawGlyph(rG, components[k + 1], x2, iPosY + yOffsets[k + 1], depth + 1);
        return;
    }
    const int w = byFntCurLettersInfosWidth_()[iLetter], h = byFntCurLettersInfosHeight_()[iLetter];
    // The base counts rows above the baseline: a baseline at 20 and a base of 9 put the top row at
    // 11.
    const int left = iPosX, top = iPosY - byFntCurLettersInfosPosBase_()[iLetter];
    if (left > m_nScreenWidth || top > m_nScreenHeight || left + w < 0 || top + h < 0 || w == 0 || h == 0)
        return;
    const int clipX = rG->getClipX(), clipY = rG->getClipY(), clipW = rG->getClipWidth(), clipH = rG->getClipHeight();
    // Intersecting the cell with the caller's clip keeps the glyph inside it. An empty result
    // returns before the clip is changed.
    const int x0 = std::max(left, clipX), y0 = std::max(top, clipY);
    const int x1 = std::min(left + w, clipX + clipW), y1 = std::min(top + h, clipY + clipH);
    if (x0 >= x1 || y0 >= y1)
        return;
    // Only the glyph's cell of the whole font picture shows through the clip.
    rG->setClip(x0, y0, x1 - x0, y1 - y0);
    // The whole picture is shifted so that the cell lands on the target: a cell at column 40 meant
    // for x 100 puts the picture at x 60.
    picture->drawImage(rG, left - vFntCurLettersInfosPosX_()[iLetter], top - vFntCurLettersInfosPosY_()[iLetter],
                       LEFT | TOP);
    rG->setClip(clipX, clipY, clipW, clipH);
}

// The ink belongs to the font's picture, so it stays until set again and does not carry over to
// another font.
void GameLoop::fntSetPalette(int pal)
{
    if (ImageExt* picture = imFntCurFont_())
        picture->setPalette(pal);
}

// Rows between the top of a line and its tallest capital: a baseline distance of 12 and an extent
// of 9 give 3.
int GameLoop::fntGetUppercaseTop() const { return iFntFontTopDec_() - iFntLettersUppercaseMaxExtentTop_; }

int GameLoop::fntGetLettersTop() const { return iFntFontTopDec_() - iFntLettersAllMaxExtentTop_; }
