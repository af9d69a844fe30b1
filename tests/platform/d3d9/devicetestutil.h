// Helpers of the device tests: the Qt application the GL device needs, device
// creation on either implementation, and reading pixels back.
#pragma once

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9test.h"

namespace d3d9test {

// One application for the whole test program. Without a display the GL
// device is simply not available (the tests skip).
inline void EnsureApp() {
    if (QGuiApplication::instance()) return;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "d3d9_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt's GUI down among the other static objects
    // at exit can crash after every test has passed.
    new QGuiApplication(argc, argv);
}

inline bool GLAvailable() {
    EnsureApp();
    return D3D9LayerAvailable();
}

inline D3DPRESENT_PARAMETERS Params(UINT w, UINT h, D3DFORMAT depth = D3DFMT_D24S8) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    pp.AutoDepthStencilFormat = depth;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

// A device of the named kind ("gl" or "null") without a window.
inline IDirect3DDevice9* MakeDevice(const std::string& kind, UINT w, UINT h, IDirect3D9** d3dOut) {
    IDirect3D9* d3d = nullptr;
    if (kind == "gl") {
        EnsureApp();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
    } else {
        d3d = D3D9CreateNullDirect3D(D3D9NullSettings{});
    }
    if (!d3d) return nullptr;
    D3DPRESENT_PARAMETERS pp = Params(w, h);
    IDirect3DDevice9* dev = nullptr;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) {
        d3d->Release();
        return nullptr;
    }
    *d3dOut = d3d;
    return dev;
}

// The pixels of a render target surface as 0xAARRGGBB, rows top first.
struct Image {
    UINT width = 0, height = 0;
    std::vector<D3DCOLOR> pixels;
    D3DCOLOR at(UINT x, UINT y) const { return pixels[y * width + x]; }
    int r(UINT x, UINT y) const { return int((at(x, y) >> 16) & 0xFF); }
    int g(UINT x, UINT y) const { return int((at(x, y) >> 8) & 0xFF); }
    int b(UINT x, UINT y) const { return int(at(x, y) & 0xFF); }
    int luma(UINT x, UINT y) const { return r(x, y) + g(x, y) + b(x, y); }
};

inline Image ReadSurface(IDirect3DDevice9* dev, IDirect3DSurface9* rt) {
    Image img;
    D3DSURFACE_DESC d;
    rt->GetDesc(&d);
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(dev->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr)))
        return img;
    if (SUCCEEDED(dev->GetRenderTargetData(rt, copy))) {
        D3DLOCKED_RECT lr;
        if (SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            img.width = d.Width;
            img.height = d.Height;
            img.pixels.resize(size_t(d.Width) * d.Height);
            for (UINT y = 0; y < d.Height; ++y)
                std::memcpy(&img.pixels[y * d.Width], static_cast<char*>(lr.pBits) + y * lr.Pitch, d.Width * 4);
            copy->UnlockRect();
        }
    }
    copy->Release();
    return img;
}

inline Image ReadBackBuffer(IDirect3DDevice9* dev) {
    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    Image img = ReadSurface(dev, bb);
    bb->Release();
    return img;
}

struct TLVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kTLFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A screen rectangle of pre-transformed vertices (Direct3D pixel coordinates),
// clockwise as Direct3D draws it, as a strip.
inline void FillRect(TLVertex v[4], float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f) {
    v[0] = {x0, y0, z, 1, c, 0, 0};
    v[1] = {x1, y0, z, 1, c, 1, 0};
    v[2] = {x0, y1, z, 1, c, 0, 1};
    v[3] = {x1, y1, z, 1, c, 1, 1};
}

}  // namespace d3d9test

namespace d3d9test {

inline D3DMATRIX Identity() { return {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}; }

inline D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    return {{{xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0}}};
}

inline D3DVECTOR Normalize(D3DVECTOR v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
inline D3DVECTOR Cross(D3DVECTOR a, D3DVECTOR b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline D3DMATRIX RotationY(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}}};
}

inline D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

inline D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m = Identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

struct LitVertex {
    float x, y, z, nx, ny, nz;
};

// A cube of half size 1 with outward normals, front faces clockwise.
inline void Cube(std::vector<LitVertex>& v, std::vector<WORD>& idx) {
    const D3DVECTOR normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (auto n : normals) {
        D3DVECTOR d{-n.x, -n.y, -n.z};  // looking at the face from outside
        D3DVECTOR up = n.y != 0 ? D3DVECTOR{0, 0, 1} : D3DVECTOR{0, 1, 0};
        D3DVECTOR right = Cross(up, d);
        WORD base = WORD(v.size());
        for (int i = 0; i < 4; ++i) {
            float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? -1.0f : 1.0f;  // TL, TR, BL, BR
            v.push_back({n.x + right.x * sx + up.x * sy, n.y + right.y * sx + up.y * sy,
                         n.z + right.z * sx + up.z * sy, n.x, n.y, n.z});
        }
        for (WORD i : {0, 1, 2, 1, 3, 2}) idx.push_back(WORD(base + i));
    }
}

}  // namespace d3d9test
