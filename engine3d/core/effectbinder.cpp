/*
 * Copies drawing values into a D3DX effect, choosing each value by the number code of its table
 * entry. BindEffectParams picks the effect and the table, and a short-lived Binder sends each
 * entry to the helper for its range of codes. Values come either from the parameter record or from
 * the engine: its matrices, cameras, lights, textures and projectors. Binding also uses the record
 * up: texture indices are marked as bound, held textures are released and SkipViewParams is reset.
 * Where a source is missing, some codes set a fallback and others leave the effect's old value.
 */
#include "engine3d/core/effectbinder.h"

#include "engine3d/core/camera.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/light.h"

#include <cstring>

TEffectParams EffectParams{};

namespace {

const D3DCOLORVALUE kBlack{0, 0, 0, 1};

// The codes that SkipViewParams suppresses: view, time, ambient and lights.
bool IsViewCode(std::uint8_t code) {
    // The world matrices 19 and 20 are in this set, so a draw with a new world must leave
    // SkipViewParams off. The camera position, codes 24 and 25, is not in it and is still set.
    return (code >= 17 && code <= 20) || code == 22 || code == 23 || code == 26 || code == 30 ||
           code == 31 || (code >= 37 && code <= 53);
}

// Null stands both for an index outside the list and for an empty slot, so callers need a single
// check.
template <class T>
T* Slot(const std::vector<T*>& list, std::int32_t index) {
    if (index < 0 || std::size_t(index) >= list.size()) return nullptr;
    return list[std::size_t(index)];
}

IDirect3DBaseTexture9* TextureOf(const TEngine& engine, std::int32_t index) {
    const TTexture* t = Slot(engine.Textures, index);
    return t ? t->Texture : nullptr;
}

// One binding: the effect, the record and what the engine gives.
class Binder {
public:
    Binder(TEngine& engine, ID3DXEffect* fx, TEffectParams& p) : engine_(engine), fx_(fx), p_(p) {}

    // The ranges are tested in rising order, so each branch only needs its upper end. Code 7 fails
    // the first test, passes the second and sends Vectors[2]. A code above 76 sets nothing.
    void Bind(const TEffectParam& entry) {
        const std::uint8_t code = entry.Code;
        if (p_.SkipViewParams && IsViewCode(code)) return;
        const D3DXHANDLE h = entry.Handle;
        if (code <= 4) {
            Float(h, p_.Scalars[code]);
        } else if (code <= 9) {
            // The byte counts are those of packed floats: 12 for three, 16 for four.
            Value(h, &p_.Vectors[code - 5], 12);
        } else if (code <= 12) {
            Matrix(h, p_.Matrices[code - 10]);
        } else if (code <= 15) {
            Value(h, &p_.Colours[code - 13], 16);
        } else if (code == 16) {
            if (h) fx_->SetBool(h, p_.BoolValue);
        } else if (code <= 36) {
            BindObject(code, h);
        } else if (code <= 44) {
            // Takes the whole entry, because light codes use the handles of array elements as well
            // as the plain one.
            BindLightSource(entry);
        } else if (code <= 53) {
            BindSceneLight(code, h);
        } else if (code <= 68) {
            BindTextureCode(code, h);
        } else if (code <= 76) {
            BindProjector(code, h);
        }
    }

private:
    void Float(D3DXHANDLE h, float v) {
        // A null handle means there is no parameter to set, so the value is passed over.
        if (h) fx_->SetFloat(h, v);
    }
    void Value(D3DXHANDLE h, const void* data, UINT bytes) {
        if (h) fx_->SetValue(h, data, bytes);
    }
    void Matrix(D3DXHANDLE h, const D3DMATRIX& m) {
        if (!h) return;
        const D3DXMATRIX x(m);
        fx_->SetMatrix(h, &x);
    }
    void Texture(D3DXHANDLE h, IDirect3DBaseTexture9* t) {
        if (h) fx_->SetTexture(h, t);
    }

    TD3DVector CameraPosition() const {
        const TKamera* cam = Slot(engine_.Cameras, engine_.CurrentCamera);
        // Without a current camera the world's origin stands in.
        return cam ? cam->Position : TD3DVector(0, 0, 0);
    }

    // Codes 17..36: matrices, camera, pairs, time, ambient and material.
    void BindObject(std::uint8_t code, D3DXHANDLE h) {
        if (!h) return;
        D3DXMATRIX m;
        switch (code) {
            case 17:
                // Direct3D multiplies row vectors from the left, so the order is world, view,
                // projection. D3DX lets the result overwrite one of its inputs, as the second step
                // does.
                D3DXMatrixMultiply(&m, &p_.World, &engine_.View);
                D3DXMatrixMultiply(&m, &m, &engine_.Projection);
                Matrix(h, m);
                break;
            case 18:
                D3DXMatrixMultiply(&m, &p_.World, &engine_.View);
                Matrix(h, m);
                break;
            case 19:
                Matrix(h, p_.World);
                break;
            case 20:
                // A singular world (a zero scale) sets nothing.
                if (D3DXMatrixInverse(&m, nullptr, &p_.World)) {
                    // The transposed inverse keeps normals at right angles to surfaces under
                    // uneven scaling: a world that doubles x halves the x of a normal.
                    D3DXMatrixTranspose(&m, &m);
                    Matrix(h, m);
                }
                break;
            case 22:
                Matrix(h, engine_.View);
                break;
            case 23:
                // The inverse view leads from camera space back to the world. A view that cannot
                // be inverted leaves the parameter as it is.
                if (D3DXMatrixInverse(&m, nullptr, &engine_.View)) Matrix(h, m);
                break;
            case 24: {
                const TD3DVector pos = CameraPosition();
                Value(h, &pos, 12);
                break;
            }
            case 25: {
                // The fourth component 1 marks a point, so that matrices with a translation move
                // it.
                const TD3DVector4 pos = MakeVector4(CameraPosition(), 1);
                Value(h, &pos, 16);
                break;
            }
            case 26:
                Matrix(h, engine_.Projection);
                break;
            case 27:
            case 28:
            case 29:
                // Codes 27 to 29 take Pairs[0] to Pairs[2], two floats each.
                Value(h, &p_.Pairs[code - 27], 8);
                break;
            case 30:
                Float(h, float(engine_.TotalTime));
                break;
            case 31: {
                // Stays 0, black with alpha 0, when there is no device to ask.
                DWORD ambient = 0;
                if (engine_.Device) engine_.Device->GetRenderState(D3DRS_AMBIENT, &ambient);
                const float k = 1.0f / 255.0f;
                // The render state is packed as alpha, red, green, blue from the top byte down.
                // 0xFF804000 gives red 0.502, green 0.251, blue 0 and alpha 1.
                const D3DCOLORVALUE c{float((ambient >> 16) & 0xFF) * k,
                                      float((ambient >> 8) & 0xFF) * k, float(ambient & 0xFF) * k,
                                      float((ambient >> 24) & 0xFF) * k};
                Value(h, &c, 16);
                break;
            }
            case 32:
                Value(h, &p_.Material.Ambient, 16);
                break;
            case 33:
                Value(h, &p_.Material.Diffuse, 16);
                break;
            case 34:
                Value(h, &p_.Material.Emissive, 16);
                break;
            case 35:
                Value(h, &p_.Material.Specular, 16);
                break;
            case 36:
                Float(h, p_.Material.Power);
                break;
            default:  // 21 has no value
                break;
        }
    }

    // Codes 37..44 for one light source; a disabled one keeps its place and
    // direction and adds nothing.
    void SetLightMember(D3DXHANDLE h, std::uint8_t code, const TLightSource& l) {
        if (!h) return;
        switch (code) {
            case 37:
                Value(h, &l.Direction, 12);
                break;
            case 38:
                Value(h, &l.Position, 12);
                break;
            case 39:
                // Black makes the light add nothing while the shader still runs over its place in
                // the array.
                Value(h, l.Enabled ? &l.Ambient : &kBlack, 16);
                break;
            case 40:
                Value(h, l.Enabled ? &l.Diffuse : &kBlack, 16);
                break;
            case 41:
                Value(h, l.Enabled ? &l.Specular : &kBlack, 16);
                break;
            case 42: {
                const float v = l.Enabled ? l.InnerAngle : 0;
                Value(h, &v, 4);
                break;
            }
            case 43: {
                const float v = l.Enabled ? l.OuterAngle : 0;
                Value(h, &v, 4);
                break;
            }
            case 44: {
                const float v = l.Enabled ? l.Range : 0;
                Value(h, &v, 4);
                break;
            }
            default:
                break;
        }
    }

    const TLightSource* LightSourceAt(std::int32_t place) const {
        // LightIndices must have an entry for each place asked for, 0 to 4. A negative or too
        // large index means that the place has no light.
        const std::int32_t i = p_.LightIndices[place];
        if (i < 0 || std::size_t(i) >= engine_.LightSources.size()) return nullptr;
        return &engine_.LightSources[std::size_t(i)];
    }

    void BindLightSource(const TEffectParam& entry) {
        // Without a list of lights the effect keeps the light values it already has.
        if (!p_.LightIndices) return;
        // A plain parameter (the single light of the parallax effect) takes
        // the light source of place 0, as element 0 of the array would.
        if (entry.Handle)
            if (const TLightSource* l = LightSourceAt(0))
                SetLightMember(entry.Handle, entry.Code, *l);
        // Place i of the list feeds element i of the effect's array. A place without a light is
        // skipped, so that element keeps its earlier value; a light that should go dark has to be
        // disabled, not dropped from the list.
        for (int i = 0; i < 5; ++i) {
            if (!entry.Elements[i]) continue;
            if (const TLightSource* l = LightSourceAt(i))
                SetLightMember(entry.Elements[i], entry.Code, *l);
        }
    }

    // Codes 45..53 from the first Direct3D light; without one they set
    // nothing (the drawing goes on with what the effect holds).
    void BindSceneLight(std::uint8_t code, D3DXHANDLE h) {
        // Only the first light of the engine's list is used here, however many there are.
        if (!h || engine_.Lights.empty() || !engine_.Lights[0]) return;
        const TD3DLight& l = *engine_.Lights[0];
        switch (code) {
            case 45:
                Value(h, &l.Direction, 12);
                break;
            case 46:
                Value(h, &l.Position, 12);
                break;
            case 47:
                Value(h, &l.Ambient, 16);
                break;
            case 48:
                Value(h, &l.Diffuse, 16);
                break;
            case 49:
                Value(h, &l.Specular, 16);
                break;
            case 50: {
                // The three factors, constant, linear and quadratic, travel as one vector of three
                // floats.
                const float a[3] = {l.Light.Attenuation0, l.Light.Attenuation1,
                                    l.Light.Attenuation2};
                Value(h, a, 12);
                break;
            }
            case 51:
                Float(h, l.Light.Falloff);
                break;
            case 52:
                Float(h, l.Light.Theta);
                break;
            case 53:
                Float(h, l.Light.Phi);
                break;
            default:
                break;
        }
    }

    // A texture-index field: bound once, then marked as bound. An index
    // beyond the list or on an empty slot draws with the default texture,
    // as a negative one does.
    void BindIndexed(D3DXHANDLE h, std::int32_t& index, bool cube) {
        // The effect still holds the texture from the earlier binding. To have one set again, the
        // caller must write a new index into the record.
        if (index == TextureAlreadyBound) return;
        IDirect3DBaseTexture9* t = nullptr;
        if (index >= 0) {
            if (cube) {
                // For cube maps the index counts in the engine's CubeMaps, not in its Textures.
                const TCubicEnv* c = Slot(engine_.CubeMaps, index);
                t = c ? c->CubeTexture : nullptr;
            } else {
                t = TextureOf(engine_, index);
            }
        }
        Texture(h, t ? t : engine_.DefaultTexture);
        // Marked even if the handle was null or the default texture was used. Index 3, for
        // example, binds Textures[3] once and is then skipped until it is rewritten.
        index = TextureAlreadyBound;
    }

    void BindTextureCode(std::uint8_t code, D3DXHANDLE h) {
        switch (code) {
            case 54:
                BindIndexed(h, p_.TextureIndex, false);
                break;
            case 55:
                BindIndexed(h, p_.NormalMapIndex, false);
                break;
            case 56:
                BindIndexed(h, p_.HeightMapIndex, false);
                break;
            case 64:
                BindIndexed(h, p_.CubeMapIndex, true);
                break;
            case 65:
            case 66:
            case 67:
            case 68: {
                ComPtr<IDirect3DTexture9>& ref = p_.Textures[code - 65];
                // An empty reference leaves the effect's texture alone instead of clearing it.
                if (!ref) break;
                Texture(h, ref.get());
                // The effect holds its own reference once the texture is set, so the record's can
                // go at once. A second entry with the same code would find it empty.
                ref.reset();
                break;
            }
            default:
                // Codes 58 to 63 use MapIndices[0] to MapIndices[5].
                if (code >= 58 && code <= 63) BindIndexed(h, p_.MapIndices[code - 58], false);
                break;  // 57 has no value
        }
    }

    // Codes 69..76. The projector's colours and spot power are its placement
    // values: ambient, diffuse and specular (r, g, b, a each), then the power.
    void BindProjector(std::uint8_t code, D3DXHANDLE h) {
        if (!h) return;
        // Without a projector, place and direction become zero and the texture becomes the default
        // one, while the matrix, colours and power keep what the effect holds.
        const TProjector* pr = Slot(engine_.Projectors, p_.ProjectorIndex);
        const TD3DVector zero(0, 0, 0);
        switch (code) {
            case 69:
                Value(h, pr ? &pr->Position : &zero, 12);
                return;
            case 70:
                Value(h, pr ? &pr->Direction : &zero, 12);
                return;
            case 72: {
                IDirect3DBaseTexture9* t = pr ? TextureOf(engine_, pr->TextureIndex) : nullptr;
                Texture(h, t ? t : engine_.DefaultTexture);
                return;
            }
            default:
                break;
        }
        if (!pr) return;
        if (code == 71) {
            D3DXMATRIX m;
            // Takes a vertex of the object straight into the projector's clip space, as code 17
            // does for the camera.
            D3DXMatrixMultiply(&m, &p_.World, &pr->View);
            D3DXMatrixMultiply(&m, &m, &pr->Projection);
            Matrix(h, m);
        } else if (code <= 75) {
            float c[4];
            // Codes 73, 74 and 75 start at elements 0, 4 and 8. The bytes are copied as they
            // stand, without a numeric conversion.
            std::memcpy(c, &pr->Placement[(code - 73) * 4], sizeof c);
            Value(h, c, 16);
        } else {
            float power;
            // Element 12 follows the three colours of four values each.
            std::memcpy(&power, &pr->Placement[12], sizeof power);
            Value(h, &power, 4);
        }
    }

    TEngine& engine_;
    ID3DXEffect* fx_;
    TEffectParams& p_;
};

}  // namespace

TEffectFile* EffectFileAt(const TEngine& engine, std::int32_t index) {
    return Slot(engine.Effects, index);
}

// Binds one record to its effect in the order of the table. The record is changed on the way, so
// the caller has to fill in its textures again before the next draw that needs other ones.
void BindEffectParams(TEngine& engine, TEffectParams* params, const TArrEffectParam* subset,
                      bool postProcess) {
    // These early returns leave the record untouched: its textures stay held and SkipViewParams
    // stays as it was.
    if (!params || params->EffectIndex == -1) return;
    // For post-processing the index does not choose the effect, but it must still differ from -1
    // to get this far.
    TEffectFile* file = postProcess ? engine.PostEffect : EffectFileAt(engine, params->EffectIndex);
    if (!file || !file->Effect) return;
    // A null or empty subset means the effect's full table.
    const TArrEffectParam& table = subset && !subset->empty() ? *subset : file->GetParams();
    Binder binder(engine, file->Effect, *params);
    for (const TEffectParam& entry : table) binder.Bind(entry);
    // References the table had no code for go too: a render target held here
    // would keep the device from being reset.
    for (ComPtr<IDirect3DTexture9>& ref : params->Textures) ref.reset();
    // The skip holds for one binding only; a caller that wants it again must set it before each
    // call.
    params->SkipViewParams = false;
}
