// Pascal run-time semantics the system's code relies on: rounding, integer
// division, 1-based string positions, short strings, locale-free conversions,
// TDateTime, TColor, Windows-1252 text and range-checked narrowing/indexing.
// Text is UTF-8 in memory; string positions count bytes (the code only indexes
// ASCII text), short strings count characters so that a UTF-8 sequence is
// never split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// The one exception raised where a value or an index leaves its range.
class RangeError : public std::out_of_range {
public:
    explicit RangeError(const std::string& what = "Range check error") : std::out_of_range(what) {}
};

// Raised by the strict conversions (StrToInt, StrToFloat) on malformed text.
class EConvertError : public std::invalid_argument {
public:
    explicit EConvertError(const std::string& what) : std::invalid_argument(what) {}
};

// Integer division by zero.
class EDivByZero : public std::domain_error {
public:
    EDivByZero() : std::domain_error("Division by zero") {}
};

// ---- Numbers -------------------------------------------------------------

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Raises RangeError for NaN, infinities and values outside Int64.
std::int64_t Round(double x);
// Toward zero (2.9 -> 2, -2.9 -> -2). Same range rule as Round.
std::int64_t Trunc(double x);
// Fractional part with the sign of x.
double Frac(double x);

// Pascal div and mod: truncate toward zero; mod takes the dividend's sign.
template <class T>
constexpr T Div(T a, T b) {
    static_assert(std::is_integral_v<T>);
    if (b == 0) throw EDivByZero();
    if constexpr (std::is_signed_v<T>)
        if (a == std::numeric_limits<T>::min() && b == T(-1)) throw RangeError("Integer overflow");
    return a / b;
}
template <class T>
constexpr T Mod(T a, T b) {
    static_assert(std::is_integral_v<T>);
    if (b == 0) throw EDivByZero();
    if constexpr (std::is_signed_v<T>)
        if (b == T(-1)) return 0;
    return a % b;
}

// Checked narrowing: the value unchanged, or RangeError when the target type
// cannot hold it.
template <class To, class From>
constexpr To CheckedNarrow(From v) {
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    if (!std::in_range<To>(v)) throw RangeError();
    return static_cast<To>(v);
}

// Checked index into a container with a Pascal low bound (0 for dynamic
// arrays, 1 for strings, anything for array[Lo..Hi]).
template <class C>
constexpr decltype(auto) CheckedAt(C& c, std::int64_t index, std::int64_t low = 0) {
    const std::int64_t i = index - low;
    if (i < 0 || i >= static_cast<std::int64_t>(std::size(c))) throw RangeError();
    return c[static_cast<std::size_t>(i)];
}

// array[Lo..Hi] of T with checked indexing.
template <class T, std::int64_t Lo, std::int64_t Hi>
struct RangeArray {
    static_assert(Hi >= Lo);
    T items[Hi - Lo + 1]{};

    static constexpr std::int64_t Low() { return Lo; }
    static constexpr std::int64_t High() { return Hi; }
    static constexpr std::size_t size() { return Hi - Lo + 1; }
    T& operator[](std::int64_t i) {
        if (i < Lo || i > Hi) throw RangeError();
        return items[i - Lo];
    }
    const T& operator[](std::int64_t i) const {
        if (i < Lo || i > Hi) throw RangeError();
        return items[i - Lo];
    }
    T* begin() { return items; }
    T* end() { return items + size(); }
    const T* begin() const { return items; }
    const T* end() const { return items + size(); }
};

// ---- Strings (1-based positions) -------------------------------------------

// The N-th character (byte) of S, N counted from 1; RangeError outside 1..Length.
char CharAt(std::string_view s, std::int64_t n);
// Position of the first Sub in S from 1, 0 when absent (or Sub is empty).
std::int64_t Pos(std::string_view sub, std::string_view s);
// Pascal Copy: Count characters from Index; out-of-range parts are clipped.
std::string Copy(std::string_view s, std::int64_t index,
                 std::int64_t count = std::numeric_limits<std::int64_t>::max());
// Pascal Delete and Insert, clipped like Copy.
void Delete(std::string& s, std::int64_t index, std::int64_t count);
void Insert(std::string_view sub, std::string& s, std::int64_t index);

// String[N]: S cut to its first N characters (UTF-8 code points).
std::string ShortString(std::string_view s, std::size_t n);
// Number of characters (code points) of a UTF-8 string.
std::size_t CharCount(std::string_view s);

// ASCII-only case mapping, as the run time does it.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);

// ---- Conversions (never locale dependent) ----------------------------------

std::string IntToStr(std::int64_t v);
// Decimal with optional sign, or hex as $FF / 0xFF; leading spaces allowed.
// StrToInt raises EConvertError; StrToIntDef gives Default instead. Values
// outside Integer (32-bit) count as malformed.
std::int32_t StrToInt(std::string_view s);
std::int32_t StrToIntDef(std::string_view s, std::int32_t def);
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def);
// Decimal point is always '.'; exponents and surrounding blanks allowed.
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double def);
bool TryStrToFloat(std::string_view s, double& out);
// General format with 15 significant digits and '.': 0.5, 2, 1E20, -1.25E-7.
std::string FloatToStr(double v);

// ---- TDateTime -------------------------------------------------------------

// Days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;

TDateTime Now();                                     // local date and time
TDateTime Date();                                    // local date, time 00:00
TDateTime Time();                                    // local time of day only
TDateTime EncodeDate(int year, int month, int day);  // RangeError for invalid dates
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime t, int& year, int& month, int& day);
void DecodeTime(TDateTime t, int& hour, int& min, int& sec, int& msec);
// "dd.mm.yyyy hh:nn:ss", the time left out at exactly midnight (the default
// short date and long time format of the program's users).
std::string DateTimeToStr(TDateTime t);
// Milliseconds since midnight of a time of day (rounded).
std::int64_t TimeToMilliseconds(TDateTime t);

// ---- TColor ----------------------------------------------------------------

// Windows colour: 0x00BBGGRR.
using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) {
    return c & 0xFF;
}
constexpr int GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}
// To and from a Direct3D colour 0xAARRGGBB.
constexpr std::uint32_t ColorToARGB(TColor c, int alpha = 255) {
    return (std::uint32_t(alpha & 0xFF) << 24) | (std::uint32_t(GetRValue(c)) << 16) |
           (std::uint32_t(GetGValue(c)) << 8) | std::uint32_t(GetBValue(c));
}
constexpr TColor ARGBToColor(std::uint32_t argb) {
    return RGB(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// ---- Windows-1252 text -----------------------------------------------------

// Single-byte text as read from disk to UTF-8 and back. Characters that
// Windows-1252 cannot hold become '?'; malformed UTF-8 bytes become '?' too.
std::string Cp1252ToUtf8(std::string_view s);
std::string Utf8ToCp1252(std::string_view s);
