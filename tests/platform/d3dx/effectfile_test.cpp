/*
 * Checks the effect parser and the parameter store without any device. Text is parsed into
 * declarations, and from these come two things: the GLSL source of each stage, and a store that
 * lays out the parameters and finds them by path. The tests follow that order, since both later
 * steps read the parsed declarations. Terms stages get their own test because their outputs are
 * turned into parameters during parsing. The last test covers failures, where the message must
 * name the file and the line.
 */
#include "platform/d3dx/effectfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace d3dx::fx;

namespace {

// Opened as binary so the parser gets the bytes unchanged. A file that cannot be opened gives an
// empty string rather than an error, and it then shows up as a failed check in the caller.
std::string Fixture(const char* name) {
    std::ifstream f(std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(EffectFile, ParsesTechniquesPassesAndStates) {
    EffectDecl fx;
    std::string err;
    ASSERT_TRUE(ParseEffect(Fixture("lights.fx"), "lights.fx", fx, &err)) << err;
    EXPECT_EQ(fx.structs.size(), 2u);
    EXPECT_EQ(fx.params.size(), 8u);
    ASSERT_EQ(fx.techniques.size(), 2u);
    EXPECT_EQ(fx.techniques[0].name, "Solid");
    ASSERT_EQ(fx.techniques[1].passes.size(), 2u);
    // Index 1 in both lists: the second pass of the second technique. Passes name their stages by
    // text, and the stages are looked up from those names later.
    const PassDecl& add = fx.techniques[1].passes[1];
    EXPECT_EQ(add.name, "Add");
    EXPECT_EQ(add.vertex, "Plain");
    EXPECT_EQ(add.fragment, "Emissive");
    ASSERT_EQ(add.renderStates.size(), 4u);
    EXPECT_EQ(add.renderStates[0].state, 27u);  // alpha blending on
    EXPECT_EQ(add.renderStates[0].value, 1u);
    EXPECT_EQ(add.renderStates[1].state, 19u);
    EXPECT_EQ(add.renderStates[1].value, 2u);  // one
    // State values are stored as 32-bit integers. A float state keeps its bit pattern there, so it
    // must be copied back as bytes; a numeric conversion would give a different number.
    float fogStart;
    std::memcpy(&fogStart, &add.renderStates[3].value, 4);
    EXPECT_FLOAT_EQ(fogStart, 2.5f);
    const PassDecl& p0 = fx.techniques[0].passes[0];
    ASSERT_EQ(p0.renderStates.size(), 2u);
    EXPECT_EQ(p0.renderStates[0].value, 1u);  // no culling
    ASSERT_EQ(p0.samplerStates.size(), 2u);
    EXPECT_EQ(p0.samplerStates[0].sampler, "colorMapTexture");
    EXPECT_EQ(p0.samplerStates[0].state, 6u);
    EXPECT_EQ(p0.samplerStates[0].value, 1u);

    // The flag selects the kind of stage: false for vertex, true for fragment. The generated
    // source puts the version line, the structures and the uniforms around the stage's own text.
    std::string vs = BuildStageSource(fx, *fx.FindStage("Plain", false));
    EXPECT_NE(vs.find("#version 330 core"), std::string::npos);
    EXPECT_NE(vs.find("uniform Light lights[2];"), std::string::npos);
    EXPECT_NE(vs.find("struct Material { vec4 ambient;"), std::string::npos);
    EXPECT_NE(vs.find("in vec4 in_Position;"), std::string::npos);
    EXPECT_NE(vs.find("vec4 lit("), std::string::npos);
    std::string fs = BuildStageSource(fx, *fx.FindStage("Flat", true));
    // Vertex inputs must not appear in a fragment stage, which has no vertex attributes to read.
    EXPECT_EQ(fs.find("in_Position"), std::string::npos);
}

TEST(EffectFile, ParameterPathsAndValues) {
    EffectDecl fx;
    ASSERT_TRUE(ParseEffect(Fixture("lights.fx"), "lights.fx", fx, nullptr));
    ParamStore store;
    // The store is built from the parsed declarations, so parsing has to succeed first.
    ASSERT_TRUE(store.Build(fx, nullptr));
    struct Case {
        const char* path;
        const char* glName;
        BaseType type;
        std::uint32_t bytes;
    };
    // The sizes show packed storage: one light takes 44 bytes and the array of two takes 88, with
    // no padding between them. A sampler takes 4 bytes, the size of one integer.
    const Case found[] = {
        {"worldViewProjectionMatrix", "worldViewProjectionMatrix", BaseType::Mat4, 64},
        {"material.ambient", "material.ambient", BaseType::Vec4, 16},
        {"material.shininess", "material.shininess", BaseType::Float, 4},
        {"material", "material", BaseType::Struct, 68},
        {"lights", "lights", BaseType::Struct, 2 * 44},
        {"lights[1]", "lights[1]", BaseType::Struct, 44},
        {"lights[1].dir", "lights[1].dir", BaseType::Vec3, 12},
        {"colorMapTexture", "colorMapTexture", BaseType::Sampler2D, 4},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.path);
        ParamNode* n = store.Find(nullptr, c.path);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->glName, c.glName);
        EXPECT_EQ(n->type, c.type);
        EXPECT_EQ(n->bytes, c.bytes);
    }
    // These cover an unknown member, an index past the end, a member of an array without an index,
    // a trailing dot, an empty path, indices that are not plain numbers, and a member of a plain
    // float.
    for (const char* missing : {"material.colour", "lights[2].dir", "lights.dir", "nothing", "material.", "",
                                "lights[x]", "lights[-1]", "time.x"})
        EXPECT_EQ(store.Find(nullptr, missing), nullptr) << missing;

    // Elements by index, then members below an element.
    ParamNode* lights = store.Find(nullptr, "lights");
    ParamNode* e1 = store.Element(lights, 1);
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(store.Element(lights, 2), nullptr);
    ParamNode* dir = store.Find(e1, "dir");
    ASSERT_NE(dir, nullptr);
    // Both routes end at the same node, so nodes can serve as handles and be compared by address.
    EXPECT_EQ(dir, store.Find(nullptr, "lights[1].dir"));
    // The array itself has no members; only its elements do. An index has to come first.
    EXPECT_EQ(store.Find(lights, "dir"), nullptr);
    EXPECT_TRUE(store.Owns(dir));
    // A caller may pass either a node or a name through the same kind of pointer. This test tells
    // them apart: a string is not one of the store's nodes, even when its text names a parameter.
    EXPECT_FALSE(store.Owns("lights"));

    // Initial values, and the texture unit of the sampler.
    float v[4];
    // The store keeps raw bytes, so values are copied out into a variable of the right type.
    std::memcpy(v, store.Data(*store.Find(nullptr, "globalAmbient")), 16);
    EXPECT_FLOAT_EQ(v[0], 0.1f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    std::memcpy(v, store.Data(*store.Find(nullptr, "time")), 4);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    // A bool takes four bytes in the store and is read as an integer, with 1 for true.
    std::int32_t b;
    std::memcpy(&b, store.Data(*store.Find(nullptr, "useTexture")), 4);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(store.Find(nullptr, "colorMapTexture")->samplerUnit, 0);
    EXPECT_EQ(store.SamplerCount(), 1u);
    // Leaves are what gets uploaded: 2 matrices, ambient, 5 + 2 * 4 members, time, flag, sampler.
    EXPECT_EQ(store.Leaves().size(), 2u + 1 + 5 + 8 + 1 + 1 + 1);
}

TEST(EffectFile, TermsOutputsBecomeParametersOfTheOtherStages) {
    // The two outputs inside comments must not be found. One sits in a line comment and one in a
    // block comment after a real output on the same line.
    const char* text =
        "param vec4 a;\n"
        "terms T {\n"
        "    // out vec4 commented;\n"
        "    out vec4 one; /* out vec4 neither; */\n"
        "    out vec4 many[3];\n"
        "    void main() { one = a; for (int i = 0; i < 3; ++i) many[i] = a * float(i); }\n"
        "}\n"
        "vertex V { void main() { gl_Position = one; } }\n"
        "fragment F { out vec4 c; void main() { c = many[2]; } }\n"
        "technique X { pass { vertex = V; fragment = F; } }\n";
    EffectDecl fx;
    std::string err;
    ASSERT_TRUE(ParseEffect(text, "t.fx", fx, &err)) << err;
    ASSERT_EQ(fx.terms.size(), 1u);
    const StageDecl& t = fx.terms[0];
    // Arrays are spread out here, one name per vec4, so one and many[3] give four outputs.
    EXPECT_EQ(t.outputs, (std::vector<std::string>{"one", "many[0]", "many[1]", "many[2]"}));
    // As parameters the array stays whole: a, one and many make three. The terms field names the
    // stage that writes a parameter and is empty for an ordinary one.
    ASSERT_EQ(fx.params.size(), 3u);
    EXPECT_EQ(fx.params[0].terms, "");
    EXPECT_EQ(fx.params[1].name, "one");
    EXPECT_EQ(fx.params[1].terms, "T");
    EXPECT_EQ(fx.params[2].name, "many");
    EXPECT_EQ(fx.params[2].arraySize, 3u);
    EXPECT_EQ(fx.params[2].type, BaseType::Vec4);

    // The terms stage reads the parameters and writes its outputs; the
    // other stages read those as uniforms.
    const std::string ts = BuildStageSource(fx, t);
    EXPECT_NE(ts.find("uniform vec4 a;"), std::string::npos);
    // Inside the terms stage its outputs are written, so declaring them as uniforms too would
    // clash with the stage's own declarations.
    EXPECT_EQ(ts.find("uniform vec4 one;"), std::string::npos);
    EXPECT_EQ(ts.find("uniform vec4 many[3];"), std::string::npos);
    const std::string fs = BuildStageSource(fx, *fx.FindStage("F", true));
    // The fragment stage uses only many, yet one is declared as well: uniforms are not limited to
    // what a stage reads.
    EXPECT_NE(fs.find("uniform vec4 one;"), std::string::npos);
    EXPECT_NE(fs.find("uniform vec4 many[3];"), std::string::npos);

    // The outputs lie together in the store, in their order.
    ParamStore store;
    ASSERT_TRUE(store.Build(fx, nullptr));
    // A single vec4 takes 16 bytes, so many begins right after one.
    EXPECT_EQ(store.Find(nullptr, "many")->offset, store.Find(nullptr, "one")->offset + 16);
}

TEST(EffectFile, ErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
        int line;
    };
    const Case cases[] = {
        {"param vec5 x;", "unknown type 'vec5'", 1},
        {"param float x\nparam float y;", "';' expected", 2},
        {"struct S { vec4 a; };\nparam S s;\nparam float s;", "declared twice", 3},
        {"param float x = 1, 2;", "needs 1 numbers", 1},
        {"vertex V { void main() {}", "unterminated block", 1},
        {"vertex V { }\nfragment F { }\ntechnique T {\n pass { vertex = V; fragment = F; Bogus = 1; } }",
         "unknown render state 'Bogus'", 4},
        {"vertex V { }\nfragment F { }\ntechnique T { pass { vertex = V; fragment = F;\n CullMode = Sideways; } }",
         "unknown value 'Sideways'", 4},
        {"vertex V { }\ntechnique T { pass { vertex = V; fragment = Missing; } }", "no fragment stage named 'Missing'",
         0},
        {"technique T { }", "has no pass", 1},
        {"param sampler2D s[2];", "sampler arrays", 1},
        {"// comment\n/* a\n b */ garbage", "unknown declaration 'garbage'", 3},
        {"terms T {\n out vec4 a;\n out vec3 b; }", "terms output 'b' must be a vec4", 3},
        {"terms T { void main() {} }", "terms stage 'T' has no outputs", 1},
        {"terms T {\n out vec4 a[99999999999]; }", "array size of 'a' must be 1 to 256", 2},
        {"param vec4 x;\nterms T {\n out vec4 x; }", "parameter 'x' declared twice", 3},
        {"terms T { out vec4 x; }\nterms T { out vec4 y; }", "terms stage 'T' declared twice", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EffectDecl fx;
        std::string err;
        EXPECT_FALSE(ParseEffect(c.text, "t.fx", fx, &err));
        // The message and its place are looked for separately, so a case may give just a part of
        // the wording while the file name and line must match exactly.
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("t.fx(" + std::to_string(c.line) + "): error:"), std::string::npos) << err;
    }
}
