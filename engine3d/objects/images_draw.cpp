// The image quad's device side: its two state blocks, the states around a
// run of draws, the draw itself (through an effect or fixed function) and
// its world matrix with the billboard turns.
#include "engine3d/objects/images.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/core/effectparams.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/engineaccess.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws the quad between two state blocks that hold the same set of states. SavedBlock captures
// the device's current values, DrawBlock then applies the image's own, and EndDraw applies
// SavedBlock again. Render brackets itself with this pair unless Batched is set, draws through the
// first effect, and falls back to fixed function when no pass drew. UpdateMatrix works apart from
// the device: it turns billboards to the current camera and builds the World matrix that the
// fixed-function draw hands over.
constexpr float Pi = 3.1415927f;
constexpr DWORD ImageFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// 0x002 + 0x010 + 0x040 + 0x100: position, normal, diffuse colour and one texture coordinate pair.
// Vertices are passed raw to the device, so their layout must match this order.
static_assert(ImageFVF == 0x152);

// The states of one blend mode, recorded between Begin and EndStateBlock.
void SetBlendStates(IDirect3DDevice9* d, std::uint8_t blendMode) {
    // Puts the texture stages into the block: capturing then saves the bound textures and applying
    // DrawBlock unbinds them.
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    // The early return leaves alpha test, stencil, stage operations and samplers out of an opaque
    // image's blocks, so neither block touches them.
    if (blendMode == ImageOpaque) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        return;
    }
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Texture alpha times vertex alpha weighs the source: at 0.25 the pixel is a quarter image and
    // three quarters background. The additive branch adds the full colour, and there alpha only
    // decides the alpha test below.
    if (blendMode == ImageAlphaBlend) {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    } else if (blendMode == ImageAdditive) {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    // Drops nearly transparent pixels: alpha 7 of 255 is discarded, 8 is drawn.
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    for (DWORD stage = 0; stage < 3; ++stage) {
        d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    }
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

// Between Begin and End the device records state calls instead of executing them, so recording
// does not disturb the current states.
HRESULT RecordBlock(IDirect3DDevice9* d, std::uint8_t blendMode, IDirect3DStateBlock9** block) {
    HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    SetBlendStates(d, blendMode);
    return d->EndStateBlock(block);
}

}  // namespace

// ---- State blocks ---------------------------------------------------------------------

void TD3DImage::ReleaseStateBlocks() {
    ReleaseAndClear(DrawBlock);
    ReleaseAndClear(SavedBlock);
}

// The old blocks go first, since recording overwrites both pointers. Afterwards either both blocks
// exist or neither does. Without a device that is S_OK with both null, which BeginDraw and EndDraw
// accept.
HRESULT TD3DImage::RecordStateBlock() {
    ReleaseStateBlocks();
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return S_OK;
    HRESULT hr = RecordBlock(d, BlendMode, &SavedBlock);
    if (SUCCEEDED(hr)) hr = RecordBlock(d, BlendMode, &DrawBlock);
    if (FAILED(hr)) ReleaseStateBlocks();
    return hr;
}

HRESULT TD3DImage::Restore() {
    if (FAILED(TRenderobject::Restore())) return E_FAIL;
    return RecordStateBlock();
}

// Direct3D 9 cannot reset a device while state blocks are alive, so they are freed here and
// recorded again by Restore. When the base class fails, they are kept.
HRESULT TD3DImage::Release() {
    if (FAILED(TRenderobject::Release())) return E_FAIL;
    ReleaseStateBlocks();
    return S_OK;
}

// ---- Drawing ----------------------------------------------------------------------------

void TD3DImage::BeginDraw() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return;
    d->SetFVF(ImageFVF);
    // Capture must come before Apply, or SavedBlock would save the image's own states as the ones
    // to put back.
    if (SavedBlock) SavedBlock->Capture();
    if (DrawBlock) DrawBlock->Apply();
    // Has to follow Apply, because a blended image's block sets both directions to clamp.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU,
                       TextureScaleU == 1.0f ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV,
                       TextureScaleV == 1.0f ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    // Cull mode is in neither block, so it is kept by hand; the preset value stands if the device
    // cannot report its state.
    SavedCullMode = D3DCULL_CCW;
    d->GetRenderState(D3DRS_CULLMODE, &SavedCullMode);
    if (TwoSided && SavedCullMode != D3DCULL_NONE) d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Blended quads are still tested against depth but leave none, so things drawn later behind
    // them are not cut out.
    if (BlendMode != ImageOpaque) d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    if (Wireframe) {
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}

void TD3DImage::EndDraw() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return;
    // The block goes first because it also rebinds the captured textures; stage 0 is cleared after
    // it. The states set below get fixed values, whatever they were before BeginDraw.
    if (SavedBlock) SavedBlock->Apply();
    d->SetRenderState(D3DRS_CULLMODE, SavedCullMode);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetTexture(0, nullptr);
}

std::int32_t TD3DImage::Render() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return RenderResult = 0;
    std::int32_t drawn = 0;
    if (!Batched) BeginDraw();
    TEffectFile* file =
        UseEffect() && GameEngine ? EffectFileAt(*GameEngine, Effects.front()) : nullptr;
    if (file && file->Effect) {
        PrepareEffectParams();
        BindEffectParams(*GameEngine, &EffectParams, nullptr, false);
        ID3DXEffect* fx = file->Effect;
        D3DXHANDLE technique = fx->GetTechniqueByName(EffectParams.Technique.c_str());
        UINT passes = 0;
        // A missing technique or a failing Begin leaves drawn at 0, which leads to the
        // fixed-function draw below.
        if (technique && SUCCEEDED(fx->SetTechnique(technique)) &&
            SUCCEEDED(fx->Begin(&passes, 0))) {
            for (UINT p = 0; p < passes; ++p) {
                // The result counts vertices of the quad, not of the passes: three successful
                // passes still give 4.
                if (SUCCEEDED(fx->BeginPass(p)) &&
                    SUCCEEDED(
                        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Vertices, sizeof(TVertexPNCT))))
                    drawn = 4;
                fx->EndPass();
            }
            fx->End();
        }
    }
    if (drawn == 0) {
        d->SetTransform(D3DTS_WORLD, &World);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetMaterial(&Material);
        // An index outside the list, or a removed texture, draws untextured.
        d->SetTexture(0, EngineTexture(TextureIndex));
        if (SUCCEEDED(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Vertices, sizeof(TVertexPNCT))))
            drawn = 4;
    }
    if (!Batched) EndDraw();
    RenderResult = drawn;
    return drawn;
}

// ---- The world matrix -------------------------------------------------------------------

void TD3DImage::UpdateMatrix() {
    if (BillboardMode != ImageFixed && GameEngine && GameEngine->CurrentCamera >= 0 &&
        std::size_t(GameEngine->CurrentCamera) < GameEngine->Cameras.size() &&
        GameEngine->Cameras[std::size_t(GameEngine->CurrentCamera)]) {
        const TD3DVector eye =
            GameEngine->Cameras[std::size_t(GameEngine->CurrentCamera)]->Position;
        const TD3DVector D = VecNormalize(eye - Position);
        // Height plays no part, only the ratio of z to x. A camera towards +x gives D.z / D.x = 0
        // and a yaw of -Pi / 2, which points the quad's local -z side at it.
        if (BillboardMode == ImageUpright) {
            // Straight over or under the position there is no direction to
            // turn to: the yaw stays.
            if (D.x > 0)
                Rotation.y = -std::atan(D.z / D.x) - Pi / 2;
            else if (D.x < 0)
                Rotation.y = -std::atan(D.z / D.x) + Pi / 2;
        } else if (BillboardMode == ImageTilted) {
            D3DXMatrixRotationYawPitchRoll(&RotationMatrix, Rotation.y, Rotation.x, Rotation.z);
            const D3DXVECTOR3 ax(1, 0, 0), bz(0, 0, 1);
            D3DXVECTOR3 A, B;
            D3DXVec3TransformNormal(&A, &ax, &RotationMatrix);
            D3DXVec3TransformNormal(&B, &bz, &RotationMatrix);
            const TD3DVector C = VecNormalize(VecCross(D, A));
            // Rounding can push the dot product just past 1, where acos returns NaN and would
            // spoil the whole matrix. With the clamp, pitch stays within -Pi / 2 to Pi / 2.
            float pitch = std::acos(std::clamp(VecDot(C, B), -1.0f, 1.0f)) - Pi / 2;
            if (C.y > 0) pitch = -pitch;
            Rotation.x = pitch;
        }
    }
    // Built after the billboard turn so that it uses the new angles; this replaces the matrix used
    // for the axes above.
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, Rotation.y, Rotation.x, Rotation.z);
    D3DXMatrixRotationQuaternion(&RotationMatrix, &q);
    D3DXMATRIX s, t, sr;
    // Vectors are rows, so scale applies first, then rotation, then translation: unrotated, x 0.5
    // at scale 2 and position 10 lands at 11. The z factor of 1 keeps the flat quad's matrix
    // invertible.
    D3DXMatrixScaling(&s, Scale.x, Scale.y, 1.0f);
    D3DXMatrixTranslation(&t, Position.x, Position.y, Position.z);
    D3DXMatrixMultiply(&sr, &s, &RotationMatrix);
    D3DXMatrixMultiply(&World, &sr, &t);
    D3DXMatrixInverse(&InverseWorld, nullptr, &World);
    // Corners 0 and 3 must be the quad's lowest and highest corners, or the box turns inside out.
    LocalBox.Min = Corners[0];
    LocalBox.Max = Corners[3];
    // The flat box's eight corners are the quad's four; the debug solids
    // follow there.
    UpdateBounds();
    MatrixDirty = false;
}
