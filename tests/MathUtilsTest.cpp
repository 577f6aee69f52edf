// Integer helpers and the counter-based random generator.
#include "shell/MathUtils.h"
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

TEST(MathUtilsTest, FirstRandomValuesAreTheTemperedCounter)
{
    lRandNext = 0;
    EXPECT_EQ(randInt(), 0u);
    EXPECT_EQ(randInt(), 0x400091u);
    EXPECT_EQ(randInt(), 2u);
    EXPECT_EQ(lRandNext, 3u);
}

TEST(MathUtilsTest, GetRandBounds)
{
    lRandNext = 0;
    EXPECT_EQ(getRand(5, 5), 5);
    EXPECT_EQ(lRandNext, 0u); // equal bounds draw nothing
    bool seen[7] = {};
    for (int i = 0; i < 2000; ++i) {
        const int r = getRand(9, 3);
        ASSERT_GE(r, 3);
        ASSERT_LE(r, 9);
        seen[r - 3] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
}

TEST(MathUtilsTest, GetRandOfNegativeRawValueStaysInRange)
{
    // Raw values with the top bit set go through the negate-and-clear rule.
    for (uint32_t start : {0x80000000u, 0xFFFFFFF0u, 0x7FFFFFFFu}) {
        lRandNext = start;
        for (int i = 0; i < 64; ++i) {
            const int r = getRand(-4, 4);
            ASSERT_GE(r, -4);
            ASSERT_LE(r, 4);
        }
    }
    lRandNext = 0;
}

// The span high - low + 1 is taken in 64 bits, so ranges wider than INT_MAX do not overflow, and
// every narrower range gives the same numbers as an int span.
TEST(MathUtilsTest, GetRandOverRangesWiderThanIntMax)
{
    struct Case {
        int low, high;
    } cases[] = {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {-1, INT_MAX}, {INT_MIN, 0}, {INT_MIN + 1, INT_MAX}};
    for (const Case& c : cases) {
        lRandNext = 0;
        for (int i = 0; i < 256; ++i) {
            const int r = getRand(c.low, c.high);
            ASSERT_GE(r, std::min(c.low, c.high)) << c.low << ".." << c.high;
            ASSERT_LE(r, std::max(c.low, c.high)) << c.low << ".." << c.high;
        }
    }
    // A raw value below the span comes out as the offset from the low bound.
    lRandNext = 1;
    EXPECT_EQ(getRand(INT_MIN, INT_MAX), INT_MIN + 0x400091);
    lRandNext = 1;
    EXPECT_EQ(getRand(-1, INT_MAX), -1 + 0x400091);
    lRandNext = 0;
}

TEST(MathUtilsTest, AbsMinMax)
{
    EXPECT_EQ(ABS(-7), 7);
    EXPECT_EQ(ABS(7), 7);
    EXPECT_EQ(min(-3, 2), -3);
    EXPECT_EQ(max(-3, 2), 2);
}
