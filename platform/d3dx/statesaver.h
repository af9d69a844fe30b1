// Keeps the device states a D3DX object is about to change and puts them
// back afterwards: only those, so that what a caller sets in between (other
// states, streams, transforms) stays as the caller left it.
#pragma once

#include <utility>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace d3dx {

class StateSaver {
public:
    void Clear();
    void RenderState(IDirect3DDevice9* d, D3DRENDERSTATETYPE s);
    void SamplerState(IDirect3DDevice9* d, DWORD sampler, D3DSAMPLERSTATETYPE s);
    void StageState(IDirect3DDevice9* d, DWORD stage, D3DTEXTURESTAGESTATETYPE s);
    void Texture(IDirect3DDevice9* d, DWORD stage);
    void Program(IDirect3DDevice9* d);
    void VertexInput(IDirect3DDevice9* d);  // FVF and declaration
    void Transform(IDirect3DDevice9* d, D3DTRANSFORMSTATETYPE t);
    // Puts back everything kept, then forgets it.
    void Restore(IDirect3DDevice9* d);

private:
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render_;
    struct Sampler {
        DWORD sampler;
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    };
    std::vector<Sampler> sampler_;
    struct Stage {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    std::vector<Stage> stage_;
    std::vector<std::pair<DWORD, ComPtr<IDirect3DBaseTexture9>>> textures_;
    std::vector<std::pair<D3DTRANSFORMSTATETYPE, D3DMATRIX>> transforms_;
    bool program_ = false;
    ComPtr<IDirect3DProgram9> savedProgram_;
    bool input_ = false;
    DWORD fvf_ = 0;
    ComPtr<IDirect3DVertexDeclaration9> decl_;
};

}  // namespace d3dx
