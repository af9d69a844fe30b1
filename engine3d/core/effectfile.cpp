/*
 * Turns an effect's kind and technique name into a table of parameter handles tagged with codes.
 * The constructor takes a reference to the effect and runs LoadParameters, which picks one or more
 * of the static vocabularies by kind and passes each to Append, where the names are looked up.
 * GetParamsOfCodes later copies chosen entries out of the finished table. The handles belong to
 * the effect, so the table and copies of its entries are usable only while that effect lives.
 */
#include "engine3d/core/effectfile.h"

namespace {

// One entry of a vocabulary: a parameter name, or with member set a member
// of the elements of the array "lights".
struct Entry {
    // Looked up as written, dots included: D3DX resolves "material.ambient" to the member of the
    // struct parameter.
    const char* name;
    std::uint8_t code;
    // When set, the name is resolved inside each light element and the results go to
    // TEffectParam::Elements, while Handle stays null.
    bool member = false;
};

// Spellings differ between kinds but codes are shared: matWorldViewProj here and
// worldViewProjectionMatrix in kKind1 are both code 17, so the binder never needs to know the
// shader's own names.
const Entry kKind0[] = {{"matWorld", 19}, {"matWorldViewProj", 17}, {"time", 30}, {"Tex0", 54}};

// The single light of this kind has its own codes 45..53, apart from the 37..44 that kLighting and
// kKind4 use.
const Entry kKind1[] = {{"viewMatrix", 22},
                        {"worldViewProjectionMatrix", 17},
                        {"worldViewInverseTransposeMatrix", 21},
                        {"worldViewMatrix", 18},
                        {"globalAmbient", 31},
                        {"material.ambient", 32},
                        {"material.diffuse", 33},
                        {"material.specular", 35},
                        {"material.emissive", 34},
                        {"material.shininess", 36},
                        {"light.dir", 45},
                        {"light.pos", 46},
                        {"light.ambient", 47},
                        {"light.diffuse", 48},
                        {"light.specular", 49},
                        {"light.attenuation", 50},
                        {"light.falloff", 51},
                        {"light.theta", 52},
                        {"light.phi", 53},
                        {"colorMapTexture", 54}};

// Shared by kinds 2 and 3. A member entry stands for several shader parameters: "dir" covers
// lights[0].dir to lights[4].dir in a single table entry.
const Entry kLighting[] = {{"worldMatrix", 19},
                           {"worldViewProjectionMatrix", 17},
                           {"worldInverseTransposeMatrix", 20},
                           {"cameraPos", 24},
                           {"globalAmbient", 31},
                           {"material.ambient", 32},
                           {"material.diffuse", 33},
                           {"material.specular", 35},
                           {"material.emissive", 34},
                           {"material.shininess", 36},
                           {"dir", 37, true},
                           {"pos", 38, true},
                           {"ambient", 39, true},
                           {"diffuse", 40, true},
                           {"specular", 41, true},
                           {"spotInnerCone", 42, true},
                           {"spotOuterCone", 43, true},
                           {"radius", 44, true},
                           {"colorMapTexture", 54}};

// Kept apart from kLighting so that kind 3 gets code 55 and kind 2 does not.
const Entry kNormalMap[] = {{"normalMapTexture", 55}};

// Added only for the two projected techniques that LoadParameters compares by name.
const Entry kProjector[] = {{"gTex", 72},           {"gLightWVP", 71},       {"gLight.ambient", 73},
                            {"gLight.diffuse", 74}, {"gLight.spec", 75},     {"gLight.posW", 69},
                            {"gLight.dirW", 70},    {"gLight.spotPower", 76}};

// Codes 37..44 are plain struct members here, so they fill Handle, whereas the same codes in
// kLighting fill Elements.
const Entry kKind4[] = {{"worldMatrix", 19},
                        {"worldViewProjectionMatrix", 17},
                        {"worldInverseTransposeMatrix", 20},
                        {"cameraPos", 24},
                        {"scaleBias", 27},
                        {"globalAmbient", 31},
                        {"material.ambient", 32},
                        {"material.diffuse", 33},
                        {"material.specular", 35},
                        {"material.emissive", 34},
                        {"material.shininess", 36},
                        {"light.dir", 37},
                        {"light.pos", 38},
                        {"light.ambient", 39},
                        {"light.diffuse", 40},
                        {"light.specular", 41},
                        {"light.spotInnerCone", 42},
                        {"light.spotOuterCone", 43},
                        {"light.radius", 44},
                        {"colorMapTexture", 54},
                        {"normalMapTexture", 55},
                        {"heightMapTexture", 56}};

// Low codes are general slots whose meaning depends on the kind: code 0 is xWaveLength here,
// SunFactor in kKind6 and LODbias in kKind8. Whoever fills the record must know the kind.
const Entry kKind5[] = {{"xWorld", 19},        {"xView", 22},          {"xReflectionView", 10},
                        {"xProjection", 26},   {"xReflectionMap", 65}, {"xRefractionMap", 66},
                        {"xWaterBumpMap", 67}, {"xWaveLength", 0},     {"xWaveHeight", 1},
                        {"xCamPos", 24},       {"xTime", 30},          {"xWindForce", 2},
                        {"xWindDirection", 5}, {"xLightDirection", 6}};

// Codes 27 and 28 carry the two wave map offsets here, while kKind4 uses 27 for scaleBias.
const Entry kKind6[] = {{"World", 19},          {"WorldViewProj", 17}, {"WaterColor", 13},
                        {"SunDirection", 5},    {"SunColor", 14},      {"SunFactor", 0},
                        {"SunPower", 1},        {"EyePos", 24},        {"WaveMapOffset0", 27},
                        {"WaveMapOffset1", 28}, {"ReflectMap", 65},    {"RefractMap", 66},
                        {"WaveMap0", 67},       {"WaveMap1", 68},      {"TexScale", 2}};

const Entry kKind7[] = {{"view_position", 24}, {"view_proj_matrix", 17}};

// The same name need not mean the same code: view_position is 25 here but 24 in kKind7.
const Entry kKind8[] = {
    {"view_position", 25},  {"mViewProj", 17},     {"watercolour", 5}, {"LODbias", 0},
    {"sun_shininess", 1},   {"sun_strength", 2},   {"sun_vec", 6},     {"reflrefr_offset", 3},
    {"EnvironmentMap", 64}, {"FresnelMap", 58},    {"Heightmap", 59},  {"Normalmap", 60},
    {"Refractionmap", 61},  {"Reflectionmap", 62}, {"noiseXZ", 63},    {"mView", 22}};

const Entry kKind9[] = {
    {"world", 19}, {"wvp", 17}, {"worldIT", 20}, {"viewI", 23}, {"cubeMap", 64}};

const Entry kKind10[] = {{"sceneMapTexture", 65}, {"fTimer", 30}};

// The light-array elements whose members the table holds.
constexpr UINT kLightElements = 5;

// Adds exactly one table entry for each vocabulary entry, in the same order. A name the effect
// lacks is still added, with a null handle, so a reader of the table has to expect null handles.
template <std::size_t N>
void Append(ID3DXEffect* fx, TArrEffectParam& table, const Entry (&entries)[N]) {
    D3DXHANDLE lights = nullptr;
    for (const Entry& e : entries) {
        TEffectParam p;
        p.Code = e.code;
        if (!e.member) {
            p.Handle = fx->GetParameterByName(nullptr, e.name);
        } else {
            // The array is looked up at the first member entry and reused for the rest. Without a
            // "lights" array the loop below does not run and the elements stay null.
            if (!lights) lights = fx->GetParameterByName(nullptr, "lights");
            for (UINT i = 0; lights && i < kLightElements; ++i) {
                D3DXHANDLE element = fx->GetParameterElement(lights, i);
                // A shader may declare fewer lights: with an array of 3, index 3 gives null, so
                // Elements[0..2] are filled and the others stay null.
                if (!element) break;
                p.Elements[i] = fx->GetParameterByName(element, e.name);
            }
        }
        table.push_back(p);
    }
}

}  // namespace

// Numbers outside 0..79 are dropped, since bitset::set would throw on them: {5, 80, -1} gives a
// set holding 5 alone.
TEffectCodes EffectCodes(std::initializer_list<int> codes) {
    TEffectCodes set;
    for (int c : codes)
        if (c >= 0 && c < int(set.size())) set.set(std::size_t(c));
    return set;
}

// The added reference lets the caller release its own straight afterwards. A null effect is
// accepted and leaves the table empty.
TEffectFile::TEffectFile(ID3DXEffect* effect, std::uint8_t kind, const std::string& technique)
    : Effect(effect), Kind(kind), Technique(technique) {
    if (Effect) Effect->AddRef();
    LoadParameters();
}

TEffectFile::~TEffectFile() {
    Params.clear();
    if (Effect) Effect->Release();
    Effect = nullptr;
}

// The result is cleared first, so out must not be this object's own table. The test throws for
// codes of 80 or more; the vocabularies go no higher than 76.
void TEffectFile::GetParamsOfCodes(const TEffectCodes& codes, TArrEffectParam& out) const {
    out.clear();
    for (const TEffectParam& p : Params)
        if (codes.test(p.Code)) out.push_back(p);
}

// Gives up no reference: the object, its effect and its table all stay, ready for Restore.
HRESULT TEffectFile::Release() {
    return Effect ? Effect->OnLostDevice() : S_OK;
}

HRESULT TEffectFile::Restore() {
    return Effect ? Effect->OnResetDevice() : S_OK;
}

// Clearing first makes a repeated call rebuild the table rather than append to it.
void TEffectFile::LoadParameters() {
    Params.clear();
    if (!Effect) return;
    ID3DXEffect* fx = Effect;
    switch (Kind) {
        case 0:
            Append(fx, Params, kKind0);
            break;
        case 1:
            Append(fx, Params, kKind1);
            break;
        case 2:
            Append(fx, Params, kLighting);
            // The comparison is exact, so a technique spelt with different case gets no projector
            // entries.
            if (Technique == "PerPixelPointLightingProjected") Append(fx, Params, kProjector);
            break;
        case 3:
            Append(fx, Params, kLighting);
            Append(fx, Params, kNormalMap);
            if (Technique == "NormalMappingPointLightingProjected") Append(fx, Params, kProjector);
            break;
        case 4:
            Append(fx, Params, kKind4);
            break;
        case 5:
            Append(fx, Params, kKind5);
            break;
        case 6:
            Append(fx, Params, kKind6);
            break;
        case 7:
            Append(fx, Params, kKind7);
            break;
        case 8:
            Append(fx, Params, kKind8);
            break;
        case 9:
            Append(fx, Params, kKind9);
            break;
        case 10:
            Append(fx, Params, kKind10);
            break;
        default:
            break;
    }
}
