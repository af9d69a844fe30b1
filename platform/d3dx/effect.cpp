/*
 * Implements ID3DXEffect for effects written as text. Init parses the source, lays the parameters
 * out in a store and compiles each pair of stages once as a test; setters then write to the store
 * through a handle or a name. Drawing goes Begin, BeginPass, the draws, EndPass, End, and
 * BeginPass turns the store into device state: it makes the program if needed, sets the states,
 * works out the terms stages and uploads the leaves. A leaf's index in leaves_ is shared by the
 * passes and the terms stages, so that list stays fixed after Init.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9effect.h"
#include "platform/d3dx/effectfile.h"
#include "platform/d3dx/statesaver.h"

namespace {

using d3dx::fx::BaseType;
using d3dx::fx::ParamNode;

// Tells which form a parameter's bytes take: floats for these types, 32-bit integers for bools,
// ints and samplers. Mat4 counts too, so SetVector accepts a matrix and writes its first four
// numbers.
bool IsFloatType(BaseType t) {
    return t == BaseType::Float || t == BaseType::Vec2 || t == BaseType::Vec3 || t == BaseType::Vec4 ||
           t == BaseType::Mat4;
}

// The handles given out are the addresses of ParamNode, Technique and Pass objects. These are made
// in Init and do not move afterwards, so handles, and the name pointers put in descriptions, hold
// until the effect is destroyed.
class EffectImpl final : public ComObject<ID3DXEffect> {
public:
    // decl points into decl_, which must therefore not change after Init. The other fields stay
    // empty until Ready fills them together.
    struct Pass {
        const d3dx::fx::PassDecl* decl = nullptr;
        ComPtr<IDirect3DProgram9> program;
        std::vector<INT> locations;  // per leaf
        std::vector<std::size_t> terms;  // the terms stages whose outputs it reads
    };
    // A terms stage: the values it works out from the parameters it reads,
    // kept for each set of those parameters' bytes (the lights and materials
    // of a scene are few and rarely change), so that the device runs it
    // only for a set not seen before.
    struct Terms {
        ComPtr<IDirect3DProgram9> program;
        std::vector<std::size_t> inputs;   // the leaves it reads
        std::vector<INT> inputLocations;   // theirs in its program
        std::size_t first = 0, count = 0;  // its outputs: leaves_[first, first + count)
        // The byte range of the outputs in the store: WorkedOut uses it to refuse writes, and
        // WorkOut copies this many bytes.
        std::uint32_t offset = 0, bytes = 0;
        std::string key;                   // the inputs of the values in the store
        std::unordered_map<std::string, std::vector<std::uint8_t>> values;
        bool evaluates = true;             // false on the null device
    };
    // Sets of values kept per terms stage before they are all dropped.
    static constexpr std::size_t kTermsSets = 1024;
    struct Technique {
        const d3dx::fx::TechniqueDecl* decl = nullptr;
        std::vector<std::unique_ptr<Pass>> passes;
    };

    // Parses and compiles; the messages of a failure in *errors.
    HRESULT Init(IDirect3DDevice9* device, const std::string& text, const std::string& fileName, std::string& errors) {
        device_ = device;
        if (!d3dx::fx::ParseEffect(text, fileName, decl_, &errors)) return E_FAIL;
        store_.Build(decl_, &errors);
        leaves_ = store_.Leaves();
        // Indexed by sampler unit, so there is one slot for each sampler parameter.
        textures_.resize(store_.SamplerCount());
        // Every pair of stages is compiled and linked once here, so that a
        // stage that does not build fails the creation; the program itself is
        // made again when a pass first needs it (Ready): a file's techniques
        // are many, and a linked program weighs megabytes in a software
        // rasteriser.
        bool failed = false;
        for (const auto& t : decl_.techniques) {
            auto tech = std::make_unique<Technique>();
            tech->decl = &t;
            for (const auto& p : t.passes) {
                auto pass = std::make_unique<Pass>();
                pass->decl = &p;
                auto key = std::make_pair(p.vertex, p.fragment);
                // Passes that name the same two stages share one entry. It is stored even when the
                // compilation fails, which keeps a second pass with these stages from adding the
                // same messages again.
                if (!sources_.count(key)) {
                    // FindStage cannot give null here, because ParseEffect succeeds only if the
                    // stages named by every pass exist.
                    std::string vs = d3dx::fx::BuildStageSource(decl_, *decl_.FindStage(p.vertex, false));
                    std::string fs = d3dx::fx::BuildStageSource(decl_, *decl_.FindStage(p.fragment, true));
                    ComPtr<IDirect3DProgram9> prog;
                    std::string log;
                    HRESULT hr = device->CreateProgram(vs.c_str(), fs.c_str(), prog.put(), &log);
                    if (FAILED(hr)) {
                        errors += fileName + ": error: stages " + p.vertex + " and " + p.fragment +
                                  " do not compile:\n" + log + (log.empty() || log.back() == '\n' ? "" : "\n");
                        failed = true;
                    }
                    sources_.emplace(key, std::make_pair(std::move(vs), std::move(fs)));
                }
                tech->passes.push_back(std::move(pass));
            }
            techniques_.push_back(std::move(tech));
        }
        // Runs even after a pair of stages has failed, so that the failures of the terms stages
        // are reported in the same attempt.
        for (const auto& t : decl_.terms)
            if (!InitTerms(t, fileName, errors)) failed = true;
        if (failed) return E_FAIL;
        current_ = techniques_.empty() ? nullptr : techniques_[0].get();
        return S_OK;
    }

    // The terms stage's program, its inputs (the leaves it reads) and its
    // outputs' place in the store.
    bool InitTerms(const d3dx::fx::StageDecl& t, const std::string& fileName, std::string& errors) {
        Terms terms;
        std::string log;
        const std::string vs = d3dx::fx::BuildStageSource(decl_, t);
        if (FAILED(device_->CreateTermsProgram(vs.c_str(), t.outputs, terms.program.put(), &log))) {
            errors += fileName + ": error: terms stage " + t.name + " does not compile:\n" + log +
                      (log.empty() || log.back() == '\n' ? "" : "\n");
            return false;
        }
        bool found = false;
        // The outputs were added to the parameters one after another while the stage was parsed,
        // so they fill one unbroken range of the store. For a vec4 a at offset 96 followed by vec4
        // b[3], offset becomes 96 and bytes grows from 16 to 64.
        for (std::size_t p = 0; p < decl_.params.size(); ++p) {
            if (decl_.params[p].terms != t.name) continue;
            const ParamNode& n = *store_.Top()[p];
            if (!found) terms.offset = n.offset;
            terms.bytes = n.offset + n.bytes - terms.offset;
            found = true;
        }
        // A leaf is either an output of this stage, counted in first and count, or an input if the
        // program has a location for it. In the example above count ends at 4, for a, b[0], b[1]
        // and b[2]. Leaves that the program does not read stay out of the key, so changing them
        // causes no new evaluation.
        for (std::size_t i = 0; i < leaves_.size(); ++i) {
            const ParamNode& n = *leaves_[i];
            if (n.offset >= terms.offset && n.offset < terms.offset + terms.bytes) {
                if (!terms.count++) terms.first = i;
                continue;
            }
            const INT loc = terms.program->GetUniformLocation(n.glName.c_str());
            if (loc < 0) continue;
            terms.inputs.push_back(i);
            terms.inputLocations.push_back(loc);
        }
        terms_.push_back(std::move(terms));
        return true;
    }

    // Whether n lies among the outputs of a terms stage.
    bool WorkedOut(const ParamNode& n) const {
        // Compares offsets, so it also holds for one element of an output array. Setters refuse
        // such parameters, because the next set of values copied in by WorkOut would overwrite
        // what the caller wrote.
        for (const Terms& t : terms_)
            if (n.offset >= t.offset && n.offset < t.offset + t.bytes) return true;
        return false;
    }

    // The outputs of the terms stage put in the store for the parameters'
    // present values: the ones kept for them, or the device's.
    void WorkOut(Terms& t) {
        if (!t.evaluates) return;
        // The scratch string is swapped with t.key at the end, so the next key is built in memory
        // that is already there.
        std::string& key = keyScratch_;
        key.clear();
        // The inputs are joined in a fixed order and each has a fixed size, so two different sets
        // of values cannot give the same key.
        for (std::size_t i : t.inputs) {
            const ParamNode& n = *leaves_[i];
            key.append(reinterpret_cast<const char*>(store_.Data(n)), n.bytes);
        }
        if (key == t.key) return;
        auto it = t.values.find(key);
        if (it == t.values.end()) {
            // These values have not been met before. They go to the stage's own program, whose
            // locations differ from those of the passes, and the outputs come back as one block of
            // floats: 64 bytes are 16 floats.
            for (std::size_t j = 0; j < t.inputs.size(); ++j)
                UploadTo(t.program.get(), t.inputLocations[j], *leaves_[t.inputs[j]]);
            std::vector<std::uint8_t> v(t.bytes);
            if (!t.program->Evaluate(reinterpret_cast<float*>(v.data()), t.bytes / 4)) {
                // The refusal is remembered, so later calls return at once and the store keeps the
                // output values it has.
                t.evaluates = false;
                return;
            }
            // The old sets are dropped before the new one is added, so that the new one survives
            // and the iterator read by the copy below stays valid.
            if (t.values.size() >= kTermsSets) t.values.clear();
            it = t.values.emplace(key, std::move(v)).first;
        }
        // One copy fills all the outputs, since they lie side by side from the first output leaf
        // on.
        std::memcpy(store_.Data(*leaves_[t.first]), it->second.data(), t.bytes);
        t.key.swap(key);
    }

    // The pass's program, made (and shared by the passes of the same stages)
    // when it is first drawn with.
    bool Ready(Pass& pass) {
        if (pass.program) return true;
        auto key = std::make_pair(pass.decl->vertex, pass.decl->fragment);
        // A reference to the map's entry, so a program made here is at once there for other passes
        // with the same stages. After a failed creation the entry stays null, and the next
        // BeginPass tries again.
        ComPtr<IDirect3DProgram9>& shared = programs_[key];
        if (!shared) {
            auto it = sources_.find(key);
            if (it == sources_.end()) return false;
            std::string log;
            if (FAILED(device_->CreateProgram(it->second.first.c_str(), it->second.second.c_str(), shared.put(),
                                              &log)))
                return false;
        }
        pass.program = shared;
        // One location per leaf, in the order of leaves_. A negative one marks a parameter that
        // this program does not read, and Upload skips it.
        pass.locations.clear();
        for (const ParamNode* leaf : leaves_)
            pass.locations.push_back(pass.program->GetUniformLocation(leaf->glName.c_str()));
        pass.terms.clear();
        // A terms stage is listed if the program reads at least one of its outputs, and the break
        // keeps it from being listed twice. Stages that are not listed cost this pass nothing.
        for (std::size_t t = 0; t < terms_.size(); ++t)
            for (std::size_t i = terms_[t].first; i < terms_[t].first + terms_[t].count; ++i)
                if (pass.locations[i] >= 0) {
                    pass.terms.push_back(t);
                    break;
                }
        return true;
    }

    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        desc->Creator = "redude effect";
        desc->Parameters = UINT(store_.Top().size());
        desc->Techniques = UINT(techniques_.size());
        desc->Functions = 0;
        return S_OK;
    }

    HRESULT GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* desc) override {
        ParamNode* n = Param(h);
        if (!n || !desc) return D3DERR_INVALIDCALL;
        *desc = D3DXPARAMETER_DESC{};
        // Points into the node's own string, so the caller must not use it after the effect is
        // gone.
        desc->Name = n->name.c_str();
        desc->Semantic = nullptr;
        desc->Elements = n->elements;
        desc->Bytes = n->bytes;
        BaseType t = n->type;
        // The children of an array are its elements, not members, so an array of structures
        // reports none. Light lights[2] gives Elements 2 and StructMembers 0; the handle of
        // lights[0] gives the number of members.
        desc->StructMembers = t == BaseType::Struct && !n->elements ? UINT(n->children.size()) : 0;
        desc->Class = t == BaseType::Struct ? D3DXPC_STRUCT
                      : t == BaseType::Mat4 ? D3DXPC_MATRIX_ROWS
                      : d3dx::fx::IsSampler(t) ? D3DXPC_OBJECT
                      : (t == BaseType::Vec2 || t == BaseType::Vec3 || t == BaseType::Vec4) ? D3DXPC_VECTOR
                                                                                               : D3DXPC_SCALAR;
        desc->Type = t == BaseType::Bool ? D3DXPT_BOOL
                     : t == BaseType::Int ? D3DXPT_INT
                     : t == BaseType::Sampler2D ? D3DXPT_SAMPLER2D
                     : t == BaseType::SamplerCube ? D3DXPT_SAMPLERCUBE
                     : t == BaseType::Struct ? D3DXPT_VOID
                                             : D3DXPT_FLOAT;
        // Rows and Columns describe one element while Bytes covers the whole array: vec4 b[3]
        // gives 1 by 4 and 48 bytes.
        desc->Rows = t == BaseType::Mat4 ? 4 : 1;
        desc->Columns = t == BaseType::Mat4 || t == BaseType::Vec4 ? 4 : t == BaseType::Vec3 ? 3 : t == BaseType::Vec2 ? 2 : 1;
        return S_OK;
    }

    HRESULT GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* desc) override {
        Technique* t = Tech(h);
        if (!t || !desc) return D3DERR_INVALIDCALL;
        desc->Name = t->decl->name.c_str();
        desc->Passes = UINT(t->passes.size());
        desc->Annotations = 0;
        return S_OK;
    }

    HRESULT GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* desc) override {
        Pass* p = PassOf(h);
        if (!p || !desc) return D3DERR_INVALIDCALL;
        *desc = D3DXPASS_DESC{p->decl->name.c_str(), 0, nullptr, nullptr};
        return S_OK;
    }

    D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override {
        // Without a parent the index counts the top-level parameters, the outputs of terms stages
        // among them. With one it counts structure members; an array is refused, as its elements
        // are reached through GetParameterElement.
        if (!parent) return index < store_.Top().size() ? H(store_.Top()[index].get()) : nullptr;
        ParamNode* p = Param(parent);
        if (!p || p->elements || index >= p->children.size()) return nullptr;
        return H(p->children[index].get());
    }
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
        if (!name) return nullptr;
        ParamNode* p = nullptr;
        // A parent that was given but not found ends the call; going on with null would search
        // from the top level instead.
        if (parent && !(p = Param(parent))) return nullptr;
        return H(store_.Find(p, name));
    }
    D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT index) override {
        return H(store_.Element(Param(parameter), index));
    }
    D3DXHANDLE GetTechnique(UINT index) override {
        return index < techniques_.size() ? reinterpret_cast<D3DXHANDLE>(techniques_[index].get()) : nullptr;
    }
    D3DXHANDLE GetTechniqueByName(const char* name) override {
        if (!name) return nullptr;
        for (const auto& t : techniques_)
            if (t->decl->name == name) return reinterpret_cast<D3DXHANDLE>(t.get());
        return nullptr;
    }
    D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) override {
        Technique* t = Tech(technique);
        if (!t || index >= t->passes.size()) return nullptr;
        return reinterpret_cast<D3DXHANDLE>(t->passes[index].get());
    }
    D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name) override {
        Technique* t = Tech(technique);
        if (!t || !name) return nullptr;
        for (const auto& p : t->passes)
            if (p->decl->name == name) return reinterpret_cast<D3DXHANDLE>(p.get());
        return nullptr;
    }

    HRESULT SetValue(D3DXHANDLE h, const void* data, UINT bytes) override {
        ParamNode* n = Param(h);
        if (!n || !data || d3dx::fx::IsSampler(n->type) || WorkedOut(*n)) return D3DERR_INVALIDCALL;
        // The bytes go in unconverted, and a short buffer leaves the rest of the parameter as it
        // was. The data must be packed as in the store: a structure of a vec4 and a vec3 takes 28
        // bytes, with no padding before the next element.
        std::memcpy(store_.Data(*n), data, std::min(bytes, n->bytes));
        return Changed(*n);
    }
    HRESULT GetValue(D3DXHANDLE h, void* data, UINT bytes) override {
        ParamNode* n = Param(h);
        if (!n || !data) return D3DERR_INVALIDCALL;
        std::memcpy(data, store_.Data(*n), std::min(bytes, n->bytes));
        return S_OK;
    }
    // The scalar setters pass the value in both forms, and SetScalar stores the one that fits the
    // parameter: SetFloat with 2.7 puts 2 in an int, and SetInt with 3 puts 3.0 in a float.
    HRESULT SetBool(D3DXHANDLE h, BOOL value) override { return SetScalar(h, value ? 1.0f : 0.0f, value ? 1 : 0); }
    HRESULT GetBool(D3DXHANDLE h, BOOL* value) override {
        float f;
        INT i;
        if (!value || !GetScalar(h, f, i)) return D3DERR_INVALIDCALL;
        *value = i != 0;
        return S_OK;
    }
    HRESULT SetInt(D3DXHANDLE h, INT value) override { return SetScalar(h, float(value), value); }
    HRESULT GetInt(D3DXHANDLE h, INT* value) override {
        float f;
        if (!value || !GetScalar(h, f, *value)) return D3DERR_INVALIDCALL;
        return S_OK;
    }
    HRESULT SetFloat(D3DXHANDLE h, float value) override { return SetScalar(h, value, INT(value)); }
    HRESULT GetFloat(D3DXHANDLE h, float* value) override {
        INT i;
        if (!value || !GetScalar(h, *value, i)) return D3DERR_INVALIDCALL;
        return S_OK;
    }
    HRESULT SetFloatArray(D3DXHANDLE h, const float* values, UINT count) override {
        ParamNode* n = Param(h);
        if (!n || !values || d3dx::fx::IsSampler(n->type) || WorkedOut(*n)) return D3DERR_INVALIDCALL;
        // count is in floats, so 4 of them are 16 bytes. Surplus values are ignored rather than
        // written into the next parameter.
        std::memcpy(store_.Data(*n), values, std::min<std::size_t>(std::size_t(count) * 4, n->bytes));
        return Changed(*n);
    }
    HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override {
        ParamNode* n = Param(h);
        if (!n || !v || !IsFloatType(n->type) || WorkedOut(*n)) return D3DERR_INVALIDCALL;
        // The limit is in bytes, not components: a vec3 takes the first 12 of the 16, and an array
        // of eight floats has its first four elements written.
        std::memcpy(store_.Data(*n), v, std::min<UINT>(16, n->bytes));
        return Changed(*n);
    }
    HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
        ParamNode* n = Param(h);
        if (!n || !v || !IsFloatType(n->type)) return D3DERR_INVALIDCALL;
        *v = D3DXVECTOR4{};
        std::memcpy(v, store_.Data(*n), std::min<UINT>(16, n->bytes));
        return S_OK;
    }
    HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override {
        ParamNode* n = Param(h);
        // A whole matrix array is refused, but the handle of one element passes, since its own
        // element count is 0. WorkedOut need not be asked, because the outputs of terms stages are
        // vec4.
        if (!n || !m || n->type != BaseType::Mat4 || n->elements) return D3DERR_INVALIDCALL;
        std::memcpy(store_.Data(*n), m, 64);
        return Changed(*n);
    }
    HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override {
        ParamNode* n = Param(h);
        if (!n || !m || n->type != BaseType::Mat4 || n->elements) return D3DERR_INVALIDCALL;
        std::memcpy(m, store_.Data(*n), 64);
        return S_OK;
    }
    HRESULT SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* texture) override {
        ParamNode* n = Param(h);
        if (!n || n->samplerUnit < 0) return D3DERR_INVALIDCALL;
        textures_[std::size_t(n->samplerUnit)] = texture;
        // Inside a pass the texture has to be sent right here, as CommitChanges uploads parameters
        // but binds no textures. Outside one, BeginPass binds it from textures_.
        if (activePass_) return device_->SetTexture(DWORD(n->samplerUnit), texture);
        return S_OK;
    }
    HRESULT GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** texture) override {
        ParamNode* n = Param(h);
        if (!n || n->samplerUnit < 0 || !texture) return D3DERR_INVALIDCALL;
        *texture = textures_[std::size_t(n->samplerUnit)].copy();
        return S_OK;
    }

    HRESULT SetTechnique(D3DXHANDLE technique) override {
        Technique* t = Tech(technique);
        // Refused between Begin and End: Begin has saved the states of this technique's passes,
        // and BeginPass picks its pass from the same technique.
        if (!t || begun_) return D3DERR_INVALIDCALL;
        current_ = t;
        return S_OK;
    }
    D3DXHANDLE GetCurrentTechnique() override { return reinterpret_cast<D3DXHANDLE>(current_); }
    HRESULT ValidateTechnique(D3DXHANDLE technique) override { return Tech(technique) ? S_OK : D3DERR_INVALIDCALL; }
    HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) override {
        if (!next) return D3DERR_INVALIDCALL;
        *next = nullptr;
        // Starts at the first technique, or one past the given one. After the last, *next stays
        // null and the call still succeeds. Every technique counts as valid, because Init fails if
        // the stages of one do not compile.
        std::size_t start = 0;
        if (technique) {
            Technique* t = Tech(technique);
            if (!t) return D3DERR_INVALIDCALL;
            for (std::size_t i = 0; i < techniques_.size(); ++i)
                if (techniques_[i].get() == t) start = i + 1;
        }
        if (start < techniques_.size()) *next = reinterpret_cast<D3DXHANDLE>(techniques_[start].get());
        return S_OK;
    }

    HRESULT Begin(UINT* passes, DWORD flags) override {
        if (!current_ || begun_) return D3DERR_INVALIDCALL;
        // What the passes will change is kept, to be put back by End.
        saver_.Clear();
        saving_ = !(flags & D3DXFX_DONOTSAVESTATE);
        if (saving_) {
            IDirect3DDevice9* d = device_.get();
            saver_.Program(d);
            // The states of all the technique's passes are saved at once, because End puts them
            // back a single time and not after each pass.
            for (const auto& pass : current_->passes) {
                for (const auto& st : pass->decl->renderStates) saver_.RenderState(d, D3DRENDERSTATETYPE(st.state));
                for (const auto& st : pass->decl->samplerStates) {
                    ParamNode* n = store_.Find(nullptr, st.sampler);
                    if (n && n->samplerUnit >= 0)
                        saver_.SamplerState(d, DWORD(n->samplerUnit), D3DSAMPLERSTATETYPE(st.state));
                }
            }
            for (std::size_t u = 0; u < textures_.size(); ++u) saver_.Texture(d, DWORD(u));
        }
        begun_ = true;
        if (passes) *passes = UINT(current_->passes.size());
        return S_OK;
    }

    HRESULT BeginPass(UINT index) override {
        if (!begun_ || activePass_ || index >= current_->passes.size()) return D3DERR_INVALIDCALL;
        Pass& p = *current_->passes[index];
        // Comes before the states are set, so a program that cannot be made leaves them as they
        // were.
        if (!Ready(p)) return E_FAIL;
        for (const auto& s : p.decl->renderStates) device_->SetRenderState(D3DRENDERSTATETYPE(s.state), s.value);
        for (const auto& s : p.decl->samplerStates) {
            ParamNode* n = store_.Find(nullptr, s.sampler);
            if (n && n->samplerUnit >= 0)
                device_->SetSamplerState(DWORD(n->samplerUnit), D3DSAMPLERSTATETYPE(s.state), s.value);
        }
        HRESULT hr = device_->SetProgram(p.program.get());
        if (FAILED(hr)) return hr;
        // Set only when the device has taken the program, because from here on the setters upload
        // to it directly.
        activePass_ = &p;
        // The terms stages go first: they write their outputs into the store, which the uploads
        // then read. All leaves are sent, since a setter called outside a pass has written only to
        // the store.
        for (std::size_t t : p.terms) WorkOut(terms_[t]);
        for (std::size_t i = 0; i < leaves_.size(); ++i) Upload(p, i);
        for (std::size_t u = 0; u < textures_.size(); ++u) device_->SetTexture(DWORD(u), textures_[u].get());
        return S_OK;
    }

    HRESULT CommitChanges() override {
        if (!activePass_) return D3DERR_INVALIDCALL;
        for (std::size_t t : activePass_->terms) WorkOut(terms_[t]);
        for (std::size_t i = 0; i < leaves_.size(); ++i) Upload(*activePass_, i);
        return S_OK;
    }

    HRESULT EndPass() override {
        if (!activePass_) return D3DERR_INVALIDCALL;
        // The states the pass has set stay on the device until another pass changes them or End
        // restores them.
        activePass_ = nullptr;
        return S_OK;
    }

    HRESULT End() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        // Also closes a pass that was left without EndPass.
        activePass_ = nullptr;
        begun_ = false;
        if (saving_) saver_.Restore(device_.get());
        else device_->SetProgram(nullptr);  // drawing goes back to the fixed-function pipeline
        return S_OK;
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = device_.copy();
        return S_OK;
    }
    // Programs and values live through a device reset; nothing to drop.
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

private:
    static D3DXHANDLE H(const ParamNode* n) { return reinterpret_cast<D3DXHANDLE>(n); }

    // Takes the address of a node or a path such as lights[1].dir, since both arrive as a
    // D3DXHANDLE. The address must be looked for first, because anything the store does not own is
    // read as a zero-terminated string. A caller must therefore pass a handle of this effect or
    // real text.
    ParamNode* Param(D3DXHANDLE h) const {
        if (!h) return nullptr;
        if (store_.Owns(h)) return const_cast<ParamNode*>(reinterpret_cast<const ParamNode*>(h));
        return store_.Find(nullptr, h);
    }
    // All addresses are compared before the first name: compared as text, a technique's address
    // would have the bytes of the object read as characters.
    Technique* Tech(D3DXHANDLE h) const {
        if (!h) return nullptr;
        for (const auto& t : techniques_)
            if (reinterpret_cast<D3DXHANDLE>(t.get()) == h) return t.get();
        for (const auto& t : techniques_)
            if (t->decl->name == h) return t.get();
        return nullptr;
    }
    // Finds passes by address only. A name would not be enough, as passes of different techniques
    // may share one; GetPassByName takes the technique as well.
    Pass* PassOf(D3DXHANDLE h) const {
        for (const auto& t : techniques_)
            for (const auto& p : t->passes)
                if (reinterpret_cast<D3DXHANDLE>(p.get()) == h) return p.get();
        return nullptr;
    }

    // Writes four bytes, so on a vec4 only x changes and the other components keep their values.
    HRESULT SetScalar(D3DXHANDLE h, float f, INT i) {
        ParamNode* n = Param(h);
        if (!n || !n->IsLeaf() || d3dx::fx::IsSampler(n->type) || WorkedOut(*n)) return D3DERR_INVALIDCALL;
        if (IsFloatType(n->type)) std::memcpy(store_.Data(*n), &f, 4);
        else std::memcpy(store_.Data(*n), &i, 4);
        return Changed(*n);
    }
    // Gives the first number in both forms, converted from the stored one: a float holding 2.7
    // yields i = 2.
    bool GetScalar(D3DXHANDLE h, float& f, INT& i) const {
        ParamNode* n = Param(h);
        if (!n || !n->IsLeaf() || d3dx::fx::IsSampler(n->type)) return false;
        const std::uint8_t* d = const_cast<d3dx::fx::ParamStore&>(store_).Data(*n);
        if (IsFloatType(n->type)) {
            std::memcpy(&f, d, 4);
            i = INT(f);
        } else {
            std::memcpy(&i, d, 4);
            f = float(i);
        }
        return true;
    }

    // Inside a pass a new value goes to the program at once.
    HRESULT Changed(const ParamNode& n) {
        store_.Touch();
        if (!activePass_) return S_OK;
        // A leaf belongs to n if it starts within n's bytes, whether n is a leaf, an array or a
        // structure. With 28-byte structures in lights[2], a change of lights[1] covers bytes 28
        // to 55 and uploads its members at 28 and 44, but nothing of lights[0].
        const auto within = [&](std::size_t i) {
            return leaves_[i]->offset >= n.offset && leaves_[i]->offset < n.offset + std::max<UINT>(n.bytes, 1);
        };
        for (std::size_t i = 0; i < leaves_.size(); ++i)
            if (within(i)) Upload(*activePass_, i);
        // What a terms stage works out from it goes along.
        for (std::size_t t : activePass_->terms) {
            Terms& terms = terms_[t];
            // A stage whose inputs were not touched is skipped. For the others WorkOut must run
            // before the uploads, which take the outputs from the store.
            if (std::none_of(terms.inputs.begin(), terms.inputs.end(), within)) continue;
            WorkOut(terms);
            for (std::size_t i = terms.first; i < terms.first + terms.count; ++i) Upload(*activePass_, i);
        }
        return S_OK;
    }

    void Upload(Pass& p, std::size_t leaf) {
        if (!p.program || leaf >= p.locations.size() || p.locations[leaf] < 0) return;
        UploadTo(p.program.get(), p.locations[leaf], *leaves_[leaf]);
    }
    // Sends one leaf. Arrays arrive element by element, each with its own location, which is why
    // the count is 1 throughout. A sampler is sent as an int, since the store holds its texture
    // unit.
    void UploadTo(IDirect3DProgram9* program, INT loc, const ParamNode& n) {
        const std::uint8_t* d = store_.Data(n);
        switch (n.type) {
        case BaseType::Float: program->SetFloats(loc, reinterpret_cast<const float*>(d), 1, 1); break;
        case BaseType::Vec2: program->SetFloats(loc, reinterpret_cast<const float*>(d), 2, 1); break;
        case BaseType::Vec3: program->SetFloats(loc, reinterpret_cast<const float*>(d), 3, 1); break;
        case BaseType::Vec4: program->SetFloats(loc, reinterpret_cast<const float*>(d), 4, 1); break;
        case BaseType::Mat4: program->SetMatrices(loc, reinterpret_cast<const D3DMATRIX*>(d), 1); break;
        case BaseType::Bool:
        case BaseType::Int:
        case BaseType::Sampler2D:
        case BaseType::SamplerCube: program->SetInts(loc, reinterpret_cast<const INT*>(d), 1, 1); break;
        default: break;
        }
    }

    ComPtr<IDirect3DDevice9> device_;
    d3dx::fx::EffectDecl decl_;
    d3dx::fx::ParamStore store_;
    std::vector<ParamNode*> leaves_;
    std::vector<ComPtr<IDirect3DBaseTexture9>> textures_;
    std::vector<std::unique_ptr<Technique>> techniques_;
    using StagePair = std::pair<std::string, std::string>;
    std::map<StagePair, StagePair> sources_;  // the stages' names -> their sources
    std::map<StagePair, ComPtr<IDirect3DProgram9>> programs_;
    std::vector<Terms> terms_;
    std::string keyScratch_;
    // Null only if the file declares no technique, and Begin then fails.
    Technique* current_ = nullptr;
    // Set from a successful BeginPass until EndPass or End; it decides whether a setter also
    // uploads.
    Pass* activePass_ = nullptr;
    bool begun_ = false;
    bool saving_ = false;
    d3dx::StateSaver saver_;
};

HRESULT Create(IDirect3DDevice9* device, const std::string& text, const std::string& name, ID3DXEffect** effect,
               ID3DXBuffer** errors) {
    auto* e = new (std::nothrow) EffectImpl();
    if (!e) return E_OUTOFMEMORY;
    std::string log;
    HRESULT hr = e->Init(device, text, name, log);
    if (FAILED(hr)) {
        e->Release();
        // One byte more than the text, so that the terminating zero is part of the buffer.
        if (errors) *errors = D3DXMakeBuffer(log.c_str(), DWORD(log.size() + 1));
        return hr;
    }
    *effect = e;
    return S_OK;
}

// Cuts at the last slash of either kind, so fx/sky.fx becomes sky.fx, the name that stands in
// front of the messages.
std::string BaseName(const char* path) {
    std::string p(path);
    std::size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

// The unnamed arguments (macros, include handler, flags, pool) are accepted and have no effect.
// The source is taken by its length and needs no terminating zero.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* srcData, UINT srcDataLen, const D3DXMACRO*,
                         ID3DXInclude*, DWORD, ID3DXEffectPool*, ID3DXEffect** effect,
                         ID3DXBuffer** compilationErrors) {
    if (compilationErrors) *compilationErrors = nullptr;
    if (!device || !srcData || !effect) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    return Create(device, std::string(static_cast<const char*>(srcData), srcDataLen), "memory", effect,
                  compilationErrors);
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* srcFile, const D3DXMACRO*, ID3DXInclude*,
                                  DWORD, ID3DXEffectPool*, ID3DXEffect** effect, ID3DXBuffer** compilationErrors) {
    if (compilationErrors) *compilationErrors = nullptr;
    if (!device || !srcFile || !effect) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    std::ifstream f(ResolvePath(srcFile), std::ios::binary);
    // The caller gets no message buffer in this case, only the result code; messages come from
    // Create.
    if (!f) return D3DERR_NOTFOUND;
    std::string text(std::istreambuf_iterator<char>(f), {});
    return Create(device, text, BaseName(srcFile), effect, compilationErrors);
}
