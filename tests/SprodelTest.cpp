// Tests of the sprite loader (every block and encoding, damaged elements) and of frame painting on real pixels.
#include "SpriteFixtures.h"
#include "graphics/ImageExt.h"
#include "sprites/Sprodel.h"
#include <gtest/gtest.h>

using namespace spritefixtures;

namespace {

// Passes the whole buffer: offset 0 and its full length in bytes. Tests of other offsets or
// shorter lengths call loadAnims directly.
bool load(Sprodel& s, const Bytes& element) { return s.loadAnims(element.data(), 0, static_cast<int>(element.size())); }

// The state a refused load must leave behind: each of the four counts is zero and the arrays
// checked are null, so nothing of a partly read or earlier element can still be reached.
void expectEmpty(const Sprodel& s)
{
    EXPECT_EQ(s.m_nModules, 0);
    EXPECT_EQ(s.m_nFrames, 0);
    EXPECT_EQ(s.m_nAnimations, 0);
    EXPECT_EQ(s.m_nMappings, 0);
    EXPECT_EQ(s.m_pAryModuleX, nullptr);
    EXPECT_EQ(s.m_pAryFrameModulesCount, nullptr);
    EXPECT_EQ(s.m_pAryFrameModuleIndex, nullptr);
    EXPECT_EQ(s.m_pAryAnimFrames, nullptr);
    EXPECT_EQ(s.m_pAryModuleMappings, nullptr);
}

// A description that uses every block: three modules, a mapping, two frames (one a hyperframe
// entry), two animations.
Description richDescription()
{
    // Many tests damage or adjust this description, so its sizes matter: 3 modules (0 to 2), 2
    // frames (0 and 1) and 2 animations. An index of 3 for a module or 2 for a frame is the first
    // one out of range.
    Description d;
    d.modules = {{0, 0, 6, 1}, {6, 0, 20, 1}, {0, 1, 6, 1}};
    // The fourth number of an entry is its flags. Frame 0 shows module 0 and a mirrored module 2
    // (flag 1); frame 1 has one entry with flag 4, so its index 0 names frame 0 and not module 0.
    d.frames = {{20, 2, 10, 5, {{0, 2, 0, 0}, {2, -3, 1, 1}}}, {30, 4, 0, 0, {{0, 3, 1, 4}}}};
    // The first animation ends in a step of 255 ticks, the stored form of a hold, which also
    // carries a mirror flag.
    d.anims = {{{0, 1, 3, -2, 0}, {1, 255, 0, 0, 1}}, {{1, 2, -1, 4, 0}}};
    d.mappings = {{2, 1, 0}};
    return d;
}

TEST(SprodelLoad, MinimalDescriptionIs27BytesAndLoadsEveryField)
{
    // Spelled out byte by byte, so this test does not depend on encodeDescription. The flag word
    // 0x00E0 turns on frame sizes (0x80), entry and step flags (0x40) and step offsets (0x20), and
    // leaves the variable-width fields at one byte. Entry counts and entry modules take two bytes
    // regardless, low byte first.
    const Bytes element = {0xE0, 0x00, 1, 5, 6, 7, 8, 1, 20, 9, 10, 5, 1, 0, 0, 0, 0, 2, 3, 1, 1, 0, 1, 4, 0xFC, 0, 0};
    ASSERT_EQ(element.size(), 27u);
    Sprodel s;
    ASSERT_TRUE(load(s, element));
    EXPECT_EQ(s.m_nFlags, 0x00E0);
    ASSERT_EQ(s.m_nModules, 1);
    EXPECT_EQ(s.m_pAryModuleX[0], 5);
    EXPECT_EQ(s.m_pAryModuleY[0], 6);
    EXPECT_EQ(s.m_pAryModuleW[0], 7);
    EXPECT_EQ(s.m_pAryModuleH[0], 8);
    ASSERT_EQ(s.m_nFrames, 1);
    EXPECT_EQ(s.getFrameWidth(0), 20);
    EXPECT_EQ(s.getFrameHeight(0), 9);
    EXPECT_EQ(s.getFramePosX(0), 10);
    EXPECT_EQ(s.getFramePosY(0), 5);
    ASSERT_EQ(s.m_pAryFrameModulesCount[0], 1);
    EXPECT_EQ(s.m_pAryFrameModuleFlags[0][0], 0);
    EXPECT_EQ(s.m_pAryFrameModuleIndex[0][0], 0);
    EXPECT_EQ(s.getFrameModuleX(0, 0), 2);
    EXPECT_EQ(s.getFrameModuleY(0, 0), 3);
    ASSERT_EQ(s.m_nAnimations, 1);
    ASSERT_EQ(s.m_pAryAnimFrames[0], 1);
    EXPECT_EQ(s.m_pAryAnimFrameIndex[0][0], 0);
    EXPECT_EQ(s.m_pAryAnimFrameTicks[0][0], 1);
    EXPECT_EQ(s.m_pAryAnimFrameOffsetX[0][0], 4);
    // The stored byte 0xFC is read as signed: 252 - 256 = -4.
    EXPECT_EQ(s.m_pAryAnimFrameOffsetY[0][0], -4);
    EXPECT_EQ(s.m_pAryAnimFrameFlags[0][0], 0);
    EXPECT_EQ(s.m_nMappings, 0);
    // Mapping 0 exists even when the element stores none, so a lookup through the current mapping
    // works right after loading.
    EXPECT_EQ(s.m_pAryModuleMappings[0][0], 0);
    EXPECT_EQ(s.m_nCurrentMapping, 0);
    EXPECT_EQ(s.m_nCurrentPal, 0);
}

TEST(SprodelLoad, WithoutFrameSizesEveryFrameIsZeroByZero)
{
    Description d = richDescription();
    // 0x0060 is the usual 0x00E0 without bit 0x0080, so the encoder leaves out the block of frame
    // widths and heights.
    const Bytes element = encodeDescription(d, 0x0060);
    Sprodel s;
    ASSERT_TRUE(load(s, element));
    for (int f = 0; f < s.m_nFrames; ++f) {
        EXPECT_EQ(s.getFrameWidth(f), 0);
        EXPECT_EQ(s.getFrameHeight(f), 0);
    }
    // The anchors follow directly after the missing block. Reading 10 shows that the loader did
    // not take them for sizes and slip out of step.
    EXPECT_EQ(s.getFramePosX(0), 10);
}

TEST(SprodelLoad, OneByteSizesAreSignedAndOneBytePositionsUnsigned)
{
    Description d;
    // 0x90 has its top bit set, so the two readings of one byte differ: 144 unsigned, 144 - 256 =
    // -112 signed. Only module x and y are expected to be unsigned.
    d.modules = {{0x90, 0x90, 0x90, 0x90}};
    d.frames = {{0x90, 0x90, -1, -128, {{0, 0x90, 0x90, 0}}}};
    d.anims = {{{0, 1, 0x90, 0x90, 0}}};
    Sprodel s;
    ASSERT_TRUE(load(s, encodeDescription(d, 0x00E0)));
    EXPECT_EQ(s.m_pAryModuleX[0], 144);
    EXPECT_EQ(s.m_pAryModuleY[0], 144);
    EXPECT_EQ(s.m_pAryModuleW[0], -112);
    EXPECT_EQ(s.m_pAryModuleH[0], -112);
    EXPECT_EQ(s.getFrameWidth(0), -112);
    EXPECT_EQ(s.getFrameHeight(0), -112);
    EXPECT_EQ(s.getFramePosX(0), -1);
    EXPECT_EQ(s.getFramePosY(0), -128);
    EXPECT_EQ(s.getFrameModuleX(0, 0), -112);
    EXPECT_EQ(s.getFrameModuleY(0, 0), -112);
    EXPECT_EQ(s.m_pAryAnimFrameOffsetX[0][0], -112);
    EXPECT_EQ(s.m_pAryAnimFrameOffsetY[0][0], -112);
}

TEST(SprodelLoad, TwoByteFieldsWhereTheFlagWordAsks)
{
    Description d;
    // 300 and 400 do not fit in a byte, and 200 and 150 would turn negative as signed bytes, so a
    // field read at the wrong width shows up in the checks below.
    d.modules = {{300, 400, 200, 150}, {1, 2, 3, 4}};
    d.frames = {{300, 200, 1, 2, {{1, -200, 300, 0}}}, {1, 1, 0, 0, {}}};
    d.anims = {{{1, 1, -300, 1000, 0}}};
    d.mappings = {{1, 0}};
    // 0x0010 means nothing to the loader.
    Sprodel s;
    ASSERT_TRUE(load(s, encodeDescription(d, 0xFFFF)));
    // The flag word is kept as a signed 16-bit value, so 0xFFFF has to be cast before it can be
    // compared; without the cast 65535 would be compared with -1.
    EXPECT_EQ(s.m_nFlags, static_cast<int16>(0xFFFF));
    EXPECT_EQ(s.m_pAryModuleX[0], 300);
    EXPECT_EQ(s.m_pAryModuleY[0], 400);
    EXPECT_EQ(s.m_pAryModuleW[0], 200);
    EXPECT_EQ(s.m_pAryModuleH[0], 150);
    EXPECT_EQ(s.getFrameWidth(0), 300);
    EXPECT_EQ(s.getFrameHeight(0), 200);
    EXPECT_EQ(s.getFrameModuleX(0, 0), -200);
    EXPECT_EQ(s.getFrameModuleY(0, 0), 300);
    // Entry offsets have a byte array and a two-byte array for each axis. With the wide encoding
    // the byte arrays stay null, and getFrameModuleX and getFrameModuleY must read the other pair.
    EXPECT_EQ(s.m_pbAryFrameModuleX, nullptr);
    EXPECT_EQ(s.m_pbAryFrameModuleY, nullptr);
    EXPECT_EQ(s.m_pAryAnimFrameIndex[0][0], 1);
    EXPECT_EQ(s.m_pAryAnimFrameOffsetX[0][0], -300);
    EXPECT_EQ(s.m_pAryAnimFrameOffsetY[0][0], 1000);
    ASSERT_EQ(s.m_nMappings, 1);
    EXPECT_EQ(s.m_pAryModuleMappings[1][0], 1);
    EXPECT_EQ(s.m_pAryModuleMappings[1][1], 0);
}

TEST(SprodelLoad, EntryOffsetWidthsAreChosenApartForXAndY)
{
    Description d = richDescription();
    // Both values fit in a signed byte, so the same description can be written with either axis
    // widened and must read back alike.
    d.frames[0].entries[0] = {0, -100, 90, 0};
    // Bit 0x4000 widens only the x offsets and bit 0x8000 only the y offsets.
    for (int flags : {0x40E0, 0x80E0}) {
        Sprodel s;
        ASSERT_TRUE(load(s, encodeDescription(d, flags))) << std::hex << flags;
        EXPECT_EQ(s.getFrameModuleX(0, 0), -100);
        EXPECT_EQ(s.getFrameModuleY(0, 0), 90);
        // Which array is filled tells which width was used: with 0x40E0 x is in the two-byte array
        // and y in the byte array, with 0x80E0 y is in the two-byte array.
        EXPECT_EQ(s.m_pAryFrameModuleX != nullptr, flags == 0x40E0);
        EXPECT_EQ(s.m_pbAryFrameModuleY != nullptr, flags == 0x40E0);
        EXPECT_EQ(s.m_pAryFrameModuleY != nullptr, flags == 0x80E0);
    }
}

TEST(SprodelLoad, StepDurationsAndTheHold)
{
    Description d = richDescription();
    // 255 is loaded as 0, while 254 stays the longest ordinary duration. A stored 0 also stays 0,
    // so after loading it cannot be told apart from a hold.
    d.anims = {{{0, 255, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 254, 0, 0, 0}, {0, 0, 0, 0, 0}}};
    Sprodel s;
    ASSERT_TRUE(load(s, encodeDescription(d, 0x00E0)));
    EXPECT_EQ(s.m_pAryAnimFrameTicks[0][0], 0);
    EXPECT_EQ(s.m_pAryAnimFrameTicks[0][1], 1);
    EXPECT_EQ(s.m_pAryAnimFrameTicks[0][2], 254);
    EXPECT_EQ(s.m_pAryAnimFrameTicks[0][3], 0);
}

TEST(SprodelLoad, MappingZeroIsTheIdentityAndStoredMappingsFollow)
{
    Description d = richDescription();
    d.mappings.clear();
    Sprodel s;
    ASSERT_TRUE(load(s, encodeDescription(d, 0x00E0)));
    EXPECT_EQ(s.m_nMappings, 0);
    // With no stored mapping, module m still maps to itself.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(s.m_pAryModuleMappings[0][m], m);

    d.mappings = {{2, 1, 0}, {1, 1, 1}};
    // The stored mappings shift up by one because row 0 is the identity: the first of the
    // description becomes row 1, the second row 2.
    ASSERT_TRUE(load(s, encodeDescription(d, 0x00E0)));
    ASSERT_EQ(s.m_nMappings, 2);
    EXPECT_EQ(s.m_pAryModuleMappings[0][2], 2);
    EXPECT_EQ(s.m_pAryModuleMappings[1][0], 2);
    EXPECT_EQ(s.m_pAryModuleMappings[2][2], 1);
}

TEST(SprodelLoad, ASecondLoadReplacesTheFirst)
{
    Sprodel s;
    ASSERT_TRUE(load(s, encodeDescription(richDescription(), 0x00E0)));
    // Smaller than the first description in every count and without mappings, so leftovers of the
    // first load would show in the counts or in the values.
    Description small;
    small.modules = {{9, 8, 7, 6}};
    small.frames = {{1, 1, 0, 0, {{0, 0, 0, 0}}}};
    small.anims = {{{0, 1, 0, 0, 0}}};
    ASSERT_TRUE(load(s, encodeDescription(small, 0x00E0)));
    EXPECT_EQ(s.m_nModules, 1);
    EXPECT_EQ(s.m_pAryModuleX[0], 9);
    EXPECT_EQ(s.m_nFrames, 1);
    EXPECT_EQ(s.m_nMappings, 0);
    EXPECT_EQ(s.m_pAryModuleMappings[0][0], 0);

    // A refused element leaves nothing of the one before.
    ASSERT_FALSE(load(s, Bytes{0xE0, 0x00}));
    // The two bytes hold a flag word and nothing else, so the load fails at the module count,
    // after a good sprite was already in place.
    expectEmpty(s);
}

TEST(SprodelLoad, EveryTruncationIsRefusedAndTrailingBytesAreIgnored)
{
    // The second word sets each bit but 0x0010, so cuts also fall in the middle of two-byte
    // fields.
    for (int flags : {0x00E0, 0xFFEF}) {
        const Bytes element = encodeDescription(richDescription(), flags);
        Sprodel s;
        ASSERT_TRUE(load(s, element)) << std::hex << flags;
        // Tries each shorter length, from 0 to one byte less than the element. The buffer itself
        // stays whole, so the loader must go by the length it is given and not by what happens to
        // follow.
        for (size_t length = 0; length < element.size(); ++length) {
            EXPECT_FALSE(s.loadAnims(element.data(), 0, static_cast<int>(length))) << length;
            // The first pass checks that the good load before the loop was cleared; later passes
            // check that a failed load leaves the sprite empty however far it got.
            expectEmpty(s);
        }
        // The same element without padding, as the reference for the padded loads.
        Sprodel plain;
        ASSERT_TRUE(load(plain, element));
        // Zeros and non-zero bytes are both tried, so that padding taken for more data would have
        // a chance to change a count or a value.
        for (const Bytes& padding : {Bytes{0}, Bytes(16, 0), Bytes{0xFF, 0x7F, 0x01}}) {
            Bytes longer = element;
            longer.insert(longer.end(), padding.begin(), padding.end());
            ASSERT_TRUE(load(s, longer)) << std::hex << flags << std::dec << " + " << padding.size();
            EXPECT_EQ(s.m_nModules, plain.m_nModules);
            EXPECT_EQ(s.m_nFrames, plain.m_nFrames);
            EXPECT_EQ(s.m_nAnimations, plain.m_nAnimations);
            EXPECT_EQ(s.m_nMappings, plain.m_nMappings);
            // Row m_nMappings is the last mapping, and the mappings end the element, so this
            // compares the data that lies right before the padding.
            for (int m = 0; m < plain.m_nModules; ++m)
                EXPECT_EQ(s.m_pAryModuleMappings[plain.m_nMappings][m], plain.m_pAryModuleMappings[plain.m_nMappings][m]);
            // The array of step flags may be null for an animation; both sides then count as 0, so
            // a null array equals one of zeros.
            for (int a = 0; a < plain.m_nAnimations; ++a)
                for (int step = 0; step < plain.m_pAryAnimFrames[a]; ++step)
                    EXPECT_EQ(s.m_pAryAnimFrameFlags[a] ? s.m_pAryAnimFrameFlags[a][step] : 0,
                              plain.m_pAryAnimFrameFlags[a] ? plain.m_pAryAnimFrameFlags[a][step] : 0);
        }
    }
}

TEST(SprodelLoad, AnElementAtAnOffsetInsideALargerBuffer)
{
    Bytes buffer = {1, 2, 3};
    const Bytes element = encodeDescription(richDescription(), 0x00E0);
    buffer.insert(buffer.end(), element.begin(), element.end());
    Sprodel s;
    // The third argument is the length of the element counted from the offset, not the end
    // position in the buffer.
    EXPECT_TRUE(s.loadAnims(buffer.data(), 3, static_cast<int>(element.size())));
    EXPECT_EQ(s.m_nModules, 3);
    // A null buffer and a negative offset are refused before anything is read, whatever length is
    // given.
    EXPECT_FALSE(s.loadAnims(nullptr, 0, 10));
    EXPECT_FALSE(s.loadAnims(buffer.data(), -1, 4));
}

TEST(SprodelLoad, InconsistentElementsAreRefused)
{
    // Each case damages a fresh copy of richDescription through a lambda without captures, which
    // converts to the plain function pointer. The flags choose the encoding the fault needs: -2 in
    // a mapping, for example, is written with 0x00E4, whose bit 0x0004 makes mapping entries two
    // bytes wide.
    struct Case {
        const char* what;
        void (*damage)(Description&);
        int flags;
    };
    const Case cases[] = {
        {"entry names module NM", [](Description& d) { d.frames[0].entries[0].module = 3; }, 0x00E0},
        {"negative entry module", [](Description& d) { d.frames[0].entries[0].module = -1; }, 0x00E0},
        {"hyperframe names frame NF", [](Description& d) { d.frames[1].entries[0].module = 2; }, 0x00E0},
        {"step names frame NF", [](Description& d) { d.anims[1][0].frame = 2; }, 0x00E0},
        {"mapping names module NM", [](Description& d) { d.mappings[0][1] = 3; }, 0x00E0},
        {"negative two-byte mapping entry", [](Description& d) { d.mappings[0][1] = -2; }, 0x00E4},
        {"frame contains itself", [](Description& d) { d.frames[1].entries[0].module = 1; }, 0x00E0},
        {"frames contain each other",
         [](Description& d) { d.frames[0].entries.push_back({1, 0, 0, Sprodel::kEntryHyperframe}); }, 0x00E0},
        {"frame expands to too many modules",
         [](Description& d) {
             // Each frame holds the next twice: frame 0 expands to 2^13 modules.
             d.frames.clear();
             // Frames 0 to 12 double at each level and frame 13 is the leaf, so frame 0 holds 2^13
             // = 8192 modules, above the limit of 4096, though the element itself is small.
             for (int f = 0; f < 13; ++f)
                 d.frames.push_back({1, 1, 0, 0, {{f + 1, 0, 0, 4}, {f + 1, 0, 0, 4}}});
             d.frames.push_back({1, 1, 0, 0, {{0, 0, 0, 0}}});
             d.anims = {{{0, 1, 0, 0, 0}}};
         },
         0x00E0},
        {"hyperframes of empty frames expand without bound",
         [](Description& d) {
             // Each frame holds the next 17 times and the last is empty: frame 0 paints 5219 entries.
             d.frames.clear();
             // The count is 17 + 17 * 17 + 17 * 17 * 17 = 17 + 289 + 4913 = 5219. No module is
             // ever reached, so a limit that counted only modules would let this through.
             for (int f = 0; f < 3; ++f)
                 d.frames.push_back({1, 1, 0, 0, std::vector<Entry>(17, {f + 1, 0, 0, Sprodel::kEntryHyperframe})});
             d.frames.push_back({1, 1, 0, 0, {}});
             d.anims = {{{0, 1, 0, 0, 0}}};
         },
         0x00E0},
    };
    for (const Case& c : cases) {
        Description d = richDescription();
        // One fault per element, so a refusal can be put down to the fault that c.what names.
        c.damage(d);
        Sprodel s;
        EXPECT_FALSE(load(s, encodeDescription(d, c.flags))) << c.what;
        expectEmpty(s);
    }

    // Counts that cannot hold: a negative two-byte module count, a negative mapping count and
    // a frame of more entries than the sprite can count.
    Sprodel s;
    // Bit 0x0004 makes the module count two bytes wide, and 0xFFFF read as signed is -1.
    EXPECT_FALSE(load(s, Bytes{0xE4, 0x00, 0xFF, 0xFF}));
    Bytes element = encodeDescription(richDescription(), 0x00E0);
    Bytes negativeMappings = element;
    // The element ends with the mapping count and the three entries of its one mapping, so the
    // count is the fourth byte from the end. 0x80 read as signed is -128.
    negativeMappings[negativeMappings.size() - 4] = 0x80;
    EXPECT_FALSE(load(s, negativeMappings));
    // No modules and one frame of size and anchor zero, whose entry count is 0x00, 0x80: low byte
    // first, 0x8000 = 32768.
    Bytes manyEntries = {0xE0, 0x00, 0, 1, 0, 0, 0, 0, 0x00, 0x80};
    EXPECT_FALSE(load(s, manyEntries));
    expectEmpty(s);
}

// Whatever a damaged element holds, what the loader accepts only names modules and frames that exist.
TEST(SprodelLoad, RandomDamageIsRefusedOrLoadsConsistently)
{
    // A 32 x 2 picture of one colour, just large enough for the modules of richDescription.
    // Damaged modules may reach outside it, which painting must cope with.
    const Bytes picture = encodePicture(32, 2, std::vector<uint8_t>(64, 1));
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        // A linear congruential generator that relies on unsigned overflow, which wraps modulo
        // 2^32. The low bits of such a generator repeat after short periods, so the next line
        // drops eight of them before taking the remainder.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    int accepted = 0;
    // Thousands of refusals would each print their line.
    struct QuietDebug {
        // Installing the silent handler returns the one before it, which the destructor puts back.
        // Doing it in a destructor matters because a failing ASSERT returns from the middle of the
        // loops.
        QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        ~QuietDebug() { qInstallMessageHandler(previous); }
    } quiet;
    // The third word adds the two-byte module count and mapping entries and leaves out the frame
    // sizes, so damage also meets a layout without that block.
    for (int flags : {0x00E0, 0xFFEF, 0x0064}) {
        const Bytes element = encodeDescription(richDescription(), flags);
        for (int round = 0; round < 1500; ++round) {
            Bytes damaged = element;
            // Changes one to three bytes. The positions may coincide and a new value may equal the
            // old one, so a round can leave the element as it was.
            for (uint32_t n = 1 + next(3); n > 0; --n)
                damaged[next(static_cast<uint32_t>(damaged.size()))] = static_cast<uint8_t>(next(256));
            // A new sprite for each round, so nothing carries over from the element before.
            Sprodel s;
            if (!load(s, damaged))
                continue;
            ++accepted;
            for (int f = 0; f < s.m_nFrames; ++f)
                for (int e = 0; e < s.m_pAryFrameModulesCount[f]; ++e) {
                    const int index = s.m_pAryFrameModuleIndex[f][e];
                    // The hyperframe bit decides what the index counts: frames when it is set,
                    // modules otherwise. Damage to the flags alone can therefore turn a valid
                    // index into one out of range.
                    const bool hyper = s.m_pAryFrameModuleFlags[f][e] & Sprodel::kEntryHyperframe;
                    ASSERT_TRUE(index >= 0 && index < (hyper ? s.m_nFrames : s.m_nModules));
                }
            for (int a = 0; a < s.m_nAnimations; ++a)
                for (int step = 0; step < s.m_pAryAnimFrames[a]; ++step)
                    ASSERT_TRUE(s.m_pAryAnimFrameIndex[a][step] >= 0 && s.m_pAryAnimFrameIndex[a][step] < s.m_nFrames);
            ASSERT_TRUE(s.loadImage(picture.data(), 0, static_cast<int>(picture.size()), false));
            Canvas canvas(64, 64);
            for (int a = 0; a < s.m_nAnimations; ++a)
                for (int step = 0; step < s.m_pAryAnimFrames[a]; ++step) {
                    // No pixels are checked, since damage may move the painting anywhere. What
                    // counts is that painting whatever was accepted comes to an end without a
                    // crash, both plain and with mirroring and centring.
                    s.paintAnimFrame(canvas.g(), a, step, 30, 30, 0);
                    s.paintAnimFrame(canvas.g(), a, step, 30, 30, FLIP_X | VCENTER);
                }
        }
    }
    // Damage to offsets, sizes and flags often leaves a loadable element; the loop saw some.
    EXPECT_GT(accepted, 0);
}

TEST(SprodelLoad, MetricsOutOfRangeAnswerZero)
{
    Sprodel s;
    // Nothing is loaded yet, so even frame 0 is out of range.
    EXPECT_EQ(s.getFrameWidth(0), 0);
    ASSERT_TRUE(load(s, encodeDescription(richDescription(), 0x00E0)));
    EXPECT_EQ(s.getFrameWidth(2), 0);
    EXPECT_EQ(s.getFrameHeight(-1), 0);
    EXPECT_EQ(s.getFramePosX(5), 0);
    // Frame 0 has entries 0 and 1, so entry 2 is the first one past its end.
    EXPECT_EQ(s.getFrameModuleX(0, 2), 0);
    EXPECT_EQ(s.getFrameModuleY(1, -1), 0);
    // Entry 1 is in range and gives its real offsets, so the zeros above do not come from getters
    // that answer 0 throughout.
    EXPECT_EQ(s.getFrameModuleX(0, 1), -3);
    EXPECT_EQ(s.getFrameModuleY(0, 1), 1);
}

// The painting fixture: a 32 x 4 picture with
//   module 0 (0, 0, 6 x 1) of colours 1..6, module 1 (6, 0, 20 x 1) of colour 7,
//   module 2 (0, 1, 6 x 1) of colour 8 and module 3 reaching past the picture's right edge.
class SprodelPaint : public ::testing::Test {
protected:
    // Builds the picture row by row, 32 pixels to a row, so pixels[32 + x] lies in the second row.
    // Colours 1 to 6 differ from pixel to pixel, which lets a test see the direction in which
    // module 0 was painted.
    void SetUp() override
    {
        std::vector<uint8_t> pixels(32 * 4, 0);
        for (int x = 0; x < 6; ++x) {
            pixels[x] = static_cast<uint8_t>(1 + x);
            pixels[32 + x] = 8;
        }
        for (int x = 6; x < 26; ++x)
            pixels[x] = 7;
        // The colour under the start of module 3, used by no other module: any part of that module
        // that got painted would show as 9.
        for (int x = 26; x < 32; ++x)
            pixels[x] = 9;
        picture = encodePicture(32, 4, pixels);
        // Module 3 starts at x 28 and is 6 wide, so it would end at 34 in a picture 32 wide.
        d.modules = {{0, 0, 6, 1}, {6, 0, 20, 1}, {0, 1, 6, 1}, {28, 0, 6, 1}};
    }

    // Loads d and the picture; frames and animations are set by each test.
    void loadSprite()
    {
        // Tests about frames alone need no animation of their own; they get one with a single step
        // that shows frame 0.
        if (d.anims.empty())
            d.anims = {{{0, 1, 0, 0, 0}}};
        ASSERT_TRUE(load(sprite, encodeDescription(d, 0x00E0)));
        ASSERT_TRUE(sprite.loadImage(picture.data(), 0, static_cast<int>(picture.size()), false));
    }

    const std::vector<int> ascending = {1, 2, 3, 4, 5, 6};
    const std::vector<int> descending = {6, 5, 4, 3, 2, 1};
    Bytes picture;
    Description d;
    Sprodel sprite;
    Canvas canvas{240, 120};
};

TEST_F(SprodelPaint, FrameTopLeftIsThePositionLessTheAnchorAlsoMirrored)
{
    d.frames = {{20, 2, 10, 5, {{0, 2, 0, 0}}}};
    loadSprite();
    sprite.paintFrame(canvas.g(), 0, 100, 50, 0);
    // The left edge is 100 - 10 = 90 and the entry adds 2, so the module covers 92 to 97; the row
    // is 50 - 5 = 45. The pixel on each side must stay background.
    EXPECT_EQ(canvas.row(45, 91, 98), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0}));

    // A second canvas, because both paintings fall on row 45 and would overlap.
    Canvas mirrored(240, 120);
    sprite.paintFrame(mirrored.g(), 0, 100, 50, FLIP_X);
    // 90 + 20 - 2 - 6 = 102, the module itself mirrored.
    EXPECT_EQ(mirrored.row(45, 101, 108), (std::vector<int>{0, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(SprodelPaint, MirroredFrameMeasuresItsAnchorFromTheRightEdge)
{
    // The anchor is off centre (4 of 20), so measuring it from the wrong edge would move the
    // frame. Mirrored, the left edge is 100 - (20 - 4) = 84 and the last pixel is 103.
    d.frames = {{20, 1, 4, 0, {{1, 0, 0, 0}}}};
    loadSprite();
    sprite.paintFrame(canvas.g(), 0, 100, 10, FLIP_X);
    EXPECT_EQ(canvas.indexAt(83, 10), 0);
    EXPECT_EQ(canvas.indexAt(84, 10), 7);
    EXPECT_EQ(canvas.indexAt(103, 10), 7);
    EXPECT_EQ(canvas.indexAt(104, 10), 0);
}

TEST_F(SprodelPaint, VCenterMovesUpByHalfTheHeight)
{
    // The odd height shows the rounding: half of 9 is taken as 4, so the frame moves from row 20
    // to row 16.
    d.frames = {{6, 9, 0, 0, {{0, 0, 0, 0}}}};
    loadSprite();
    sprite.paintFrame(canvas.g(), 0, 10, 20, VCENTER);
    EXPECT_EQ(canvas.row(16, 10, 15), ascending);
    EXPECT_EQ(canvas.row(20, 10, 15), std::vector<int>(6, 0));
}

TEST_F(SprodelPaint, WithoutTheAnchorThePositionIsTheTopLeftCorner)
{
    d.frames = {{20, 2, 10, 5, {{0, 2, 0, 0}}}};
    loadSprite();
    // The last argument turns the anchor off: the entry starts at 100 + 2 = 102 on row 50, and the
    // anchor (10, 5) has no effect.
    sprite.paintFrame(canvas.g(), 0, 100, 50, 0, false);
    EXPECT_EQ(canvas.row(50, 102, 107), ascending);
}

TEST_F(SprodelPaint, EntryZeroLiesOnTop)
{
    // Both entries cover the same six pixels. Only colour 8, from module 2 in entry 0, may remain,
    // so entries have to be painted from the last to the first.
    d.frames = {{6, 1, 0, 0, {{2, 0, 0, 0}, {0, 0, 0, 0}}}};
    loadSprite();
    sprite.paintFrame(canvas.g(), 0, 30, 30, 0);
    EXPECT_EQ(canvas.row(30, 30, 35), std::vector<int>(6, 8));
}

TEST_F(SprodelPaint, AnEntrysMirrorTogglesTheFrames)
{
    d.frames = {{6, 1, 0, 0, {{0, 0, 0, Sprodel::kEntryFlipX}}}};
    loadSprite();
    sprite.paintFrame(canvas.g(), 0, 30, 30, 0);
    EXPECT_EQ(canvas.row(30, 30, 35), descending);
    // Mirrored, the frame lies left of its anchor at (0, 0): 30 - 6 + 0 = 24.
    sprite.paintFrame(canvas.g(), 0, 30, 40, FLIP_X);
    // The mirror of the frame and that of the entry cancel out, so the colours run forwards again.
    EXPECT_EQ(canvas.row(40, 24, 29), ascending);
}

TEST_F(SprodelPaint, AnimationStepOffsetIsAddedUnmirrored)
{
    d.frames = {{20, 2, 10, 5, {{0, 2, 0, 0}}}};
    d.anims = {{{0, 1, 3, 1, 0}, {0, 1, 0, 0, 1}}};
    loadSprite();
    sprite.paintAnimFrame(canvas.g(), 0, 0, 100, 50, FLIP_X);
    // The step offset moves the position to (103, 51) before mirroring. The left edge is then 103
    // - (20 - 10) = 93, the entry lies at 93 + 20 - 2 - 6 = 105, and the row is 51 - 5 = 46. A
    // mirrored offset would put it at 99.
    EXPECT_EQ(canvas.row(46, 105, 110), descending);
    sprite.paintAnimFrame(canvas.g(), 0, 0, 100, 60, 0);
    // Unmirrored, the same offset gives x 103 - 10 + 2 = 95 and row 61 - 5 = 56.
    EXPECT_EQ(canvas.row(56, 95, 100), ascending);
    // A step's own mirror flag toggles the painting flags.
    sprite.paintAnimFrame(canvas.g(), 0, 1, 100, 80, 0);
    EXPECT_EQ(canvas.row(75, 102, 107), descending);
}

TEST_F(SprodelPaint, HyperframeEntryPaintsTheFrameAtItsOffset)
{
    d.frames = {{20, 2, 10, 5, {{0, 2, 0, 0}}},
                {30, 4, 0, 0, {{0, 3, 1, Sprodel::kEntryHyperframe}}},
                {30, 4, 0, 0, {{0, 3, 1, Sprodel::kEntryHyperframe | Sprodel::kEntryFlipX}}}};
    loadSprite();
    sprite.paintFrame(canvas.g(), 1, 50, 20, 0);
    // Frame 0 anchored at (53, 21): its top-left is (43, 16), its entry at x 45.
    EXPECT_EQ(canvas.row(16, 45, 50), ascending);
    sprite.paintFrame(canvas.g(), 1, 50, 60, FLIP_X);
    // Frame 1's left edge is 20, frame 0 anchored at 20 + 30 - 3 = 47 and mirrored: entry at 49.
    EXPECT_EQ(canvas.row(56, 49, 54), descending);
    // A hyperframe entry cancels the bits it carries rather than toggling them.
    sprite.paintFrame(canvas.g(), 2, 150, 20, 0);
    // The entry carries the flip bit, but the frame is painted with flags 0, so there is nothing
    // to cancel and the module is not mirrored. Its x is 150 + 3 - 10 + 2 = 145.
    EXPECT_EQ(canvas.row(16, 145, 150), ascending);
}

// Each hyperframe entry counts as well as what it holds, and a frame expanding to more than 4096
// entries is refused: a damaged element could otherwise make painting one frame loop for ever, run
// for hours through hyperframes of empty frames, or nest deep enough to overflow the stack.
TEST_F(SprodelPaint, HyperframesNestAsDeepAsTheEntryLimitAndNoFurther)
{
    // Frames 0..n-2 each hold the next as a hyperframe; the last holds module 0. Frame 0 expands
    // to n entries, and painting it nests n deep.
    auto chain = [this](int frames) {
        d.frames.clear();
        for (int f = 0; f + 1 < frames; ++f)
            d.frames.push_back({0, 0, 0, 0, {{f + 1, 0, 0, Sprodel::kEntryHyperframe}}});
        d.frames.push_back({0, 0, 0, 0, {{0, 0, 0, 0}}});
        d.anims = {{{0, 1, 0, 0, 0}}};
        // Bit 0x0008 makes the frame count and the frame numbers of steps two bytes wide; a chain
        // of thousands of frames would not fit in one byte.
        return encodeDescription(d, 0x00E8);
    };
    // A chain of exactly the limit is accepted: all frames but the last give one hyperframe entry
    // each, and the last gives one module entry.
    ASSERT_TRUE(load(sprite, chain(Sprodel::kMaxExpandedEntries)));
    ASSERT_TRUE(sprite.loadImage(picture.data(), 0, static_cast<int>(picture.size()), false));
    sprite.paintFrame(canvas.g(), 0, 30, 30, 0);
    // All offsets, sizes and anchors in the chain are zero, so the one module at its end lands at
    // the position passed in.
    EXPECT_EQ(canvas.row(30, 30, 35), ascending);
    // One frame more is one entry more, which is already refused. The sprite still held the
    // accepted chain, so the check for emptiness below also covers its release.
    EXPECT_FALSE(load(sprite, chain(Sprodel::kMaxExpandedEntries + 1)));
    expectEmpty(sprite);
}

TEST_F(SprodelPaint, CurrentMappingChoosesTheModule)
{
    d.frames = {{6, 1, 0, 0, {{0, 0, 0, 0}}}};
    // A mapping needs one entry for each of the fixture's four modules, because the element stores
    // no length per mapping. Module 0 becomes module 2 here.
    d.mappings = {{2, 1, 0, 3}};
    loadSprite();
    // Row 0 is the identity, so the first stored mapping is chosen with 1.
    sprite.m_nCurrentMapping = 1;
    sprite.paintFrame(canvas.g(), 0, 30, 30, 0);
    EXPECT_EQ(canvas.row(30, 30, 35), std::vector<int>(6, 8));
}

TEST_F(SprodelPaint, IndicesOutOfRangeAndModulesOutsideThePictureDrawNothing)
{
    // Frame 1 could be painted as it stands. It is used below for the cases where only the mapping
    // or the picture keeps it from showing.
    d.frames = {{6, 1, 0, 0, {{3, 0, 0, 0}}}, {6, 1, 0, 0, {{0, 0, 0, 0}}}};
    loadSprite();
    Graphics* g = canvas.g();
    sprite.paintFrame(g, 0, 30, 30, 0); // module 3 reaches past the picture
    sprite.paintFrame(g, -1, 30, 30, 0);
    sprite.paintFrame(g, 2, 30, 30, 0);
    // loadSprite supplied one animation with one step, so animation 1 and, on the next line, step
    // 1 are each the first index out of range.
    sprite.paintAnimFrame(g, 1, 0, 30, 30, 0);
    sprite.paintAnimFrame(g, 0, 1, 30, 30, 0);
    sprite.paintAnimFrame(g, -1, 0, 30, 30, 0);
    sprite.paintModule(g, 4, 30, 30, 0);
    sprite.paintModule(g, -1, 30, 30, 0);
    // No mapping is stored, so only row 0 exists and 1 is out of range.
    sprite.m_nCurrentMapping = 1;
    sprite.paintFrame(g, 1, 30, 30, 0);
    EXPECT_TRUE(canvas.blank());

    // No picture: nothing either.
    sprite.m_nCurrentMapping = 0;
    // The mapping is valid again, so the missing picture is the only reason left for frame 1 not
    // to show.
    sprite.cleanUpImage();
    sprite.paintFrame(g, 1, 30, 30, 0);
    EXPECT_TRUE(canvas.blank());
    sprite.paintFrame(nullptr, 1, 30, 30, 0);
}

TEST_F(SprodelPaint, ADamagedPictureIsRefused)
{
    d.frames = {{6, 1, 0, 0, {{0, 0, 0, 0}}}};
    loadSprite();
    // The picture is one byte short of its last pixel. The refusal also drops the good picture
    // loaded before, so painting afterwards draws nothing rather than the old image.
    EXPECT_FALSE(sprite.loadImage(picture.data(), 0, static_cast<int>(picture.size()) - 1, false));
    EXPECT_EQ(sprite.m_pImage, nullptr);
    sprite.paintFrame(canvas.g(), 0, 30, 30, 0);
    EXPECT_TRUE(canvas.blank());
}

} // namespace
