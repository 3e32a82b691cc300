/*
 * Checks ASCII case folding and bounded decimal parsing at their edges, where a range or overflow
 * slip would show.
 */
#include "console/letters.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvix {
namespace {

TEST(LettersTest, OnlyAsciiLettersHaveACase) {
    EXPECT_EQ(UpperCase('a'), 'A');
    EXPECT_EQ(UpperCase('z'), 'Z');
    EXPECT_EQ(LowerCase('A'), 'a');
    EXPECT_EQ(LowerCase('Z'), 'z');
    // The first four sit right beside the letter ranges: '@' before 'A', '[' after 'Z', '`' before
    // 'a', '{' after 'z'.
    for (char c : {'@', '[', '`', '{', '0', ' ', '\x84', '\x8E'}) {
        EXPECT_EQ(UpperCase(c), c) << int{c};
        EXPECT_EQ(LowerCase(c), c) << int{c};
    }
    EXPECT_TRUE(SameIgnoringCase("QuorList.001", "QUORLIST.001"));
    EXPECT_FALSE(SameIgnoringCase("QUORLIST", "QUORLIS"));
    // '@' (0x40) and '`' (0x60) differ only in bit 0x20, as a letter's two cases do, so a
    // comparison that merely masks that bit fails here.
    EXPECT_FALSE(SameIgnoringCase("a@", "A`")) << "the characters beside the letters have no case";
}

TEST(DecimalNumberTest, TakesDigitsOnlyUpToTheLargest) {
    struct Case {
        std::string_view text;
        uint32_t largest;
        std::optional<uint32_t> value;
    };
    // Leading zeros don't count towards the limit; 4294967296 would wrap to 0 in 32 bits, and the
    // nines overflow even 64.
    const Case cases[] = {
        {"0", 9, 0u},
        {"007", 9, 7u},
        {"65535", 65535, 65535u},
        {"65536", 65535, std::nullopt},
        {"4294967295", UINT32_MAX, 4294967295u},
        {"4294967296", UINT32_MAX, std::nullopt},
        {"000000000000000000001", UINT32_MAX, 1u},
        {"99999999999999999999999", UINT32_MAX, std::nullopt},
        {"", 9, std::nullopt},
        {"+1", 9, std::nullopt},
        {"-1", 9, std::nullopt},
        {" 1", 9, std::nullopt},
        {"1 ", 9, std::nullopt},
        {"1a", 99, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DecimalNumber(c.text, c.largest), c.value) << c.text;
}

}  // namespace
}  // namespace quorvix
