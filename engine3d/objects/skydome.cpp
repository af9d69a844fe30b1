// The sky dome: its strip of cells from the pole to the rim, the seam
// correction of the texture's u jump, and the draw around the eye.
#include "engine3d/objects/scenery.h"

#include "engine3d/objects/engineaccess.h"

#include <cmath>
#include <numbers>

namespace {

struct TSkyVertex {
    float x, y, z;
    D3DCOLOR Diffuse;
    float tu, tv;
};
static_assert(sizeof(TSkyVertex) == 24);

constexpr DWORD SkyFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int StepDegrees = 10;
constexpr double Radius = 750.0;

// Raises whichever of two coordinates lies more than Limit below the other
// by one, so that a triangle over the texture's jump samples on across it.
void Lift(float& a, float& b, float limit) {
    if (a - b > limit) b += 1;
    if (b - a > limit) a += 1;
}

void CorrectSeams(TSkyVertex* v, std::int32_t count) {
    for (std::int32_t k = 0; k + 2 < count; ++k) {
        TSkyVertex &p = v[k], &q = v[k + 1], &r = v[k + 2];
        Lift(p.tu, q.tu, 0.9f);
        Lift(p.tu, r.tu, 0.9f);
        Lift(q.tu, r.tu, 0.9f);
        Lift(p.tv, q.tv, 0.8f);
        Lift(p.tv, r.tv, 0.8f);
        Lift(q.tv, r.tv, 0.8f);
    }
}

// Vertex at (phi, theta) degrees from the pole and around the axis. The
// angles are singles in radians: 270 degrees lies a hair past three quarter
// turns, so the texture's jump falls on the far side of that meridian.
TSkyVertex DomeVertex(int phi, int theta, D3DCOLOR colour) {
    const double f = float(phi * std::numbers::pi / 180.0);
    const double t = float(theta * std::numbers::pi / 180.0);
    TSkyVertex v{};
    v.x = float(Radius * std::sin(f) * std::cos(t));
    v.y = float(Radius * std::sin(f) * std::sin(t));
    v.z = float(Radius * std::cos(f));
    v.Diffuse = colour;
    const TD3DVector n = VecNormalize(TD3DVector(v.x, v.y, v.z));
    v.tu = float(std::atan2(double(n.x), double(n.y)) / (2 * std::numbers::pi) + 0.5);
    v.tv = float(std::asin(double(n.z)) / std::numbers::pi + 0.5);
    return v;
}

}  // namespace

TD3DSkyDome::TD3DSkyDome(const std::string& textureName) : TRenderobject(0, 22) {
    try {
        Build(textureName);
    } catch (...) {
        // Construction ends where it failed; the dome then draws nothing.
        SkyTexture = -1;
    }
}

TD3DSkyDome::~TD3DSkyDome() {
    ReleaseAndClear(VertexBuffer);
    BaseTexCoords.clear();
}

void TD3DSkyDome::Build(const std::string& textureName) {
    VertexColor = 0xFFFFFFFF;
    SetPosition(D3DVECTOR{0, -10, 0});
    SetScale(D3DVECTOR{0.1f, 0.1f, 0.1f});
    SetRotation(D3DVECTOR{-std::numbers::pi_v<float> / 2, 0, 0});
    NumVertices = VertexTotal;
    BaseTexCoords.assign(std::size_t(NumVertices), TTexCoord{0, 0});
    IDirect3DDevice9* d = EngineDevice();
    if (!d || FAILED(d->CreateVertexBuffer(UINT(NumVertices) * sizeof(TSkyVertex), 0, 0,
                                           D3DPOOL_MANAGED, &VertexBuffer, nullptr))) {
        VertexBuffer = nullptr;
        SkyTexture = -1;
        return;
    }
    void* data = nullptr;
    if (SUCCEEDED(VertexBuffer->Lock(0, 0, &data, 0)) && data) {
        auto* v = static_cast<TSkyVertex*>(data);
        std::int32_t k = 0;
        for (int phi = 0; phi < 90; phi += StepDegrees)
            for (int theta = 0; theta < 360; theta += StepDegrees) {
                v[k++] = DomeVertex(phi, theta, VertexColor);
                v[k++] = DomeVertex(phi + StepDegrees, theta, VertexColor);
                v[k++] = DomeVertex(phi, theta + StepDegrees, VertexColor);
                v[k++] = DomeVertex(phi + StepDegrees, theta + StepDegrees, VertexColor);
            }
        CorrectSeams(v, NumVertices);
        for (std::int32_t i = 0; i < NumVertices; ++i)
            BaseTexCoords[std::size_t(i)] = TTexCoord{v[i].tu, v[i].tv};
        VertexBuffer->Unlock();
    }
    SkyTexture = GameEngine ? GameEngine->LoadTexture(textureName, false, 0) : -1;
}

void TD3DSkyDome::SetRotationSpeed(float speed) {
    SetRotationAnimation(D3DVECTOR{0, speed, 0}, D3DVECTOR{0, 0, 0});
}

void TD3DSkyDome::SetTextureScale(float u, float v) {
    void* data = nullptr;
    if (!VertexBuffer || FAILED(VertexBuffer->Lock(0, 0, &data, 0)) || !data) return;
    auto* p = static_cast<TSkyVertex*>(data);
    for (std::int32_t i = 0; i < NumVertices; ++i) {
        p[i].tu = BaseTexCoords[std::size_t(i)].u * u;
        p[i].tv = BaseTexCoords[std::size_t(i)].v * v;
    }
    VertexBuffer->Unlock();
}

void TD3DSkyDome::SetColor(D3DCOLOR colour) {
    void* data = nullptr;
    if (!VertexBuffer || FAILED(VertexBuffer->Lock(0, 0, &data, 0)) || !data) return;
    auto* p = static_cast<TSkyVertex*>(data);
    for (std::int32_t i = 0; i < NumVertices; ++i) p[i].Diffuse = colour;
    VertexBuffer->Unlock();
}

std::int32_t TD3DSkyDome::Render() {
    IDirect3DDevice9* d = EngineDevice();
    IDirect3DTexture9* texture = EngineTexture(SkyTexture);
    if (!d || !VertexBuffer || !texture) return 0;
    DWORD lighting = TRUE;
    d->GetRenderState(D3DRS_LIGHTING, &lighting);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Drawn as if the eye stood at the origin: it follows the camera's moves
    // and turns with its turns.
    D3DXMATRIX view;
    d->GetTransform(D3DTS_VIEW, &view);
    D3DXMATRIX centred = view;
    centred._41 = centred._42 = centred._43 = 0;
    d->SetTransform(D3DTS_VIEW, &centred);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetTexture(0, texture);
    d->SetTransform(D3DTS_WORLD, &World);
    d->SetFVF(SkyFVF);
    d->SetStreamSource(0, VertexBuffer, 0, sizeof(TSkyVertex));
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, UINT(NumVertices - 2));
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_LIGHTING, lighting);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    return NumVertices;
}
