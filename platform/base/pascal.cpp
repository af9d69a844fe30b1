/*
 * Implements number rounding, byte-indexed strings, text conversions, date arithmetic and
 * Windows-1252 transcoding as free functions that keep no state between calls. Doubles become
 * integers through ToInt64, and integer text is read by ParseInt64, with the callers choosing
 * between an exception and a default. Dates pass through a day count from 1970 that is shifted to
 * the TDateTime epoch, while times of day are decoded through whole milliseconds. NextCodePoint is
 * the shared UTF-8 decoder behind CharCount, ShortString and Utf8ToCp1252.
 */
#include "platform/base/pascal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Int64 covers [-2^63, 2^63); both bounds are exact doubles.
constexpr double kInt64Lo = -9223372036854775808.0;
constexpr double kInt64Hi = 9223372036854775808.0;

// The test is written negated so that NaN, for which both comparisons are false, is refused too.
// Casting a double outside the range would be undefined behaviour.
std::int64_t ToInt64(double r) {
    if (!(r >= kInt64Lo && r < kInt64Hi))
        throw RangeError("Floating point value out of Int64 range");
    return static_cast<std::int64_t>(r);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view StripBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Leading spaces are skipped; anything after the number makes it malformed.
bool ParseInt64(std::string_view s, std::int64_t& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        // The sign comes before the base prefix, so "-$FF" reads as -255.
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    std::uint64_t mag = 0;
    // Parsing into an unsigned type makes from_chars refuse a second sign, and comparing p with
    // the end refuses trailing characters: "12a" stops at 'a' and fails.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), mag, base);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    if (neg) {
        // The negative side reaches one further, to 2^63. Negating in unsigned arithmetic wraps
        // without overflow, so "-9223372036854775808" is accepted.
        if (mag > std::uint64_t(1) << 63) return false;
        out = static_cast<std::int64_t>(0 - mag);
    } else {
        if (mag > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(mag);
    }
    return true;
}

// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Splits the code point into six-bit groups from the low end, with the lead byte telling the
// length. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at s[i]; advances i. Malformed input gives U+FFFD and
// advances by one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text; the check keeps the loop below inside s.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Stepping over the lead byte alone lets the next character survive: E2 41 42 decodes to
        // U+FFFD, 'A', 'B'.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin refuses overlong forms: C0 80 decodes to 0, below the two-byte minimum 0x80. Surrogates
    // and values past U+10FFFF are refused as well.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// Days from 1970-01-01 for a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day last, so month lengths follow one formula. For
    // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil. Day 0 gives era 4, doe 135080, yoe 369 and doy 306; mp is then 10,
// which means January, and the year goes back up to 1970.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    // Subtracting 146096 first makes the division round down for negative z, so doe stays within
    // 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kDateTimeEpoch = -25569;

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

// ---- Numbers -------------------------------------------------------------

std::int64_t Round(double x) {
    // nearbyint follows the current floating-point rounding mode; halves go to even because that
    // is the default mode.
    return ToInt64(std::nearbyint(x));
}

std::int64_t Trunc(double x) {
    return ToInt64(std::trunc(x));
}

double Frac(double x) {
    return x - std::trunc(x);
}

// ---- Strings -------------------------------------------------------------

char CharAt(std::string_view s, std::int64_t n) {
    if (n < 1 || n > static_cast<std::int64_t>(s.size())) throw RangeError();
    return s[static_cast<std::size_t>(n - 1)];
}

std::int64_t Pos(std::string_view sub, std::string_view s) {
    // find would report an empty sub at offset 0, which would come out as position 1.
    if (sub.empty()) return 0;
    const auto p = s.find(sub);
    return p == std::string_view::npos ? 0 : static_cast<std::int64_t>(p) + 1;
}

std::string Copy(std::string_view s, std::int64_t index, std::int64_t count) {
    const auto len = static_cast<std::int64_t>(s.size());
    // Moving the start does not shorten count: Copy("abcdef", -1, 3) gives "abc".
    if (index < 1) index = 1;
    if (index > len || count <= 0) return {};
    const std::int64_t avail = len - index + 1;
    return std::string(s.substr(static_cast<std::size_t>(index - 1),
                                static_cast<std::size_t>(std::min(count, avail))));
}

void Delete(std::string& s, std::int64_t index, std::int64_t count) {
    const auto len = static_cast<std::int64_t>(s.size());
    // Unlike Copy, an index below 1 changes nothing.
    if (index < 1 || index > len || count <= 0) return;
    s.erase(static_cast<std::size_t>(index - 1),
            static_cast<std::size_t>(std::min(count, len - index + 1)));
}

void Insert(std::string_view sub, std::string& s, std::int64_t index) {
    const auto len = static_cast<std::int64_t>(s.size());
    // Index 0 or less inserts at the front, anything past the end appends.
    index = std::clamp<std::int64_t>(index, 1, len + 1);
    s.insert(static_cast<std::size_t>(index - 1), sub);
}

// Walks n code points and cuts at the byte offset reached, so "aéb" with n = 2 keeps three bytes.
// A malformed byte counts as one character.
std::string ShortString(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < s.size() && count < n; ++count) NextCodePoint(s, i);
    return std::string(s.substr(0, i));
}

std::size_t CharCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) NextCodePoint(s, i);
    return n;
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Bytes are compared as unsigned after upper-casing, so accented letters sort after ASCII and '_'
// sorts after the ASCII letters.
int CompareText(std::string_view a, std::string_view b) {
    const std::string ua = UpperCase(a), ub = UpperCase(b);
    return ua.compare(ub) < 0 ? -1 : (ua == ub ? 0 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
    return CompareText(a, b) == 0;
}

std::string Trim(std::string_view s) {
    // Pascal Trim removes every control character and blank at both ends.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

// ---- Conversions -----------------------------------------------------------

std::string IntToStr(std::int64_t v) {
    return std::to_string(v);
}

std::int32_t StrToInt(std::string_view s) {
    std::int64_t v = 0;
    // Text that fits 64 bits may still miss 32: "2147483648" parses and then fails here.
    if (!ParseInt64(s, v) || !std::in_range<std::int32_t>(v))
        throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return static_cast<std::int32_t>(v);
}

std::int32_t StrToIntDef(std::string_view s, std::int32_t def) {
    std::int64_t v = 0;
    if (!ParseInt64(s, v) || !std::in_range<std::int32_t>(v)) return def;
    return static_cast<std::int32_t>(v);
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t def) {
    std::int64_t v = 0;
    return ParseInt64(s, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, double& out) {
    s = StripBlanks(s);
    // from_chars does not accept a leading plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    // from_chars also reads "inf" and "nan"; they count as malformed here.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

double StrToFloat(std::string_view s) {
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view s, double def) {
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

std::string FloatToStr(double v) {
    char buf[64];
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 comes out as 0.3.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    if (ec != std::errc()) return "0";
    std::string r(buf, p);
    const auto e = r.find('e');
    if (e == std::string::npos) return r;
    // "1e+20" -> "1E20", "1.5e-07" -> "1.5E-7"
    std::string mant = r.substr(0, e);
    std::string exp = r.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    return mant + "E" + (neg ? "-" : "") + exp;
}

// ---- TDateTime -------------------------------------------------------------

TDateTime EncodeDate(int year, int month, int day) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        throw RangeError("Invalid date");
    const int maxDay = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > maxDay) throw RangeError("Invalid date");
    // Moves the zero day back to 1899-12-30, so 1970-01-01 becomes 25569.
    return static_cast<double>(DaysFromCivil(year, unsigned(month), unsigned(day)) -
                               kDateTimeEpoch);
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
        msec > 999)
        throw RangeError("Invalid time");
    // 18:00 is 64800000 ms, which gives 0.75. The largest input stays just below 1 and cannot
    // spill into the next day.
    return ((hour * 3600.0 + min * 60.0 + sec) * 1000.0 + msec) / 86400000.0;
}

void DecodeDate(TDateTime t, int& year, int& month, int& day) {
    CivilFromDays(static_cast<std::int64_t>(std::floor(t)) + kDateTimeEpoch, year, month, day);
}

std::int64_t TimeToMilliseconds(TDateTime t) {
    const double frac = std::fabs(t - std::trunc(t));
    std::int64_t ms = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
    // Rounding just before midnight can reach the full 86400000; the cap keeps DecodeTime from
    // returning hour 24.
    return std::min<std::int64_t>(ms, 86400000 - 1);
}

// Peels units off by remainder: 0.75 is 64800000 ms, 64800 s, 1080 min, hour 18.
void DecodeTime(TDateTime t, int& hour, int& min, int& sec, int& msec) {
    std::int64_t ms = TimeToMilliseconds(t);
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    sec = static_cast<int>(ms % 60);
    ms /= 60;
    min = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

std::string DateTimeToStr(TDateTime t) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDate(t, y, mo, d);
    DecodeTime(t, h, mi, s, ms);
    char buf[40];
    // Tests milliseconds although the text shows seconds, so half a second past midnight still
    // prints 00:00:00.
    if (TimeToMilliseconds(t) == 0)
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, mo, y);
    else
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d, mo, y, h, mi, s);
    return buf;
}

TDateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t tt = system_clock::to_time_t(now);
    std::tm lt{};
    localtime_r(&tt, &lt);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm counts years from 1900 and months from 0. A leap second arrives as 60, which EncodeTime
    // would refuse, hence the cap at 59.
    return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
           EncodeTime(lt.tm_hour, lt.tm_min, std::min(lt.tm_sec, 59), static_cast<int>(ms));
}

TDateTime Date() {
    return std::floor(Now());
}

TDateTime Time() {
    const TDateTime n = Now();
    return n - std::floor(n);
}

// ---- Windows-1252 ----------------------------------------------------------

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        // ASCII passes through, 0x80..0x9F goes by the table, and from 0xA0 up the byte equals the
        // code point: E9 becomes U+00E9, written C3 A9.
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = NextCodePoint(s, i);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // Stays '?' when the table has no match, which includes the U+FFFD that NextCodePoint
        // returns for malformed bytes. U+20AC matches at k = 0 and becomes 0x80.
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        out += mapped;
    }
    return out;
}
