// The texts: the language list, loading and unloading string packs, word wrapping and the size-record cache.
#include "resources/ResourceManager.h"
#include "resources/Utils.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/FontString.h"
#include "text/TextIds.h"
#include "shell/Log.h"
#include <QDebug>
#include <QString>
#include <QVector>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Elements of the text package: the language list, then the pack of each language id.
constexpr int kLanguageListElement = 0;
// Element 0 is the list, which leaves elements 1 to 5 for packs, so language ids 0 to 4 can have
// one.
constexpr int kTextElements = 6;
// A language of -1 would map to element 0, the list itself; txtTextPackLoad refuses that result as
// well as those past the last element.
int packElement(int language) { return 1 + language; }

// Entries of a size record before its lines.
enum { REC_ENTRIES, REC_TEXT_ID, REC_WIDTH, REC_SPACING, REC_FONT, REC_LINES };

// Null and empty strings give false before memchr looks at the buffer.
bool holdsMarker(const FNT_STRING_FORMAT* s)
{
    return s && s->length > 0 && std::memchr(s->pBuffer, FNT_CODE_SKIP, static_cast<size_t>(s->length));
}

// Takes the table by reference and nulls it, so a second call does nothing. count must be the size
// the table was made with. Entries are freed with plain delete, so tables of arrays need their own
// loop.
template <typename T> void freeStrings(T**& table, int count)
{
    if (!table)
        return;
    for (int i = 0; i < count; ++i)
        delete table[i];
    delete[] table;
    table = nullptr;
}

// The null entries let freeStrings run over a table that was filled only in part, or not at all.
template <typename T> T** newTable(int count)
{
    T** table = new T*[count];
    for (int i = 0; table && i < count; ++i)
        table[i] = nullptr;
    return table;
}

} // namespace

// The font library is initialised on each call, but the tables are made once: a non-null
// vTxtStringList_ marks the module as set up.
void GameLoop::txtTextModuleInit()
{
    fntFontInitCharLibrary();
    if (vTxtStringList_)
        return;
    vTxtStringList_ = newTable<FNT_STRING_FORMAT>(TXT_STRING_COUNT);
    // Entry 0 is the language of the loaded pack, -1 for none; entries 1 and 2 are its first text
    // id and its text count, and mean nothing while entry 0 is -1.
    sTxtPackLoaded_[0] = -1;
    vTxtSpecialTextOriginal = newTable<FNT_STRING_FORMAT>(TXT_SPECIAL_TEXT_SLOTS);
    vTxtSpecialTextExpanded = newTable<FNT_STRING_FORMAT>(TXT_SPECIAL_TEXT_SLOTS);
    sTxtHasSpecialwordList_ = new int[TXT_SPECIAL_TEXT_SLOTS];
    for (int k = 0; sTxtHasSpecialwordList_ && k < TXT_SPECIAL_TEXT_SLOTS; ++k)
        sTxtHasSpecialwordList_[k] = -1;
    iTxtHasSpecialwordListNextPos_ = 0;
    vFntSpecialWordLib_ = newTable<FNT_STRING_FORMAT>(SPECIAL_WORD_COUNT);
    // Only the slots are made here; txtPrecalcTextSize fills them on demand.
    sTxtLastPrecalc_ = newTable<short>(kTxtPrecalcSlots);
    byTxtLastPrecalcPos_ = 0;
    // The tables exist together or not at all, so that later code can test vTxtStringList_ alone.
    // The uninit copes with the missing ones, since freeing null does nothing.
    if (!vTxtStringList_ || !vTxtSpecialTextOriginal || !vTxtSpecialTextExpanded || !sTxtHasSpecialwordList_ ||
        !vFntSpecialWordLib_ || !sTxtLastPrecalc_) {
        qCDebug(lcVyrnox, "text module: no memory for its tables");
        txtTextModuleUninit();
    }
}

// Opens the package, hands element 0 to txtReadLanguageList and closes the package again whether
// or not the element was found. The parser copies what it needs, so the element is freed on
// return.
void GameLoop::txtLoadLanguageIndex()
{
    if (!m_pRM)
        return;
    m_pRM->resManagerInit("txts", kTextElements, aryPACKAGE_TEXTS);
    int length = 0;
    std::unique_ptr<byte[]> element(m_pRM->resManagerRead(kLanguageListElement, &length));
    if (element)
        txtReadLanguageList(element.get(), length);
    else
        qCDebug(lcVyrnox, "language list: the text package holds none");
    m_pRM->resManagerClose();
}

// Layout: a count byte, the highest id, then for each language an id byte, a two-byte name length
// and the UTF-8 name. The old list goes first, so a damaged element never leaves it in place; the
// languages read before the damage stay usable although the result is false.
bool GameLoop::txtReadLanguageList(const byte* element, int length)
{
    freeStrings(vTxtWordsLanguage_, vTxtWordsLanguageCount_);
    delete[] iTxtLanguageIndex_;
    iTxtLanguageIndex_ = nullptr;
    delete[] iTxtLanguagesUsedIndex;
    iTxtLanguagesUsedIndex = nullptr;
    vTxtWordsLanguageCount_ = mLanguageNumber = iTxtLanguagesUsedIndexCount = 0;
    if (length < 2) {
        qCDebug(lcVyrnox, "language list is damaged: it is cut short");
        return false;
    }
    const int languages = element[0], highestId = element[1];
    // Names are stored by language id, not by list position: with a highest id of 3 the table has
    // 4 entries, even if the list names only two languages.
    vTxtWordsLanguage_ = newTable<FNT_STRING_FORMAT>(highestId + 1);
    iTxtLanguageIndex_ = new int[languages > 0 ? languages : 1];
    iTxtLanguagesUsedIndex = new int[languages > 0 ? languages : 1];
    if (!vTxtWordsLanguage_ || !iTxtLanguageIndex_ || !iTxtLanguagesUsedIndex)
        return false;
    // Set only once the table exists, because freeStrings relies on this count to walk it.
    vTxtWordsLanguageCount_ = highestId + 1;
    const signed char* buffer = reinterpret_cast<const signed char*>(element);
    int pos = 2, read = 0;
    for (; read < languages && pos < length; ++read) {
        const int id = element[pos];
        int nameLength = 0, namePos = pos + 1;
        // A larger id would write past the end of the name table.
        if (id > highestId)
            break;
        std::unique_ptr<wchar_t[]> name(txtGetNextString(buffer, length, namePos, nameLength));
        if (!name)
            break;
        // The position moves on only after a whole name was read.
        pos = namePos;
        // If an id occurs twice, the later name replaces the earlier one, while both list
        // positions keep pointing at that id.
        delete vTxtWordsLanguage_[id];
        vTxtWordsLanguage_[id] = txtConvertToFontFormat(name.get(), -1);
        iTxtLanguageIndex_[read] = id;
        iTxtLanguagesUsedIndex[read] = read;
    }
    // Only the entries filled so far are counted, so lookups cannot reach the unset rest of the
    // index arrays.
    mLanguageNumber = iTxtLanguagesUsedIndexCount = read;
    if (read < languages) {
        qCDebug(lcVyrnox, "language list is damaged: %d of its %d languages read", read, languages);
        return false;
    }
    return true;
}

// Goes through two tables: i selects a list position, and that position gives the language id. A
// result of 0 can mean language 0 or an index out of range.
int GameLoop::txtGetLanguageIndex(int i) const
{
    if (i < 0 || i >= iTxtLanguagesUsedIndexCount || !iTxtLanguagesUsedIndex)
        return 0;
    return iTxtLanguageIndex_[iTxtLanguagesUsedIndex[i]];
}

void GameLoop::txtSetTextLanguage(int lang)
{
    // Set first, because txtTextPackLoad takes the language to read from here.
    byTxtLanguage_ = lang;
    txtClearSpecialWords();
    // A size record is matched by text id, width, spacing and font, not by language, so the old
    // line breaks would otherwise be reused for the new texts.
    txtDropAllPrecalc();
    // The special texts were just discarded, so a pack loaded even in this same language is read
    // again; otherwise its special texts would stay empty.
    if (sTxtPackLoaded_[0] != -1) {
        // Without the unload, txtTextPackLoad would return at once when the language has not
        // changed.
        txtTextPackUnload(0);
        txtTextPackLoad(0);
    }
}

// Does nothing if the pack of the current language is already in. It does not unload another
// language's pack itself; txtSetTextLanguage does that before calling it.
void GameLoop::txtTextPackLoad(int /*pack*/)
{
    if (!vTxtStringList_ || !m_pRM || sTxtPackLoaded_[0] == byTxtLanguage_)
        return;
    // With 6 elements, language 4 gives element 5 and passes, while language 5 gives element 6 and
    // is refused.
    if (packElement(byTxtLanguage_) <= kLanguageListElement || packElement(byTxtLanguage_) >= kTextElements) {
        qCDebug(lcVyrnox, "text pack: there is no pack for language %d", byTxtLanguage_);
        return;
    }
    m_pRM->resManagerInit("txts", kTextElements, aryPACKAGE_TEXTS);
    int length = 0;
    std::unique_ptr<byte[]> element(m_pRM->resManagerRead(packElement(byTxtLanguage_), &length));
    if (element)
        txtReadTextPack(element.get(), length);
    else
        qCDebug(lcVyrnox, "text pack of language %d: the text package does not hold it", byTxtLanguage_);
    m_pRM->resManagerClose();
}

// Skips a leading section whose size is in the first two bytes, then reads the first text id, the
// text count and the texts. If that size is 10, the id is at offset 12, the count at 14 and the
// first text at 16. Only header damage returns false; damaged texts become empty ones.
bool GameLoop::txtReadTextPack(const byte* element, int length)
{
    if (!vTxtStringList_)
        return false;
    const signed char* buffer = reinterpret_cast<const signed char*>(element);
    // With fewer than two bytes the section starts at the end, so the next check rejects the
    // element without reading it.
    const int section = length >= 2 ? 2 + Utils::readUINT16B(buffer, 0) : length;
    if (section + 4 > length) {
        qCDebug(lcVyrnox, "text pack of language %d is damaged: its header is cut short", byTxtLanguage_);
        return false;
    }
    const int first = Utils::readUINT16B(buffer, section), count = Utils::readUINT16B(buffer, section + 2);
    if (first + count > TXT_STRING_COUNT) {
        qCDebug(lcVyrnox, "text pack of language %d is damaged: texts %d to %d lie past the text ids", byTxtLanguage_, first,
               first + count - 1);
        return false;
    }
    // Kept for txtTextPackUnload, which frees exactly this range of ids.
    sTxtPackLoaded_[1] = first;
    sTxtPackLoaded_[2] = count;
    int pos = section + 4, emptied = 0;
    bool cut = false;
    for (int id = first; id < first + count; ++id) {
        delete vTxtStringList_[id];
        vTxtStringList_[id] = nullptr;
        // Once a length runs past the element the rest of the pack cannot be found: all stay empty.
        FNT_STRING_FORMAT* s = cut ? nullptr : txtGetNextStringFontFormat(buffer, length, pos);
        // Stays set once it is set, because a cut pack gives null for each later text too.
        cut = !s;
        // A malformed text costs only itself: pos has already moved past it, so the next one is
        // still found.
        if (!s || !txtIsWellFormed(s, id)) {
            delete s;
            s = new FNT_STRING_FORMAT(0);
            ++emptied;
        }
        // A text with a special word goes to a slot of its own, and its entry in the main list
        // stays null.
        if (holdsMarker(s))
            txtStoreSpecialText(id, s);
        else
            vTxtStringList_[id] = s;
    }
    // Marks the pack as loaded only after its texts are in place.
    sTxtPackLoaded_[0] = byTxtLanguage_;
    bFirstTxtPackLoaded_ = true;
    if (emptied > 0)
        qCDebug(lcVyrnox, "text pack of language %d is damaged: %d of its %d texts are left empty", byTxtLanguage_, emptied,
               count);
    return true;
}

// Accepts line breaks, markers followed by a valid word number, and codes below the font's
// character count. The two control codes are tested first, so the character limit does not apply
// to them.
bool GameLoop::txtIsWellFormed(const FNT_STRING_FORMAT* s, int textId) const
{
    for (int i = 0; i < s->length; ++i) {
        const int c = s->pBuffer[i];
        if (c == FNT_CODE_LINE_BREAK)
            continue;
        if (c == FNT_CODE_SKIP) {
            // The game's name is itself special word 0, so it may hold no special word.
            if (textId == TXT_GAME_NAME || i + 1 >= s->length || s->pBuffer[i + 1] >= SPECIAL_WORD_COUNT)
                return false;
            // Steps over the word number, which would otherwise be checked as a character.
            ++i;
            continue;
        }
        if (c >= iFntNbCharsInFontList_)
            return false;
    }
    return true;
}

// Takes ownership of s, even when no slot is left. Unloading keeps a slot's text id, so a reloaded
// text finds its old slot instead of using up another.
void GameLoop::txtStoreSpecialText(int textId, FNT_STRING_FORMAT* s)
{
    int k = txtGetSpecialWordId(textId);
    if (k < 0 && iTxtHasSpecialwordListNextPos_ < TXT_SPECIAL_TEXT_SLOTS)
        k = iTxtHasSpecialwordListNextPos_++;
    if (k < 0) {
        qCDebug(lcVyrnox, "text pack of language %d: text %d is left empty, more than %d texts hold special words",
               byTxtLanguage_, textId, TXT_SPECIAL_TEXT_SLOTS);
        delete s;
        vTxtStringList_[textId] = new FNT_STRING_FORMAT(0);
        return;
    }
    delete vTxtSpecialTextOriginal[k];
    vTxtSpecialTextOriginal[k] = s;
    // The expanded form was built from the text just replaced.
    delete vTxtSpecialTextExpanded[k];
    vTxtSpecialTextExpanded[k] = nullptr;
    sTxtHasSpecialwordList_[k] = textId;
}

// Frees the plain texts and the expanded special texts of the loaded range. The unexpanded
// originals stay in their slots until a later load replaces them or the special words are cleared.
void GameLoop::txtTextPackUnload(int /*pack*/)
{
    if (!vTxtStringList_ || sTxtPackLoaded_[0] == -1)
        return;
    for (int id = sTxtPackLoaded_[1]; id < sTxtPackLoaded_[1] + sTxtPackLoaded_[2]; ++id) {
        delete vTxtStringList_[id];
        vTxtStringList_[id] = nullptr;
        const int k = txtGetSpecialWordId(id);
        if (k >= 0) {
            delete vTxtSpecialTextExpanded[k];
            vTxtSpecialTextExpanded[k] = nullptr;
        }
        // The text behind the record is gone, and the record would still match its id after the
        // next load.
        txtDropPrecalcForText(id);
    }
    sTxtPackLoaded_[0] = -1;
}

void GameLoop::txtTextPackUnloadAll() { txtTextPackUnload(0); }

void GameLoop::txtTextModuleUninit()
{
    // Must come before the tables are freed, since it walks the string list, the special slots and
    // the size records.
    txtTextPackUnloadAll();
    txtClearSpecialWords();
    fntFreeCharLibrary();
    freeStrings(vTxtWordsLanguage_, vTxtWordsLanguageCount_);
    vTxtWordsLanguageCount_ = mLanguageNumber = iTxtLanguagesUsedIndexCount = 0;
    delete[] iTxtLanguageIndex_;
    iTxtLanguageIndex_ = nullptr;
    delete[] iTxtLanguagesUsedIndex;
    iTxtLanguagesUsedIndex = nullptr;
    freeStrings(vTxtStringList_, TXT_STRING_COUNT);
    freeStrings(vTxtSpecialTextOriginal, TXT_SPECIAL_TEXT_SLOTS);
    freeStrings(vTxtSpecialTextExpanded, TXT_SPECIAL_TEXT_SLOTS);
    delete[] sTxtHasSpecialwordList_;
    sTxtHasSpecialwordList_ = nullptr;
    iTxtHasSpecialwordListNextPos_ = 0;
    freeStrings(vFntSpecialWordLib_, SPECIAL_WORD_COUNT);
    if (sTxtLastPrecalc_) {
        // Records are arrays of short and need delete[], so freeStrings does not fit here.
        for (int p = 0; p < kTxtPrecalcSlots; ++p)
            delete[] sTxtLastPrecalc_[p];
        delete[] sTxtLastPrecalc_;
        sTxtLastPrecalc_ = nullptr;
    }
    sTxtPackLoaded_[0] = -1;
}

// Reads a two-byte length and that many UTF-8 bytes into a terminated wide string, which the
// caller frees with delete[]. On failure pos stays put and len is 0.
wchar_t* GameLoop::txtGetNextString(const signed char* buffer, int bufferLength, int& pos, int& len)
{
    len = 0;
    // Each byte of the length is read as a signed byte, so each must stay below 128.
    if (!buffer || pos < 0 || pos + 2 > bufferLength || buffer[pos] < 0 || buffer[pos + 1] < 0)
        return nullptr;
    const int n = buffer[pos] << 8 | buffer[pos + 1];
    if (pos + 2 + n > bufferLength)
        return nullptr;
    const QVector<uint> codes = QString::fromUtf8(reinterpret_cast<const char*>(buffer + pos + 2), n).toUcs4();
    wchar_t* text = new wchar_t[codes.size() + 1];
    if (!text)
        return nullptr;
    for (int i = 0; i < codes.size(); ++i)
        text[i] = static_cast<wchar_t>(codes[i]);
    text[codes.size()] = 0;
    // Counts bytes, not characters: a lone "é" gives 2, though the text holds one character.
    len = n;
    pos += 2 + n;
    return text;
}

// Same layout as txtGetNextString, but the bytes are copied unchanged as font codes. The caller
// owns the result, and pos moves only on success.
FNT_STRING_FORMAT* GameLoop::txtGetNextStringFontFormat(const signed char* buffer, int bufferLength, int& pos)
{
    if (!buffer || pos < 0 || pos + 2 > bufferLength)
        return nullptr;
    // A length of 32,768 or more turns negative in 16 bits and is refused below.
    const int n = static_cast<int16>(Utils::readUINT16B(buffer, pos));
    if (n < 0 || pos + 2 + n > bufferLength)
        return nullptr;
    FNT_STRING_FORMAT* s = new FNT_STRING_FORMAT(n);
    if (!s)
        return nullptr;
    if (s->length > 0)
        std::memcpy(s->pBuffer, buffer + pos + 2, static_cast<size_t>(n));
    pos += 2 + n;
    return s;
}

// Wraps greedily and records each line as the index of its last character and its width. With
// glyphs and space 10 wide, spacing 1 and a box of 32, "aa bb" reaches 33 at the space, which
// still fits, and 44 at the first b. Line one ends at index 2 with width 22, line two at index 4,
// and the record has 9 entries.
short* GameLoop::txtCalculateStringSize(const FNT_STRING_FORMAT* vString, int iWidth)
{
    const int ls = iFntCurLetterSpace_;
    std::vector<short> record = {0, -1, static_cast<short>(iWidth), static_cast<short>(ls),
                                 static_cast<short>(iFntCurFont_)};
    auto appendLine = [&record](int last, int width) {
        record.push_back(static_cast<short>(last));
        record.push_back(static_cast<short>(width));
    };
    // The index of the last character of the line appended last (none yet: no line can end there).
    auto lastLineEnd = [&record]() { return record.size() > REC_LINES ? record[record.size() - 2] : -2; };
    // A null string counts as empty and gives a record of five entries without lines.
    const int length = vString ? std::min(vString->length, kTxtMaxStringLength) : 0;
    int lineStart = 0, current = 0;
    short lastSpace = 0;
    int lastSpaceWidth = 0;
    for (short i = 0; i < length; ++i) {
        const int c = vString->pBuffer[i];
        if (c == FNT_CODE_LINE_BREAK) {
            appendLine(i, current);
            lineStart = i + 1;
            current = 0;
            lastSpace = i;
            lastSpaceWidth = 0;
            continue;
        }
        // Only the space breaks a line; the no-break space does not.
        if (c == GLYPH_SPACE) {
            lastSpace = i;
            // Taken before the space is added, so a line's width leaves out the space it ends on.
            lastSpaceWidth = current;
        }
        current += fntGlyphWidth(c) + ls;
        // The spacing after the last glyph of a line may stick out of the box.
        if (current > iWidth + ls) {
            if (lastSpace == 0 || lastSpace == lastLineEnd()) {
                // No space on this line: the word breaks before the character that overflows.
                lastSpace = static_cast<short>(i - 1);
                lastSpaceWidth = fntGetSubStringWidth(vString, lineStart, i - 1);
            }
            // A space where the line breaks stays at the end of that line.
            appendLine(lastSpace, lastSpaceWidth);
            lineStart = lastSpace + 1;
            // Measures the part carried over to the new line, including the character that
            // overflowed. If that character was the space itself, nothing is carried over.
            current = fntGetSubStringWidth(vString, lineStart, i);
        }
    }
    // No extra line is added when the last character already closed one, as with a text ending in
    // a line break.
    if (length > 0 && lineStart != length)
        appendLine(length - 1, current);
    // The line count follows from this entry: 9 entries hold (9 - 5) / 2 = 2 lines.
    record[REC_ENTRIES] = static_cast<short>(record.size());
    short* out = new short[record.size()];
    if (out)
        std::memcpy(out, record.data(), record.size() * sizeof(short));
    return out;
}

// Returns a record owned by the cache: callers must not free it, and it lasts only until its slot
// is dropped or recalculated. The text's content is not compared, so a changed text needs its
// record dropped first.
short* GameLoop::txtPrecalcTextSize(const FNT_STRING_FORMAT* vString, int textId, int width)
{
    const int pos = txtGetPrecalcPosForText(textId, true);
    if (pos < 0)
        return nullptr;
    short*& record = sTxtLastPrecalc_[pos];
    // The arguments are cut to 16 bits because the record stores them that way.
    if (record && record[REC_WIDTH] == static_cast<short>(width) &&
        record[REC_SPACING] == static_cast<short>(iFntCurLetterSpace_) &&
        record[REC_FONT] == static_cast<short>(iFntCurFont_))
        return record;
    // A text has one record at a time; asking for another width, spacing or font replaces it.
    delete[] record;
    record = txtCalculateStringSize(vString, width);
    if (record)
        record[REC_TEXT_ID] = static_cast<short>(textId);
    return record;
}

short* GameLoop::txtPrecalcTextSize(int textId, int width)
{
    std::unique_ptr<FNT_STRING_FORMAT> s(txtGetString(textId));
    return txtPrecalcTextSize(s.get(), textId, width);
}

// Looks for the text's own record, then for a free slot if bForce is set, and last empties the
// slot whose turn it is. Without bForce a missing record gives -1.
int GameLoop::txtGetPrecalcPosForText(int iTextId, boolean bForce)
{
    if (!sTxtLastPrecalc_)
        return -1;
    // Records keep the text id in 16 bits, as every entry: run-time ids above 32,767 match that way.
    for (int p = 0; p < kTxtPrecalcSlots; ++p)
        if (sTxtLastPrecalc_[p] && sTxtLastPrecalc_[p][REC_TEXT_ID] == static_cast<short>(iTextId))
            return p;
    if (!bForce)
        return -1;
    for (int p = 0; p < kTxtPrecalcSlots; ++p)
        if (!sTxtLastPrecalc_[p])
            return p;
    const int p = byTxtLastPrecalcPos_;
    // Also moves the turn to the next slot: emptying slot 0 makes slot 1 the next to go.
    txtDeletePrecalcPosition(p);
    return p;
}

void GameLoop::txtDeletePrecalcPosition(int pos)
{
    if (!sTxtLastPrecalc_ || pos < 0 || pos >= kTxtPrecalcSlots || !sTxtLastPrecalc_[pos])
        return;
    delete[] sTxtLastPrecalc_[pos];
    sTxtLastPrecalc_[pos] = nullptr;
    if (pos == byTxtLastPrecalcPos_)
        byTxtLastPrecalcPos_ = (pos + 1) % kTxtPrecalcSlots;
}

// A text without a record gives position -1, which txtDeletePrecalcPosition ignores.
void GameLoop::txtDropPrecalcForText(int textId) { txtDeletePrecalcPosition(txtGetPrecalcPosForText(textId, false)); }

void GameLoop::txtDropAllPrecalc()
{
    for (int p = 0; p < kTxtPrecalcSlots; ++p)
        txtDeletePrecalcPosition(p);
}
