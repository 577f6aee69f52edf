// Texts by id with their special words, wide-string conversions, line counts, and drawing on a line or in a box.
#include "graphics/Graphics.h"
#include "resources/InputStream.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/FontString.h"
#include "text/TextIds.h"
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

namespace {

// Supplies texts by id, fills in their special words, and draws them on one line or wrapped in a
// box. A text comes either from the plain list or from a special-text slot, whose expansion is
// built at first use and kept until one of its words changes. Box drawing follows a layout record
// that gives the last character and width of each line, so the record must have been measured from
// the very string being drawn. Functions that return a string or wide text hand over a new object
// for the caller to free.
enum { REC_ENTRIES, REC_TEXT_ID, REC_WIDTH, REC_SPACING, REC_FONT, REC_LINES };
// The first entry counts the shorts in use and each line takes two of them after the five header
// entries: a count of 11 means (11 - 5) / 2 = 3 lines. No record means no lines.
int recordLines(const short* record) { return record ? (record[REC_ENTRIES] - REC_LINES) / 2 : 0; }

// Lies well above the text ids, so a hashed string cannot be taken for a text of the pack.
constexpr int kHashIdBase = 20480;

bool isSpecialWord(int wordId) { return wordId >= 0 && wordId < SPECIAL_WORD_COUNT; }

} // namespace

// Looks in the plain list first, then among the special texts. An unknown id or an absent text
// gives an empty string, and the caller deletes the result in every case.
FNT_STRING_FORMAT* GameLoop::txtGetString(int iStringId)
{
    if (!vTxtStringList_ || iStringId < 0 || iStringId >= TXT_STRING_COUNT)
        return new FNT_STRING_FORMAT(0);
    if (vTxtStringList_[iStringId])
        return new FNT_STRING_FORMAT(vTxtStringList_[iStringId]);
    const int k = txtGetSpecialWordId(iStringId);
    if (k < 0)
        return new FNT_STRING_FORMAT(0);
    // The expansion is kept in its slot, and callers get copies of it. The slot is empty before
    // the first use and after a word in the text was replaced.
    if (!vTxtSpecialTextExpanded[k]) {
        vTxtSpecialTextExpanded[k] = txtExpandSpecialWord(k);
        // A record made before the expansion measured another string.
        txtDropPrecalcForText(iStringId);
    }
    return new FNT_STRING_FORMAT(vTxtSpecialTextExpanded[k]);
}

// The caller frees the result with delete[].
wchar_t* GameLoop::txtConvertTextToString(int iStringId)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtGetString(iStringId));
    return txtConvertFromFontFormat(s.get());
}

int GameLoop::txtGetStringWidth(int iStringId)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtGetString(iStringId));
    return fntGetStringWidth(s.get());
}

int GameLoop::txtGetStringWidth(const wchar_t* wString) { return fntGetStringWidth(wString); }

int GameLoop::txtGetTextNbLines(int iStringId, int iWidth)
{
    return recordLines(txtPrecalcTextSize(iStringId, iWidth));
}

int GameLoop::txtGetTextNbLines(const FNT_STRING_FORMAT* vString, int textId, int width)
{
    return recordLines(txtPrecalcTextSize(vString, textId, width));
}

// The string has no text id, so its hash stands in for one when the record is looked up. A string
// that cannot be converted has 0 lines.
int GameLoop::txtGetTextNbLines(const wchar_t* wString, int iWidth)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtConvertToFontFormat(wString, -1));
    return s ? txtGetTextNbLines(s.get(), GetStringHashCode(wString), iWidth) : 0;
}

// Looks only at the plain list: a text held just in a special-text slot gives false, although
// txtGetString can build it.
bool GameLoop::isCurrentIdTextExist(int idText) const
{
    return vTxtStringList_ && idText >= 0 && idText < TXT_STRING_COUNT && vTxtStringList_[idText];
}

// Expands the text with another text in place of one special word, for this call only. A text
// without special words, or a word id out of range, gives the ordinary text.
FNT_STRING_FORMAT* GameLoop::txtGetStringExpanded(int iStringId, int iSpecialWordId, int iSubstringId)
{
    if (txtGetSpecialWordId(iStringId) < 0 || !isSpecialWord(iSpecialWordId))
        return txtGetString(iStringId);
    return txtExpandWithWord(iStringId, iSpecialWordId, txtGetString(iSubstringId));
}

FNT_STRING_FORMAT* GameLoop::txtGetStringExpanded(int iStringId, int iSpecialWordId, const wchar_t* newSpecialWord)
{
    if (txtGetSpecialWordId(iStringId) < 0 || !isSpecialWord(iSpecialWordId))
        return txtGetString(iStringId);
    FNT_STRING_FORMAT* word = txtConvertToFontFormat(newSpecialWord, -1);
    // An unusable value becomes an empty string, not null: a null entry would make
    // txtBuildExpansion fetch the word's usual value.
    return txtExpandWithWord(iStringId, iSpecialWordId, word ? word : new FNT_STRING_FORMAT(0));
}

// Takes ownership of word. The result goes straight to the caller and not into the slot, so later
// calls of txtGetString do not see the lent value.
FNT_STRING_FORMAT* GameLoop::txtExpandWithWord(int iStringId, int wordId, FNT_STRING_FORMAT* word)
{
    // The word's value is lent for this one expansion, then its own value is put back.
    std::swap(vFntSpecialWordLib_[wordId], word);
    FNT_STRING_FORMAT* expanded = txtExpandSpecialWord(txtGetSpecialWordId(iStringId));
    std::swap(vFntSpecialWordLib_[wordId], word);
    // After the second swap word points to the lent value again, so this frees that and not the
    // library's own entry.
    delete word;
    return expanded;
}

// A negative length means up to the terminating zero. Null comes back for a null or overlong
// input, a failed allocation or a character the library lacks, so callers must test the result.
FNT_STRING_FORMAT* GameLoop::txtConvertToFontFormat(const wchar_t* wString, int length)
{
    if (!wString)
        return nullptr;
    const size_t n = length < 0 ? std::wcslen(wString) : static_cast<size_t>(length);
    if (n > static_cast<size_t>(kTxtMaxStringLength))
        return nullptr;
    FNT_STRING_FORMAT* s = new FNT_STRING_FORMAT(static_cast<int>(n));
    if (!s || s->length != static_cast<int>(n)) {
        delete s;
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i) {
        if (wString[i] == L'\n') {
            // Line breaks are handled before the search because they are a reserved code and need
            // no glyph in the library.
            s->pBuffer[i] = FNT_CODE_LINE_BREAK;
            continue;
        }
        int g = 0;
        while (g < iFntNbCharsInFontList_ && cFntCharList_[g] != wString[i])
            ++g;
        // One character outside the library fails the whole conversion.
        if (g == iFntNbCharsInFontList_) {
            delete s;
            return nullptr;
        }
        // The library holds at most 254 glyphs, so the index fits a byte and never equals the
        // line-break or skip code.
        s->pBuffer[i] = static_cast<byte>(g);
    }
    return s;
}

wchar_t* GameLoop::txtConvertFromFontFormat(const FNT_STRING_FORMAT* vString)
{
    const int n = vString ? vString->length : 0;
    // Each code yields at most one character, so the string's length plus the terminator is always
    // enough room.
    wchar_t* text = new wchar_t[n + 1];
    if (!text)
        return nullptr;
    int out = 0;
    for (int i = 0; i < n; ++i) {
        const int c = vString->pBuffer[i];
        if (c == FNT_CODE_LINE_BREAK)
            text[out++] = L'\n';
        else if (c < iFntNbCharsInFontList_)
            text[out++] = cFntCharList_[c];
        // The skip code and codes past the library stand for no character.
    }
    text[out] = 0;
    return text;
}

// Gives the slot of a special text, not the id of a word; -1 means the text has no slot.
int GameLoop::txtGetSpecialWordId(int textId) const
{
    for (int k = 0; sTxtHasSpecialwordList_ && k < iTxtHasSpecialwordListNextPos_; ++k)
        if (sTxtHasSpecialwordList_[k] == textId)
            return k;
    return -1;
}

// Gives a word's usual value: the game's name, the version text, or an empty string for the other
// words. The caller owns it.
FNT_STRING_FORMAT* GameLoop::txtGetSpecialWordValue(int wordId)
{
    if (wordId == SPECIAL_WORD_GAME_NAME)
        return txtGetString(TXT_GAME_NAME);
    if (wordId != SPECIAL_WORD_VERSION)
        return new FNT_STRING_FORMAT(0);
    const std::wstring version = InputStream::versionText().toStdWString();
    FNT_STRING_FORMAT* value = txtConvertToFontFormat(version.c_str(), -1);
    // A version text with a character outside the library becomes an empty word.
    return value ? value : new FNT_STRING_FORMAT(0);
}

// The argument is a slot number from txtGetSpecialWordId, not a text id.
FNT_STRING_FORMAT* GameLoop::txtExpandSpecialWord(int iExpandedStringId)
{
    if (!vTxtSpecialTextOriginal || iExpandedStringId < 0 || iExpandedStringId >= TXT_SPECIAL_TEXT_SLOTS)
        return new FNT_STRING_FORMAT(0);
    return txtBuildExpansion(vTxtSpecialTextOriginal[iExpandedStringId]);
}

// Works in two passes: the first adds up the final length and fetches missing word values, the
// second copies. The original is left unchanged, so it can be expanded again with other words.
FNT_STRING_FORMAT* GameLoop::txtBuildExpansion(const FNT_STRING_FORMAT* original)
{
    if (!original || !vFntSpecialWordLib_)
        return new FNT_STRING_FORMAT(0);
    const int n = original->length;
    const byte* in = original->pBuffer;
    long long length = n;
    for (int i = 0; i < n; ++i) {
        if (in[i] != FNT_CODE_SKIP)
            continue;
        // A marker and its word byte give way to the word's value; a marker without one to nothing.
        length -= i + 1 < n ? 2 : 1;
        if (i + 1 < n && isSpecialWord(in[i + 1])) {
            // The reference stores a fetched value in the library itself, so later expansions
            // reuse it and the second pass finds it there.
            FNT_STRING_FORMAT*& word = vFntSpecialWordLib_[in[i + 1]];
            if (!word)
                word = txtGetSpecialWordValue(in[i + 1]);
            length += word ? word->length : 0;
        }
        ++i;
    }
    // No string is kept longer than wrapping can count; the rest of a longer expansion is dropped.
    FNT_STRING_FORMAT* out = new FNT_STRING_FORMAT(static_cast<int>(std::min<long long>(length, kTxtMaxStringLength)));
    if (!out)
        return new FNT_STRING_FORMAT(0);
    int o = 0;
    for (int i = 0; i < n && o < out->length; ++i) {
        if (in[i] != FNT_CODE_SKIP) {
            out->pBuffer[o++] = in[i];
            continue;
        }
        const FNT_STRING_FORMAT* word = i + 1 < n && isSpecialWord(in[i + 1]) ? vFntSpecialWordLib_[in[i + 1]] : nullptr;
        // Cuts the word to the room left, which matters when the length was capped above.
        const int take = word ? std::min(word->length, out->length - o) : 0;
        if (take > 0)
            std::memcpy(out->pBuffer + o, word->pBuffer, static_cast<size_t>(take));
        o += take;
        // Steps over the word byte, which would otherwise be copied as a glyph.
        ++i;
    }
    return out;
}

// Stores a copy, so the caller keeps its own string. A null value is stored as an empty string,
// which blanks the word instead of bringing back its usual value.
void GameLoop::txtReplaceSpecialWord(int wordId, const FNT_STRING_FORMAT* value)
{
    if (!vFntSpecialWordLib_ || !isSpecialWord(wordId))
        return;
    delete vFntSpecialWordLib_[wordId];
    vFntSpecialWordLib_[wordId] = new FNT_STRING_FORMAT(value);
    // Expansions built with the old value are dropped now and rebuilt when txtGetString next needs
    // them.
    txtPrepareSpecialWordsToExpand(wordId);
}

void GameLoop::txtReplaceSpecialWord(int wordId, int textId)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtGetString(textId));
    txtReplaceSpecialWord(wordId, s.get());
}

void GameLoop::txtReplaceSpecialWord(int wordId, const wchar_t* value)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtConvertToFontFormat(value, -1));
    txtReplaceSpecialWord(wordId, s.get());
}

// Searches the originals, because an expansion no longer shows which words went into it.
void GameLoop::txtPrepareSpecialWordsToExpand(int wordId)
{
    for (int k = 0; vTxtSpecialTextOriginal && k < iTxtHasSpecialwordListNextPos_; ++k) {
        const FNT_STRING_FORMAT* s = vTxtSpecialTextOriginal[k];
        bool uses = false;
        for (int i = 0; s && i + 1 < s->length && !uses; ++i)
            if (s->pBuffer[i] == FNT_CODE_SKIP)
                uses = s->pBuffer[++i] == wordId;
        if (uses) {
            delete vTxtSpecialTextExpanded[k];
            vTxtSpecialTextExpanded[k] = nullptr;
        }
    }
}

// Empties the special-text slots and the word library but keeps the arrays themselves, leaving
// them ready to be filled again.
void GameLoop::txtClearSpecialWords()
{
    for (int k = 0; vTxtSpecialTextOriginal && k < TXT_SPECIAL_TEXT_SLOTS; ++k) {
        delete vTxtSpecialTextOriginal[k];
        vTxtSpecialTextOriginal[k] = nullptr;
        delete vTxtSpecialTextExpanded[k];
        vTxtSpecialTextExpanded[k] = nullptr;
        sTxtHasSpecialwordList_[k] = -1;
    }
    // With the count at 0, txtGetSpecialWordId finds no text.
    iTxtHasSpecialwordListNextPos_ = 0;
    for (int w = 0; vFntSpecialWordLib_ && w < SPECIAL_WORD_COUNT; ++w) {
        delete vFntSpecialWordLib_[w];
        vFntSpecialWordLib_[w] = nullptr;
    }
}

void GameLoop::txtDrawText(Graphics* rG, int iTextId, int iPosX, int iPosY, int iAnchor)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtGetString(iTextId));
    txtDrawText(rG, s.get(), iPosX, iPosY, iAnchor);
}

void GameLoop::txtDrawText(Graphics* rG, int iTextId, int iStartVal, int iEndVal, int iPosX, int iPosY, int iAnchor)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtGetString(iTextId));
    txtDrawText(rG, s.get(), iStartVal, iEndVal, iPosX, iPosY, iAnchor);
}

void GameLoop::txtDrawText(Graphics* rG, const FNT_STRING_FORMAT* s, int iStartVal, int iEndVal, int iPosX, int iPosY,
                           int iAnchor)
{
    if (!s)
        return;
    // The horizontal anchor is worked out here and its bit cleared, or fntDrawSubString would
    // shift the text a second time. Vertical anchors are passed on.
    if (iAnchor & HCENTER) {
        iPosX -= fntGetSubStringWidth(s, iStartVal, iEndVal) >> 1;
        iAnchor &= ~HCENTER;
    } else if (iAnchor & RIGHT) {
        iPosX -= fntGetSubStringWidth(s, iStartVal, iEndVal);
        iAnchor &= ~RIGHT;
    }
    fntDrawSubString(rG, s, iPosX, iPosY, iStartVal, iEndVal, iAnchor);
}

void GameLoop::txtDrawText(Graphics* rG, const FNT_STRING_FORMAT* s, int iPosX, int iPosY, int iAnchor)
{
    if (s)
        txtDrawText(rG, s, 0, s->length - 1, iPosX, iPosY, iAnchor);
}

// Draws the lines of a measured string from istartLine on. Returns true once the last line is
// drawn or there is nothing to draw, and false when the box is full with lines still left.
bool GameLoop::txtDrawTextInBox(Graphics* rG, const FNT_STRING_FORMAT* s, const short* drawInfo, int iPosX, int iPosY,
                                int iWidth, int iHeight, int istartLine, int iAnchor)
{
    const int lines = recordLines(drawInfo);
    istartLine = std::max(istartLine, 0);
    const int h = iFntFontHeight_() + iTxtLineSpaceSize_;
    // Without a font there are no lines to lay out.
    if (istartLine >= lines || h <= 0)
        return true;
    int y = iPosY;
    if (iAnchor & VCENTER) {
        // With a line height of 12 in a box of 40, two lines start (40 - 24) / 2 = 8 down. Five
        // lines do not fit, so only the remainder of 40 by 12 is split and they start 2 down.
        const int off = (iHeight - lines * h) / 2;
        // A text taller than the box is scrolled by its caller: it keeps its start line.
        y += off > 0 ? off : (iHeight % h) / 2;
    }
    if (iAnchor & BOTTOM) {
        const int off = iHeight - lines * h;
        if (off > 0)
            y += off;
        else
            istartLine = std::max(lines - iHeight / h, 0);
    }
    const int refX = (iAnchor & HCENTER) ? iPosX + iWidth / 2 : (iAnchor & RIGHT) ? iPosX + iWidth : iPosX;
    // The lowest y at which a whole line still fits in the box.
    const int lastTop = y + iHeight - h;
    // The record stores only where lines end, so a line begins one character after the end of the
    // line before it.
    int first = istartLine == 0 ? 0 : drawInfo[REC_LINES + 2 * (istartLine - 1)] + 1;
    for (int line = istartLine; line < lines; ++line) {
        const int last = drawInfo[REC_LINES + 2 * line], width = drawInfo[REC_LINES + 2 * line + 1];
        // Each line is placed by its own recorded width, so nothing is measured again and the line
        // is drawn with a plain LEFT anchor.
        const int x = (iAnchor & HCENTER) ? refX - width / 2 : (iAnchor & RIGHT) ? refX - width : iPosX;
        fntDrawSubString(rG, s, x, y, first, last, LEFT);
        y += h;
        // The first line is always drawn, even when it does not fit.
        if (y > lastTop && line != lines - 1)
            return false;
        first = last + 1;
    }
    return true;
}

bool GameLoop::txtDrawTextInBox(Graphics* rG, int iTextId, int iPosX, int iPosY, int iWidth, int iHeight,
                                int istartLine, int iAnchor)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtGetString(iTextId));
    // The record is looked up under the text's id and is not freed here, unlike the one measured
    // in the overload below.
    return txtDrawTextInBox(rG, s.get(), txtPrecalcTextSize(s.get(), iTextId, iWidth), iPosX, iPosY, iWidth, iHeight,
                            istartLine, iAnchor);
}

bool GameLoop::txtDrawTextInBox(Graphics* rG, const FNT_STRING_FORMAT* s, int iPosX, int iPosY, int iWidth,
                                int iHeight, int istartLine, int iAnchor)
{
    // A string without an id gets a fresh record on each call, freed on return; the overloads with
    // an id or a wide string suit text drawn repeatedly.
    std::unique_ptr<short[]> record(txtCalculateStringSize(s, iWidth));
    return txtDrawTextInBox(rG, s, record.get(), iPosX, iPosY, iWidth, iHeight, istartLine, iAnchor);
}

bool GameLoop::txtDrawTextInBox(Graphics* rG, const wchar_t* wString, int iPosX, int iPosY, int iWidth, int iHeight,
                                int istartLine, int iAnchor)
{
    // A string that cannot be converted counts as fully drawn, so a caller waiting for the last
    // line is not held up.
    std::unique_ptr<FNT_STRING_FORMAT> s(txtConvertToFontFormat(wString, -1));
    if (!s)
        return true;
    return txtDrawTextInBox(rG, s.get(), txtPrecalcTextSize(s.get(), GetStringHashCode(wString), iWidth), iPosX, iPosY,
                            iWidth, iHeight, istartLine, iAnchor);
}

// Folds the characters into a number that serves as the string's text id. A null string gives the
// same id as an empty one.
int GameLoop::GetStringHashCode(const wchar_t* wString)
{
    // 32-bit wrap-around, so the arithmetic is unsigned.
    uint32_t h = 9;
    for (const wchar_t* c = wString; c && *c; ++c)
        h = 13 * h + static_cast<uint32_t>(*c);
    // The low 16 bits are halved, so ids run from 20480 to 53247. For "A" the sum is 13 * 9 + 65 =
    // 182, which gives 20480 + 91 = 20571.
    return kHashIdBase + static_cast<int>(h % 65536) / 2;
}
