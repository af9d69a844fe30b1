// The device layer's cost per frame: a board of 64 squares and 32 pieces as
// lit, textured boxes, drawn many times on the OpenGL device. Prints
// milliseconds per frame and draw calls per second for three ways of drawing:
// plain (world matrix and material per object), with a state block applied
// around each piece and a texture switch, and from user memory (DrawPrimitiveUP).
//
//   d3d9_bench [frames] [width height]     (run under a display, e.g. xvfb-run)
#include <QGuiApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9test.h"

namespace {

// The field order is the one kFVF describes: position, normal, then one texture coordinate pair. A
// change to either needs the same change in the other.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

D3DMATRIX Identity() { return {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}; }

// Vectors are rows in Direct3D, so the translation sits in the fourth row and acts after the
// scaling.
D3DMATRIX ScaleTranslate(float sx, float sy, float sz, float x, float y, float z) {
    D3DMATRIX m = Identity();
    m._11 = sx;
    m._22 = sy;
    m._33 = sz;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

D3DVECTOR Cross(D3DVECTOR a, D3DVECTOR b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Appends a cube of side 1 around the origin. Each face has four corners of its own, because
// normals and texture coordinates differ between faces; that makes 24 vertices and 36 indices, and
// the draw calls in main rely on these counts.
void Box(std::vector<Vertex>& v, std::vector<WORD>& idx) {
    const D3DVECTOR normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (auto n : normals) {
        D3DVECTOR d{-n.x, -n.y, -n.z};
        // The up vector must not be parallel to the normal, or the cross product below would be
        // zero; the top and bottom faces therefore use z.
        D3DVECTOR up = n.y != 0 ? D3DVECTOR{0, 0, 1} : D3DVECTOR{0, 1, 0};
        // The right-hand direction for a viewer outside who looks along d at the face. For the
        // normal (0, 0, -1) it is (1, 0, 0).
        D3DVECTOR r = Cross(up, d);
        WORD base = WORD(v.size());
        for (int i = 0; i < 4; ++i) {
            // Bit 0 of i picks right over left and bit 1 bottom over top: 0 is top left, 3 is
            // bottom right. The texture coordinates use the same bits.
            float sx = (i & 1) ? 0.5f : -0.5f, sy = (i & 2) ? -0.5f : 0.5f;
            v.push_back({n.x * 0.5f + r.x * sx + up.x * sy, n.y * 0.5f + r.y * sx + up.y * sy,
                         n.z * 0.5f + r.z * sx + up.z * sy, n.x, n.y, n.z, float(i & 1), float((i >> 1) & 1)});
        }
        // Both triangles run clockwise seen from outside, which Direct3D's default culling keeps.
        // The base moves the indices on to this face's four vertices.
        for (WORD i : {0, 1, 2, 1, 3, 2}) idx.push_back(WORD(base + i));
    }
}

// The checks are 8 texels wide, 8 by 8 of them: texel (0, 0) gets b and (8, 0) gets a. The caller
// releases the texture.
IDirect3DTexture9* Checker(IDirect3DDevice9* dev, D3DCOLOR a, D3DCOLOR b) {
    IDirect3DTexture9* t = nullptr;
    // Zero levels ask for the full mipmap chain, filled from level 0 by the autogen usage.
    dev->CreateTexture(64, 64, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    // Rows are stepped by Pitch, counted in bytes, as a locked row may be longer than 64 texels.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<char*>(lr.pBits) + y * lr.Pitch)[x] = ((x / 8 + y / 8) & 1) ? a : b;
    t->UnlockRect(0);
    return t;
}

// A left-handed view matrix: the axes stand in the columns and the last row moves the eye to the
// origin. The eye must differ from the target and must not lie straight above or below it, or a
// zero length would be divided by.
D3DMATRIX LookAt(D3DVECTOR eye, D3DVECTOR at) {
    auto norm = [](D3DVECTOR v) {
        float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return D3DVECTOR{v.x / l, v.y / l, v.z / l};
    };
    D3DVECTOR z = norm({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    D3DVECTOR x = norm(Cross({0, 1, 0}, z));
    D3DVECTOR y = Cross(z, x);
    auto dot = [](D3DVECTOR a, D3DVECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    return {{{x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -dot(x, eye), -dot(y, eye), -dot(z, eye), 1}}};
}

}  // namespace

int main(int argc, char** argv) {
    // A count that is zero, negative or no number becomes 1, so the division by frames further
    // down holds.
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    // The size is taken only when both numbers are given; with a width alone it stays 800 by 600.
    UINT width = argc > 3 ? UINT(std::atoi(argv[2])) : 800, height = argc > 3 ? UINT(std::atoi(argv[3])) : 600;
    QGuiApplication app(argc, argv);
    if (!D3D9LayerAvailable()) {
        std::fprintf(stderr, "d3d9_bench: no OpenGL 3.3 core context (run under a display)\n");
        return 1;
    }
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Presents without waiting for the screen's refresh, which would otherwise set the frame time.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* dev = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &dev))) {
        std::fprintf(stderr, "d3d9_bench: no device\n");
        return 1;
    }
    D3DADAPTER_IDENTIFIER9 id;
    d3d->GetAdapterIdentifier(0, 0, &id);

    std::vector<Vertex> verts;
    std::vector<WORD> idx;
    Box(verts, idx);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    dev->CreateVertexBuffer(UINT(verts.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_MANAGED, &vb,
                            nullptr);
    dev->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    void* p;
    // Offset and size 0 lock the whole buffer.
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, verts.data(), verts.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib->Unlock();
    IDirect3DTexture9* wood = Checker(dev, 0xFFC08040, 0xFF805020);
    IDirect3DTexture9* marble = Checker(dev, 0xFFF0F0F0, 0xFFB0B0B0);

    // Objects: 64 squares, 32 pieces.
    struct Object {
        D3DMATRIX world;
        D3DMATERIAL9 material;
        bool piece;
    };
    std::vector<Object> objects;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // Squares are 0.2 high and centred at -0.1, so their tops lie at height 0. Column 0 is
            // centred at x = -3.5, which puts the board's middle at the origin.
            Object o{ScaleTranslate(1, 0.2f, 1, c - 3.5f, -0.1f, r - 3.5f), {}, false};
            float v = ((r + c) & 1) ? 0.9f : 0.3f;
            o.material.Diffuse = o.material.Ambient = {v, v, v, 1};
            objects.push_back(o);
        }
    for (int i = 0; i < 32; ++i) {
        // The first 16 pieces fill rows 0 and 1, the others rows 6 and 7: i = 16 gives row 6, i =
        // 31 gives row 7.
        int r = i < 16 ? i / 8 : 6 + (i - 16) / 8, c = i % 8;
        // One unit high and centred at 0.5, so a piece stands on the squares' tops.
        Object o{ScaleTranslate(0.6f, 1.0f, 0.6f, c - 3.5f, 0.5f, r - 3.5f), {}, true};
        float v = i < 16 ? 0.95f : 0.2f;
        o.material.Diffuse = o.material.Ambient = {v, v, v * 0.9f, 1};
        o.material.Specular = {1, 1, 1, 1};
        o.material.Power = 30;
        objects.push_back(o);
    }

    D3DMATRIX view = LookAt({0, 7, -9}, {0, 0, 0});
    // 0.5 is half the vertical field of view in radians: ys is about 1.83, and at 800 by 600 xs is
    // about 1.37.
    float ys = 1.0f / std::tan(0.5f), xs = ys * float(height) / float(width), zn = 0.5f, zf = 100.0f;
    // Depth comes out as 0 at zn and 1 at zf after the division by w, which carries the view-space
    // z.
    D3DMATRIX proj = {{{xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0}}};
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.8f, 0.8f, 0.8f, 1};
    sun.Specular = {1, 1, 1, 1};
    sun.Direction = {0.3f, -1, 0.4f};
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {0.6f, 0.5f, 0.4f, 1};
    lamp.Position = {3, 4, -3};
    lamp.Range = 30;
    lamp.Attenuation0 = 1;
    // The lamp fades with distance: at 10 units 1 / (1 + 0.05 * 10) leaves about two thirds.
    lamp.Attenuation1 = 0.05f;
    dev->SetLight(0, &sun);
    dev->SetLight(1, &lamp);
    dev->LightEnable(0, TRUE);
    dev->LightEnable(1, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);  // the boxes are scaled
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    dev->SetFVF(kFVF);

    // Both blocks record the same states, since calls between Begin and End are stored and not
    // carried out. Block 0 then serves to save the current values and block 1 to set the piece's
    // values.
    IDirect3DStateBlock9* pieceState[2] = {};
    for (auto& b : pieceState) {
        dev->BeginStateBlock();
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
        dev->EndStateBlock(&b);
    }

    enum Mode { kPlain, kStateBlocks, kUserMemory };
    auto frame = [&](Mode mode) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 1.0f, 0);
        dev->BeginScene();
        // Bound again in every frame, as a draw from user memory leaves stream 0 and the indices
        // unset.
        dev->SetStreamSource(0, vb, 0, sizeof(Vertex));
        dev->SetIndices(ib);
        dev->SetTexture(0, wood);
        for (const Object& o : objects) {
            dev->SetTransform(D3DTS_WORLD, &o.world);
            dev->SetMaterial(&o.material);
            if (mode == kStateBlocks && o.piece) {
                // Capture refreshes block 0 with the present values of its recorded states, so
                // applying it after the draw undoes block 1. The texture is not in the blocks and
                // is switched by hand.
                pieceState[0]->Capture();
                pieceState[1]->Apply();
                dev->SetTexture(0, marble);
            }
            if (mode == kUserMemory) {
                // 24 vertices and 12 triangles are the counts Box makes; the arrays are handed
                // over anew with each draw.
                dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 24, 12, idx.data(), D3DFMT_INDEX16, verts.data(),
                                            sizeof(Vertex));
                dev->SetFVF(kFVF);
            } else {
                dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
            }
            if (mode == kStateBlocks && o.piece) {
                pieceState[0]->Apply();
                dev->SetTexture(0, wood);
            }
        }
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    };
    auto finish = [&] {
        // Reading a pixel back waits for the frame to be done.
        IDirect3DSurface9* bb = nullptr;
        // GetBackBuffer adds a reference, which the Release below gives back.
        dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
        D3DLOCKED_RECT lr;
        if (SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) bb->UnlockRect();
        bb->Release();
    };

    std::printf("d3d9_bench: %s, %ux%u, %zu objects, %d frames per mode\n", id.Description, width, height,
                objects.size(), frames);
    // Indexed by Mode, so the order must follow the enum.
    const char* names[] = {"plain", "state blocks", "user memory"};
    for (Mode mode : {kPlain, kStateBlocks, kUserMemory}) {
        for (int i = 0; i < 5; ++i) frame(mode);  // programs built, textures uploaded
        // Waits for the warm-up frames, so that their work does not run into the measured time.
        finish();
        D3D9TestStats before = D3D9GetTestStats(dev);
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) frame(mode);
        // Waits before the clock is read, so that work still queued counts towards the time.
        finish();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        D3D9TestStats after = D3D9GetTestStats(dev);
        // The counter keeps running across modes, so only the difference belongs to this one. 300
        // frames of 96 objects issue 28800 draws.
        UINT draws = after.drawCalls - before.drawCalls;
        std::printf("  %-13s %8.3f ms/frame  %10.0f draw calls/s  (%u programs generated in all)\n", names[mode],
                    1000.0 * s / frames, draws / s, after.programsBuilt);
    }

    for (auto b : pieceState) b->Release();
    // Unbound before the releases, so the device holds no texture or buffer in use when they go.
    // The device follows its resources, and d3d comes last.
    dev->SetTexture(0, nullptr);
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    wood->Release();
    marble->Release();
    vb->Release();
    ib->Release();
    dev->Release();
    d3d->Release();
    return 0;
}
