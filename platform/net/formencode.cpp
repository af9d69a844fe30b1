/*
 * Turns UTF-8 text into form-encoded query text, converting it to Windows-1252 first and then
 * encoding byte by byte.
 */
#include "platform/net/formencode.h"

#include "platform/base/pascal.h"

namespace {

bool KeptAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string FormEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string bytes = Utf8ToCp1252(text);
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Unsigned, because a negative char would index outside kHex; 0xE9 becomes %E9.
        const auto c = static_cast<unsigned char>(ch);
        if (KeptAsIs(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string EncodeQueryValue(std::string_view text) {
    // Replacing before the conversion is sound, since no multi-byte UTF-8 character contains the
    // apostrophe's byte.
    std::string s(text);
    for (char& c : s)
        if (c == '\'') c = ' ';
    return FormEncode(s);
}
