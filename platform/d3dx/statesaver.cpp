/*
 * Records device states on request and writes them back in one go. Each saving method asks the
 * device for the current value and stores it under its key, and Restore replays the lists and
 * empties them. Saving has to come before the change it guards against.
 */
#include "platform/d3dx/statesaver.h"

#include <algorithm>

namespace d3dx {

// Forgets without restoring, and drops the references held on textures, program and declaration.
void StateSaver::Clear() {
    render_.clear();
    sampler_.clear();
    stage_.clear();
    textures_.clear();
    transforms_.clear();
    program_ = input_ = false;
    savedProgram_.reset();
    decl_.reset();
}

// The first value kept wins, so asking again after a change can't overwrite the caller's value. A
// state the device can't report isn't kept, and Restore leaves it alone.
void StateSaver::RenderState(IDirect3DDevice9* d, D3DRENDERSTATETYPE s) {
    for (const auto& r : render_)
        if (r.first == s) return;
    DWORD v = 0;
    if (SUCCEEDED(d->GetRenderState(s, &v))) render_.emplace_back(s, v);
}

void StateSaver::SamplerState(IDirect3DDevice9* d, DWORD sampler, D3DSAMPLERSTATETYPE s) {
    for (const auto& r : sampler_)
        if (r.sampler == sampler && r.type == s) return;
    DWORD v = 0;
    if (SUCCEEDED(d->GetSamplerState(sampler, s, &v))) sampler_.push_back({sampler, s, v});
}

void StateSaver::StageState(IDirect3DDevice9* d, DWORD stage, D3DTEXTURESTAGESTATETYPE s) {
    for (const auto& r : stage_)
        if (r.stage == stage && r.type == s) return;
    DWORD v = 0;
    if (SUCCEEDED(d->GetTextureStageState(stage, s, &v))) stage_.push_back({stage, s, v});
}

void StateSaver::Texture(IDirect3DDevice9* d, DWORD stage) {
    for (const auto& t : textures_)
        if (t.first == stage) return;
    IDirect3DBaseTexture9* tex = nullptr;
    // Attach takes over the reference GetTexture returned. An empty stage is kept as null, so
    // Restore unbinds what was set since.
    if (SUCCEEDED(d->GetTexture(stage, &tex))) textures_.emplace_back(stage, ComPtr<IDirect3DBaseTexture9>::Attach(tex));
}

void StateSaver::Program(IDirect3DDevice9* d) {
    if (program_) return;
    IDirect3DProgram9* p = nullptr;
    if (SUCCEEDED(d->GetProgram(&p))) {
        savedProgram_ = ComPtr<IDirect3DProgram9>::Attach(p);
        // A flag of its own, since a null program is a valid state to return to.
        program_ = true;
    }
}

void StateSaver::VertexInput(IDirect3DDevice9* d) {
    if (input_) return;
    IDirect3DVertexDeclaration9* decl = nullptr;
    d->GetFVF(&fvf_);
    if (SUCCEEDED(d->GetVertexDeclaration(&decl))) decl_ = ComPtr<IDirect3DVertexDeclaration9>::Attach(decl);
    input_ = true;
}

void StateSaver::Transform(IDirect3DDevice9* d, D3DTRANSFORMSTATETYPE t) {
    for (const auto& x : transforms_)
        if (x.first == t) return;
    D3DMATRIX m;
    if (SUCCEEDED(d->GetTransform(t, &m))) transforms_.emplace_back(t, m);
}

void StateSaver::Restore(IDirect3DDevice9* d) {
    for (const auto& r : render_) d->SetRenderState(r.first, r.second);
    for (const auto& s : sampler_) d->SetSamplerState(s.sampler, s.type, s.value);
    for (const auto& s : stage_) d->SetTextureStageState(s.stage, s.type, s.value);
    for (const auto& t : textures_) d->SetTexture(t.first, t.second.get());
    for (const auto& t : transforms_) d->SetTransform(t.first, &t.second);
    if (program_) d->SetProgram(savedProgram_.get());
    if (input_) {
        // The FVF when one was set, else the declaration.
        if (fvf_) d->SetFVF(fvf_);
        else d->SetVertexDeclaration(decl_.get());
    }
    // Makes a second Restore do nothing.
    Clear();
}

}  // namespace d3dx
