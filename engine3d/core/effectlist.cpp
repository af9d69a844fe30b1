/*
 * Loads effects on demand and keeps one per kind and technique in engine.Effects, with a separate
 * slot for the post-process effect. LoadEffect first looks for a match, then checks the file, the
 * shader versions and the device, has CreateEffectFromFile compile the file and wraps the result
 * in a TEffectFile owned by the engine.
 */
#include "engine3d/core/effectlist.h"

#include "engine3d/core/effectfile.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/global.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/paths.h"

namespace {

struct KindFile {
    const char* file;
    float vertexShader, pixelShader;
};

// Indexed by kind. Kinds 2 and 3 share a file, as do 5 and 8, and differ in vocabulary. A new kind
// needs a row here and a case in TEffectFile::LoadParameters.
const KindFile kKinds[kMaxEffectKind + 1] = {
    {"wave.fx", 1.1f, 0.0f},   {"vlights.fx", 2.0f, 2.0f},    {"lights.fx", 2.0f, 2.0f},
    {"lights.fx", 2.0f, 2.0f}, {"pmap.fx", 2.0f, 2.0f},       {"water1.fx", 1.1f, 2.0f},
    {"water2.fx", 2.0f, 2.0f}, {"oceanrm.fx", 1.1f, 2.0f},    {"water1.fx", 2.0f, 2.0f},
    {"glass.fx", 2.0f, 2.0f},  {"postprocess.fx", 0.0f, 2.0f}};

// Versions are major + minor / 10 as Singles; a small margin keeps 1.1 from
// falling below 1.1 by rounding.
bool Reaches(float have, float need) {
    return have + 1e-4f >= need;
}

void ShowCreateError(HRESULT hr, const std::string& errors) {
    if constexpr (!DeveloperBuild) return;
    if (hr == E_OUTOFMEMORY)
        ShowMessage("CreateEffectFromFile: Out of memory");
    else if (hr == D3DERR_INVALIDCALL)
        ShowMessage("CreateEffectFromFile: The method call is invalid.");
    else if (hr == D3DXERR_INVALIDDATA)
        ShowMessage("CreateEffectFromFile: The data is invalid.");
    else
        ShowMessage("Compile error in shader\n" + errors);
}

}  // namespace

// For a known kind whose file is missing, the path and versions are still filled in; only the
// result tells.
bool GetEffectFileName(std::uint8_t kind, std::string& path, float& vertexShader,
                       float& pixelShader) {
    if (kind > kMaxEffectKind) {
        path.clear();
        vertexShader = pixelShader = 0;
        return false;
    }
    const KindFile& k = kKinds[kind];
    path = ProgramFolder + "\\" + "Shader\\" + k.file;
    vertexShader = k.vertexShader;
    pixelShader = k.pixelShader;
    return FileExists(path);
}

// Compiles nothing, so LoadEffect can still fail after a true result.
bool EffectSupported(const TEngine& engine, std::uint8_t kind) {
    std::string path;
    float vs = 0, ps = 0;
    if (!GetEffectFileName(kind, path, vs, ps)) return false;
    return Reaches(engine.GetShaderVersion(false), vs) &&
           Reaches(engine.GetShaderVersion(true), ps);
}

std::int32_t FindEffect(const TEngine& engine, std::uint8_t kind, const std::string& technique) {
    // Empty slots in the list are skipped, and the returned index counts them.
    for (std::size_t i = 0; i < engine.Effects.size(); ++i) {
        const TEffectFile* e = engine.Effects[i];
        if (e && e->GetKind() == kind && e->GetFileName() == technique) return std::int32_t(i);
    }
    return -1;
}

HRESULT CreateEffectFromFile(IDirect3DDevice9* device, const std::string& path,
                             ID3DXEffect** effect, std::string* errors) {
    ID3DXBuffer* buffer = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(device, ResolvePath(path).c_str(), nullptr, nullptr,
                                           D3DXFX_NOT_CLONEABLE, nullptr, effect, &buffer);
    // Any text in the buffer is copied, whatever the result code; without a buffer the string ends
    // up empty.
    if (errors) {
        errors->clear();
        if (buffer && buffer->GetBufferPointer())
            errors->assign(static_cast<const char*>(buffer->GetBufferPointer()));
    }
    if (buffer) buffer->Release();
    return hr;
}

std::int32_t LoadEffect(TEngine& engine, std::uint8_t kind, const std::string& technique,
                        bool postProcess) {
    if (postProcess) {
        if (engine.PostEffect && engine.PostEffect->GetKind() == kind &&
            engine.PostEffect->GetFileName() == technique)
            return 0;
    } else {
        std::int32_t found = FindEffect(engine, kind, technique);
        if (found >= 0) return found;
    }
    std::string path;
    float vs = 0, ps = 0;
    if (!GetEffectFileName(kind, path, vs, ps)) return -1;
    if (!Reaches(engine.GetShaderVersion(false), vs) || !Reaches(engine.GetShaderVersion(true), ps))
        return -1;
    if (!engine.Device) return -1;

    ID3DXEffect* fx = nullptr;
    std::string errors;
    HRESULT hr = CreateEffectFromFile(engine.Device, path, &fx, &errors);
    if (FAILED(hr) || !fx) {
        ShowCreateError(hr, errors);
        return -1;
    }
    // The effect file takes its own reference; the loader's goes below.
    auto* file = new TEffectFile(fx, kind, technique);
    // The count goes from 1 at creation to 2 in the constructor and back to 1 here, leaving the
    // TEffectFile as sole owner.
    fx->Release();
    if (postProcess) {
        // The old post-process effect goes only once its successor is loaded, so a failed load
        // leaves it in use.
        delete engine.PostEffect;
        engine.PostEffect = file;
        engine.LogObject(25, -1);
        return 0;
    }
    return TEngine::PlaceInList(engine.Effects, file);
}
