// Our effect file format (docs/effect-format.md): typed parameters with
// structures and arrays, GLSL vertex and fragment stages, techniques of
// passes with render and sampler states. This part parses a file, keeps the
// parameter values in memory and builds the GLSL of each stage; the effect
// object (d3dxeffect.h) puts them on the device.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace d3dx::fx {

enum class BaseType : std::uint8_t { Bool, Int, Float, Vec2, Vec3, Vec4, Mat3, Mat4, Sampler2D, SamplerCube, Struct };

// Bytes a value of the type takes in the parameter store (floats, and
// 32-bit integers for bool and int).
std::uint32_t TypeBytes(BaseType t);
bool IsSampler(BaseType t);
const char* GlslTypeName(BaseType t);

struct MemberDecl {
    BaseType type = BaseType::Float;
    std::string name;
    std::uint32_t arraySize = 0;  // 0: not an array
};

struct StructDecl {
    std::string name;
    std::vector<MemberDecl> members;
};

struct ParamDecl {
    BaseType type = BaseType::Float;
    std::string structName;  // for Struct
    std::string name;
    std::uint32_t arraySize = 0;
    std::vector<float> init;  // initial values, in store order
    std::string terms;        // the terms stage that works it out; empty: set by the program
    int line = 0;
};

struct StageDecl {
    std::string name;
    bool fragment = false;
    std::string source;  // the GLSL between the braces
    int line = 0;        // line of the first source line
    // A terms stage: its outputs (vec4 each, arrays by element: "cone[0]"),
    // in the order of their declaration.
    bool terms = false;
    std::vector<std::string> outputs;
};

struct StateDecl {
    std::uint32_t state = 0;
    std::uint32_t value = 0;
};

struct SamplerStateDecl {
    std::string sampler;  // parameter name
    std::uint32_t state = 0;
    std::uint32_t value = 0;
};

struct PassDecl {
    std::string name;
    std::string vertex, fragment;  // stage names
    std::vector<StateDecl> renderStates;
    std::vector<SamplerStateDecl> samplerStates;
};

struct TechniqueDecl {
    std::string name;
    std::vector<PassDecl> passes;
};

struct EffectDecl {
    std::vector<StructDecl> structs;
    std::vector<ParamDecl> params;
    std::string common;
    int commonLine = 0;
    std::vector<StageDecl> stages;
    std::vector<StageDecl> terms;  // the terms stages
    std::vector<TechniqueDecl> techniques;

    const StructDecl* FindStruct(const std::string& name) const;
    const StageDecl* FindStage(const std::string& name, bool fragment) const;
};

// Parses a whole file. On failure *errors holds one line per error in the
// form "<name>(<line>): error: <text>".
bool ParseEffect(const std::string& text, const std::string& fileName, EffectDecl& out, std::string* errors);

// The complete GLSL 3.30 source of a stage: the parameters as uniforms (a
// terms stage's own outputs left out), the vertex inputs (vertex and terms
// stages), the common code and the stage's own code.
std::string BuildStageSource(const EffectDecl& fx, const StageDecl& stage);

// ---- Parameters held in memory ----

struct ParamNode {
    std::string name;      // as asked for: "ambient", "lights", "lights[2]"
    std::string glName;    // the uniform's full name: "material.ambient", "lights[2].dir"
    BaseType type = BaseType::Float;
    std::string structName;
    std::uint32_t elements = 0;  // array length, 0 for a single value
    std::uint32_t offset = 0;    // bytes into the store
    std::uint32_t bytes = 0;
    int samplerUnit = -1;        // texture unit of a sampler
    ParamNode* parent = nullptr;
    std::vector<std::unique_ptr<ParamNode>> children;  // elements or members

    bool IsLeaf() const { return children.empty(); }
};

class ParamStore {
public:
    bool Build(const EffectDecl& fx, std::string* errors);

    const std::vector<std::unique_ptr<ParamNode>>& Top() const { return top_; }
    // A dotted path with optional [index] parts below parent (null: the top).
    ParamNode* Find(const ParamNode* parent, const std::string& path) const;
    ParamNode* Element(const ParamNode* array, std::uint32_t index) const;
    bool Owns(const void* p) const;
    std::vector<ParamNode*> Leaves() const;
    std::size_t SamplerCount() const { return samplers_; }

    std::uint8_t* Data(const ParamNode& n) { return store_.data() + n.offset; }
    const std::uint8_t* Data(const ParamNode& n) const { return store_.data() + n.offset; }
    // Raised by every change, so that uploads can be skipped when nothing changed.
    std::uint64_t Version() const { return version_; }
    void Touch() { ++version_; }

private:
    std::vector<std::unique_ptr<ParamNode>> top_;
    std::vector<std::uint8_t> store_;
    std::vector<const ParamNode*> all_;
    std::unordered_set<const void*> owned_;  // every node, for telling handles from names
    std::size_t samplers_ = 0;
    std::uint64_t version_ = 1;
};

}  // namespace d3dx::fx
