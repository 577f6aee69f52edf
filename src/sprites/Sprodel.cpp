// A sprite of modules, frames and animations cut from one multi-palette picture, with its loader and painter.
#include "sprites/Sprodel.h"
#include "graphics/Graphics.h"
#include "graphics/ImageExt.h"
#include "sprites/SpriteFormat.h"
#include "shell/Log.h"
#include <QDebug>

// Little-endian reads over the element that never pass its end: a read past it yields 0
// and marks the reader as overrun.
class Sprodel::Reader {
public:
    // The reader borrows data without copying it, so the buffer has to outlive the reader;
    // loadAnims keeps one on its stack for a single parse.
    Reader(const byte* data, int length) : m_data(data), m_length(length) {}

    // Whether count values of size bytes each remain (checked before an array is allocated).
    bool has(long long count, int size) const { return count * size <= m_length - m_pos; }
    bool overrun() const { return m_overrun; }
    int position() const { return m_pos; }

    int u8()
    {
        // The position stays at m_length once the data runs out and the overrun mark is never
        // cleared, so a parser may make many reads and check overrun() once after them.
        if (m_pos >= m_length) {
            m_overrun = true;
            return 0;
        }
        return m_data[m_pos++];
    }
    // The cast makes a byte above 127 negative: 0xF6 reads as -10.
    int s8() { return static_cast<int8>(u8()); }
    int u16()
    {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation. The bytes 34 12 give 0x1234.
        const int lo = u8();
        return lo | (u8() << 8);
    }
    int s16() { return static_cast<int16>(u16()); }
    // A field of the element: two bytes are always signed, one byte signed or unsigned by field.
    int field(bool twoBytes, bool oneByteSigned) { return twoBytes ? s16() : (oneByteSigned ? s8() : u8()); }

private:
    const byte* m_data;
    int m_length;
    int m_pos = 0;
    bool m_overrun = false;
};

namespace {

// Allocates count zeroed values; false only when a non-empty allocation failed.
template <typename T> bool allocate(T*& array, int count)
{
    // The empty parentheses zero the array. In a table of rows, a row not yet allocated is
    // therefore null, and releaseEach can free a table whose filling stopped halfway.
    array = count > 0 ? new T[count]() : nullptr;
    return count <= 0 || array;
}

// Nulling the pointer lets the clean-up methods run twice, and it is what hasFrame and the
// painters test to see whether a description is present.
template <typename T> void release(T*& array)
{
    delete[] array;
    array = nullptr;
}

// count must be the number of rows the outer array was allocated with; a larger one would read
// past it, a smaller one would leak rows.
template <typename T> void releaseEach(T**& arrays, int count)
{
    if (arrays)
        for (int i = 0; i < count; ++i)
            release(arrays[i]);
    release(arrays);
}

// Must agree with what Reader::field consumes for the same bit, since the size checks before each
// block are built from it.
int fieldSize(int flags, int bit) { return (flags & bit) ? 2 : 1; }

// Reasons are passed around as string literals, with null meaning success, so no caller has to
// free them.
const char* const kOutOfMemory = "out of memory";
const char* const kTruncated = "element ends early";

} // namespace

Sprodel::Sprodel() = default;

Sprodel::~Sprodel()
{
    cleanUpAnims();
    cleanUpImage();
}

// Parsing runs in stages that each return a reason or null, and any reason drops everything read
// so far. The caller vouches that buffer really holds offset + length bytes; only the signs of the
// two numbers are checked here.
bool Sprodel::loadAnims(const byte* buffer, int offset, int length)
{
    // The old tables go first because releasing their rows needs the old counts, which the next
    // line zeroes.
    cleanUpAnims();
    m_nFlags = m_nModules = m_nFrames = m_nAnimations = m_nMappings = 0;
    if (!buffer || offset < 0 || length < 0) {
        qCDebug(lcVyrnox, "Sprodel: sprite description refused: no element");
        return false;
    }
    Reader in(buffer + offset, length);
    const char* reason = parseAnims(in);
    // The description ends after its mappings; bytes after them (another writer's padding) are ignored.
    if (!reason && in.overrun())
        reason = kTruncated;
    // The hyperframe check needs all frames in memory, as an entry may name a later frame. It must
    // pass before anything is painted, because paintFrameImpl recurses through hyperframes with no
    // limit of its own.
    if (!reason)
        reason = checkHyperframes();
    if (!reason)
        return true;
    qCDebug(lcVyrnox, "Sprodel: sprite description refused: %s (at byte %d of %d)", reason, in.position(), length);
    // Again the tables before the counts. Without this a refused element would leave half-filled
    // tables that the painters take for a usable description.
    cleanUpAnims();
    m_nFlags = m_nModules = m_nFrames = m_nAnimations = m_nMappings = 0;
    return false;
}

// Reads the flag word and the modules, then hands over to the frames, animations and mappings in
// the order they are stored. The order is also one of need: frame entries are checked against the
// module count, and animation steps against the frame count.
const char* Sprodel::parseAnims(Reader& in)
{
    if (!in.has(1, 2))
        return kTruncated;
    m_nFlags = static_cast<int16>(in.s16());
    // m_nFlags is a signed 16-bit value, so with bit 0x8000 set it widens to a negative int; the
    // mask gives back the plain 16 bits.
    const int f = m_nFlags & 0xFFFF;

    const int nm = in.field(f & F_MODULE_INDEX_16, false);
    if (in.overrun())
        return kTruncated;
    // Only a two-byte count can be negative, as the one-byte form is read unsigned.
    if (nm < 0)
        return "negative module count";
    // Each module takes one or two bytes for each of x, y, width and height. With only
    // F_MODULE_X_16 set that is 2 + 1 + 1 + 1 = 5 bytes, so 10 modules need 50.
    const int moduleSize = fieldSize(f, F_MODULE_X_16) + fieldSize(f, F_MODULE_Y_16) + fieldSize(f, F_MODULE_W_16)
                           + fieldSize(f, F_MODULE_H_16);
    if (!in.has(nm, moduleSize))
        return kTruncated;
    m_nModules = static_cast<int16>(nm);
    if (!allocate(m_pAryModuleX, nm) || !allocate(m_pAryModuleY, nm) || !allocate(m_pAryModuleW, nm)
        || !allocate(m_pAryModuleH, nm))
        return kOutOfMemory;
    // The element stores whole columns, all x values and then all y values, so these loops cannot
    // be merged into one per module.
    for (int i = 0; i < nm; ++i)
        m_pAryModuleX[i] = static_cast<int16>(in.field(f & F_MODULE_X_16, false));
    for (int i = 0; i < nm; ++i)
        m_pAryModuleY[i] = static_cast<int16>(in.field(f & F_MODULE_Y_16, false));
    // One-byte widths and heights are signed, unlike x and y: 200 reads as -56. isModuleInPicture
    // refuses such a module, so it is not drawn.
    for (int i = 0; i < nm; ++i)
        m_pAryModuleW[i] = static_cast<int16>(in.field(f & F_MODULE_W_16, true));
    for (int i = 0; i < nm; ++i)
        m_pAryModuleH[i] = static_cast<int16>(in.field(f & F_MODULE_H_16, true));

    const char* reason = parseFrames(in);
    if (!reason)
        reason = parseAnimations(in);
    if (!reason)
        reason = parseMappings(in);
    return reason;
}

// Reads the per-frame columns first, then the entries of all frames, again one column at a time.
// Entry counts have to be known before the entry columns can be split among the frames.
const char* Sprodel::parseFrames(Reader& in)
{
    const int f = m_nFlags & 0xFFFF;
    const int nf = in.field(f & F_FRAME_INDEX_16, false);
    if (in.overrun())
        return kTruncated;
    if (nf < 0)
        return "negative frame count";
    // Frame sizes are optional; without them the widths and heights keep the zeroes from allocate.
    const int sizesSize = (f & F_FRAME_SIZES) ? fieldSize(f, F_FRAME_W_16) + fieldSize(f, F_FRAME_H_16) : 0;
    // The three fixed terms are the anchor x, the anchor y and the two-byte entry count of a
    // frame.
    if (!in.has(nf, sizesSize + 1 + 1 + 2))
        return kTruncated;
    // Set before the row tables are allocated, because cleanUpAnims uses this count to free their
    // rows if a later step fails.
    m_nFrames = static_cast<int16>(nf);
    // Entry positions go into either the 16-bit or the 8-bit table, and the other stays null.
    // getFrameModuleX and getFrameModuleY pick the table by the same flag bits, so m_nFlags must
    // not change while the description is loaded.
    const bool wideX = f & F_ENTRY_X_16;
    const bool wideY = f & F_ENTRY_Y_16;
    if (!allocate(m_pAryFrameX, nf) || !allocate(m_pAryFrameY, nf) || !allocate(m_pAryFrameW, nf)
        || !allocate(m_pAryFrameH, nf) || !allocate(m_pAryFrameModulesCount, nf)
        || !allocate(m_pAryFrameModuleIndex, nf) || !allocate(m_pAryFrameModuleFlags, nf)
        || (wideX ? !allocate(m_pAryFrameModuleX, nf) : !allocate(m_pbAryFrameModuleX, nf))
        || (wideY ? !allocate(m_pAryFrameModuleY, nf) : !allocate(m_pbAryFrameModuleY, nf)))
        return kOutOfMemory;
    if (f & F_FRAME_SIZES) {
        for (int i = 0; i < nf; ++i)
            m_pAryFrameW[i] = static_cast<int16>(in.field(f & F_FRAME_W_16, true));
        for (int i = 0; i < nf; ++i)
            m_pAryFrameH[i] = static_cast<int16>(in.field(f & F_FRAME_H_16, true));
    }
    for (int i = 0; i < nf; ++i)
        m_pAryFrameX[i] = static_cast<int8>(in.s8());
    for (int i = 0; i < nf; ++i)
        m_pAryFrameY[i] = static_cast<int8>(in.s8());

    // The total is gathered first so that one check covers all entries before any row is
    // allocated; a damaged count cannot then ask for more memory than the element could fill.
    long long entries = 0;
    for (int i = 0; i < nf; ++i) {
        const int count = in.u16();
        if (count > 0x7FFF)
            return "frame with more than 32767 entries";
        m_pAryFrameModulesCount[i] = static_cast<int16>(count);
        entries += count;
    }
    // An entry index takes two bytes whatever the flags say. With F_FLAGS set and narrow positions
    // an entry is 1 + 2 + 1 + 1 = 5 bytes.
    const int entrySize = ((f & F_FLAGS) ? 1 : 0) + 2 + fieldSize(f, F_ENTRY_X_16) + fieldSize(f, F_ENTRY_Y_16);
    if (!in.has(entries, entrySize))
        return kTruncated;
    for (int i = 0; i < nf; ++i) {
        const int count = m_pAryFrameModulesCount[i];
        if (!allocate(m_pAryFrameModuleIndex[i], count) || !allocate(m_pAryFrameModuleFlags[i], count)
            || (wideX ? !allocate(m_pAryFrameModuleX[i], count) : !allocate(m_pbAryFrameModuleX[i], count))
            || (wideY ? !allocate(m_pAryFrameModuleY[i], count) : !allocate(m_pbAryFrameModuleY[i], count)))
            return kOutOfMemory;
    }
    // Entry flags precede the indices, and the index check below depends on them: kEntryHyperframe
    // decides whether an index names a frame or a module. Without this block the flags stay 0 and
    // all entries name modules.
    if (f & F_FLAGS)
        for (int i = 0; i < nf; ++i)
            for (int e = 0; e < m_pAryFrameModulesCount[i]; ++e)
                m_pAryFrameModuleFlags[i][e] = static_cast<int8>(in.s8());
    for (int i = 0; i < nf; ++i)
        for (int e = 0; e < m_pAryFrameModulesCount[i]; ++e) {
            const int index = in.s16();
            const bool hyper = m_pAryFrameModuleFlags[i][e] & kEntryHyperframe;
            // Checked once here so that paintFrameImpl and checkHyperframes can use an index
            // without testing it again.
            if (index < 0 || index >= (hyper ? nf : m_nModules))
                return hyper ? "hyperframe entry names no frame" : "frame entry names no module";
            m_pAryFrameModuleIndex[i][e] = static_cast<int16>(index);
        }
    for (int i = 0; i < nf; ++i)
        for (int e = 0; e < m_pAryFrameModulesCount[i]; ++e) {
            const int x = in.field(wideX, true);
            if (wideX)
                m_pAryFrameModuleX[i][e] = static_cast<int16>(x);
            else
                m_pbAryFrameModuleX[i][e] = static_cast<int8>(x);
        }
    for (int i = 0; i < nf; ++i)
        for (int e = 0; e < m_pAryFrameModulesCount[i]; ++e) {
            const int y = in.field(wideY, true);
            if (wideY)
                m_pAryFrameModuleY[i][e] = static_cast<int16>(y);
            else
                m_pbAryFrameModuleY[i][e] = static_cast<int8>(y);
        }
    return nullptr;
}

// Laid out like the frames: step counts of all animations, then one column after another over all
// steps.
const char* Sprodel::parseAnimations(Reader& in)
{
    const int f = m_nFlags & 0xFFFF;
    const int na = in.u8();
    // If the count byte itself was missing, na is 0 and this check passes; the mapping count read
    // afterwards then reports the truncation.
    if (!in.has(na, 1))
        return kTruncated;
    // Needed by cleanUpAnims to free the step rows, so it is set before they are allocated.
    m_nAnimations = static_cast<int16>(na);
    if (!allocate(m_pAryAnimFrames, na) || !allocate(m_pAryAnimFrameIndex, na)
        || !allocate(m_pAryAnimFrameOffsetX, na) || !allocate(m_pAryAnimFrameOffsetY, na)
        || !allocate(m_pAryAnimFrameTicks, na) || !allocate(m_pAryAnimFrameFlags, na))
        return kOutOfMemory;
    long long steps = 0;
    for (int a = 0; a < na; ++a) {
        m_pAryAnimFrames[a] = static_cast<int16>(in.u8());
        steps += m_pAryAnimFrames[a];
    }
    // A step has a frame index and a tick byte, plus optional offsets and flags. With one-byte
    // fields and both options present that makes 1 + 1 + 2 + 1 = 5 bytes.
    const int stepSize = fieldSize(f, F_FRAME_INDEX_16) + 1
                         + ((f & F_STEP_OFFSETS) ? fieldSize(f, F_STEP_X_16) + fieldSize(f, F_STEP_Y_16) : 0)
                         + ((f & F_FLAGS) ? 1 : 0);
    if (!in.has(steps, stepSize))
        return kTruncated;
    for (int a = 0; a < na; ++a) {
        const int count = m_pAryAnimFrames[a];
        if (!allocate(m_pAryAnimFrameIndex[a], count) || !allocate(m_pAryAnimFrameOffsetX[a], count)
            || !allocate(m_pAryAnimFrameOffsetY[a], count) || !allocate(m_pAryAnimFrameTicks[a], count)
            || !allocate(m_pAryAnimFrameFlags[a], count))
            return kOutOfMemory;
    }
    for (int a = 0; a < na; ++a)
        for (int s = 0; s < m_pAryAnimFrames[a]; ++s) {
            const int frame = in.field(f & F_FRAME_INDEX_16, false);
            // paintAnimFrame passes this index on to paintFrame, and a frame index outside the
            // table would paint nothing there; the element is refused instead.
            if (frame < 0 || frame >= m_nFrames)
                return "animation step names no frame";
            m_pAryAnimFrameIndex[a][s] = static_cast<int16>(frame);
        }
    for (int a = 0; a < na; ++a)
        for (int s = 0; s < m_pAryAnimFrames[a]; ++s) {
            // A stored 255 becomes 0, the value GameObject::updateAnim takes as a step without an
            // end: it marks the animation ended and stays on the step. Other values count updates,
            // so 3 holds a step for three of them.
            const int ticks = in.u8();
            m_pAryAnimFrameTicks[a][s] = static_cast<int16>(ticks == 255 ? 0 : ticks);
        }
    // Both offset columns are present or absent together; when absent, the offsets remain 0.
    if (f & F_STEP_OFFSETS) {
        for (int a = 0; a < na; ++a)
            for (int s = 0; s < m_pAryAnimFrames[a]; ++s)
                m_pAryAnimFrameOffsetX[a][s] = static_cast<int16>(in.field(f & F_STEP_X_16, true));
        for (int a = 0; a < na; ++a)
            for (int s = 0; s < m_pAryAnimFrames[a]; ++s)
                m_pAryAnimFrameOffsetY[a][s] = static_cast<int16>(in.field(f & F_STEP_Y_16, true));
    }
    if (f & F_FLAGS)
        for (int a = 0; a < na; ++a)
            for (int s = 0; s < m_pAryAnimFrames[a]; ++s)
                m_pAryAnimFrameFlags[a][s] = static_cast<int8>(in.s8());
    return nullptr;
}

// A mapping replaces each module by another one, and paintModule looks modules up in the mapping
// currently chosen.
const char* Sprodel::parseMappings(Reader& in)
{
    const int f = m_nFlags & 0xFFFF;
    // The count is a signed byte, so at most 127 mappings can follow.
    const int nmap = in.s8();
    if (in.overrun())
        return kTruncated;
    if (nmap < 0)
        return "negative mapping count";
    const int nm = m_nModules;
    if (!in.has(static_cast<long long>(nmap) * nm, fieldSize(f, F_MODULE_INDEX_16)))
        return kTruncated;
    // One row more than the element stores is allocated; cleanUpAnims adds the same 1 when it
    // frees them.
    m_nMappings = static_cast<int16>(nmap);
    if (!allocate(m_pAryModuleMappings, nmap + 1))
        return kOutOfMemory;
    for (int map = 0; map <= nmap; ++map)
        if (!allocate(m_pAryModuleMappings[map], nm))
            return kOutOfMemory;
    // Row 0 maps each module to itself and is not stored in the element. As m_nCurrentMapping
    // starts at 0, a sprite paints its modules unchanged until another mapping is chosen; the
    // first stored mapping is number 1.
    for (int i = 0; i < nm; ++i)
        m_pAryModuleMappings[0][i] = static_cast<int16>(i);
    for (int map = 1; map <= nmap; ++map)
        for (int i = 0; i < nm; ++i) {
            const int module = in.field(f & F_MODULE_INDEX_16, false);
            if (module < 0 || module >= nm)
                return "module mapping names no module";
            m_pAryModuleMappings[map][i] = static_cast<int16>(module);
        }
    return nullptr;
}

// Walks the frames' hyperframe entries depth first without recursion: a frame that contains
// itself, or one that expands to more than kMaxExpandedEntries entries, is a damaged element.
// A hyperframe entry counts as well as what it holds: painting visits it, even when the frame it
// names is empty, and the painter's nesting is bounded by the same count.
const char* Sprodel::checkHyperframes()
{
    // The walk arrays form a stack with one level per frame being expanded. A frame on the stack
    // is marked -2 and cannot be entered again, so the depth stays below nf and the arrays cannot
    // overflow.
    const int nf = m_nFrames;
    int* expanded = nullptr; // entries a frame expands to; -1 not yet known, -2 on the walk
    int* walkFrame = nullptr;
    int* walkEntry = nullptr;
    int* walkSum = nullptr;
    const char* reason = nullptr;
    if (!allocate(expanded, nf) || !allocate(walkFrame, nf) || !allocate(walkEntry, nf) || !allocate(walkSum, nf))
        reason = kOutOfMemory;
    for (int i = 0; i < nf && !reason; ++i)
        expanded[i] = -1;
    for (int root = 0; root < nf && !reason; ++root) {
        // Already expanded as part of an earlier root; keeping the result means each frame is
        // walked only once, however many entries name it.
        if (expanded[root] != -1)
            continue;
        int depth = 0;
        walkFrame[0] = root;
        walkEntry[0] = walkSum[0] = 0;
        expanded[root] = -2;
        while (depth >= 0 && !reason) {
            const int frame = walkFrame[depth];
            // The entry number is advanced before the entry is handled, so that the walk goes on
            // with the next one when it returns from a child.
            const int entry = walkEntry[depth]++;
            // All entries are done: the sum is final, and it is added to the parent, which had
            // already counted the hyperframe entry. A frame with two module entries and one
            // hyperframe of three modules gives 2 + 1 + 3 = 6.
            if (entry == m_pAryFrameModulesCount[frame]) {
                expanded[frame] = walkSum[depth];
                if (--depth >= 0)
                    walkSum[depth] += expanded[frame];
            } else if (!(m_pAryFrameModuleFlags[frame][entry] & kEntryHyperframe)) {
                ++walkSum[depth];
            } else {
                ++walkSum[depth];
                const int child = m_pAryFrameModuleIndex[frame][entry];
                // A child still marked -2 lies on the path from the root to here, so following it
                // would never end.
                if (expanded[child] == -2) {
                    reason = "frame contains itself through its hyperframes";
                } else if (expanded[child] >= 0) {
                    walkSum[depth] += expanded[child];
                } else {
                    ++depth;
                    walkFrame[depth] = child;
                    walkEntry[depth] = walkSum[depth] = 0;
                    expanded[child] = -2;
                }
            }
            // Tested after each step, so sums stay small and cannot overflow. After a return from
            // a child it is the parent's new sum that is tested.
            if (!reason && depth >= 0 && walkSum[depth] > kMaxExpandedEntries)
                reason = "frame expands to too many entries";
        }
    }
    // Reached on success and failure alike, since the loops end through reason instead of
    // returning.
    release(expanded);
    release(walkFrame);
    release(walkEntry);
    release(walkSum);
    return reason;
}

// Replaces the picture; a refused one leaves the sprite with none, and paintModule then draws
// nothing. Call loadAnims first if misplaced modules are to be reported, as the check below needs
// the module tables.
bool Sprodel::loadImage(const byte* buffer, int offset, int length, boolean bCachePal)
{
    cleanUpImage();
    m_pImage = new ImageExt();
    if (!m_pImage) {
        qCDebug(lcVyrnox, "Sprodel: no memory for the sprite picture");
        return false;
    }
    if (!m_pImage->loadImage(buffer, offset, length, bCachePal, false)) {
        qCDebug(lcVyrnox, "Sprodel: sprite picture refused");
        cleanUpImage();
        return false;
    }
    // Reports the first misplaced module only and still accepts the picture. paintModule repeats
    // the test at each draw, so the other modules remain usable.
    for (int m = 0; m < m_nModules && m_pAryModuleX; ++m)
        if (!isModuleInPicture(m)) {
            qCDebug(lcVyrnox, "Sprodel: module %d (%d, %d, %d x %d) lies outside the %d x %d picture and is not drawn", m,
                   m_pAryModuleX[m], m_pAryModuleY[m], m_pAryModuleW[m], m_pAryModuleH[m], m_pImage->m_nWidth,
                   m_pImage->m_nHeight);
            break;
        }
    return true;
}

// Frees the tables but leaves the counts as they are. Code that reads the tables must therefore
// test a pointer as well as the index, as hasFrame does.
void Sprodel::cleanUpAnims()
{
    release(m_pAryModuleX);
    release(m_pAryModuleY);
    release(m_pAryModuleW);
    release(m_pAryModuleH);
    release(m_pAryFrameX);
    release(m_pAryFrameY);
    release(m_pAryFrameW);
    release(m_pAryFrameH);
    release(m_pAryFrameModulesCount);
    releaseEach(m_pAryFrameModuleIndex, m_nFrames);
    releaseEach(m_pAryFrameModuleX, m_nFrames);
    releaseEach(m_pbAryFrameModuleX, m_nFrames);
    releaseEach(m_pAryFrameModuleY, m_nFrames);
    releaseEach(m_pbAryFrameModuleY, m_nFrames);
    releaseEach(m_pAryFrameModuleFlags, m_nFrames);
    release(m_pAryAnimFrames);
    releaseEach(m_pAryAnimFrameIndex, m_nAnimations);
    releaseEach(m_pAryAnimFrameOffsetX, m_nAnimations);
    releaseEach(m_pAryAnimFrameOffsetY, m_nAnimations);
    releaseEach(m_pAryAnimFrameTicks, m_nAnimations);
    releaseEach(m_pAryAnimFrameFlags, m_nAnimations);
    releaseEach(m_pAryModuleMappings, m_nMappings + 1);
}

void Sprodel::cleanUpImage()
{
    delete m_pImage;
    m_pImage = nullptr;
}

void Sprodel::paintFrame(Graphics* g, int frmId, int posX, int posY, int flags)
{
    paintFrame(g, frmId, posX, posY, flags, true);
}

void Sprodel::paintFrame(Graphics* g, int frmId, int posX, int posY, int flags, bool useAnchorPoint)
{
    paintFrameImpl(g, frmId, posX, posY, flags, useAnchorPoint);
}

// Paints the entries of one frame and calls itself for entries that are frames in turn. The
// recursion ends because checkHyperframes has refused frames that contain themselves.
void Sprodel::paintFrameImpl(Graphics* g, int frmId, int posX, int posY, int flags, boolean useAnchorPoint)
{
    if (!g || !hasFrame(frmId))
        return;
    const int anchorX = m_pAryFrameX[frmId];
    const int anchorY = m_pAryFrameY[frmId];
    const int width = m_pAryFrameW[frmId];
    // Adding the anchor here cancels its subtraction below, so an unmirrored frame has its origin,
    // not its anchor point, at posX, posY.
    if (!useAnchorPoint) {
        posX += anchorX;
        posY += anchorY;
    }
    const bool mirrored = flags & FLIP_X;
    // A mirrored frame measures its anchor point from its right edge.
    const int left = mirrored ? posX - width + anchorX : posX - anchorX;
    int top = posY - anchorY;
    if (flags & VCENTER)
        top -= m_pAryFrameH[frmId] >> 1;
    // Last entry first, so that entry 0 lies on top.
    for (int i = m_pAryFrameModulesCount[frmId] - 1; i >= 0; --i) {
        const int index = m_pAryFrameModuleIndex[frmId][i];
        const int entryFlags = m_pAryFrameModuleFlags[frmId][i];
        const bool hyper = entryFlags & kEntryHyperframe;
        const int ex = getFrameModuleX(frmId, i);
        int x = left + ex;
        // Mirroring also needs the module's width, as modules are placed by their left edge. With
        // posX 100, anchor 10 and width 40, left is 70; a module 8 wide at 5 goes to 70 + 40 - 5 -
        // 8 = 97, against 95 unmirrored. A hyperframe is placed by its anchor point and allows for
        // its own width in the nested call.
        if (mirrored) {
            x = left + width - ex;
            if (!hyper)
                x -= m_pAryModuleW[index];
        }
        const int y = top + getFrameModuleY(frmId, i);
        if (hyper)
            paintFrameImpl(g, index, x, y, flags & ~entryFlags, true);
        else
            paintModule(g, index, x, y, flags ^ entryFlags);
    }
}

// The step's flags are combined by exclusive or, so a mirrored step painted with FLIP_X comes out
// unmirrored.
void Sprodel::paintAnimFrame(Graphics* g, int anim, int frame, int posX, int posY, int flags)
{
    if (!m_pAryAnimFrames || anim < 0 || anim >= m_nAnimations || frame < 0 || frame >= m_pAryAnimFrames[anim])
        return;
    paintFrame(g, m_pAryAnimFrameIndex[anim][frame], posX + m_pAryAnimFrameOffsetX[anim][frame],
               posY + m_pAryAnimFrameOffsetY[anim][frame], flags ^ m_pAryAnimFrameFlags[anim][frame]);
}

void Sprodel::paintModule(Graphics* g, int module, int posX, int posY, int flags)
{
    // m_nCurrentMapping is a public member and loadAnims does not reset it, so it may not fit the
    // description now loaded and is checked on each draw.
    if (!g || !m_pImage || !m_pAryModuleMappings || m_nCurrentMapping < 0 || m_nCurrentMapping > m_nMappings
        || module < 0 || module >= m_nModules)
        return;
    // From here on module is the replacement, and it is the replacement that has to lie inside the
    // picture.
    module = m_pAryModuleMappings[m_nCurrentMapping][module];
    if (!isModuleInPicture(module))
        return;
    // The palette is set before each draw, so a change of m_nCurrentPal takes effect with the next
    // module painted.
    m_pImage->setPalette(m_nCurrentPal);
    // Only the two flips are passed on; other bits, such as VCENTER, have already been used for
    // placing the frame.
    m_pImage->drawRegion(g, m_pAryModuleX[module], m_pAryModuleY[module], m_pAryModuleW[module],
                         m_pAryModuleH[module], flags & (FLIP_X | FLIP_Y), posX, posY, 0);
}

bool Sprodel::hasFrame(int frame) const { return m_pAryFrameModulesCount && frame >= 0 && frame < m_nFrames; }

// The caller must have checked that module is in range and that the module tables exist; both are
// read before the picture is tested. Sums are made as int, so two 16-bit values cannot overflow.
bool Sprodel::isModuleInPicture(int module) const
{
    const int x = m_pAryModuleX[module], y = m_pAryModuleY[module];
    const int w = m_pAryModuleW[module], h = m_pAryModuleH[module];
    return m_pImage && x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= m_pImage->m_nWidth
           && y + h <= m_pImage->m_nHeight;
}

int Sprodel::getFramePosX(int frame) const { return hasFrame(frame) ? m_pAryFrameX[frame] : 0; }
int Sprodel::getFramePosY(int frame) const { return hasFrame(frame) ? m_pAryFrameY[frame] : 0; }
int Sprodel::getFrameWidth(int frame) const { return hasFrame(frame) ? m_pAryFrameW[frame] : 0; }
int Sprodel::getFrameHeight(int frame) const { return hasFrame(frame) ? m_pAryFrameH[frame] : 0; }

int Sprodel::getFrameModuleX(int frame, int entry) const
{
    if (!hasFrame(frame) || entry < 0 || entry >= m_pAryFrameModulesCount[frame])
        return 0;
    // The table is chosen by the bit that parseFrames allocated it by; the other one is null.
    return (m_nFlags & F_ENTRY_X_16) ? m_pAryFrameModuleX[frame][entry] : m_pbAryFrameModuleX[frame][entry];
}

int Sprodel::getFrameModuleY(int frame, int entry) const
{
    if (!hasFrame(frame) || entry < 0 || entry >= m_pAryFrameModulesCount[frame])
        return 0;
    // Bit 0x8000 is the sign of the 16-bit flag word.
    return m_nFlags < 0 ? m_pAryFrameModuleY[frame][entry] : m_pbAryFrameModuleY[frame][entry];
}
