// The render-object base's appearance: material, colour, normal, height and
// environment maps, the lighting and wireframe switches, attached effects
// and the effect-parameter record.
#include "engine3d/core/renderobject.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/effectlist.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"

namespace {

// Render-option bits of the pass being drawn.
constexpr std::uint8_t OptionEnvironmentMapsOff = 1 << RenderNoEnvironmentMaps;
constexpr std::uint8_t OptionMapsOff = 1 << RenderNoNormalMaps;
constexpr std::uint8_t OptionEffectsOff = 1 << RenderNoEffects;

bool HoldsTexture(std::int32_t index) {
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->Textures.size()) return false;
    const TTexture* t = GameEngine->Textures[std::size_t(index)];
    return t && t->Texture;
}

bool HoldsCubeMap(std::int32_t index) {
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->CubeMaps.size()) return false;
    const TCubicEnv* c = GameEngine->CubeMaps[std::size_t(index)];
    return c && c->CubeTexture;
}

std::int32_t CachedTexture(const std::string& name) {
    return GameEngine ? GameEngine->LoadTexture(name, false, 0) : -1;
}

}  // namespace

void TRenderobject::SetMaterial(const D3DMATERIAL9& m) {
    Material = m;
    BaseMaterial = m;
}

// ---- Maps -------------------------------------------------------------------------

void TRenderobject::SetTexture(std::int32_t index) {
    TextureIndex = HoldsTexture(index) ? index : -1;
}

bool TRenderobject::SetNormalMap(std::int32_t index) {
    NormalMapIndex = HoldsTexture(index) ? index : -1;
    UseNormalMap = NormalMapIndex > -1;
    return UseNormalMap;
}

bool TRenderobject::SetHeightMap(std::int32_t index) {
    HeightMapIndex = HoldsTexture(index) ? index : -1;
    UseHeightMap = HeightMapIndex > -1;
    return UseHeightMap;
}

void TRenderobject::SetEnvironmentMap(std::int32_t index) {
    EnvironmentMapIndex = HoldsCubeMap(index) ? index : -1;
}

void TRenderobject::LoadTexture(const std::string& name) {
    SetTexture(CachedTexture(name));
}

void TRenderobject::LoadNormalMap(const std::string& name) {
    SetNormalMap(CachedTexture(name));
}

void TRenderobject::LoadHeightMap(const std::string& name) {
    SetHeightMap(CachedTexture(name));
}

// A cube map that cannot be made gives -1 from the factory, which raises
// nothing.
void TRenderobject::LoadEnvironmentMap(const std::string& name) {
    SetEnvironmentMap(GameEngine ? GameEngine->AddCubicEnv(name, false) : -1);
}

// ---- Switches ---------------------------------------------------------------------

void TRenderobject::SetSpecular(bool on) {
    Specular = on;
}

void TRenderobject::SetWireframe(bool on) {
    Wireframe = on;
}

// ---- Effects ----------------------------------------------------------------------

bool TRenderobject::AddEffect(std::uint8_t kind, const std::string& technique) {
    if (!GameEngine) return false;
    bool attached = false;
    for (std::int32_t index : Effects) {
        const TEffectFile* e = EffectFileAt(*GameEngine, index);
        if (e && e->GetKind() == kind && e->GetFileName() == technique) {
            attached = true;
            break;
        }
    }
    if (!attached) {
        const std::int32_t index = LoadEffect(*GameEngine, kind, technique, false);
        if (index >= 0) {
            Effects.push_back(index);
            if (TEffectFile* e = EffectFileAt(*GameEngine, index)) ++e->Users;
            attached = true;
        }
    }
    if (attached && (kind == 3 || kind == 4)) UseNormalMap = true;
    return attached;
}

// An object that was lit by a lighting effect keeps the device's lighting on
// once it draws without it.
void TRenderobject::UpdateEffectState() {
    if (GameEngine)
        for (std::int32_t index : Effects)
            if (const TEffectFile* e = EffectFileAt(*GameEngine, index))
                if (e->GetKind() >= 2 && e->GetKind() <= 4) Specular = true;
    UseNormalMap = false;
    ClearEffectList();
}

void TRenderobject::ClearEffectList() {
    if (GameEngine)
        for (std::int32_t index : Effects)
            if (TEffectFile* e = EffectFileAt(*GameEngine, index)) --e->Users;
    Effects.clear();
}

// The option bit tested here is the one the frame sets for the mirror pass:
// objects show in the mirror without their effects, a cheaper reflection.
// Kept as it is.
bool TRenderobject::UseEffect() const {
    return !Effects.empty() && !(GameEngine && (GameEngine->RenderOptions & OptionEffectsOff));
}

void TRenderobject::PrepareEffectParams() {
    TEffectParams& p = EffectParams;
    p = TEffectParams{};
    if (!Effects.empty()) {
        p.EffectIndex = Effects[0];
        if (GameEngine)
            if (const TEffectFile* e = EffectFileAt(*GameEngine, Effects[0]))
                p.Technique = e->GetFileName();
    }
    const std::uint8_t options = GameEngine ? GameEngine->RenderOptions : 0;
    p.World = World;
    p.Material = Material;
    p.TextureIndex = TextureIndex;
    p.NormalMapIndex = (options & OptionMapsOff) ? -1 : NormalMapIndex;
    p.HeightMapIndex = (options & OptionMapsOff) ? -1 : HeightMapIndex;
    p.CubeMapIndex = (options & OptionEnvironmentMapsOff) ? -1 : EnvironmentMapIndex;
    p.LightIndices = LightIndices;
    p.ProjectorIndex = ProjectorIndex;
    p.Pairs[0] = D3DXVECTOR2(ParallaxScale, ParallaxBias);
}
