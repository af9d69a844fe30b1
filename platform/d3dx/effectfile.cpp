/*
 * Turns the text of an effect file into declarations, complete GLSL sources and a packed store of
 * parameter values. The parser reads the outer syntax one token ahead and keeps shader code in
 * braces as raw text, which BuildStageSource later puts behind a generated head of structures,
 * uniforms and inputs. ParamStore::Build lays the same parameter list out as a tree of nodes over
 * one array of bytes. Structures and samplers must be declared above their first use, whereas the
 * stages named by a pass are looked up only after the whole file has been read.
 */
#include "platform/d3dx/effectfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <regex>
#include <sstream>

namespace d3dx::fx {

// Sizes in the parameter store, which has no padding: a vec3 takes 12 bytes and the next value
// starts right behind it. A structure gives 0, because its size is the sum of its members, which
// Builder finds by laying them out.
std::uint32_t TypeBytes(BaseType t) {
    switch (t) {
    case BaseType::Bool:
    case BaseType::Int:
    case BaseType::Float: return 4;
    case BaseType::Vec2: return 8;
    case BaseType::Vec3: return 12;
    case BaseType::Vec4: return 16;
    case BaseType::Mat3: return 36;
    case BaseType::Mat4: return 64;
    case BaseType::Sampler2D:
    case BaseType::SamplerCube: return 4;  // the texture unit
    case BaseType::Struct: return 0;
    }
    return 0;
}

bool IsSampler(BaseType t) { return t == BaseType::Sampler2D || t == BaseType::SamplerCube; }

// A structure gives an empty string, since its GLSL name is the declared one; BuildStageSource
// takes structName in that case.
const char* GlslTypeName(BaseType t) {
    switch (t) {
    case BaseType::Bool: return "bool";
    case BaseType::Int: return "int";
    case BaseType::Float: return "float";
    case BaseType::Vec2: return "vec2";
    case BaseType::Vec3: return "vec3";
    case BaseType::Vec4: return "vec4";
    case BaseType::Mat3: return "mat3";
    case BaseType::Mat4: return "mat4";
    case BaseType::Sampler2D: return "sampler2D";
    case BaseType::SamplerCube: return "samplerCube";
    case BaseType::Struct: return "";
    }
    return "";
}

// The pointer leads into the vector, so it holds only until another structure is added.
const StructDecl* EffectDecl::FindStruct(const std::string& name) const {
    for (const auto& s : structs)
        if (s.name == name) return &s;
    return nullptr;
}

// A vertex and a fragment stage may have the same name, so the kind is part of the search.
const StageDecl* EffectDecl::FindStage(const std::string& name, bool fragment) const {
    for (const auto& s : stages)
        if (s.name == name && s.fragment == fragment) return &s;
    return nullptr;
}

namespace {

// Leaves t alone when the name is not found, so TypeName can go on to look for a structure. mat3
// is not in the table, and a declaration that uses it is refused as an unknown type.
bool BaseTypeFromName(const std::string& n, BaseType& t) {
    static const std::pair<const char*, BaseType> kTypes[] = {
        {"bool", BaseType::Bool},   {"int", BaseType::Int},           {"float", BaseType::Float},
        {"vec2", BaseType::Vec2},   {"vec3", BaseType::Vec3},         {"vec4", BaseType::Vec4},
        {"mat4", BaseType::Mat4},         {"sampler2D", BaseType::Sampler2D},
        {"samplerCube", BaseType::SamplerCube},
    };
    for (const auto& [name, type] : kTypes)
        if (n == name) {
            t = type;
            return true;
        }
    return false;
}

// Lets state names and values be written in any case, so zenable means ZEnable. The casts are
// needed because tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// ---- State names and values (the device's numbers) ----

enum class ValueKind { Number, Bool, Blend, Cmp, Cull, Fill, Shade, StencilOp, BlendOp, Fog, ColorSource, Float,
                       Address, Filter };

// The kind decides which value names StateValue accepts for the state and how a number is stored.
struct StateName {
    const char* name;
    std::uint32_t state;
    ValueKind kind;
};

// Each name must occur once: the search in PassBody runs to the end of the table and would take
// the last match.
const StateName kRenderStates[] = {
    {"ZEnable", 7, ValueKind::Bool},
    {"FillMode", 8, ValueKind::Fill},
    {"ShadeMode", 9, ValueKind::Shade},
    {"ZWriteEnable", 14, ValueKind::Bool},
    {"AlphaTestEnable", 15, ValueKind::Bool},
    {"SrcBlend", 19, ValueKind::Blend},
    {"DestBlend", 20, ValueKind::Blend},
    {"CullMode", 22, ValueKind::Cull},
    {"ZFunc", 23, ValueKind::Cmp},
    {"AlphaRef", 24, ValueKind::Number},
    {"AlphaFunc", 25, ValueKind::Cmp},
    {"DitherEnable", 26, ValueKind::Bool},
    {"AlphaBlendEnable", 27, ValueKind::Bool},
    {"FogEnable", 28, ValueKind::Bool},
    {"SpecularEnable", 29, ValueKind::Bool},
    {"FogColor", 34, ValueKind::Number},
    {"FogTableMode", 35, ValueKind::Fog},
    {"FogStart", 36, ValueKind::Float},
    {"FogEnd", 37, ValueKind::Float},
    {"FogDensity", 38, ValueKind::Float},
    {"RangeFogEnable", 48, ValueKind::Bool},
    {"StencilEnable", 52, ValueKind::Bool},
    {"StencilFail", 53, ValueKind::StencilOp},
    {"StencilZFail", 54, ValueKind::StencilOp},
    {"StencilPass", 55, ValueKind::StencilOp},
    {"StencilFunc", 56, ValueKind::Cmp},
    {"StencilRef", 57, ValueKind::Number},
    {"StencilMask", 58, ValueKind::Number},
    {"StencilWriteMask", 59, ValueKind::Number},
    {"TextureFactor", 60, ValueKind::Number},
    {"Lighting", 137, ValueKind::Bool},
    {"Ambient", 139, ValueKind::Number},
    {"FogVertexMode", 140, ValueKind::Fog},
    {"ColorVertex", 141, ValueKind::Bool},
    {"LocalViewer", 142, ValueKind::Bool},
    {"NormalizeNormals", 143, ValueKind::Bool},
    {"DiffuseMaterialSource", 145, ValueKind::ColorSource},
    {"SpecularMaterialSource", 146, ValueKind::ColorSource},
    {"AmbientMaterialSource", 147, ValueKind::ColorSource},
    {"EmissiveMaterialSource", 148, ValueKind::ColorSource},
    {"PointSize", 154, ValueKind::Float},
    {"ColorWriteEnable", 168, ValueKind::Number},
    {"BlendOp", 171, ValueKind::BlendOp},
    {"ScissorTestEnable", 174, ValueKind::Bool},
    {"SlopeScaleDepthBias", 175, ValueKind::Float},
    {"TwoSidedStencilMode", 185, ValueKind::Bool},
    {"CCW_StencilFail", 186, ValueKind::StencilOp},
    {"CCW_StencilZFail", 187, ValueKind::StencilOp},
    {"CCW_StencilPass", 188, ValueKind::StencilOp},
    {"CCW_StencilFunc", 189, ValueKind::Cmp},
    {"BlendFactor", 193, ValueKind::Number},
    {"DepthBias", 195, ValueKind::Float},
    {"SeparateAlphaBlendEnable", 206, ValueKind::Bool},
    {"SrcBlendAlpha", 207, ValueKind::Blend},
    {"DestBlendAlpha", 208, ValueKind::Blend},
    {"BlendOpAlpha", 209, ValueKind::BlendOp},
};

const StateName kSamplerStates[] = {
    {"AddressU", 1, ValueKind::Address},  {"AddressV", 2, ValueKind::Address}, {"AddressW", 3, ValueKind::Address},
    {"BorderColor", 4, ValueKind::Number}, {"MagFilter", 5, ValueKind::Filter}, {"MinFilter", 6, ValueKind::Filter},
    {"MipFilter", 7, ValueKind::Filter},  {"MipMapLodBias", 8, ValueKind::Float},
    {"MaxMipLevel", 9, ValueKind::Number}, {"MaxAnisotropy", 10, ValueKind::Number},
};

// The kind is part of the key because one word can stand for different numbers: Zero is 1 as a
// blend factor but 2 as a stencil operation, and None is 1 for culling but 0 for fog and filters.
struct ValueName {
    ValueKind kind;
    const char* name;
    std::uint32_t value;
};

const ValueName kValues[] = {
    {ValueKind::Bool, "true", 1}, {ValueKind::Bool, "false", 0},
    {ValueKind::Blend, "Zero", 1}, {ValueKind::Blend, "One", 2}, {ValueKind::Blend, "SrcColor", 3},
    {ValueKind::Blend, "InvSrcColor", 4}, {ValueKind::Blend, "SrcAlpha", 5}, {ValueKind::Blend, "InvSrcAlpha", 6},
    {ValueKind::Blend, "DestAlpha", 7}, {ValueKind::Blend, "InvDestAlpha", 8}, {ValueKind::Blend, "DestColor", 9},
    {ValueKind::Blend, "InvDestColor", 10}, {ValueKind::Blend, "SrcAlphaSat", 11},
    {ValueKind::Blend, "BothSrcAlpha", 12}, {ValueKind::Blend, "BothInvSrcAlpha", 13},
    {ValueKind::Blend, "BlendFactor", 14}, {ValueKind::Blend, "InvBlendFactor", 15},
    {ValueKind::Cmp, "Never", 1}, {ValueKind::Cmp, "Less", 2}, {ValueKind::Cmp, "Equal", 3},
    {ValueKind::Cmp, "LessEqual", 4}, {ValueKind::Cmp, "Greater", 5}, {ValueKind::Cmp, "NotEqual", 6},
    {ValueKind::Cmp, "GreaterEqual", 7}, {ValueKind::Cmp, "Always", 8},
    {ValueKind::Cull, "None", 1}, {ValueKind::Cull, "CW", 2}, {ValueKind::Cull, "CCW", 3},
    {ValueKind::Fill, "Point", 1}, {ValueKind::Fill, "Wireframe", 2}, {ValueKind::Fill, "Solid", 3},
    {ValueKind::Shade, "Flat", 1}, {ValueKind::Shade, "Gouraud", 2}, {ValueKind::Shade, "Phong", 3},
    {ValueKind::StencilOp, "Keep", 1}, {ValueKind::StencilOp, "Zero", 2}, {ValueKind::StencilOp, "Replace", 3},
    {ValueKind::StencilOp, "IncrSat", 4}, {ValueKind::StencilOp, "DecrSat", 5}, {ValueKind::StencilOp, "Invert", 6},
    {ValueKind::StencilOp, "Incr", 7}, {ValueKind::StencilOp, "Decr", 8},
    {ValueKind::BlendOp, "Add", 1}, {ValueKind::BlendOp, "Subtract", 2}, {ValueKind::BlendOp, "RevSubtract", 3},
    {ValueKind::BlendOp, "Min", 4}, {ValueKind::BlendOp, "Max", 5},
    {ValueKind::Fog, "None", 0}, {ValueKind::Fog, "Exp", 1}, {ValueKind::Fog, "Exp2", 2},
    {ValueKind::Fog, "Linear", 3},
    {ValueKind::ColorSource, "Material", 0}, {ValueKind::ColorSource, "Color1", 1},
    {ValueKind::ColorSource, "Color2", 2},
    {ValueKind::Address, "Wrap", 1}, {ValueKind::Address, "Mirror", 2}, {ValueKind::Address, "Clamp", 3},
    {ValueKind::Address, "Border", 4}, {ValueKind::Address, "MirrorOnce", 5},
    {ValueKind::Filter, "None", 0}, {ValueKind::Filter, "Point", 1}, {ValueKind::Filter, "Linear", 2},
    {ValueKind::Filter, "Anisotropic", 3},
};

// ---- Tokens of the outer syntax ----

enum class T { Ident, Number, Punct, End };

// The End token has empty text, so a loop that waits for a closing brace by its text must test the
// type as well, or it would not stop at the end of the file.
struct Tok {
    T type = T::End;
    std::string text;
    int line = 0;
};

// cur_ is the token under examination and pos_ the first character behind it. A method that
// succeeds leaves cur_ on the first token it did not use; one that fails has already reported
// through Error. Structures, stages and techniques are added to fx_ only when read to their end.
class Parser {
public:
    Parser(const std::string& text, const std::string& file, EffectDecl& fx, std::string* errors)
        : src_(text), file_(file), fx_(fx), errors_(errors) {}

    bool Run() {
        Advance();
        // Reading goes on after an error so that one run can report several, but stops at 20.
        while (cur_.type != T::End && errorCount_ < 20) {
            if (!TopLevel()) Recover();
        }
        // Done only after a clean read, because a stage passed over by Recover would be reported
        // as missing too.
        if (errorCount_ == 0) CheckTechniques();
        return errorCount_ == 0;
    }

private:
    // Skips white space and both kinds of comment.
    void SkipSpace() {
        for (;;) {
            while (pos_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[pos_]))) {
                if (src_[pos_] == '\n') ++line_;
                ++pos_;
            }
            if (src_.compare(pos_, 2, "//") == 0) {
                while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
            } else if (src_.compare(pos_, 2, "/*") == 0) {
                std::size_t end = src_.find("*/", pos_ + 2);
                // A comment that is never closed runs to the end of the text. Its line breaks are
                // counted, so that later tokens still get the right line.
                std::size_t stop = end == std::string::npos ? src_.size() : end + 2;
                line_ += int(std::count(src_.begin() + std::ptrdiff_t(pos_), src_.begin() + std::ptrdiff_t(stop), '\n'));
                pos_ = stop;
            } else {
                return;
            }
        }
    }

    void Advance() {
        SkipSpace();
        // The line is taken after the white space is skipped, so it is the token's own and not
        // that of the token before.
        cur_ = Tok{T::End, {}, line_};
        if (pos_ >= src_.size()) return;
        char c = src_[pos_];
        std::size_t start = pos_;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            while (pos_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_'))
                ++pos_;
            cur_.type = T::Ident;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' ||
                   (c == '.' && pos_ + 1 < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_ + 1])))) {
            // Takes all the letters, digits and points that follow, and a sign only after an e, so
            // 1.5e-3f and 0x1F are one token each. Whether the text is a proper number is left to
            // Number.
            ++pos_;
            while (pos_ < src_.size() &&
                   (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '.' ||
                    ((src_[pos_] == '-' || src_[pos_] == '+') && (src_[pos_ - 1] == 'e' || src_[pos_ - 1] == 'E'))))
                ++pos_;
            cur_.type = T::Number;
        } else {
            // Any other character is a token of its own. RawBlock relies on this: with an opening
            // brace current, pos_ lies right behind it.
            ++pos_;
            cur_.type = T::Punct;
        }
        cur_.text = src_.substr(start, pos_ - start);
    }

    // Returns false so that a caller can report and fail in one statement. Without a line it uses
    // that of the current token; a line of 0 is printed as given. A message reads like this:
    // sky.fx(12): error: number expected, found ';'.
    bool Error(const std::string& msg, int line = -1) {
        ++errorCount_;
        if (errors_) {
            std::ostringstream s;
            s << file_ << "(" << (line < 0 ? cur_.line : line) << "): error: " << msg << "\n";
            *errors_ += s.str();
        }
        return false;
    }

    // After an error: skip to the next top-level keyword.
    void Recover() {
        int depth = 0;
        while (cur_.type != T::End) {
            if (cur_.text == "{") ++depth;
            else if (cur_.text == "}") --depth;
            // Comes before the keyword test, so at least one token is passed and Run cannot meet
            // the same error at the same place for ever.
            Advance();
            if (depth <= 0 && cur_.type == T::Ident &&
                (cur_.text == "param" || cur_.text == "struct" || cur_.text == "vertex" || cur_.text == "fragment" ||
                 cur_.text == "technique" || cur_.text == "common"))
                return;
        }
    }

    bool Expect(const char* p) {
        if (cur_.text != p || cur_.type == T::End) return Error(std::string("'") + p + "' expected, found '" + cur_.text + "'");
        Advance();
        return true;
    }

    bool Ident(std::string& out, const char* what) {
        if (cur_.type != T::Ident) return Error(std::string(what) + " expected, found '" + cur_.text + "'");
        out = cur_.text;
        Advance();
        return true;
    }

    bool Number(double& v) {
        if (cur_.type != T::Number) return Error("number expected, found '" + cur_.text + "'");
        const char* b = cur_.text.data();
        const char* e = b + cur_.text.size();
        // from_chars takes a leading minus but no plus.
        if (*b == '+') ++b;
        // Hexadecimal digits are read as a 32-bit integer, which a double holds exactly. The two
        // forms must be kept apart because of the last letter: in 0xFF the F is a digit, while
        // 0.5f loses its f before the conversion.
        bool hex = cur_.text.size() > 2 && (cur_.text.compare(0, 2, "0x") == 0 || cur_.text.compare(0, 2, "0X") == 0);
        if (hex) {
            std::uint32_t u = 0;
            auto r = std::from_chars(b + 2, e, u, 16);
            // from_chars stops without an error at the first character it cannot use, so the end
            // has to be compared too. Otherwise 1.2.3 would pass as 1.2 in the branch below.
            if (r.ec != std::errc() || r.ptr != e) return Error("bad number '" + cur_.text + "'");
            v = double(u);
        } else {
            std::string t(b, e);
            if (!t.empty() && (t.back() == 'f' || t.back() == 'F')) t.pop_back();
            auto r = std::from_chars(t.data(), t.data() + t.size(), v);
            if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return Error("bad number '" + cur_.text + "'");
        }
        Advance();
        return true;
    }

    // The raw text of a braced block (the opening brace is current); the
    // braces themselves are not included.
    bool RawBlock(std::string& out, int& firstLine) {
        if (cur_.text != "{") return Error("'{' expected");
        // cur_ was read at pos_ - 1.
        std::size_t start = pos_;
        firstLine = cur_.line;
        int depth = 1;
        std::size_t i = start;
        int line = cur_.line;
        while (i < src_.size() && depth > 0) {
            char c = src_[i];
            if (c == '\n') ++line;
            // Comments are stepped over whole, so a brace inside one does not count and cannot end
            // the block early.
            if (src_.compare(i, 2, "//") == 0) {
                while (i < src_.size() && src_[i] != '\n') ++i;
                continue;
            }
            if (src_.compare(i, 2, "/*") == 0) {
                std::size_t end = src_.find("*/", i + 2);
                std::size_t stop = end == std::string::npos ? src_.size() : end + 2;
                line += int(std::count(src_.begin() + std::ptrdiff_t(i), src_.begin() + std::ptrdiff_t(stop), '\n'));
                i = stop;
                continue;
            }
            if (c == '{') ++depth;
            else if (c == '}') --depth;
            ++i;
        }
        if (depth > 0) return Error("unterminated block", firstLine);
        // i stands one past the closing brace, hence the 1 taken off. For {ab} at the start of the
        // text, start is 1 and i is 4, which leaves 2 characters.
        out = src_.substr(start, i - 1 - start);
        // Position and line must be moved behind the block before Advance, which reads on from
        // them.
        pos_ = i;
        line_ = line;
        Advance();
        return true;
    }

    bool TypeName(BaseType& t, std::string& structName) {
        std::string n;
        if (!Ident(n, "type")) return false;
        if (BaseTypeFromName(n, t)) return true;
        // Only structures declared further up are found. Builder depends on this check, as it uses
        // the result of FindStruct without testing it.
        if (fx_.FindStruct(n)) {
            t = BaseType::Struct;
            structName = n;
            return true;
        }
        return Error("unknown type '" + n + "'");
    }

    bool ArraySuffix(std::uint32_t& size) {
        size = 0;
        if (cur_.text != "[") return true;
        Advance();
        double v = 0;
        if (!Number(v)) return false;
        // The range is tested before the cast, which keeps the cast defined, and the last
        // comparison refuses fractions: 2.5 becomes 2 and differs. A size of 0 stays reserved for
        // no brackets at all, so float a[1] is an array of one element and not the same as float
        // a.
        if (v < 1 || v > 256 || v != double(std::uint32_t(v))) return Error("array size must be 1 to 256");
        size = std::uint32_t(v);
        return Expect("]");
    }

    // Outputs of terms stages are in the same list, so a clash between one of them and a declared
    // parameter is found as well.
    bool NameFree(const std::string& name, int line) {
        for (const auto& p : fx_.params)
            if (p.name == name) return Error("parameter '" + name + "' declared twice", line);
        return true;
    }

    bool TopLevel() {
        if (cur_.type != T::Ident) return Error("declaration expected, found '" + cur_.text + "'");
        // The keyword and its line are kept, since messages about the declaration as a whole
        // should name the line where it begins.
        std::string kw = cur_.text;
        int line = cur_.line;
        Advance();
        if (kw == "struct") {
            StructDecl s;
            if (!Ident(s.name, "structure name")) return false;
            if (fx_.FindStruct(s.name)) return Error("structure '" + s.name + "' declared twice", line);
            if (!Expect("{")) return false;
            while (cur_.text != "}" && cur_.type != T::End) {
                MemberDecl m;
                std::string sn;
                if (!TypeName(m.type, sn)) return false;
                // This keeps the tree of nodes shallow, with no structure inside another, and
                // makes every sampler a top-level parameter.
                if (m.type == BaseType::Struct || IsSampler(m.type))
                    return Error("structure members must be of a value type");
                if (!Ident(m.name, "member name") || !ArraySuffix(m.arraySize) || !Expect(";")) return false;
                for (const auto& o : s.members)
                    if (o.name == m.name) return Error("member '" + m.name + "' declared twice");
                s.members.push_back(m);
            }
            if (!Expect("}")) return false;
            // The semicolon after the closing brace may be left out.
            if (cur_.text == ";") Advance();
            if (s.members.empty()) return Error("structure '" + s.name + "' has no members", line);
            fx_.structs.push_back(std::move(s));
            return true;
        }
        if (kw == "param") {
            ParamDecl p;
            p.line = line;
            if (!TypeName(p.type, p.structName) || !Ident(p.name, "parameter name") || !ArraySuffix(p.arraySize))
                return false;
            if (!NameFree(p.name, line)) return false;
            if (IsSampler(p.type) && p.arraySize) return Error("sampler arrays are not supported", line);
            if (cur_.text == "=") {
                Advance();
                if (p.type == BaseType::Struct || IsSampler(p.type) || p.arraySize)
                    return Error("only single values take an initial value");
                // A list of numbers, in braces, or written as GLSL's constructor.
                bool braced = cur_.text == "{";
                bool constructed = cur_.type == T::Ident && cur_.text == GlslTypeName(p.type);
                if (constructed) {
                    Advance();
                    if (!Expect("(")) return false;
                } else if (braced) {
                    Advance();
                }
                for (;;) {
                    double v = 0;
                    if (cur_.type == T::Ident && (cur_.text == "true" || cur_.text == "false")) {
                        // Becomes 1.0 or 0.0 like any other number; ParamStore::Build makes
                        // integers of the values of bool and int parameters.
                        v = cur_.text == "true";
                        Advance();
                    } else if (!Number(v)) {
                        return false;
                    }
                    p.init.push_back(float(v));
                    if (cur_.text != ",") break;
                    Advance();
                }
                if (braced && !Expect("}")) return false;
                if (constructed && !Expect(")")) return false;
                // At four bytes a number, a vec3 needs 12 / 4 = 3 and a mat4 64 / 4 = 16. The
                // count must be exact, because ParamStore::Build copies the parameter's full size
                // out of this list. GLSL's short form vec3(1) is refused for the same reason.
                if (p.init.size() != TypeBytes(p.type) / 4)
                    return Error("initial value of '" + p.name + "' needs " + std::to_string(TypeBytes(p.type) / 4) +
                                 " numbers");
            }
            if (!Expect(";")) return false;
            fx_.params.push_back(std::move(p));
            return true;
        }
        if (kw == "common") {
            if (!fx_.common.empty()) return Error("a second common block", line);
            return RawBlock(fx_.common, fx_.commonLine);
        }
        if (kw == "vertex" || kw == "fragment") {
            StageDecl s;
            s.fragment = kw == "fragment";
            if (!Ident(s.name, "stage name")) return false;
            if (fx_.FindStage(s.name, s.fragment)) return Error(kw + " stage '" + s.name + "' declared twice", line);
            if (!RawBlock(s.source, s.line)) return false;
            fx_.stages.push_back(std::move(s));
            return true;
        }
        if (kw == "terms") {
            StageDecl s;
            s.terms = true;
            if (!Ident(s.name, "stage name")) return false;
            // Parameters refer to their terms stage by name, so two stages of one name could not
            // be told apart when the outputs are collected.
            for (const auto& o : fx_.terms)
                if (o.name == s.name) return Error("terms stage '" + s.name + "' declared twice", line);
            // RawBlock has to come first, since TermsOutputs reads the source and the line it
            // fills in.
            if (!RawBlock(s.source, s.line) || !TermsOutputs(s)) return false;
            fx_.terms.push_back(std::move(s));
            return true;
        }
        if (kw == "technique") {
            TechniqueDecl t;
            if (!Ident(t.name, "technique name")) return false;
            for (const auto& o : fx_.techniques)
                if (o.name == t.name) return Error("technique '" + t.name + "' declared twice", line);
            if (!Expect("{")) return false;
            while (cur_.text != "}" && cur_.type != T::End) {
                std::string p;
                if (!Ident(p, "'pass'")) return false;
                if (p != "pass") return Error("'pass' expected, found '" + p + "'");
                PassDecl pass;
                // The name of a pass is optional; without one it can still be reached by its
                // index.
                if (cur_.type == T::Ident) {
                    pass.name = cur_.text;
                    Advance();
                }
                if (!Expect("{") || !PassBody(pass)) return false;
                t.passes.push_back(std::move(pass));
            }
            if (!Expect("}")) return false;
            if (t.passes.empty()) return Error("technique '" + t.name + "' has no pass", line);
            fx_.techniques.push_back(std::move(t));
            return true;
        }
        return Error("unknown declaration '" + kw + "'", line);
    }

    bool StateValue(ValueKind kind, std::uint32_t& value) {
        if (cur_.type == T::Ident) {
            // Only names of the state's own kind match, except that true and false also stand for
            // 1 and 0 where a plain number is wanted.
            for (const auto& v : kValues)
                if ((v.kind == kind || (v.kind == ValueKind::Bool && kind == ValueKind::Number)) &&
                    EqualNoCase(cur_.text, v.name)) {
                    value = v.value;
                    Advance();
                    return true;
                }
            return Error("unknown value '" + cur_.text + "'");
        }
        double d = 0;
        if (!Number(d)) return false;
        // The device takes every state as 32 bits, so a float is handed over as its bit pattern:
        // FogStart = 1 gives 0x3F800000.
        if (kind == ValueKind::Float) {
            float f = float(d);
            std::memcpy(&value, &f, 4);
        } else {
            // A negative double may not be cast straight to an unsigned type, so it goes through a
            // signed one: -1 becomes 0xFFFFFFFF.
            if (d < 0) value = std::uint32_t(std::int32_t(d));
            else value = std::uint32_t(d);
        }
        return true;
    }

    // Reads three kinds of entry: a stage (vertex = name), a sampler state (sampler.state = value)
    // and a render state (state = value). Stage names are only noted here, because the stage may
    // be declared further down.
    bool PassBody(PassDecl& pass) {
        while (cur_.text != "}" && cur_.type != T::End) {
            std::string key;
            int line = cur_.line;
            if (!Ident(key, "state name")) return false;
            std::string member;
            if (cur_.text == ".") {
                Advance();
                if (!Ident(member, "sampler state name")) return false;
            }
            if (!Expect("=")) return false;
            // These two keys must be written exactly so, unlike the states, whose case does not
            // matter. A second entry for the same stage replaces the first.
            if (member.empty() && (key == "vertex" || key == "fragment")) {
                std::string stage;
                if (!Ident(stage, "stage name") || !Expect(";")) return false;
                (key == "vertex" ? pass.vertex : pass.fragment) = stage;
                continue;
            }
            if (!member.empty()) {
                const ParamDecl* sampler = nullptr;
                for (const auto& p : fx_.params)
                    if (p.name == key) sampler = &p;
                if (!sampler || !IsSampler(sampler->type)) return Error("'" + key + "' is no sampler parameter", line);
                const StateName* st = nullptr;
                for (const auto& s : kSamplerStates)
                    if (EqualNoCase(member, s.name)) st = &s;
                if (!st) return Error("unknown sampler state '" + member + "'", line);
                // The sampler is kept by name. Its texture unit is not known before the parameter
                // store is built, so the effect looks it up when it sets the state.
                SamplerStateDecl d{key, st->state, 0};
                if (!StateValue(st->kind, d.value) || !Expect(";")) return false;
                pass.samplerStates.push_back(d);
                continue;
            }
            const StateName* st = nullptr;
            for (const auto& s : kRenderStates)
                if (EqualNoCase(key, s.name)) st = &s;
            if (!st) return Error("unknown render state '" + key + "'", line);
            StateDecl d{st->state, 0};
            if (!StateValue(st->kind, d.value) || !Expect(";")) return false;
            // The entries keep the order of the file and BeginPass sets them in that order, so the
            // later of two entries for one state wins.
            pass.renderStates.push_back(d);
        }
        return Expect("}");
    }

    // A terms stage's `out` declarations become parameters that it works
    // out: vec4 values or arrays of them, so that their captured values lie
    // as the parameter store holds them.
    bool TermsOutputs(StageDecl& s) {
        // Group 2 is the type, group 3 the name and group 5 the digits of the array size,
        // unmatched for a single value. Being static, the expression is compiled once and not for
        // each stage.
        static const std::regex out(R"((^|[;{}\s])out\s+(\w+)\s+(\w+)\s*(\[\s*(\d+)\s*\])?\s*;)");
        // Comments blanked, their line breaks kept.
        std::string code = s.source;
        // Each character is replaced by one space, so positions stay the same and the lines
        // counted from them below are right. Without this step a declaration inside a comment
        // would become a parameter.
        for (std::size_t i = 0; i < code.size();) {
            std::size_t end = i + 1;
            // The min calls cover a comment that does not end within the code: find gives npos,
            // and end becomes the size of the code in both cases.
            if (code.compare(i, 2, "//") == 0) end = std::min(code.find('\n', i), code.size());
            else if (code.compare(i, 2, "/*") == 0) end = std::min(code.find("*/", i + 2), code.size() - 2) + 2;
            else {
                ++i;
                continue;
            }
            for (; i < end; ++i)
                if (code[i] != '\n') code[i] = ' ';
        }
        for (std::sregex_iterator it(code.begin(), code.end(), out), end; it != end; ++it) {
            const std::smatch& m = *it;
            const int at = s.line + int(std::count(code.cbegin(), code.cbegin() + m.position(3), '\n'));
            if (m[2] != "vec4") return Error("terms output '" + m[3].str() + "' must be a vec4", at);
            ParamDecl p;
            p.type = BaseType::Vec4;
            p.name = m[3];
            p.terms = s.name;
            p.line = at;
            if (m[5].matched) {
                const std::string digits = m[5];
                std::uint32_t n = 0;
                const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
                // Too many digits for 32 bits make from_chars fail, and are refused just like 0 or
                // 257.
                if (r.ec != std::errc() || n < 1 || n > 256)
                    return Error("array size of '" + p.name + "' must be 1 to 256", at);
                p.arraySize = n;
            }
            if (!NameFree(p.name, at)) return false;
            // One name for each vec4, so b[3] adds b[0], b[1] and b[2]. The order must be that of
            // the parameter store, because the captured values are copied there as one block.
            for (std::uint32_t i = 0; i < std::max<std::uint32_t>(p.arraySize, 1); ++i)
                s.outputs.push_back(p.arraySize ? p.name + "[" + std::to_string(i) + "]" : p.name);
            fx_.params.push_back(std::move(p));
        }
        if (s.outputs.empty()) return Error("terms stage '" + s.name + "' has no outputs", s.line);
        return true;
    }

    void CheckTechniques() {
        // Can only be done at the end, since a technique may stand above the stages it names. The
        // effect relies on it and uses the stages it looks up without a test for null.
        for (const auto& t : fx_.techniques)
            for (const auto& p : t.passes) {
                std::string where = "pass " + (p.name.empty() ? std::string("(unnamed)") : p.name) + " of technique " + t.name;
                if (p.vertex.empty() || !fx_.FindStage(p.vertex, false))
                    Error(where + ": no vertex stage named '" + p.vertex + "'", 0);
                if (p.fragment.empty() || !fx_.FindStage(p.fragment, true))
                    Error(where + ": no fragment stage named '" + p.fragment + "'", 0);
            }
    }

    // Refers to the caller's text without copying it, so the text must outlive the parser.
    const std::string& src_;
    std::string file_;
    EffectDecl& fx_;
    std::string* errors_;
    std::size_t pos_ = 0;
    int line_ = 1;
    Tok cur_;
    int errorCount_ = 0;
};

}  // namespace

bool ParseEffect(const std::string& text, const std::string& fileName, EffectDecl& out, std::string* errors) {
    // Emptied first, so nothing of an earlier parse remains. After a failure it holds what had
    // been read by then, and the messages have been appended to *errors.
    out = EffectDecl{};
    Parser p(text, fileName, out, errors);
    return p.Run();
}

std::string BuildStageSource(const EffectDecl& fx, const StageDecl& stage) {
    std::ostringstream s;
    // GLSL allows nothing but white space and comments ahead of the version. The structures must
    // then precede the uniforms, which use them as types.
    s << "#version 330 core\n";
    for (const auto& st : fx.structs) {
        s << "struct " << st.name << " {";
        for (const auto& m : st.members) {
            s << " " << GlslTypeName(m.type) << " " << m.name;
            if (m.arraySize) s << "[" << m.arraySize << "]";
            s << ";";
        }
        s << " };\n";
    }
    for (const auto& p : fx.params) {
        // A terms stage declares its outputs itself with out, and a uniform of the same name would
        // clash. The other stages receive them as ordinary uniforms.
        if (stage.terms && p.terms == stage.name) continue;
        s << "uniform " << (p.type == BaseType::Struct ? p.structName.c_str() : GlslTypeName(p.type)) << " " << p.name;
        if (p.arraySize) s << "[" << p.arraySize << "]";
        s << ";\n";
    }
    // Terms stages are not marked as fragment stages, so they are given the vertex inputs too.
    if (!stage.fragment) {
        s << "layout(location = 0) in vec4 in_Position;\n"
             "layout(location = 1) in vec3 in_Normal;\n"
             "layout(location = 2) in vec4 in_Color;\n"
             "layout(location = 3) in vec4 in_Specular;\n";
        // The eight coordinates take locations 4 to 11, and the tangent follows at 12; the inputs
        // together fill 0 to 15. A change here must keep the numbers distinct.
        for (int i = 0; i < 8; ++i) s << "layout(location = " << 4 + i << ") in vec4 in_TexCoord" << i << ";\n";
        s << "layout(location = 12) in vec4 in_Tangent;\n"
             "layout(location = 13) in vec3 in_Binormal;\n"
             "layout(location = 14) in vec4 in_BlendWeight;\n"
             "layout(location = 15) in vec4 in_BlendIndices;\n";
    }
    // The line directives make the compiler's messages count in lines of the effect file. They fit
    // because a raw block starts right behind its brace, so its first line is the brace's own.
    if (!fx.common.empty()) s << "#line " << fx.commonLine << "\n" << fx.common << "\n";
    s << "#line " << stage.line << "\n" << stage.source << "\n";
    return s.str();
}

// ---- Parameter store ----

namespace {

// Lays out one parameter after another: offset is the next free byte and samplers the next free
// unit, and both run on across calls of Node.
struct Builder {
    const EffectDecl& fx;
    std::uint32_t offset = 0;
    std::size_t samplers = 0;
    std::vector<const ParamNode*>& all;

    // Makes the node and, by recursion, its elements or members. For a structure of vec4 pos and
    // vec3 dir in lights[2], lights covers bytes 0 to 55, lights[1] starts at 28, and the node
    // with the GLSL name lights[1].dir at 44.
    std::unique_ptr<ParamNode> Node(const std::string& name, const std::string& glName, BaseType type,
                                    const std::string& structName, std::uint32_t elements, ParamNode* parent) {
        auto n = std::make_unique<ParamNode>();
        n->name = name;
        n->glName = glName;
        n->type = type;
        n->structName = structName;
        n->elements = elements;
        n->parent = parent;
        n->offset = offset;
        // A node is listed before its children, so the list follows the order of the file and its
        // offsets never decrease. The effect needs this to find the outputs of a terms stage as
        // neighbouring leaves.
        all.push_back(n.get());
        if (elements) {
            for (std::uint32_t i = 0; i < elements; ++i) {
                std::string en = name + "[" + std::to_string(i) + "]";
                std::string eg = glName + "[" + std::to_string(i) + "]";
                // An element is a node of the same type with an element count of 0, so it goes on
                // to the structure or plain branch and is not split again.
                n->children.push_back(Node(en, eg, type, structName, 0, n.get()));
            }
        } else if (type == BaseType::Struct) {
            const StructDecl* sd = fx.FindStruct(structName);
            for (const auto& m : sd->members)
                n->children.push_back(Node(m.name, glName + "." + m.name, m.type, {}, m.arraySize, n.get()));
        } else {
            // Units are numbered from 0 in the order of declaration. A sampler still takes four
            // bytes of the store, where Build writes its unit.
            if (IsSampler(type)) n->samplerUnit = int(samplers++);
            offset += TypeBytes(type);
        }
        // The bytes handed out since the node was begun, which is right for a plain value, a
        // structure and an array alike.
        n->bytes = offset - n->offset;
        return n;
    }
};

// One path part: a name with an optional index.
bool SplitPart(const std::string& part, std::string& name, long& index) {
    // An index of -1 means there were no brackets. For lights[2], b is 6 and the length 9, so the
    // digits start at 7 and are 9 - 6 - 2 = 1 character long.
    index = -1;
    std::size_t b = part.find('[');
    if (b == std::string::npos) {
        name = part;
        return !name.empty();
    }
    if (part.back() != ']') return false;
    name = part.substr(0, b);
    std::string num = part.substr(b + 1, part.size() - b - 2);
    if (num.empty()) return false;
    auto r = std::from_chars(num.data(), num.data() + num.size(), index);
    // The whole text between the brackets must be used up, so 2x fails, and as from_chars accepts
    // a minus sign, the last test is needed to refuse -1.
    return r.ec == std::errc() && r.ptr == num.data() + num.size() && index >= 0;
}

}  // namespace

bool ParamStore::Build(const EffectDecl& fx, std::string* errors) {
    // Destroys the nodes of an earlier build, so handles taken from it must not be used any more.
    top_.clear();
    all_.clear();
    Builder b{fx, 0, 0, all_};
    for (const auto& p : fx.params) top_.push_back(b.Node(p.name, p.name, p.type, p.structName, p.arraySize, nullptr));
    // The size is known only now that all nodes are laid out. The zeros are the starting values of
    // parameters declared without one.
    store_.assign(b.offset, 0);
    samplers_ = b.samplers;
    owned_.clear();
    owned_.insert(all_.begin(), all_.end());
    for (std::size_t i = 0; i < fx.params.size(); ++i) {
        ParamNode& n = *top_[i];
        if (!fx.params[i].init.empty()) std::memcpy(Data(n), fx.params[i].init.data(), n.bytes);
        // The initial numbers are kept as floats, so the copy above has written a float's bits.
        // For bool and int they are replaced by the integer: 3.0 becomes 3.
        if (n.type == BaseType::Bool || n.type == BaseType::Int) {
            std::int32_t v = fx.params[i].init.empty() ? 0 : std::int32_t(fx.params[i].init[0]);
            std::memcpy(Data(n), &v, 4);
        }
    }
    for (const ParamNode* n : all_)
        if (IsSampler(n->type)) {
            std::int32_t unit = n->samplerUnit;
            std::memcpy(store_.data() + n->offset, &unit, 4);
        }
    (void)errors;
    return true;
}

// Follows the path part by part. For lights[1].dir, lights is found at the top level, the index
// picks its second element, and dir is then looked for among that element's children. Null is
// returned as soon as a part does not fit.
ParamNode* ParamStore::Find(const ParamNode* parent, const std::string& path) const {
    const std::vector<std::unique_ptr<ParamNode>>* list = parent ? &parent->children : &top_;
    if (parent && parent->elements) return nullptr;  // elements are reached by index
    ParamNode* node = nullptr;
    std::size_t start = 0;
    // The comparison lets an empty last part through to SplitPart, which refuses it. An empty path
    // and a trailing dot thus both give null.
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        std::string name;
        long index;
        if (!SplitPart(part, name, index)) return nullptr;
        node = nullptr;
        for (const auto& c : *list) {
            // Members are named plainly; elements carry their index.
            if (c->name == name) node = c.get();
        }
        if (!node) return nullptr;
        if (index >= 0) {
            if (!node->elements || std::uint32_t(index) >= node->elements) return nullptr;
            node = node->children[std::size_t(index)].get();
        }
        if (dot == std::string::npos) break;
        // A member can be reached only through an element, so lights.dir fails where lights[0].dir
        // is found.
        if (node->elements) return nullptr;
        list = &node->children;
        start = dot + 1;
    }
    return node;
}

// Accepts null, so the result of a failed lookup can be passed straight in.
ParamNode* ParamStore::Element(const ParamNode* array, std::uint32_t index) const {
    if (!array || !array->elements || index >= array->elements) return nullptr;
    return array->children[index].get();
}

// Looks only at the address and reads nothing behind it, which lets the effect ask about a pointer
// that may turn out to be a string.
bool ParamStore::Owns(const void* p) const {
    return owned_.count(p) != 0;
}

// Gives the leaves in ascending order of offset, as all_ is ordered. The nodes were created as
// non-const objects, so the cast only takes back the const that all_ adds.
std::vector<ParamNode*> ParamStore::Leaves() const {
    std::vector<ParamNode*> out;
    for (const ParamNode* n : all_)
        if (n->IsLeaf()) out.push_back(const_cast<ParamNode*>(n));
    return out;
}

}  // namespace d3dx::fx
