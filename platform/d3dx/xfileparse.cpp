/*
 * Turns the bytes of an X file into a tree of objects in two steps. A text or a binary tokenizer,
 * chosen by the format field of the header, first produces one common token list closed by an End
 * token. The parser then walks that list by recursive descent and need not know which encoding it
 * came from. Punctuation and GUIDs are dropped on the way, so the values of an object end up in
 * one flat list. Name lookup and the value reader work on the finished tree. A failed parse
 * returns false and leaves no objects in the document.
 */
#include "platform/d3dx/xfileparse.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace d3dx::xfile {

namespace {

// Punct stands for tokens that add nothing to the tree, which the parser skips. End closes a
// finished list, and the parser's lookahead depends on it.
enum class Tok : std::uint8_t { Word, Integer, Float, String, Guid, OBrace, CBrace, Punct, Template, End };

// A number from the binary encoding has an empty text, while one from the text encoding keeps its
// spelling; NameText relies on that difference.
struct Token {
    Tok type = Tok::End;
    double number = 0;
    std::string text;
};

// Bounds the recursion of both Parser::Object and FindIn, and with it their use of the stack.
// Depth starts at 0 and the tests use greater-than, so 200 still passes and 201 is refused.
constexpr int kMaxDepth = 200;

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// ---- Text encoding ----

bool IsPunct(char c) {
    return c == '{' || c == '}' || c == ';' || c == ',' || c == '[' || c == ']' || c == '(' ||
           c == ')' || c == '"' || c == '<' || c == '>';
}

bool TokenizeText(const char* p, const char* end, std::vector<Token>& out, std::string* error) {
    while (p < end) {
        char c = *p;
        // Zero bytes count as blanks, so padding within or after the text is skipped.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0') {
            ++p;
        } else if (c == '#' || (c == '/' && p + 1 < end && p[1] == '/')) {
            while (p < end && *p != '\n') ++p;
        } else if (c == '"') {
            // There are no escapes: the string runs to the next quote, and a backslash in a path
            // is kept as it stands.
            const char* s = ++p;
            while (p < end && *p != '"') ++p;
            if (p >= end) return Fail(error, "X file: unterminated string");
            out.push_back({Tok::String, 0, std::string(s, p)});
            ++p;
        } else if (c == '<') {
            const char* s = ++p;
            while (p < end && *p != '>') ++p;
            if (p >= end) return Fail(error, "X file: unterminated GUID");
            out.push_back({Tok::Guid, 0, std::string(s, p)});
            ++p;
        } else if (c == '{') {
            out.push_back({Tok::OBrace, 0, "{"});
            ++p;
        } else if (c == '}') {
            out.push_back({Tok::CBrace, 0, "}"});
            ++p;
        } else if (IsPunct(c)) {
            out.push_back({Tok::Punct, 0, std::string(1, c)});
            ++p;
        } else {
            const char* s = p;
            // Comment signs are looked for only where a token starts, so a '#' inside a word does
            // not end it. That keeps "1.#QNB" whole for the number handling below.
            while (p < end && !IsPunct(*p) && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' &&
                   *p != '\0')
                ++p;
            Token t{Tok::Word, 0, std::string(s, p)};
            double v = 0;
            auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
            if (r.ec == std::errc() && r.ptr == t.text.data() + t.text.size()) {
                // "3" becomes an Integer, "3.0" and "3e2" become Floats. The kind matters later,
                // because DataObject::Lock packs the two differently.
                bool isFloat = t.text.find_first_of(".eE") != std::string::npos;
                t.type = isFloat ? Tok::Float : Tok::Integer;
                t.number = v;
            } else if (r.ptr != t.text.data() && r.ec == std::errc() &&
                       (std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-' || t.text[0] == '.')) {
                // Numbers some writers spell oddly ("1.#QNB", "-1.#IND00"):
                // the part that reads as a number, so that the values after
                // them keep their places.
                t.type = Tok::Float;
                // "1.#QNB" gives 1 and "-1.#IND00" gives -1. A name such as 01_Arm also comes here
                // and turns into a Float, but its text is kept, so NameText can still return it
                // whole.
                t.number = std::isfinite(v) ? v : 0.0;
            } else if (t.text == "template") {
                t.type = Tok::Template;
            }
            out.push_back(std::move(t));
        }
    }
    out.push_back({Tok::End, 0, {}});
    return true;
}

// ---- Binary encoding ----

struct BinReader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    // w and d read without a range check, so has must be asked first for the bytes they take.
    bool has(std::size_t n) const { return std::size_t(end - p) >= n; }
    std::uint16_t w() {
        std::uint16_t v = std::uint16_t(p[0] | p[1] << 8);
        p += 2;
        return v;
    }
    std::uint32_t d() {
        std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                          std::uint32_t(p[3]) << 24;
        p += 4;
        return v;
    }
};

bool TokenizeBinary(const std::uint8_t* p, const std::uint8_t* end, bool doubles, std::vector<Token>& out,
                    std::string* error) {
    BinReader r{p, end};
    const std::string truncated = "X file: binary data is truncated";
    // A single byte left at the end cannot form a token and is ignored.
    while (r.has(2)) {
        std::uint16_t t = r.w();
        switch (t) {
        case 1:
        case 2: {  // name, string
            if (!r.has(4)) return Fail(error, truncated);
            std::uint32_t n = r.d();
            if (!r.has(n)) return Fail(error, truncated);
            std::string s(reinterpret_cast<const char*>(r.p), n);
            r.p += n;
            if (t == 2) {
                // The terminator: a comma or semicolon token, written as a word
                // or a double word (no token is 0, so a zero word is padding).
                if (r.has(2) && (r.p[0] == 19 || r.p[0] == 20) && r.p[1] == 0) {
                    r.p += 2;
                    if (r.has(2) && r.p[0] == 0 && r.p[1] == 0) r.p += 2;
                }
            }
            while (!s.empty() && s.back() == '\0') s.pop_back();
            // With the trailing zeros stripped, names compare equal to those read from the text
            // encoding.
            out.push_back({t == 1 ? Tok::Word : Tok::String, 0, std::move(s)});
            break;
        }
        case 3:
            if (!r.has(4)) return Fail(error, truncated);
            out.push_back({Tok::Integer, double(r.d()), {}});
            break;
        case 5:
            if (!r.has(16)) return Fail(error, truncated);
            // The GUID's bytes are not kept; the readers tell templates apart by name.
            r.p += 16;
            out.push_back({Tok::Guid, 0, {}});
            break;
        case 6:
        case 7: {
            if (!r.has(4)) return Fail(error, truncated);
            std::uint32_t n = r.d();
            // Only float lists depend on the float size of the header; integers take 4 bytes
            // either way.
            std::size_t each = t == 6 ? 4 : (doubles ? 8 : 4);
            // Dividing the bytes left avoids the overflow of n * each where size_t has 32 bits:
            // 0x40000000 entries of 4 bytes would wrap to 0 and seem to fit.
            if (std::size_t(r.end - r.p) / each < n) return Fail(error, truncated);
            for (std::uint32_t i = 0; i < n; ++i) {
                if (t == 6) {
                    out.push_back({Tok::Integer, double(r.d()), {}});
                } else if (doubles) {
                    double v;
                    // Copied rather than cast, since a list can start at an unaligned address.
                    std::memcpy(&v, r.p, 8);
                    r.p += 8;
                    out.push_back({Tok::Float, v, {}});
                } else {
                    float v;
                    std::memcpy(&v, r.p, 4);
                    r.p += 4;
                    out.push_back({Tok::Float, double(v), {}});
                }
            }
            break;
        }
        case 10:
            out.push_back({Tok::OBrace, 0, "{"});
            break;
        case 11:
            out.push_back({Tok::CBrace, 0, "}"});
            break;
        case 31:
            out.push_back({Tok::Template, 0, "template"});
            break;
        default:
            // These tokens are passed on without reading a payload. For a token outside the known
            // ones the length of what follows is unknown, so the parse has to stop.
            if ((t >= 12 && t <= 20) || (t >= 40 && t <= 53)) {
                out.push_back({Tok::Punct, 0, {}});
                break;
            }
            return Fail(error, "X file: unknown binary token " + std::to_string(t));
        }
    }
    out.push_back({Tok::End, 0, {}});
    return true;
}

// ---- Objects from tokens ----

class Parser {
public:
    // The token list is held by reference, so it must outlive the parser, and it must end with
    // End.
    Parser(const std::vector<Token>& t, std::string* e) : toks_(t), error_(e) {}

    bool Document(XDocument& doc) {
        while (peek().type != Tok::End) {
            const Token& t = peek();
            if (t.type == Tok::Template) {
                next();
                if (!SkipTemplate()) return false;
            } else if (t.type == Tok::Word) {
                auto obj = std::make_unique<XObject>();
                if (!Object(*obj, 0)) return false;
                doc.objects.push_back(std::move(obj));
            } else if (t.type == Tok::Punct) {
                next();
            } else {
                return Fail(error_, "X file: unexpected data at the top level");
            }
        }
        return true;
    }

private:
    const Token& peek(std::size_t ahead = 0) const {
        std::size_t i = pos_ + ahead;
        // Past the end the closing End token is returned, so looking two tokens ahead needs no
        // test by the caller.
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    const Token& next() {
        const Token& t = peek();
        // The position stops on End and never passes it. The returned reference stays valid
        // because the list does not change during parsing.
        if (pos_ < toks_.size() - 1) ++pos_;
        return t;
    }

    bool SkipTemplate() {
        int depth = 0;
        while (peek().type != Tok::End) {
            // Drops tokens up to the brace that closes the first one opened, so nested braces
            // inside the template do not end it early.
            Tok t = next().type;
            if (t == Tok::OBrace) ++depth;
            else if (t == Tok::CBrace && --depth <= 0) return true;
        }
        return Fail(error_, "X file: unterminated template");
    }

    static bool NameLike(const Token& t) {
        // A name may look like a number: "12" or "01_Arm" in front of a brace is accepted.
        return t.type == Tok::Word || t.type == Tok::Integer || t.type == Tok::Float;
    }
    static std::string NameText(const Token& t) {
        if (!t.text.empty()) return t.text;
        // Binary integers carry no text, so 12 is spelled out as "12" here.
        return std::to_string(static_cast<long long>(t.number));
    }

    // At the template name of a data object.
    bool Object(XObject& obj, int depth) {
        if (depth > kMaxDepth) return Fail(error_, "X file: objects nested too deeply");
        obj.templateName = next().text;
        // The name is optional and is recognised by the brace after it: "Frame Hip {" is named
        // Hip, "Frame {" has no name.
        if (NameLike(peek()) && peek(1).type == Tok::OBrace) obj.name = NameText(next());
        if (next().type != Tok::OBrace) return Fail(error_, "X file: '{' expected after " + obj.templateName);
        if (peek().type == Tok::Guid) next();
        for (;;) {
            const Token& t = peek();
            switch (t.type) {
            case Tok::End:
                return Fail(error_, "X file: unterminated object " + obj.templateName);
            case Tok::CBrace:
                next();
                return true;
            case Tok::Integer:
                obj.values.push_back({XValue::Kind::Integer, t.number, {}});
                next();
                break;
            case Tok::Float:
                obj.values.push_back({XValue::Kind::Float, t.number, {}});
                next();
                break;
            case Tok::String:
                obj.values.push_back({XValue::Kind::String, 0, t.text});
                next();
                break;
            case Tok::OBrace: {  // a reference
                // A brace with no template name before it holds a name, a GUID or both. The target
                // is not looked up here, so it may stand later in the file.
                next();
                auto ref = std::make_unique<XObject>();
                ref->isReference = true;
                if (NameLike(peek())) ref->name = NameText(next());
                if (peek().type == Tok::Guid) next();
                if (next().type != Tok::CBrace) return Fail(error_, "X file: malformed reference");
                obj.children.push_back(std::move(ref));
                break;
            }
            case Tok::Word:
                // A word opens a nested object if a brace follows directly or after one name.
                // Otherwise it is kept as a String value.
                if (peek(1).type == Tok::OBrace || (NameLike(peek(1)) && peek(2).type == Tok::OBrace)) {
                    auto child = std::make_unique<XObject>();
                    if (!Object(*child, depth + 1)) return false;
                    obj.children.push_back(std::move(child));
                } else {
                    obj.values.push_back({XValue::Kind::String, 0, t.text});
                    next();
                }
                break;
            default:
                // Separators leave no trace: "3;0;1;2;;" yields the values 3, 0, 1, 2, just as a
                // binary integer list does.
                next();
                break;
            }
        }
    }

    const std::vector<Token>& toks_;
    std::string* error_;
    std::size_t pos_ = 0;
};

const XObject* FindIn(const std::vector<std::unique_ptr<XObject>>& list, const std::string& name, int depth) {
    if (depth > kMaxDepth) return nullptr;
    for (const auto& o : list) {
        // Goes depth first in file order, an object before its children. References are passed
        // over because they carry the name of their target and could be returned in its place.
        if (!o->isReference && o->name == name) return o.get();
        if (const XObject* f = FindIn(o->children, name, depth + 1)) return f;
    }
    return nullptr;
}

}  // namespace

const XObject* XDocument::FindNamed(const std::string& name) const {
    // Unnamed objects have an empty name, so an empty search would match the first of them.
    if (name.empty()) return nullptr;
    return FindIn(objects, name, 0);
}

bool ParseXFile(const void* data, std::size_t size, XDocument& doc, std::string* error) {
    doc = XDocument{};
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The header is four fields of 4 bytes: signature, version, format and float size. In "xof
    // 0303txt 0032" the version is 0303; it is not examined.
    if (!p || size < 16 || std::memcmp(p, "xof ", 4) != 0) return Fail(error, "not an X file");
    std::string format(reinterpret_cast<const char*>(p + 8), 4);
    std::string floatSize(reinterpret_cast<const char*>(p + 12), 4);
    if (floatSize != "0032" && floatSize != "0064") return Fail(error, "X file: unknown float size");
    std::vector<Token> toks;
    if (format == "txt ") {
        if (!TokenizeText(reinterpret_cast<const char*>(p + 16), reinterpret_cast<const char*>(p + size), toks,
                          error))
            return false;
    } else if (format == "bin ") {
        doc.binary = true;
        if (!TokenizeBinary(p + 16, p + size, floatSize == "0064", toks, error)) return false;
    } else if (format == "tzip" || format == "bzip") {
        return Fail(error, "X file: compressed X files are not supported");
    } else {
        return Fail(error, "X file: unknown format");
    }
    bool binary = doc.binary;
    Parser parser(toks, error);
    if (!parser.Document(doc)) {
        // Objects read before the error are dropped, so the caller does not get half a tree.
        doc = XDocument{};
        return false;
    }
    doc.binary = binary;
    return true;
}

double XValueReader::Number() {
    while (pos_ < values_.size() && values_[pos_].kind == XValue::Kind::String) ++pos_;
    // Once the values run out ok stays false, so a reader can take a run of numbers and test ok
    // once at the end.
    if (pos_ >= values_.size()) {
        ok_ = false;
        return 0;
    }
    return values_[pos_++].number;
}

std::uint32_t XValueReader::Count(std::uint32_t limit) {
    double v = Number();
    // Written as !(v >= 0) so that NaN fails as well. With a limit of 10, 9 passes and 10 fails; a
    // fraction is cut off, 3.7 giving 3.
    if (!(v >= 0) || v >= double(limit)) {
        ok_ = false;
        return 0;
    }
    return std::uint32_t(v);
}

std::string XValueReader::Text() {
    // Unlike Number, which steps over strings, this does not step over numbers: on a mismatch the
    // position stays where it is.
    if (pos_ >= values_.size() || values_[pos_].kind != XValue::Kind::String) {
        ok_ = false;
        return {};
    }
    return values_[pos_++].text;
}

}  // namespace d3dx::xfile
