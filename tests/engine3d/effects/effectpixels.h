// Drawing through the game's effect files on the OpenGL device, for the
// pixel tests and the lighting benchmark: a 128 x 128 target, a lit sphere
// with a tangent frame, textures of one colour, parameters set by name.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/d3dxmath.h"
#include "platform/d3dx/d3dx9effect.h"
#include "tests/platform/d3d9/devicetestutil.h"

namespace fxtest {

// Sets up a sphere on an OpenGL device, draws it with an effect and reads the picture back. Scene
// owns the device, the buffers and whatever it loads, and Open must have succeeded before its
// other methods are used. A test then loads an effect, fills its parameters through the Set
// functions, with the matrices taken from Camera, and calls Clear, Draw and Read in that order.
// Parameters have to be set before Draw, which runs all passes in one go.
constexpr UINT kSize = 128;

struct Vertex {
    // Fifteen floats, 60 bytes, copied into the vertex buffer as they stand. The byte offsets in
    // VertexElements describe this layout, so a field added or moved here has to be changed there
    // too.
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float tx, ty, tz, tw;
    float bx, by, bz;
};

inline const D3DVERTEXELEMENT9* VertexElements() {
    // Static, so the returned pointer stays valid. Offsets are in bytes: the tangent starts at 32
    // after 3 + 3 + 2 floats, and its fourth component moves the binormal to 48.
    static const D3DVERTEXELEMENT9 e[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 48, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
        D3DDECL_END()};
    return e;
}

// A sphere of radius r at the origin: u around, v from top to bottom, the
// tangent along u and the binormal along v; triangles clockwise from outside.
inline void Sphere(float r, int slices, int stacks, std::vector<Vertex>& vs,
                   std::vector<WORD>& idx) {
    const float pi = 3.14159265f;
    // Both loops include their end value. The last column repeats the first position with u = 1
    // instead of 0, so the texture does not run backwards across the seam. With 48 slices and 32
    // stacks this gives 33 * 49 = 1617 vertices; the total must fit a 16-bit index.
    for (int i = 0; i <= stacks; ++i) {
        float th = pi * float(i) / float(stacks), st = std::sin(th), ct = std::cos(th);
        for (int j = 0; j <= slices; ++j) {
            float ph = 2 * pi * float(j) / float(slices), sp = std::sin(ph), cp = std::cos(ph);
            // The normal is the position without the radius; tangent and binormal are the
            // directions in which the position moves as ph and th grow. At th = pi/2 and ph = 0
            // the point is (r, 0, 0), the normal (1, 0, 0), the tangent (0, 0, 1) and the binormal
            // (0, -1, 0).
            vs.push_back({r * st * cp, r * ct, r * st * sp, st * cp, ct, st * sp,
                          float(j) / float(slices), float(i) / float(stacks), -sp, 0, cp, 1,
                          ct * cp, -st, ct * sp});
        }
    }
    auto at = [&](int i, int j) { return WORD(i * (slices + 1) + j); };
    auto tri = [&](WORD a, WORD b, WORD c) {
        const Vertex &A = vs[a], &B = vs[b], &C = vs[c];
        float ux = B.x - A.x, uy = B.y - A.y, uz = B.z - A.z, wx = C.x - A.x, wy = C.y - A.y,
              wz = C.z - A.z;
        // The cross product of two edges is the face normal, and its squared length shows whether
        // the triangle has any area.
        float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
        // The sum of the corners points outwards from the origin. Its length does not matter,
        // since only the sign of the product with the face normal is used to decide the swap.
        float mx = A.x + B.x + C.x, my = A.y + B.y + C.y, mz = A.z + B.z + C.z;
        // In the top and bottom rows one triangle of each quad has two corners at the pole. The
        // limit is not zero because the sine of pi is not exactly zero in floats. For 48 x 32 this
        // leaves 3072 - 96 = 2976 triangles.
        if (cx * cx + cy * cy + cz * cz < 1e-12f) return;  // collapsed at a pole
        if (cx * mx + cy * my + cz * mz < 0) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            tri(at(i, j), at(i, j + 1), at(i + 1, j));
            tri(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
        }
}

struct Colour {
    // Four floats without padding, so Set can pass the struct as one 16-byte value.
    float r, g, b, a;
};

// The scene of every test: the sphere seen from (0, 0, -3).
struct Camera {
    // Used once by the constructor to build view and later for cameraPos. Changing it afterwards
    // moves the highlights' viewpoint but not the picture.
    D3DVECTOR eye{0, 0, -3};
    D3DXMATRIX world, view, proj;
    Camera() {
        D3DXMatrixIdentity(&world);
        D3DVECTOR at{0, 0, 0}, up{0, 1, 0};
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // A 60 degree view with aspect ratio 1. The sphere's outline has a radius of about 39
        // pixels in a 128 x 128 target, so the corners keep the clear colour.
        D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 3, 1.0f, 0.5f, 20.0f);
    }
    D3DXMATRIX WorldView() const {
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &world, &view);
        return m;
    }
    D3DXMATRIX WorldViewProj() const {
        // Vectors are rows in D3DX, so the transform applied first stands on the left: world, then
        // view, then projection.
        D3DXMATRIX wv = WorldView(), m;
        D3DXMatrixMultiply(&m, &wv, &proj);
        return m;
    }
    D3DXMATRIX WorldInverseTranspose() const {
        // Keeps normals perpendicular to the surface when world scales unevenly. World must be
        // invertible.
        D3DXMATRIX inv, m;
        D3DXMatrixInverse(&inv, nullptr, &world);
        D3DXMatrixTranspose(&m, &inv);
        return m;
    }
};

inline std::string ShaderPath(const std::string& file) {
    return std::string(REDUDE_SOURCE_DIR) + "/assets/shaders/" + file;
}

// A GL device (kSize x kSize unless told) with the sphere in buffers; textures and
// effects are released with it.
class Scene {
public:
    // To be called once per Scene, since it stores new pointers over the old ones. A false result
    // leaves an object that can still be destroyed normally. A target that is not square stretches
    // the sphere, because Camera assumes a square one.
    bool Open(UINT width = kSize, UINT height = kSize) {
        if (!d3d9test::GLAvailable()) return false;
        dev = d3d9test::MakeDevice("gl", width, height, &d3d);
        if (!dev) return false;
        std::vector<Vertex> vs;
        std::vector<WORD> idx;
        Sphere(1.0f, 48, 32, vs, idx);
        vertexCount = UINT(vs.size());
        triangles = UINT(idx.size() / 3);
        void* p = nullptr;
        dev->CreateVertexBuffer(UINT(vs.size() * sizeof(Vertex)), 0, 0, D3DPOOL_MANAGED, &vb,
                                nullptr);
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, vs.data(), vs.size() * sizeof(Vertex));
        vb->Unlock();
        dev->CreateIndexBuffer(UINT(idx.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                               nullptr);
        ib->Lock(0, 0, &p, 0);
        std::memcpy(p, idx.data(), idx.size() * 2);
        ib->Unlock();
        dev->CreateVertexDeclaration(VertexElements(), &decl);
        return vb && ib && decl;
    }
    ~Scene() {
        // The device's children go before the device, and the device before the object that made
        // it. The null checks cover a Scene that was never opened or opened only in part.
        for (auto* e : effects) e->Release();
        for (auto* t : textures) t->Release();
        if (decl) decl->Release();
        if (ib) ib->Release();
        if (vb) vb->Release();
        if (dev) dev->Release();
        if (d3d) d3d->Release();
    }

    // The effect of a file; an empty message means it compiled.
    ID3DXEffect* Load(const std::string& file, std::string* message = nullptr) {
        ID3DXEffect* fx = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffectFromFileA(dev, ShaderPath(file).c_str(), nullptr, nullptr,
                                               D3DXFX_NOT_CLONEABLE, nullptr, &fx, &errors);
        // Written on success as well as on failure, so text from an earlier call never remains. It
        // has to be copied before the buffer is released.
        if (message) *message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        if (FAILED(hr)) return nullptr;
        effects.push_back(fx);
        return fx;
    }

    IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<D3DCOLOR>& texels) {
        IDirect3DTexture9* t = nullptr;
        if (FAILED(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)))
            return nullptr;
        D3DLOCKED_RECT lr;
        t->LockRect(0, &lr, nullptr, 0);
        // Copied row by row because Pitch may be larger than w * 4. The texels must hold w * h
        // values; in a 2 x 2 texture row 1 starts at texels[2].
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<char*>(lr.pBits) + y * lr.Pitch, &texels[y * w], w * 4);
        t->UnlockRect(0);
        textures.push_back(t);
        return t;
    }
    IDirect3DTexture9* Solid(D3DCOLOR c) { return Texture(2, 2, std::vector<D3DCOLOR>(4, c)); }

    void Clear(D3DCOLOR c) {
        // Draw does not clear, so without this the depth of the previous picture would hide parts
        // of the next one.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0);
    }

    // Draws the sphere with every pass of the technique.
    bool Draw(ID3DXEffect* fx, const char* technique) {
        if (FAILED(fx->SetTechnique(fx->GetTechniqueByName(technique)))) return false;
        dev->SetVertexDeclaration(decl);
        dev->SetStreamSource(0, vb, 0, sizeof(Vertex));
        dev->SetIndices(ib);
        dev->BeginScene();
        UINT passes = 0;
        bool ok = SUCCEEDED(fx->Begin(&passes, 0));
        // The first failure ends the loop, but End and EndScene still run, so the device is not
        // left inside an open scene.
        for (UINT p = 0; ok && p < passes; ++p) {
            ok = SUCCEEDED(fx->BeginPass(p));
            if (ok)
                ok = SUCCEEDED(
                    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, triangles));
            fx->EndPass();
        }
        fx->End();
        dev->EndScene();
        return ok;
    }
    d3d9test::Image Read() { return d3d9test::ReadBackBuffer(dev); }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    UINT vertexCount = 0, triangles = 0;
    std::vector<ID3DXEffect*> effects;
    std::vector<IDirect3DTexture9*> textures;
};

// Setting parameters by name, as the engine's binder would by handle.
inline void Set(ID3DXEffect* fx, const char* name, float x, float y, float z) {
    const float v[3] = {x, y, z};
    fx->SetValue(name, v, 12);
}
inline void Set(ID3DXEffect* fx, const char* name, Colour c) {
    fx->SetValue(name, &c, 16);
}
inline void Set(ID3DXEffect* fx, const char* name, float f) {
    fx->SetFloat(name, f);
}
inline void Set(ID3DXEffect* fx, const char* name, const D3DXMATRIX& m) {
    fx->SetMatrix(name, &m);
}

// The material every lighting test uses, with its own emissive tint.
struct Material {
    // The light terms are grey or white and only the emissive one is red, so its share can be told
    // apart in a pixel.
    Colour ambient{0.2f, 0.2f, 0.2f, 1}, diffuse{0.8f, 0.8f, 0.8f, 1}, specular{1, 1, 1, 1},
        emissive{0.1f, 0, 0, 1};
    float shininess = 32;
};
inline void SetMaterial(ID3DXEffect* fx, const Material& m) {
    Set(fx, "material.ambient", m.ambient);
    Set(fx, "material.diffuse", m.diffuse);
    Set(fx, "material.specular", m.specular);
    Set(fx, "material.emissive", m.emissive);
    Set(fx, "material.shininess", m.shininess);
}

// One light source of lights.fx ("lights[i].") or pmap.fx ("light.").
struct Light {
    // By default a white light to the left of the sphere and slightly in front. It is about 3.2
    // units from the centre, well inside the radius of 20.
    D3DVECTOR pos{-3, 0, -1}, dir{0, 0, 0};
    Colour ambient{0, 0, 0, 1}, diffuse{1, 1, 1, 1}, specular{1, 1, 1, 1};
    float inner = 0, outer = 0, radius = 20;
};
inline void SetLight(ID3DXEffect* fx, const std::string& prefix, const Light& l) {
    // The prefix brings its own dot: "lights[0]." gives "lights[0].pos". All eight members are
    // written, so nothing of an earlier light remains in that element.
    Set(fx, (prefix + "pos").c_str(), l.pos.x, l.pos.y, l.pos.z);
    Set(fx, (prefix + "dir").c_str(), l.dir.x, l.dir.y, l.dir.z);
    Set(fx, (prefix + "ambient").c_str(), l.ambient);
    Set(fx, (prefix + "diffuse").c_str(), l.diffuse);
    Set(fx, (prefix + "specular").c_str(), l.specular);
    Set(fx, (prefix + "spotInnerCone").c_str(), l.inner);
    Set(fx, (prefix + "spotOuterCone").c_str(), l.outer);
    Set(fx, (prefix + "radius").c_str(), l.radius);
}

// The transforms and camera of lights.fx and pmap.fx.
inline void SetTransforms(ID3DXEffect* fx, const Camera& c) {
    // The values are computed at this moment, so the call has to be repeated after a change to the
    // camera's world matrix.
    Set(fx, "worldMatrix", c.world);
    Set(fx, "worldViewProjectionMatrix", c.WorldViewProj());
    Set(fx, "worldInverseTransposeMatrix", c.WorldInverseTranspose());
    Set(fx, "cameraPos", c.eye.x, c.eye.y, c.eye.z);
    // A fixed grey that does not come from Camera. A test that wants another value sets it after
    // this call.
    Set(fx, "globalAmbient", Colour{0.2f, 0.2f, 0.2f, 1});
}

}  // namespace fxtest
