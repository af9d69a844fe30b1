// The planar mirror: its geometry and viewing frame, its render target,
// buffers and depth surface, the reflection camera of each frame and the
// blended quad.
#include "engine3d/objects/scenery.h"

#include "engine3d/core/cameraview.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/mirrortexels.h"
#include "engine3d/objects/models.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/d3dx9tex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

constexpr DWORD QuadFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr UINT MirrorStride = 32;

double ClampedAcos(float x) {
    return std::acos(std::clamp(double(x), -1.0, 1.0));
}

D3DXMATRIX FrameTurn(float angleY, float angleX) {
    D3DXMATRIX y, x, m;
    D3DXMatrixRotationY(&y, angleY);
    D3DXMatrixRotationX(&x, angleX);
    D3DXMatrixMultiply(&m, &y, &x);
    return m;
}

TD3DVector Transformed(const D3DVECTOR& p, const D3DMATRIX& m) {
    TD3DVector out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

// The edge length of the largest square texture the caps allow, 0 below 256.
std::int16_t TextureSide(const D3DCAPS9& caps) {
    for (int side : {2048, 1024, 512, 256})
        if (caps.MaxTextureWidth >= DWORD(side) && caps.MaxTextureHeight >= DWORD(side))
            return std::int16_t(side);
    return 0;
}

}  // namespace

TD3DEnvMirror::TD3DEnvMirror(const TD3DVector corners[4], const std::string& modelName) {
    TD3DVector p[4] = {corners[0], corners[1], corners[2], corners[3]};
    TEngine* engine = GameEngine;
    if (!modelName.empty() && engine) {
        ModelObject =
            engine->AddD3DObject(modelName, D3DVECTOR{-0.55f, 0.605f, -0.28f}, D3DVECTOR{0, 0, 0},
                                 D3DVECTOR{1, 1, 1}, 5, 0, 0, -1.0f, "");
        if (TRenderobject* o =
                ModelObject >= 0 ? engine->D3DObjects[std::size_t(ModelObject)] : nullptr) {
            ModelNumber = o->Info.Number;
            o->TRenderobject::SetScale(D3DVECTOR{0.052f, 0.052f, 0.052f});
            o->Visible = false;
            const TBoundingBox& b = o->WorldBox;
            p[0] = TD3DVector(b.MinX, p[0].y, b.MaxZ);
            p[1] = TD3DVector(b.MaxX, p[1].y, b.MaxZ);
            p[2] = TD3DVector(b.MaxX, p[2].y, b.MinZ);
            p[3] = TD3DVector(b.MinX, p[3].y, b.MinZ);
        } else {
            ModelObject = -1;
        }
    }
    Box.Min = Box.Max = p[0];
    for (const TD3DVector& c : p) ExtendBox(Box.Min, Box.Max, c);

    static const float uv[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    PlanePoint = p[0];
    EdgeDirection = VecNormalize(p[0] - p[3]);
    SideDirection = VecNormalize(p[3] - p[2]);
    Normal = VecNormalize(VecCross(p[3] - p[0], SideDirection));
    for (int i = 0; i < 4; ++i) Vertices[i] = MakeVertexPNTv(p[i], Normal, uv[i][0], uv[i][1]);

    // The viewing frame: the mirror's side as x, its up edge as y, the
    // normal as z; the other turn about y when the first leaves z behind.
    const float angleY = float(ClampedAcos(SideDirection.x));
    const float angleX = float(ClampedAcos(EdgeDirection.y));
    FrameRotation = FrameTurn(angleY, angleX);
    const TD3DVector thirdColumn(FrameRotation._13, FrameRotation._23, FrameRotation._33);
    if (VecDot(Normal, thirdColumn) < 0) FrameRotation = FrameTurn(-angleY, angleX);
    for (int i = 0; i < 4; ++i) {
        const TD3DVector c = Transformed(p[i], FrameRotation);
        CornerMatrix.m[i][0] = c.x;
        CornerMatrix.m[i][1] = c.y;
        CornerMatrix.m[i][2] = c.z;
        CornerMatrix.m[i][3] = 1.0f;
    }
    FarDistance = engine ? engine->FarPlane : 0;
    Hidden = false;
    D3DXPlaneFromPointNormal(&Plane, &PlanePoint, &Normal);
    D3DXMatrixReflect(&Reflection, &Plane);

    IDirect3DDevice9* d = EngineDevice();
    D3DCAPS9 caps{};
    if (!d || FAILED(d->GetDeviceCaps(&caps))) return;
    TextureWidth = TextureHeight = TextureSide(caps);
    if (TextureWidth == 0) return;
    try {
        if (RestoreDeviceObjects() != 0) throw std::runtime_error("Create Mirror failed");
    } catch (...) {
        RemoveModel();
        throw;
    }
    Valid = true;
}

TD3DEnvMirror::~TD3DEnvMirror() {
    TD3DEnvMirror::InvalidateDeviceObjects();
    RemoveModel();
}

TRenderobject* TD3DEnvMirror::Model() const {
    TEngine* e = GameEngine;
    if (!e || !TEngine::IsValidSlot(&e->D3DObjects, ModelObject)) return nullptr;
    TRenderobject* o = e->D3DObjects[std::size_t(ModelObject)];
    return o->Info.Number == ModelNumber ? o : nullptr;
}

// The hidden object goes with the mirror (unless someone removed it first).
void TD3DEnvMirror::RemoveModel() {
    if (Model()) GameEngine->RemoveObject(1, ModelObject);
    ModelObject = -1;
}

// ---- Device objects --------------------------------------------------------------

HRESULT TD3DEnvMirror::RestoreDeviceObjects() {
    try {
        if (CreateRenderTarget() && CreateBuffers()) return 0;
    } catch (...) {
        InvalidateDeviceObjects();
        throw;
    }
    InvalidateDeviceObjects();
    return 1;
}

HRESULT TD3DEnvMirror::InvalidateDeviceObjects() {
    DepthRects.Held = false;
    ReleaseAndClear(VertexBuffer);
    ReleaseAndClear(IndexBuffer);
    ReleaseAndClear(DepthSurface);
    ReleaseAndClear(RenderTexture);
    ReleaseAndClear(RenderSurface);
    ReleaseAndClear(SavedTarget);
    ReleaseAndClear(SavedDepth);
    return 0;
}

bool TD3DEnvMirror::CreateRenderTarget() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return false;
    D3DDISPLAYMODE mode{};
    d->GetDisplayMode(0, &mode);
    ReleaseAndClear(RenderTexture);
    if (FAILED(D3DXCreateTexture(d, UINT(TextureWidth), UINT(TextureHeight), 1,
                                 D3DUSAGE_RENDERTARGET, mode.Format, D3DPOOL_DEFAULT,
                                 &RenderTexture)) ||
        !RenderTexture) {
        RenderTexture = nullptr;
        return false;
    }
    ReleaseAndClear(RenderSurface);
    if (FAILED(RenderTexture->GetSurfaceLevel(0, &RenderSurface))) RenderSurface = nullptr;
    return RenderSurface != nullptr;
}

bool TD3DEnvMirror::CreateBuffers() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return false;
    ReleaseAndClear(VertexBuffer);
    ReleaseAndClear(IndexBuffer);
    TRenderobject* model = Model();
    if (!model) {
        VertexFormat = QuadFVF;
        VertexCount = 4;
        FaceCount = 2;
        if (FAILED(d->CreateVertexBuffer(sizeof(Vertices), 0, QuadFVF, D3DPOOL_MANAGED,
                                         &VertexBuffer, nullptr)) ||
            !VertexBuffer) {
            VertexBuffer = nullptr;
            throw std::runtime_error("Create Vertexbuffer for EnvMirror failed");
        }
        if (FAILED(d->CreateIndexBuffer(sizeof(Indices), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                        &IndexBuffer, nullptr)) ||
            !IndexBuffer) {
            IndexBuffer = nullptr;
            throw std::runtime_error("Create Indexbuffer for EnvMirror failed");
        }
        void* data = nullptr;
        if (SUCCEEDED(VertexBuffer->Lock(0, 0, &data, 0)) && data) {
            std::memcpy(data, Vertices, sizeof(Vertices));
            VertexBuffer->Unlock();
        }
        if (SUCCEEDED(IndexBuffer->Lock(0, 0, &data, 0)) && data) {
            std::memcpy(data, Indices, sizeof(Indices));
            IndexBuffer->Unlock();
        }
    } else {
        // The mesh's own buffers; only 32-byte vertices can be drawn.
        auto* object = static_cast<TD3DObject*>(model);
        const std::int32_t file = object->GetModelIndex();
        TXFile* x = TEngine::IsValidSlot(&GameEngine->XFiles, file)
                        ? GameEngine->XFiles[std::size_t(file)]
                        : nullptr;
        ID3DXMesh* mesh = x ? x->GetRootMesh() : nullptr;
        if (!mesh || mesh->GetNumBytesPerVertex() != MirrorStride) return false;
        if (FAILED(mesh->GetVertexBuffer(&VertexBuffer))) VertexBuffer = nullptr;
        if (FAILED(mesh->GetIndexBuffer(&IndexBuffer))) IndexBuffer = nullptr;
        if (!VertexBuffer || !IndexBuffer) return false;
        VertexFormat = mesh->GetFVF();
        VertexCount = mesh->GetNumVertices();
        FaceCount = mesh->GetNumFaces();
    }
    ReleaseAndClear(DepthSurface);
    if (!RenderSurface) return false;
    D3DSURFACE_DESC desc{};
    RenderSurface->GetDesc(&desc);
    if (FAILED(d->CreateDepthStencilSurface(desc.Width, desc.Height, D3DFMT_D16,
                                            D3DMULTISAMPLE_NONE, 0, FALSE, &DepthSurface,
                                            nullptr)) ||
        !DepthSurface) {
        DepthSurface = nullptr;
        throw std::runtime_error("CreateDepthStencilSurface in class D3DEnvMirror failed");
    }
    return true;
}

// ---- The reflection pass ---------------------------------------------------------

HRESULT TD3DEnvMirror::BeginReflection() {
    TEngine* e = GameEngine;
    IDirect3DDevice9* d = EngineDevice();
    // After a restore that failed there is nothing to draw into.
    if (!e || !d || !RenderSurface || !DepthSurface || !VertexBuffer || !IndexBuffer) return 1;
    if (!e->BoxInFrustum(Box)) return 1;
    std::memcpy(SavedFrustum, e->FrustumPlanes, sizeof(SavedFrustum));
    ReleaseAndClear(SavedTarget);
    if (FAILED(d->GetRenderTarget(0, &SavedTarget))) {
        SavedTarget = nullptr;
        return 1;
    }
    ReleaseAndClear(SavedDepth);
    if (FAILED(d->GetDepthStencilSurface(&SavedDepth))) {
        SavedDepth = nullptr;
        return 1;
    }
    if (e->CurrentCamera < 0 || std::size_t(e->CurrentCamera) >= e->Cameras.size() ||
        !e->Cameras[std::size_t(e->CurrentCamera)])
        return 1;
    const TD3DVector eye = e->Cameras[std::size_t(e->CurrentCamera)]->Position;
    const float dist = VecDot(eye - PlanePoint, Normal);
    if (!(dist > 0)) {
        Hidden = true;
        return 1;
    }
    Hidden = false;

    const TD3DVector reflected = Transformed(eye, Reflection);
    ReflectedEye = reflected;
    const TD3DVector t = Transformed(reflected, FrameRotation);
    D3DXMATRIX shift, corners;
    D3DXMatrixTranslation(&shift, -t.x, -t.y, -t.z);
    D3DXMatrixMultiply(&corners, &CornerMatrix, &shift);
    // A mirror facing straight up has no side axis from (0, 1, 0).
    const bool level = std::fabs(Normal.x) < 1e-6f && std::fabs(Normal.z) < 1e-6f;
    const D3DVECTOR up = level ? D3DVECTOR{0, 0, 1} : D3DVECTOR{0, 1, 0};
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &reflected, &eye, &up);
    float left = corners.m[0][0], right = left, bottom = corners.m[0][1], top = bottom;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, corners.m[i][0]);
        right = std::max(right, corners.m[i][0]);
        bottom = std::min(bottom, corners.m[i][1]);
        top = std::max(top, corners.m[i][1]);
    }
    D3DXMatrixPerspectiveOffCenterLH(&projection, left, right, bottom, top, dist, FarDistance);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetTransform(D3DTS_VIEW, &view);
    PassView = view;
    PassProjection = projection;
    ExtractFrustumPlanes(view, projection, e->FrustumPlanes);
    if (e->FrameShortcuts) {
        // The extracted near plane lies about halfway between the reflected
        // eye and the mirror, so that whatever stands below the mirror (the
        // table, the board) passes it and costs its vertices for no pixel.
        // The clipping plane is the mirror itself: what lies wholly behind
        // it, by more than a rounding margin, draws nothing.
        constexpr float Margin = 1e-3f;
        e->FrustumPlanes[5] =
            TD3DVector4(Normal.x, Normal.y, Normal.z, Margin - VecDot(PlanePoint, Normal));
    }

    HRESULT hr = d->SetRenderTarget(0, RenderSurface);
    if (SUCCEEDED(hr)) hr = d->SetDepthStencilSurface(DepthSurface);
    if (FAILED(hr)) {
        // No pass follows: the engine's own target, depth and frustum back.
        EndReflection();
        return hr;
    }
    d->SetTexture(0, nullptr);
    return hr;
}

void TD3DEnvMirror::EndReflection() {
    OpenedOn = false;
    IDirect3DDevice9* d = EngineDevice();
    if (d && ScissorSet) {
        d->SetScissorRect(&SavedScissor);
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, SavedScissorOn);
    }
    ScissorSet = false;
    if (d && SavedTarget) d->SetRenderTarget(0, SavedTarget);
    if (d && SavedDepth) d->SetDepthStencilSurface(SavedDepth);
    if (GameEngine) std::memcpy(GameEngine->FrustumPlanes, SavedFrustum, sizeof(SavedFrustum));
}

// ---- The reflection's clear and the texels the quad cannot read ---------------------

namespace {

// The rectangles' texels get depth z, colour writes off; the device's
// states are as they were afterwards.
void DrawDepth(IDirect3DDevice9* d, const std::vector<TTexelRect>& rects, float z) {
    // Pixel centres lie on whole coordinates: the edges half a texel off.
    struct TVertex {
        float x, y, z, rhw;
    };
    std::vector<TVertex> triangles;
    triangles.reserve(rects.size() * 6);
    for (const TTexelRect& r : rects) {
        const float u0 = float(r.U0) - 0.5f, u1 = float(r.U1) - 0.5f;
        const float v0 = float(r.V0) - 0.5f, v1 = float(r.V1) - 0.5f;
        for (const auto& [u, v] :
             {std::pair{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}})
            triangles.push_back({u, v, z, 1.0f});
    }
    if (triangles.empty()) return;

    static constexpr D3DRENDERSTATETYPE Saved[] = {
        D3DRS_ZENABLE,         D3DRS_ZWRITEENABLE,     D3DRS_ZFUNC,         D3DRS_COLORWRITEENABLE,
        D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_STENCILENABLE, D3DRS_CULLMODE,
        D3DRS_FOGENABLE,       D3DRS_SCISSORTESTENABLE};
    DWORD values[std::size(Saved)];
    for (std::size_t i = 0; i < std::size(Saved); ++i) d->GetRenderState(Saved[i], &values[i]);
    DWORD fvf = 0;
    d->GetFVF(&fvf);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    d->SetFVF(D3DFVF_XYZRHW);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(triangles.size() / 3), triangles.data(),
                       sizeof(TVertex));
    for (std::size_t i = 0; i < std::size(Saved); ++i) d->SetRenderState(Saved[i], values[i]);
    d->SetFVF(fvf);
}

// The rectangles' parts within the bounds.
std::vector<TTexelRect> ClippedRects(const std::vector<TTexelRect>& rects, const TTexelRect& b) {
    std::vector<TTexelRect> out;
    for (const TTexelRect& r : rects) {
        const TTexelRect c{std::max(r.U0, b.U0), std::max(r.V0, b.V0), std::min(r.U1, b.U1),
                           std::min(r.V1, b.V1)};
        if (c.U0 < c.U1 && c.V0 < c.V1) out.push_back(c);
    }
    return out;
}

std::int64_t Texels(const TTexelRect& r) {
    return std::int64_t(r.U1 - r.U0) * (r.V1 - r.V0);
}

}  // namespace

// The frustum's sides through the bounds' edges (a texel beyond them), so
// that the pass culls what cannot reach a texel within them.
void TD3DEnvMirror::NarrowFrustum(const TTexelRect& b) {
    TEngine* e = GameEngine;
    if (!e) return;
    const double w = TextureWidth, h = TextureHeight;
    const double x0 = 2.0 * (b.U0 - 1) / w - 1, x1 = 2.0 * (b.U1 + 1) / w - 1;
    const double y0 = 1 - 2.0 * (b.V1 + 1) / h, y1 = 1 - 2.0 * (b.V0 - 1) / h;
    // Clip coordinates within the window taken to -1 .. 1.
    D3DXMATRIX crop;
    D3DXMatrixIdentity(&crop);
    crop._11 = float(2 / (x1 - x0));
    crop._41 = float(-(x1 + x0) / (x1 - x0));
    crop._22 = float(2 / (y1 - y0));
    crop._42 = float(-(y1 + y0) / (y1 - y0));
    D3DXMATRIX projection;
    D3DXMatrixMultiply(&projection, &PassProjection, &crop);
    TFrustumPlanes planes;
    ExtractFrustumPlanes(PassView, projection, planes);
    for (int i = 0; i < 4; ++i) e->FrustumPlanes[std::size_t(i)] = planes[std::size_t(i)];
}

void TD3DEnvMirror::ClearReflection(D3DCOLOR colour, bool closeUnread) {
    TEngine* e = GameEngine;
    IDirect3DDevice9* d = EngineDevice();
    if (!e || !d) return;
    // A model's mesh has texture coordinates of its own.
    D3DSURFACE_DESC screen{};
    bool close = closeUnread && !Hidden && SavedTarget && !Model() && e->CurrentCamera >= 0 &&
                 std::size_t(e->CurrentCamera) < e->Cameras.size() &&
                 e->Cameras[std::size_t(e->CurrentCamera)] &&
                 SUCCEEDED(SavedTarget->GetDesc(&screen));
    if (close) {
        // The frame's view, which UpdateCamera sets only after this pass.
        const D3DXMATRIX view = CameraView(*e->Cameras[std::size_t(e->CurrentCamera)]);
        TDepthRects& k = DepthRects;
        if (!k.Valid || std::memcmp(&k.View, &view, sizeof view) != 0 ||
            std::memcmp(&k.Projection, &e->Projection, sizeof k.Projection) != 0 ||
            k.Screen.Width != screen.Width || k.Screen.Height != screen.Height) {
            k.View = view;
            k.Projection = e->Projection;
            k.Screen = screen;
            D3DXMATRIX viewProjection;
            D3DXMatrixMultiply(&viewProjection, &view, &e->Projection);
            // A quarter of a texel beyond the look-ups' reach, for their
            // rounding: the texture coordinates the rasteriser interpolates
            // and the ones worked out here differ by about a thousandth of a
            // texel.
            constexpr double Margin = 0.25;
            const int width = int(screen.Width), height = int(screen.Height);
            // Nothing outside the bounds is read: the pass is scissored to
            // them where they are less than the texture (a camera near the
            // board), and the depth drawn is kept within them.
            k.Bounds = ReadBounds(viewProjection, Vertices, width, height, TextureWidth,
                                  TextureHeight, Margin);
            const TTexelRect whole{0, 0, TextureWidth, TextureHeight};
            k.Scissor = Texels(k.Bounds) < Texels(whole);
            k.Rects = ClippedRects(ClosedBlocks(UnreadTexels(viewProjection, Vertices, width,
                                                             height, TextureWidth, TextureHeight,
                                                             Margin)),
                                   k.Bounds);
            // The depth drawn costs by its texels: where more than half are
            // closed (from the default camera about two thirds), the clear
            // closes everything and the rest is opened again.
            std::int64_t closed = 0;
            for (const TTexelRect& r : k.Rects) closed += Texels(r);
            k.Open = 2 * closed > Texels(k.Bounds);
            if (k.Open)
                k.Rects = ClippedRects(OpenBlocks(k.Rects, TextureWidth, TextureHeight), k.Bounds);
            k.Valid = true;
            k.Held = false;
            if (k.Open)
                Opened.Assign(k.Rects);
            else
                Opened.Clear();
        }
        close = !k.Rects.empty() || k.Open || k.Scissor;
    }
    const TDepthRects& k = DepthRects;
    const bool scissor = close && k.Scissor;
    auto scissorOn = [&] {
        d->GetRenderState(D3DRS_SCISSORTESTENABLE, &SavedScissorOn);
        d->GetScissorRect(&SavedScissor);
        const RECT r{k.Bounds.U0, k.Bounds.V0, k.Bounds.U1, k.Bounds.V1};
        d->SetScissorRect(&r);
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        ScissorSet = true;
        NarrowFrustum(k.Bounds);
    };
    // A scissored clear is a quad drawn over the bounds, about two and a
    // half times the whole texture's clear for each texel: only bounds of
    // less than a third of the texture are cleared alone.
    const bool clearWithin = scissor && 3 * Texels(k.Bounds) < std::int64_t(TextureWidth) * TextureHeight;
    if (clearWithin) scissorOn();
    // The mirror's depth surface (D16) has no stencil to clear.
    // In the opening form the closed texels keep depth 0 from one pass to
    // the next (only a fragment at depth 0 passes there): while the
    // rectangles stay, the colour alone is cleared (half the clear's cost)
    // and the opening gives the opened texels depth 1 again. The depth of
    // texels the quad cannot read changes what is shaded, never a picture.
    const bool open = close && k.Open;
    const bool depthHeld = open && k.Held;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | (depthHeld ? 0 : D3DCLEAR_ZBUFFER), colour,
             open ? 0.0f : 1.0f, 0);
    if (scissor && !clearWithin) scissorOn();
    if (close && !k.Rects.empty()) DrawDepth(d, k.Rects, open ? 1.0f : 0.0f);
    DepthRects.Held = open;
    OpenedOn = open && !Opened.Empty();
}

bool TD3DEnvMirror::BoxMayShow(const TBoundingBox& box) const {
    if (!OpenedOn) return true;
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &PassView, &PassProjection);
    double corners[8][3];
    for (int i = 0; i < 8; ++i) {
        corners[i][0] = (i & 1) ? box.MaxX : box.MinX;
        corners[i][1] = (i & 2) ? box.MaxY : box.MinY;
        corners[i][2] = (i & 4) ? box.MaxZ : box.MinZ;
    }
    return Opened.MayMeet(corners, 8, m, TextureWidth, TextureHeight);
}

// ---- The quad ---------------------------------------------------------------------

void TD3DEnvMirror::DrawQuad(IDirect3DDevice9* d) {
    d->SetTransform(D3DTS_WORLD, &IdentityMatrix);
    if (TRenderobject* model = Model()) d->SetTransform(D3DTS_WORLD, &model->World);
    d->SetStreamSource(0, VertexBuffer, 0, MirrorStride);
    d->SetFVF(VertexFormat);
    d->SetIndices(IndexBuffer);
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, VertexCount, 0, FaceCount);
}

std::int32_t TD3DEnvMirror::RenderDepth() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d || !RenderTexture || !VertexBuffer || !IndexBuffer) return 0;
    DWORD colourWrite = 0xF;
    d->GetRenderState(D3DRS_COLORWRITEENABLE, &colourWrite);
    ComPtr<IDirect3DBaseTexture9> texture;
    d->GetTexture(0, texture.put());
    D3DXMATRIX world;
    d->GetTransform(D3DTS_WORLD, &world);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    // Without the reflection's texture this draw need not wait for its pass.
    d->SetTexture(0, nullptr);
    DrawQuad(d);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, colourWrite);
    d->SetTexture(0, texture.get());
    d->SetTransform(D3DTS_WORLD, &world);
    return std::int32_t(VertexCount);
}

std::int32_t TD3DEnvMirror::Render() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d || !RenderTexture || !VertexBuffer || !IndexBuffer) return 0;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, DWORD(SrcBlend));
    d->SetRenderState(D3DRS_DESTBLEND, DWORD(DestBlend));
    d->SetTexture(0, RenderTexture);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawQuad(d);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    return std::int32_t(VertexCount);
}
