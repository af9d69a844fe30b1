/*
 * Checks the Pascal-style helper functions against the results their callers rely on: rounding and
 * integer division, one-based strings, case mapping, number parsing and printing, dates, colors,
 * code page conversion and checked indexing. The tests are independent of each other and mostly
 * compare a call with a literal result, with tables of cases where one rule has many edges. Bad
 * input shows up in two ways: some helpers throw RangeError, EDivByZero or EConvertError, others
 * clamp or return a fallback. The locale test is the one that changes process-wide state, so it
 * puts the old locale back at its end.
 */
#include "platform/base/pascal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <vector>

TEST(Pascal, RoundHalvesToEvenAndTruncTowardZero) {
    struct Case {
        double x;
        std::int64_t round, trunc;
    };
    // Exact halves go to the even neighbour, so 0.5 gives 0 but 1.5 gives 2, while 2.4999 and
    // 2.5001 go to the nearer integer. The last row is exact in a double and lies beyond 32 bits,
    // so both results must be 64-bit.
    const Case cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 1},
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-0.5, 0, 0},
        {-1.5, -2, -1},
        {-2.5, -2, -2},
        {2.4999, 2, 2},
        {2.5001, 3, 2},
        {-2.9, -3, -2},
        {1e12 + 0.5, 1000000000000, 1000000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Round(c.x), c.round) << c.x;
        EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
    }
    // NaN has no integer value and 1e300 is far outside the 64-bit range, so neither may reach a
    // plain cast, which would be undefined.
    EXPECT_THROW(Round(std::nan("")), RangeError);
    EXPECT_THROW(Trunc(1e300), RangeError);
}

TEST(Pascal, DivAndModTruncateTowardZero) {
    EXPECT_EQ(Div(7, 2), 3);
    EXPECT_EQ(Div(-7, 2), -3);
    // The remainder takes the sign of the dividend: -7 = 2 * -3 + -1, and 7 = -2 * -3 + 1.
    EXPECT_EQ(Mod(-7, 2), -1);
    EXPECT_EQ(Mod(7, -2), 1);
    // The true remainder is 0, but the C++ % operator is undefined here because the matching
    // quotient, 2147483648, does not fit an int. Div has no valid answer for the same operands and
    // throws.
    EXPECT_EQ(Mod(std::numeric_limits<int>::min(), -1), 0);
    EXPECT_THROW(Div(1, 0), EDivByZero);
    EXPECT_THROW(Div(std::numeric_limits<int>::min(), -1), RangeError);
}

TEST(Pascal, OneBasedStrings) {
    EXPECT_EQ(CharAt("abc", 1), 'a');
    EXPECT_EQ(CharAt("abc", 3), 'c');
    EXPECT_THROW(CharAt("abc", 0), RangeError);
    EXPECT_THROW(CharAt("abc", 4), RangeError);

    struct CopyCase {
        const char* s;
        std::int64_t index, count;
        const char* want;
    };
    // Copy clamps instead of throwing as CharAt does. An index of 0 acts as 1 and keeps the full
    // count, a count past the end stops at the end, and a zero or negative count gives an empty
    // string.
    const CopyCase copies[] = {
        {"abcdef", 1, 3, "abc"}, {"abcdef", 4, 100, "def"}, {"abcdef", 0, 2, "ab"},
        {"abcdef", 7, 1, ""},    {"abcdef", 3, 0, ""},      {"abcdef", 2, -1, ""},
    };
    for (const auto& c : copies)
        EXPECT_EQ(Copy(c.s, c.index, c.count), c.want) << c.s << " " << c.index;

    EXPECT_EQ(Pos("c", "abcabc"), 3);
    EXPECT_EQ(Pos("x", "abc"), 0);
    // An empty search text counts as not found, unlike std::string::find, which would report a
    // match at the start.
    EXPECT_EQ(Pos("", "abc"), 0);

    std::string s = "abcdef";
    // The calls build on each other: removing two characters from position 2 takes "bc", and
    // removing from position 3 of "adef" takes "ef" however large the count is.
    Delete(s, 2, 2);
    EXPECT_EQ(s, "adef");
    Delete(s, 3, 99);
    EXPECT_EQ(s, "ad");
    // The text goes in front of the character at the given position; a position past the end
    // appends.
    Insert("XY", s, 2);
    EXPECT_EQ(s, "aXYd");
    Insert("!", s, 99);
    EXPECT_EQ(s, "aXYd!");
}

TEST(Pascal, ShortStringCutsAtCharacters) {
    EXPECT_EQ(ShortString("abcdef", 3), "abc");
    EXPECT_EQ(ShortString("ab", 20), "ab");
    // "Zürich": the cut after two characters keeps the whole "ü".
    EXPECT_EQ(ShortString("Z\xC3\xBCrich", 2), "Z\xC3\xBC");
    // The string has seven bytes but six characters, since "ü" takes two.
    EXPECT_EQ(CharCount("Z\xC3\xBCrich"), 6u);
}

TEST(Pascal, CaseMappingIsAsciiOnly) {
    EXPECT_EQ(UpperCase("abc-\xC3\xA4z"), "ABC-\xC3\xA4Z");
    EXPECT_EQ(LowerCase("ABC"), "abc");
    EXPECT_TRUE(SameText("Wood.JPG", "wood.jpg"));
    // Compared as raw bytes "a" (97) would come after "B" (66); folding the case first puts it
    // before.
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_EQ(Trim("  x y \r\n"), "x y");
}

TEST(Pascal, NumberConversionsIgnoreTheLocale) {
    // A locale with a decimal comma must not change anything.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // A copy is needed because a later setlocale call may overwrite the string that the pointer
    // refers to.
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    struct IntCase {
        const char* s;
        std::int32_t want;
    };
    // The fallback -1 marks rejected input. Leading blanks are accepted but trailing ones are not,
    // and both "$" and "0x" introduce hexadecimal. 2147483648 is one above the 32-bit maximum,
    // while -2147483648 still fits.
    const IntCase ints[] = {
        {"42", 42},         {" -17", -17},
        {"-17 ", -1},       {"+5", 5},
        {"$FF", 255},       {"0x10", 16},
        {"", -1},           {"12a", -1},
        {"2147483648", -1}, {"-2147483648", -2147483647 - 1},
        {"1.5", -1},
    };
    for (const auto& c : ints) EXPECT_EQ(StrToIntDef(c.s, -1), c.want) << c.s;
    EXPECT_THROW(StrToInt("x"), EConvertError);

    EXPECT_DOUBLE_EQ(StrToFloat("1.25"), 1.25);
    EXPECT_DOUBLE_EQ(StrToFloat("-3e2"), -300.0);
    EXPECT_THROW(StrToFloat("1,25"), EConvertError);
    EXPECT_DOUBLE_EQ(StrToFloatDef("abc", 7.0), 7.0);
    EXPECT_EQ(FloatToStr(0.5), "0.5");
    EXPECT_EQ(FloatToStr(2.0), "2");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(-1.5e-7), "-1.5E-7");

    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Pascal, DateTimeCountsDaysSince18991230) {
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_THROW(EncodeDate(2023, 2, 29), RangeError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));

    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The sum is about 45351.99999 days, where neighbouring doubles lie under a microsecond apart.
    // Decoding must therefore round to the millisecond, as plain truncation could yield 998, and
    // must not carry into the next day.
    const TDateTime t = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 999);
    DecodeDate(t, y, mo, d);
    DecodeTime(t, h, mi, s, ms);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(mo, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(mi, 59);
    EXPECT_EQ(s, 58);
    EXPECT_EQ(ms, 999);

    const TDateTime now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
    EXPECT_DOUBLE_EQ(Date(), std::floor(Date()));
}

TEST(Pascal, ColorsAreBgr) {
    // Red sits in the lowest byte and blue in the third, the reverse of the ARGB order that
    // ColorToARGB produces.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(GetRValue(clRed), 255);
    EXPECT_EQ(GetBValue(clBlue), 255);
    EXPECT_EQ(ColorToARGB(RGB(1, 2, 3)), 0xFF010203u);
    EXPECT_EQ(ColorToARGB(clWhite, 0x80), 0x80FFFFFFu);
    // The alpha byte is dropped on the way back.
    EXPECT_EQ(ARGBToColor(0xFF010203u), RGB(1, 2, 3));
}

TEST(Pascal, Windows1252RoundTrip) {
    // Bytes 0x80, 0x93 and 0x94 are where the code page departs from Latin-1, so they need a
    // table: 0x80 becomes U+20AC, three bytes in UTF-8.
    const std::string cp = "K\xF6nig \x80 \x93x\x94 \xDF";  // König € “x” ß
    const std::string utf8 = Cp1252ToUtf8(cp);
    EXPECT_EQ(utf8, "K\xC3\xB6nig \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC3\x9F");
    EXPECT_EQ(Utf8ToCp1252(utf8), cp);
    // Not in the code page, and a broken sequence.
    EXPECT_EQ(Utf8ToCp1252("\xE2\x86\x92"), "?");
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");
}

TEST(Pascal, CheckedNarrowingAndIndexing) {
    EXPECT_EQ(CheckedNarrow<std::uint8_t>(255), 255);
    EXPECT_THROW(CheckedNarrow<std::uint8_t>(256), RangeError);
    EXPECT_THROW(CheckedNarrow<std::int8_t>(-129), RangeError);
    // A plain cast would turn -1 into 65535 without notice.
    EXPECT_THROW(CheckedNarrow<std::uint16_t>(-1), RangeError);

    std::vector<int> v{10, 20, 30};
    EXPECT_EQ(CheckedAt(v, 2), 30);
    // The third argument is the index of the first element, so index 1 with base 1 reads element
    // 0.
    EXPECT_EQ(CheckedAt(v, 1, 1), 10);
    EXPECT_THROW(CheckedAt(v, 3), RangeError);
    EXPECT_THROW(CheckedAt(v, -1), RangeError);

    // Both bounds are inclusive: indices 1 to 8 are valid, 0 and 9 throw.
    RangeArray<int, 1, 8> a;
    a[1] = 5;
    a[8] = 6;
    EXPECT_EQ(a[1] + a[8], 11);
    EXPECT_THROW(a[0], RangeError);
    EXPECT_THROW(a[9], RangeError);
}
