// The device state both devices keep: render, stage and sampler states,
// transforms, lights, material, viewport, bindings. A state block is a store
// plus a mask of the entries it holds.
#pragma once

#include <bitset>
#include <map>

#include "platform/d3d9/d3d9.h"

// Transform slots: VIEW, PROJECTION, TEXTURE0..7, WORLD0..3.
constexpr UINT kTransformSlots = 14;
// Slot of a transform state, or -1 for states the layer does not keep.
int D3D9TransformSlot(D3DTRANSFORMSTATETYPE state);
D3DTRANSFORMSTATETYPE D3D9TransformOfSlot(int slot);

constexpr UINT kMaxStreams = 16;
constexpr UINT kMaxClipPlanes = 6;

struct LightSlot {
    D3DLIGHT9 light{};
    bool enabled = false;
};

struct StreamSlot {
    ComPtr<IDirect3DVertexBuffer9> buffer;
    UINT offset = 0;
    UINT stride = 0;
};

struct StateStore {
    DWORD rs[D3D9_RENDERSTATE_COUNT];
    DWORD tss[D3D9_MAX_STAGES][D3D9_TSS_COUNT];
    DWORD samp[D3D9_MAX_SAMPLERS][D3D9_SAMPLERSTATE_COUNT];
    D3DMATRIX transforms[kTransformSlots];
    D3DMATERIAL9 material;
    D3DVIEWPORT9 viewport;
    RECT scissor;
    std::map<DWORD, LightSlot> lights;  // set or enabled lights by index
    float clipPlanes[kMaxClipPlanes][4];
    ComPtr<IDirect3DBaseTexture9> textures[D3D9_MAX_SAMPLERS];
    StreamSlot streams[kMaxStreams];
    ComPtr<IDirect3DIndexBuffer9> indices;
    DWORD fvf = 0;
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    ComPtr<IDirect3DProgram9> program;

    // Direct3D's initial values; ZENABLE follows the automatic depth buffer,
    // viewport and scissor cover the given target size.
    void SetDefaults(bool autoDepthStencil, UINT width, UINT height);
    // Drops every binding (the references it holds).
    void ClearBindings();
};

// Which entries of a store a state block holds.
struct StateMask {
    std::bitset<D3D9_RENDERSTATE_COUNT> rs;
    std::bitset<D3D9_TSS_COUNT> tss[D3D9_MAX_STAGES];
    std::bitset<D3D9_SAMPLERSTATE_COUNT> samp[D3D9_MAX_SAMPLERS];
    std::bitset<kTransformSlots> transforms;
    bool material = false;
    bool viewport = false;
    bool scissor = false;
    std::map<DWORD, bool> lights;  // index -> the light record is held (else only its enable)
    std::bitset<kMaxClipPlanes> clipPlanes;
    std::bitset<D3D9_MAX_SAMPLERS> textures;
    std::bitset<kMaxStreams> streams;
    bool indices = false;
    bool vertexFormat = false;  // FVF or declaration
    bool program = false;

    // Every entry; lights as the given store has them.
    void SetAll(const StateStore& lightsOf);
    void SetPixelStates();
    void SetVertexStates(const StateStore& lightsOf);
};

