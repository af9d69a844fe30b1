// The part of a device both implementations share: state keeping, state
// blocks, resources, validation, the lost-device protocol. The OpenGL device
// adds drawing through the backend hooks; the null device leaves them empty.
#pragma once

#include <memory>

#include "platform/d3d9/d3d9test.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/statestore.h"

// Holds the state, resources and validation behind the device interface and reaches the backend
// through the protected virtual hooks. Code that changes state gets its store from Target(), which
// is the live state_ or, while a block is recorded, that block's store; Mark() notes the same
// change in the block's mask. A draw travels as a DrawCall to DoDraw(), and the default hook
// accepts it and draws nothing. Construction has two steps, the constructor and then Initialize().
// State blocks hold the DeviceLink by shared_ptr, so they can still reach it when the device is
// gone.
class StateBlockImpl;

// One draw as the hooks receive it, checked and with counts resolved.
struct DrawCall {
    // The first four fields have no default, so whoever builds a DrawCall must set them. The
    // others belong to one kind of draw and stay 0 or null in the rest.
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    UINT vertexCount;       // vertices the primitives use
    bool indexed;
    // Added to each index before the vertex is fetched, and signed because it may be negative. The
    // range below is counted before that addition: minIndex 10, numVertices 5 and baseVertex 100
    // mean index values 10 to 14 and vertices 110 to 114.
    INT baseVertex = 0;     // indexed draws
    UINT minIndex = 0;
    UINT numVertices = 0;   // indexed draws: the vertex range [minIndex, minIndex + numVertices)
    UINT startVertex = 0;   // non-indexed draws
    // Counted in indices, not in bytes, so the byte offset depends on the index format.
    UINT startIndex = 0;
    // Draws from user memory (the UP calls): stream 0 and the indices.
    const void* userVertices = nullptr;
    // Bytes from one user vertex to the next. The user pointers own nothing, and the application
    // may reuse its memory once the draw call returns, so a hook has to consume the data before it
    // returns.
    UINT userStride = 0;
    const void* userIndices = nullptr;
    // User indices come without a buffer object that could tell their size, so the format travels
    // with the call.
    D3DFORMAT userIndexFormat = D3DFMT_INDEX16;
};

class DeviceCore : public IDirect3DDevice9 {
public:
    // Virtual calls made in a base constructor don't reach the overrides of a derived device. Work
    // that needs the backend hooks, or that can fail with an HRESULT, therefore belongs in
    // Initialize().
    DeviceCore(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior, const D3DCAPS9& caps);
    ~DeviceCore() override;

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    // A fixed 512 MB (536,870,912 bytes), whatever has been allocated so far.
    UINT GetAvailableTextureMem() override { return 512u << 20; }
    // Succeeds without evicting anything.
    HRESULT EvictManagedResources() override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                               HANDLE* sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD multisampleQuality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                          const POINT* destPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;

    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** block) override;

    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* numPasses) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;
    BOOL GetSoftwareVertexProcessing() override { return softwareVP_; }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                   const void* vertexData, UINT vertexStride) override;

    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;

    HRESULT CreateProgram(const char* vertexSource, const char* fragmentSource, IDirect3DProgram9** program,
                          std::string* errors) override;
    HRESULT SetProgram(IDirect3DProgram9* program) override;
    HRESULT GetProgram(IDirect3DProgram9** program) override;
    HRESULT CreateTermsProgram(const char* vertexSource, const std::vector<std::string>& outputs,
                               IDirect3DProgram9** program, std::string* errors) override;

    // Finishes creation: swap chain, automatic depth buffer, initial state.
    HRESULT Initialize(D3DPRESENT_PARAMETERS* params);

    // Test hooks (d3d9test.h).
    void InjectLoss() { lostState_ = D3DERR_DEVICELOST; }
    // Moves a lost device on to the state in which it may be reset. A device that is not lost
    // stays at D3D_OK, so calling this without InjectLoss() first has no effect.
    void MakeResettable() { if (lostState_ != D3D_OK) lostState_ = D3DERR_DEVICENOTRESET; }
    // Replaces the number of failures still to come and doesn't add to it; 0 turns them off.
    // FailCreates() works the same way.
    void FailResets(UINT count) { failResets_ = count; }
    void FailCreates(UINT count) { failCreates_ = count; }
    D3D9TestStats Stats() const;

    // The current state (read by the backend and by state blocks).
    const StateStore& State() const { return state_; }
    DeviceLink& Link() { return *link_; }
    // For objects that may outlive the device: they copy the shared_ptr and keep the link alive.
    // Link() is enough for use while the device exists.
    const std::shared_ptr<DeviceLink>& LinkPtr() const { return link_; }
    // The vertex layout in use: the declaration, or one made for the FVF.
    VertexDeclarationImpl* CurrentDeclaration();
    // Called by a surface about to be locked: bring its bits up to date.
    virtual void ReadBack(SurfaceImpl&) {}
    // See D3D9FreeUnusedPrograms.
    virtual void FreeUnusedPrograms() {}

protected:
    // Backend hooks.
    virtual HRESULT DoClear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) { return D3D_OK; }
    // Reports success without drawing, so an application runs through the same calls on a device
    // that has no backend.
    virtual HRESULT DoDraw(const DrawCall&) { return D3D_OK; }
    virtual HRESULT DoPresent(const RECT*, const RECT*, HWND) { return D3D_OK; }
    // The back buffer size when the parameters say 0 (the window's size).
    virtual void WindowSize(HWND, UINT& width, UINT& height) { width = 640; height = 480; }
    // Before the swap chain is rebuilt (Reset) and after.
    virtual void SwapChainReleased() {}
    // Returns a result, unlike SwapChainReleased(), because building the backend's side of a swap
    // chain can fail while letting go of it is not expected to.
    virtual HRESULT SwapChainCreated() { return D3D_OK; }
    virtual ProgramImpl* MakeProgram(const char* vs, const char* fs, std::string* errors);
    // The null device's terms program keeps its uniforms and evaluates nothing.
    virtual ProgramImpl* MakeTermsProgram(const char* vs, const std::vector<std::string>& outputs,
                                          std::string* errors);
    virtual HRESULT CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
    // Called after a StretchRect/UpdateSurface/ColorFill changed a surface's bits.
    virtual void SurfaceWritten(SurfaceImpl& s) {
        // By default the bits in main memory are the ones just written. They become the newest
        // copy, so the GPU flag is cleared and the CPU copy is marked as changed. A backend that
        // performs such writes on the GPU has to override this.
        s.gpuNewer = false;
        s.MarkCpuDirty();
    }

    // Call it once per change and only in order to write, since each call raises serial_ and so
    // makes the GL device derive its state again. The serial also rises while recording, which
    // costs a needless derivation but can't miss a change. Don't keep the pointer: the right store
    // differs once recording starts or ends.
    StateStore* Target() {
        ++serial_;
        return recording_ ? recordStore_ : &state_;
    }
    // Outside a recording f is not called at all, so it must do nothing but set mask bits.
    // recordMask_ is dereferenced unchecked and has to be set whenever recording_ is true.
    void Mark(auto&& f) { if (recording_) f(*recordMask_); }
    // Takes the call as non-const while DoDraw() sees it as const, so anything still to be filled
    // in must be complete before the hook runs.
    HRESULT Draw(DrawCall& call);
    // Every stream the declaration reads holds vertex number last.
    bool VerticesFit(std::int64_t last);
    HRESULT CreateSwapChain();

    ComPtr<IDirect3D9> d3d_;
    D3DDEVICE_CREATION_PARAMETERS creation_;
    D3DCAPS9 caps_;
    D3DPRESENT_PARAMETERS pp_{};
    // Shared with the state blocks, whose destructors still count down liveStateBlocks through it,
    // possibly after this device has been destroyed.
    std::shared_ptr<DeviceLink> link_;
    // Starts at 1: whoever constructs the device already owns a reference and should attach to it,
    // not add another.
    std::atomic<ULONG> refs_{1};
    StateStore state_;
    // Keeps the block alive during recording. StateBlockImpl is still incomplete at this point, so
    // the inline Target() and Mark() can't look inside it and use the two raw pointers below.
    ComPtr<StateBlockImpl> recordingBlock_;
    bool recording_ = false;
    // Neither this nor recordMask_ owns anything. Both must be valid before recording_ becomes
    // true and must not be used after it becomes false.
    StateStore* recordStore_ = nullptr;
    StateMask* recordMask_ = nullptr;
    ComPtr<IDirect3DSurface9> backBuffer_;
    // The depth buffer the device makes for itself. depthStencil_ is the one currently bound,
    // which may be this one, another surface or none.
    ComPtr<IDirect3DSurface9> autoDepth_;
    ComPtr<IDirect3DSurface9> renderTargets_[4];
    ComPtr<IDirect3DSurface9> depthStencil_;
    // Keyed by FVF code, so a code that comes back can use the declaration already made for it.
    // The map's references keep these declarations alive for raw pointers handed out by
    // CurrentDeclaration().
    std::map<DWORD, ComPtr<VertexDeclarationImpl>> fvfDeclarations_;
    bool inScene_ = false;
    BOOL softwareVP_ = FALSE;
    // D3D_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET; the test hooks above move it through the
    // last two.
    HRESULT lostState_ = D3D_OK;
    D3D9TestStats stats_;
    // Grows with every state change: the GL device re-derives its state only then.
    std::uint64_t serial_ = 1;

private:
    // Test hooks: failures still to hand out.
    bool InjectedCreateFailure() { return failCreates_ > 0 && failCreates_-- > 0; }
    UINT failResets_ = 0;
    // InjectedCreateFailure() takes one off per call. It tests for more than 0 first, so the
    // unsigned count can't wrap: after FailCreates(2) it answers true, true and then false.
    UINT failCreates_ = 0;
};

class StateBlockImpl final : public ComObject<IDirect3DStateBlock9> {
public:
    // Counts itself in the link, and the destructor takes the count back, so liveStateBlocks
    // equals the number of blocks that exist.
    explicit StateBlockImpl(std::shared_ptr<DeviceLink> link) : link_(std::move(link)) { ++link_->liveStateBlocks; }
    ~StateBlockImpl() override { --link_->liveStateBlocks; }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT Capture() override;
    HRESULT Apply() override;

    // Values only; the mask beside it tells which of them belong to the block. A value without its
    // mark can't be told from a default.
    StateStore store;
    StateMask mask;

private:
    std::shared_ptr<DeviceLink> link_;
};

DeviceCore* D3D9DeviceCoreOf(IDirect3DDevice9* device);
