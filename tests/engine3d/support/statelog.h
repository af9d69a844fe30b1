// A device that hands every call on to another one and writes the calls a
// drawing test cares about into the call log, so that state
// changes and object drawings appear in one sequence: "RS ZWRITEENABLE 0",
// "World", "FVF 2", "Draw", "Block.Apply", "Block.Capture", "Light 0 off".
#pragma once

#include "platform/d3d9/d3d9.h"
#include "tests/engine3d/support/calllog.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

// Turns a render state into the word that follows "RS" in the log: the D3DRS name without its
// prefix. A state the table lacks is written as its number, so it still shows up: an unlisted
// state 15 set to 1 reads "RS 15 1".
inline std::string RenderStateName(D3DRENDERSTATETYPE s) {
    // Static, so the table is built on the first call and then shared by every later one.
    static const std::map<DWORD, const char*> names{
        {D3DRS_ZENABLE, "ZENABLE"},
        {D3DRS_FILLMODE, "FILLMODE"},
        {D3DRS_SHADEMODE, "SHADEMODE"},
        {D3DRS_ZWRITEENABLE, "ZWRITEENABLE"},
        {D3DRS_SRCBLEND, "SRCBLEND"},
        {D3DRS_DESTBLEND, "DESTBLEND"},
        {D3DRS_CULLMODE, "CULLMODE"},
        {D3DRS_DITHERENABLE, "DITHERENABLE"},
        {D3DRS_ALPHABLENDENABLE, "ALPHABLENDENABLE"},
        {D3DRS_SPECULARENABLE, "SPECULARENABLE"},
        {D3DRS_STENCILENABLE, "STENCILENABLE"},
        {D3DRS_STENCILFAIL, "STENCILFAIL"},
        {D3DRS_STENCILZFAIL, "STENCILZFAIL"},
        {D3DRS_STENCILPASS, "STENCILPASS"},
        {D3DRS_STENCILFUNC, "STENCILFUNC"},
        {D3DRS_STENCILREF, "STENCILREF"},
        {D3DRS_STENCILMASK, "STENCILMASK"},
        {D3DRS_STENCILWRITEMASK, "STENCILWRITEMASK"},
        {D3DRS_LIGHTING, "LIGHTING"},
        {D3DRS_AMBIENT, "AMBIENT"},
        {D3DRS_TWOSIDEDSTENCILMODE, "TWOSIDEDSTENCILMODE"},
        {D3DRS_CCW_STENCILFAIL, "CCW_STENCILFAIL"},
        {D3DRS_CCW_STENCILZFAIL, "CCW_STENCILZFAIL"},
        {D3DRS_CCW_STENCILPASS, "CCW_STENCILPASS"},
        {D3DRS_CCW_STENCILFUNC, "CCW_STENCILFUNC"},
        {D3DRS_DIFFUSEMATERIALSOURCE, "DIFFUSEMATERIALSOURCE"},
        {D3DRS_FOGENABLE, "FOGENABLE"},
        {D3DRS_DEPTHCLAMPENABLE, "DEPTHCLAMPENABLE"},
        {D3DRS_SCISSORTESTENABLE, "SCISSORTESTENABLE"},
    };
    auto it = names.find(DWORD(s));
    // Both branches become std::string here; the result owns its text and doesn't point into the
    // table.
    return it != names.end() ? it->second : std::to_string(DWORD(s));
}

// Stands in for a recorded state block so that its use shows in the log. It writes to the log
// entries directly and never looks at the device's Logging switch, so whether a block is logged is
// settled when it is made, in EndStateBlock.
class TLoggedStateBlock final : public IDirect3DStateBlock9 {
public:
    // Takes over the caller's reference to the inner block. There is no AddRef here, and the
    // matching Release comes with the wrapper's last one.
    explicit TLoggedStateBlock(IDirect3DStateBlock9* inner) : inner_(inner) {}
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The new count is kept in a local because refs_ is gone once the object has deleted
        // itself, while the return below still needs the number.
        ULONG n = --refs_;
        if (n == 0) {
            // Must come before the delete, as inner_ is a member of the object being destroyed.
            inner_->Release();
            delete this;
        }
        return n;
    }
    // The inner block answers, so the wrapper does not put the logging device in its place.
    HRESULT GetDevice(IDirect3DDevice9** device) override { return inner_->GetDevice(device); }
    HRESULT Capture() override {
        // Logged ahead of the call, so the line stands even when the inner capture fails.
        CallLog().Entries.push_back("Block.Capture");
        return inner_->Capture();
    }
    // The inner block was made by the inner device and sets its states there, so a whole restore
    // shows as this one line and not as a run of "RS" lines.
    HRESULT Apply() override {
        CallLog().Entries.push_back("Block.Apply");
        return inner_->Apply();
    }

private:
    // Owned: one reference, given back in Release.
    IDirect3DStateBlock9* inner_;
    // Starts at 1 for whoever receives the new block; that holder's Release is what ends it.
    std::atomic<ULONG> refs_{1};
};

// An index buffer whose locks fail while Refuse is set (the null device
// never refuses one); the log device hands it to the inner device unwrapped.
class TRefusingIndexBuffer final : public IDirect3DIndexBuffer9 {
public:
    // The flag is shared, not copied: a test that flips it later changes the answer of buffers
    // already handed out. Sharing also keeps the flag alive for buffers that outlast the device.
    // Inner's reference is taken over without an AddRef.
    TRefusingIndexBuffer(IDirect3DIndexBuffer9* inner, std::shared_ptr<const bool> refuse)
        : inner_(inner), refuse_(std::move(refuse)) {}
    ULONG AddRef() override { return ++refs_; }
    // Same order as in the state block wrapper: count into a local, inner buffer released, then
    // the object itself deleted.
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) {
            inner_->Release();
            delete this;
        }
        return n;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return inner_->GetDevice(device); }
    DWORD SetPriority(DWORD priority) override { return inner_->SetPriority(priority); }
    DWORD GetPriority() override { return inner_->GetPriority(); }
    void PreLoad() override { inner_->PreLoad(); }
    D3DRESOURCETYPE GetType() override { return inner_->GetType(); }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        // A refused lock leaves *data untouched and never reaches the inner buffer, so nothing is
        // left locked and no Unlock is due. The flag is read afresh at each call.
        if (*refuse_) return D3DERR_INVALIDCALL;
        return inner_->Lock(offset, size, data, flags);
    }
    // Not subject to the flag, so a lock taken before refusal was switched on can still be closed.
    HRESULT Unlock() override { return inner_->Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override { return inner_->GetDesc(desc); }
    // Borrowed pointer without an AddRef, valid as long as this wrapper holds its own reference.
    IDirect3DIndexBuffer9* Inner() const { return inner_; }

private:
    IDirect3DIndexBuffer9* inner_;
    std::shared_ptr<const bool> refuse_;
    std::atomic<ULONG> refs_{1};
};

// Each logging method writes its line first and then forwards the call with its arguments,
// returning the inner device's result, so the log keeps the order of calls whether or not they
// succeed. The switches below add detail for single tests and are off by default, except Logging.
// Lines go to the same log as those of the recording objects, which is what puts both in one
// sequence.
class TStateLogDevice final : public IDirect3DDevice9 {
public:
    // Holds a reference of Inner.
    explicit TStateLogDevice(IDirect3DDevice9* inner) : inner_(inner) { inner_->AddRef(); }
    // Counts references to the wrapper alone. However many there are, the inner device sees just
    // the one taken in the constructor.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        // The last holder gives back that one inner reference and destroys the wrapper, so a
        // device made with new is ended by Release and not by delete.
        if (n == 0) {
            inner_->Release();
            delete this;
        }
        return n;
    }
    // Read by Log for every line and by EndStateBlock when it decides on wrapping. Turning it off
    // later doesn't silence blocks that are already wrapped.
    bool Logging = true;
    // Draws as "Draw <start index> <primitive count>".
    bool DrawDetail = false;
    // Also the vertex input and its sources: "Stream <name> <stride>",
    // "Indices <name>", "Decl", strip draws as "Strip <start vertex>" and
    // "StripUP <stride>", materials as "Material <r> <g> <b>" of the
    // diffuse colour in hundredths, and "AddressU <sampler> <mode>" (and V). Names are the test's (Names), else "?",
    // or "null".
    bool StreamDetail = false;
    // Keyed by the pointer the caller binds. For an index buffer made while RefusingIndexBuffers
    // is set, that is the wrapper's address, because SetIndices looks up the name before it
    // unwraps.
    std::map<const void*, std::string> Names;
    // Called with each DrawPrimitive before the inner device draws it (the
    // vertices are then in the bound buffer).
    std::function<void(D3DPRIMITIVETYPE type, UINT startVertex, UINT count)> OnDraw;
    // Index buffers made while this is set are handed out wrapped, and their
    // locks fail while *IndexLocksRefused is set.
    bool RefusingIndexBuffers = false;
    // Change the value through the pointer. Putting a new pointer here would leave buffers made
    // earlier watching the old flag.
    std::shared_ptr<bool> IndexLocksRefused = std::make_shared<bool>(false);
    // Draws from memory as "DrawUP <primitive type> <primitive count>".
    bool LogDrawsFromMemory = false;
    // Gives the type its D3DPT name without the prefix for "DrawUP" lines; a value outside the six
    // known ones is written as a number.
    static std::string PrimitiveName(D3DPRIMITIVETYPE type) {
        switch (type) {
            case D3DPT_POINTLIST: return "POINTLIST";
            case D3DPT_LINELIST: return "LINELIST";
            case D3DPT_LINESTRIP: return "LINESTRIP";
            case D3DPT_TRIANGLELIST: return "TRIANGLELIST";
            case D3DPT_TRIANGLESTRIP: return "TRIANGLESTRIP";
            case D3DPT_TRIANGLEFAN: return "TRIANGLEFAN";
            default: return std::to_string(int(type));
        }
    }

    // Every call is logged, including one that sets the value a state already has, so redundant
    // changes are visible. Values are decimal: D3DCULL_CCW, which is 3, gives "RS CULLMODE 3".
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        Log("RS " + RenderStateName(state) + " " + std::to_string(value));
        return inner_->SetRenderState(state, value);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        // Only the first world matrix leaves a line, and without its contents. View, projection
        // and texture transforms are passed on silently.
        if (state == D3DTS_WORLD) Log("World");
        return inner_->SetTransform(state, matrix);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override {
        // With StreamDetail the line carries the start vertex and no count, so a draw from vertex
        // 4 reads "Strip 4". DrawDetail plays no part here; it concerns indexed draws.
        Log(StreamDetail ? "Strip " + std::to_string(startVertex) : "Draw");
        // Calling an empty std::function throws, so the hook runs only when a test has set one. It
        // runs after the line is logged and before the inner draw.
        if (OnDraw) OnDraw(type, startVertex, count);
        return inner_->DrawPrimitive(type, startVertex, count);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT count) override {
        // With DrawDetail a draw of 2 primitives from index 6 reads "Draw 6 2"; base vertex and
        // vertex range are never shown. StreamDetail does not change this line.
        Log(DrawDetail ? "Draw " + std::to_string(startIndex) + " " + std::to_string(count) : "Draw");
        return inner_->DrawIndexedPrimitive(type, base, minIndex, numVertices, startIndex, count);
    }
    HRESULT SetFVF(DWORD fvf) override {
        // The flags are written as one decimal number: D3DFVF_XYZ alone is "FVF 2", and with
        // D3DFVF_NORMAL and D3DFVF_TEX1 it is 2 + 16 + 256, "FVF 274".
        Log("FVF " + std::to_string(fvf));
        return inner_->SetFVF(fvf);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        // Any nonzero enable counts as on, as usual for a BOOL.
        Log("Light " + std::to_string(index) + (enable ? " on" : " off"));
        return inner_->LightEnable(index, enable);
    }
    // Texture bindings leave no line under any switch, and neither do the stage states below.
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
        return inner_->SetTexture(stage, texture);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        return inner_->SetTextureStageState(stage, type, value);
    }
    // States set while a block is being recorded still pass through SetRenderState and are logged
    // there; only the finished block is handled here.
    HRESULT EndStateBlock(IDirect3DStateBlock9** block) override {
        // Blocks recorded while logging is off stay out of the log for good.
        HRESULT hr = inner_->EndStateBlock(block);
        // The wrapper replaces the caller's pointer and takes over its reference, so the caller
        // still releases once. After a failure, or without a block, the pointer stays as the inner
        // device left it.
        if (Logging && SUCCEEDED(hr) && block && *block) *block = new TLoggedStateBlock(*block);
        return hr;
    }

    // The calls from here on mostly go straight to the inner device; those that log or wrap
    // something are written out over several lines.
    HRESULT TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
    UINT GetAvailableTextureMem() override { return inner_->GetAvailableTextureMem(); }
    HRESULT EvictManagedResources() override { return inner_->EvictManagedResources(); }
    HRESULT GetDirect3D(IDirect3D9** d3d) override { return inner_->GetDirect3D(d3d); }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return inner_->GetDeviceCaps(caps); }
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override { return inner_->GetDisplayMode(swapChain, mode); }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override { return inner_->GetCreationParameters(params); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override { return inner_->Reset(params); }
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const void* dirtyRegion) override { return inner_->Present(sourceRect, destRect, destWindowOverride, dirtyRegion); }
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override { return inner_->GetBackBuffer(swapChain, backBuffer, type, surface); }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) override { return inner_->CreateTexture(width, height, levels, usage, format, pool, texture, sharedHandle); }
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture, HANDLE* sharedHandle) override { return inner_->CreateCubeTexture(edgeLength, levels, usage, format, pool, texture, sharedHandle); }
    // Vertex buffers come back unwrapped, so the pointer the caller receives is the one to enter
    // in Names.
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) override { return inner_->CreateVertexBuffer(length, usage, fvf, pool, buffer, sharedHandle); }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override {
        HRESULT hr = inner_->CreateIndexBuffer(length, usage, format, pool, buffer, sharedHandle);
        // Whether a buffer is wrapped is fixed at creation; whether its locks fail is decided
        // later by the shared flag. Clearing RefusingIndexBuffers therefore does not free existing
        // buffers from refusal. A failed creation is passed through without a wrapper.
        if (RefusingIndexBuffers && SUCCEEDED(hr) && buffer && *buffer)
            *buffer = new TRefusingIndexBuffer(*buffer, IndexLocksRefused);
        return hr;
    }
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle) override { return inner_->CreateRenderTarget(width, height, format, multiSample, multisampleQuality, lockable, surface, sharedHandle); }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality, BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle) override { return inner_->CreateDepthStencilSurface(width, height, format, multiSample, multisampleQuality, discard, surface, sharedHandle); }
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface, HANDLE* sharedHandle) override { return inner_->CreateOffscreenPlainSurface(width, height, format, pool, surface, sharedHandle); }
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const POINT* destPoint) override { return inner_->UpdateSurface(source, sourceRect, dest, destPoint); }
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override { return inner_->UpdateTexture(source, dest); }
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override { return inner_->GetRenderTargetData(renderTarget, dest); }
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override { return inner_->StretchRect(source, sourceRect, dest, destRect, filter); }
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override { return inner_->ColorFill(surface, rect, color); }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override { return inner_->SetRenderTarget(index, surface); }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override { return inner_->GetRenderTarget(index, surface); }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override { return inner_->SetDepthStencilSurface(surface); }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override { return inner_->GetDepthStencilSurface(surface); }
    HRESULT BeginScene() override { return inner_->BeginScene(); }
    HRESULT EndScene() override { return inner_->EndScene(); }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override { return inner_->Clear(count, rects, flags, color, z, stencil); }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override { return inner_->GetTransform(state, matrix); }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override { return inner_->MultiplyTransform(state, matrix); }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override { return inner_->SetViewport(viewport); }
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override { return inner_->GetViewport(viewport); }
    HRESULT SetMaterial(const D3DMATERIAL9* material) override {
        // A null material is forwarded without a line, since its diffuse colour could not be read.
        if (StreamDetail && material) {
            // Adding 0.5 before the cut to int rounds non-negative values to the nearest
            // hundredth: 0.506 becomes 50.6, then 51.1, and is written as 51.
            auto c = [](float v) { return std::to_string(int(v * 100 + 0.5f)); };
            const D3DCOLORVALUE& d = material->Diffuse;
            Log("Material " + c(d.r) + " " + c(d.g) + " " + c(d.b));
        }
        return inner_->SetMaterial(material);
    }
    HRESULT GetMaterial(D3DMATERIAL9* material) override { return inner_->GetMaterial(material); }
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override { return inner_->SetLight(index, light); }
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override { return inner_->GetLight(index, light); }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return inner_->GetLightEnable(index, enable); }
    HRESULT SetClipPlane(DWORD index, const float* plane) override { return inner_->SetClipPlane(index, plane); }
    HRESULT GetClipPlane(DWORD index, float* plane) override { return inner_->GetClipPlane(index, plane); }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override { return inner_->GetRenderState(state, value); }
    // Blocks made this way are not wrapped, so applying or capturing them leaves no line. Only
    // blocks recorded between BeginStateBlock and EndStateBlock are logged.
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override { return inner_->CreateStateBlock(type, block); }
    HRESULT BeginStateBlock() override { return inner_->BeginStateBlock(); }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override { return inner_->GetTexture(stage, texture); }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override { return inner_->GetTextureStageState(stage, type, value); }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override { return inner_->GetSamplerState(sampler, type, value); }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
        // Of the sampler states only the U and V address modes are logged, as numbers: clamping U
        // on sampler 0 reads "AddressU 0 3". Filters and the W mode pass silently.
        if (StreamDetail && (type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV))
            Log(std::string(type == D3DSAMP_ADDRESSU ? "AddressU " : "AddressV ") +
                std::to_string(sampler) + " " + std::to_string(value));
        return inner_->SetSamplerState(sampler, type, value);
    }
    HRESULT ValidateDevice(DWORD* numPasses) override { return inner_->ValidateDevice(numPasses); }
    HRESULT SetScissorRect(const RECT* rect) override { return inner_->SetScissorRect(rect); }
    HRESULT GetScissorRect(RECT* rect) override { return inner_->GetScissorRect(rect); }
    HRESULT SetSoftwareVertexProcessing(BOOL software) override { return inner_->SetSoftwareVertexProcessing(software); }
    BOOL GetSoftwareVertexProcessing() override { return inner_->GetSoftwareVertexProcessing(); }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT vertexStride) override {
        // The two switches are independent, so with both on one call leaves two lines, such as
        // "StripUP 24" and then "DrawUP TRIANGLESTRIP 2". OnDraw is not called, as it belongs to
        // DrawPrimitive.
        if (StreamDetail) Log("StripUP " + std::to_string(vertexStride));
        if (LogDrawsFromMemory) Log("DrawUP " + PrimitiveName(type) + " " + std::to_string(primitiveCount));
        return inner_->DrawPrimitiveUP(type, primitiveCount, vertexData, vertexStride);
    }
    // Indexed draws from memory are not logged, whatever the switches say.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat, const void* vertexData, UINT vertexStride) override { return inner_->DrawIndexedPrimitiveUP(type, minVertexIndex, numVertices, primitiveCount, indexData, indexFormat, vertexData, vertexStride); }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) override { return inner_->CreateVertexDeclaration(elements, declaration); }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override {
        // Tells that a declaration was set but not which one; a null one gives the same line.
        if (StreamDetail) Log("Decl");
        return inner_->SetVertexDeclaration(declaration);
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override { return inner_->GetVertexDeclaration(declaration); }
    HRESULT GetFVF(DWORD* fvf) override { return inner_->GetFVF(fvf); }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override {
        // Only stream 0 is logged, and without its offset. A buffer missing from Names with a
        // stride of 32 reads "Stream ? 32".
        if (StreamDetail && stream == 0) Log("Stream " + NameOf(buffer) + " " + std::to_string(stride));
        return inner_->SetStreamSource(stream, buffer, offset, stride);
    }
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override { return inner_->GetStreamSource(stream, buffer, offset, stride); }
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override {
        // Must stay ahead of the unwrapping below, or a wrapped buffer would be looked up by its
        // inner address and not by the one the test knows.
        if (StreamDetail) Log("Indices " + NameOf(buffer));
        // The inner device gets the buffer it made itself. The cast yields null for a plain or
        // null buffer, which then goes on unchanged.
        if (auto* wrapped = dynamic_cast<TRefusingIndexBuffer*>(buffer)) buffer = wrapped->Inner();
        return inner_->SetIndices(buffer);
    }
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override { return inner_->GetIndices(buffer); }
    HRESULT CreateProgram(const char* vertexSource, const char* fragmentSource, IDirect3DProgram9** program, std::string* errors) override { return inner_->CreateProgram(vertexSource, fragmentSource, program, errors); }
    HRESULT CreateTermsProgram(const char* vertexSource, const std::vector<std::string>& outputs, IDirect3DProgram9** program, std::string* errors) override { return inner_->CreateTermsProgram(vertexSource, outputs, program, errors); }
    // A change of program leaves no line in the log.
    HRESULT SetProgram(IDirect3DProgram9* program) override { return inner_->SetProgram(program); }
    HRESULT GetProgram(IDirect3DProgram9** program) override { return inner_->GetProgram(program); }

private:
    // The one place where the device checks Logging. Callers build their text beforehand, so
    // switching logging off drops the line but not the work of making it.
    void Log(const std::string& s) {
        if (Logging) CallLog().Entries.push_back(s);
    }
    // Keeps an unbound source ("null") apart from a bound one the test hasn't named ("?").
    std::string NameOf(const void* p) const {
        if (!p) return "null";
        auto it = Names.find(p);
        return it != Names.end() ? it->second : "?";
    }
    // Holds the reference taken in the constructor until the last Release.
    IDirect3DDevice9* inner_;
    // Starts at 1 for the creator of the device.
    std::atomic<ULONG> refs_{1};
};
