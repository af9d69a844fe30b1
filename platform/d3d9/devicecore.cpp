// State keeping, state blocks, resources and the lost-device protocol shared
// by the OpenGL and the null device.
#include "platform/d3d9/devicecore.h"

#include <algorithm>
#include <cstring>

// Surfaces the layer will allocate: at most 16384 on a side and 1 GiB.
static bool SurfaceFits(D3DFORMAT format, UINT width, UINT height) {
    // Bounding the sides first also keeps the products below far from overflow.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
    // Compressed formats are counted in 4x4 blocks, rounded up, so a width of 5 takes 2 blocks.
    // Every block is charged 16 bytes, which is twice what DXT1 needs.
    std::uint64_t rows = D3D9IsCompressedFormat(format) ? (height + 3) / 4 : height;
    std::uint64_t pitch = D3D9IsCompressedFormat(format) ? ((width + 3) / 4) * 16ull
                                                          : std::uint64_t(width) * D3D9FormatBytesPerPixel(format);
    // The limit is inclusive: 16384 x 16384 at 4 bytes a pixel is exactly 2^30 bytes and passes,
    // while the same size at 8 bytes a pixel is refused.
    return pitch * rows <= (1ull << 30);
}

// The cast is unchecked: the device must be one derived from DeviceCore.
DeviceCore* D3D9DeviceCoreOf(IDirect3DDevice9* device) { return static_cast<DeviceCore*>(device); }

DeviceCore::DeviceCore(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                       const D3DCAPS9& caps)
    : d3d_(d3d), creation_{adapter, type, focus, behavior}, caps_(caps), link_(std::make_shared<DeviceLink>()) {
    // Resources and state blocks are given link_ and reach the device through it, so they can
    // outlive the device and still find out that it is gone.
    link_->device = this;
    softwareVP_ = (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
}

DeviceCore::~DeviceCore() {
    // A state block the program still holds now sees a null device and answers D3DERR_INVALIDCALL
    // instead of reaching into freed memory.
    link_->device = nullptr;
}

ULONG DeviceCore::AddRef() { return ++refs_; }

ULONG DeviceCore::Release() {
    // The count is kept in a local because the members are gone once delete this has run, and the
    // return below still needs it.
    ULONG n = --refs_;
    if (n == 0) {
        // Bindings first: they hold references to resources that point back here.
        recordingBlock_.reset();
        state_.ClearBindings();
        for (auto& rt : renderTargets_) rt.reset();
        depthStencil_.reset();
        backBuffer_.reset();
        autoDepth_.reset();
        fvfDeclarations_.clear();
        SwapChainReleased();
        delete this;
    }
    return n;
}

// Takes over the parameters, builds the swap chain and hands the completed values back, so the
// caller learns the size and format chosen for fields it left at zero. On failure the caller's
// struct is unchanged.
HRESULT DeviceCore::Initialize(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    pp_ = *params;
    HRESULT hr = CreateSwapChain();
    if (FAILED(hr)) return hr;
    *params = pp_;
    return D3D_OK;
}

// Shared by Initialize and Reset. It completes pp_ with defaults, validates it, creates the back
// buffer and the optional depth surface, binds them and puts all device state back to its
// defaults.
HRESULT DeviceCore::CreateSwapChain() {
    if (pp_.BackBufferWidth == 0 || pp_.BackBufferHeight == 0) {
        UINT w = 0, h = 0;
        // The device window decides the size, or the focus window when none is given. Only the
        // dimension left at zero is filled in, and an empty window counts as 1 pixel so that
        // SurfaceFits does not refuse it.
        WindowSize(pp_.hDeviceWindow ? pp_.hDeviceWindow : creation_.hFocusWindow, w, h);
        if (pp_.BackBufferWidth == 0) pp_.BackBufferWidth = std::max(1u, w);
        if (pp_.BackBufferHeight == 0) pp_.BackBufferHeight = std::max(1u, h);
    }
    if (pp_.BackBufferFormat == D3DFMT_UNKNOWN) pp_.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (pp_.BackBufferCount == 0) pp_.BackBufferCount = 1;
    if (D3D9FormatBytesPerPixel(pp_.BackBufferFormat) == 0 || D3D9IsDepthFormat(pp_.BackBufferFormat))
        return D3DERR_INVALIDCALL;
    if (pp_.EnableAutoDepthStencil && !D3D9IsDepthFormat(pp_.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    // All parameter checks come before the first allocation, so a refused set of parameters leaves
    // no surface behind.
    if (!SurfaceFits(pp_.BackBufferFormat, pp_.BackBufferWidth, pp_.BackBufferHeight)) return D3DERR_INVALIDCALL;
    // Attach takes over the reference the new object starts with; plain assignment would add a
    // second one and the surface would never be freed.
    backBuffer_ = ComPtr<IDirect3DSurface9>::Attach(
        new SurfaceImpl(link_, nullptr, pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.BackBufferFormat,
                        D3DUSAGE_RENDERTARGET | kSwapChainUsage, D3DPOOL_DEFAULT, 0, 0));
    if (pp_.EnableAutoDepthStencil)
        autoDepth_ = ComPtr<IDirect3DSurface9>::Attach(
            new SurfaceImpl(link_, nullptr, pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.AutoDepthStencilFormat,
                            D3DUSAGE_DEPTHSTENCIL | kSwapChainUsage, D3DPOOL_DEFAULT, 0, 0));
    renderTargets_[0] = backBuffer_;
    // Without an automatic depth buffer autoDepth_ is still null here, since Reset drops it first,
    // so no depth surface is bound.
    depthStencil_ = autoDepth_;
    state_.SetDefaults(pp_.EnableAutoDepthStencil != 0, pp_.BackBufferWidth, pp_.BackBufferHeight);
    // The serial is raised where bindings change without going through Mark: here, in the target
    // setters and after the UP draws.
    ++serial_;
    return SwapChainCreated();
}

// lostState_ doubles as the answer: D3D_OK, D3DERR_DEVICELOST, or D3DERR_DEVICENOTRESET once a
// Reset may be tried.
HRESULT DeviceCore::TestCooperativeLevel() { return lostState_; }

HRESULT DeviceCore::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    *d3d = d3d_.copy();
    return D3D_OK;
}

HRESULT DeviceCore::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT DeviceCore::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    // There is one swap chain, number 0. The mode comes from the adapter, so it can differ from
    // the back buffer size of a windowed device.
    if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
    return d3d_->GetAdapterDisplayMode(creation_.AdapterOrdinal, mode);
}

HRESULT DeviceCore::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    *params = creation_;
    return D3D_OK;
}

// Tears down the swap chain, checks that nothing in the default pool is left, then rebuilds with
// the new parameters. On success every state is back at its default, so the program has to set its
// states and bindings again.
HRESULT DeviceCore::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    // A device that is still lost is refused before anything is torn down. From D3D_OK or
    // D3DERR_DEVICENOTRESET the reset goes ahead.
    if (lostState_ == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
    // Reset drops the device's own references first; what the program still
    // holds in the default pool makes it fail, as Direct3D does.
    if (recording_) {
        // An open recording is abandoned; a later EndStateBlock returns D3DERR_INVALIDCALL.
        recording_ = false;
        recordingBlock_.reset();
    }
    state_.ClearBindings();
    for (auto& rt : renderTargets_) rt.reset();
    depthStencil_.reset();
    backBuffer_.reset();
    autoDepth_.reset();
    SwapChainReleased();
    inScene_ = false;
    // The device's own surfaces are released by now, so what is left in the count is held from
    // outside. The swap chain is already gone, hence the not-reset state: Present refuses until a
    // later Reset succeeds.
    if (link_->liveDefaultPool != 0) {
        lostState_ = D3DERR_DEVICENOTRESET;
        return D3DERR_INVALIDCALL;
    }
    // The injected failure comes after the leak check, so a leaked resource is still reported as
    // D3DERR_INVALIDCALL and does not use up one of the failures.
    if (failResets_ > 0) {
        --failResets_;
        lostState_ = D3DERR_DEVICENOTRESET;
        return D3DERR_DEVICELOST;
    }
    // The old parameters are kept because CreateSwapChain works on pp_ and fills in defaults
    // there; after a failure pp_ again describes the last working setup.
    D3DPRESENT_PARAMETERS old = pp_;
    pp_ = *params;
    HRESULT hr = CreateSwapChain();
    if (FAILED(hr)) {
        pp_ = old;
        lostState_ = D3DERR_DEVICENOTRESET;
        return hr;
    }
    *params = pp_;
    lostState_ = D3D_OK;
    ++stats_.resets;
    return D3D_OK;
}

HRESULT DeviceCore::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const void*) {
    // D3DERR_DEVICENOTRESET is also reported as lost here; TestCooperativeLevel tells the two
    // apart.
    if (lostState_ != D3D_OK) return D3DERR_DEVICELOST;
    // A present between BeginScene and EndScene is refused and not counted.
    if (inScene_) return D3DERR_INVALIDCALL;
    ++stats_.presents;
    return DoPresent(sourceRect, destRect, destWindowOverride);
}

HRESULT DeviceCore::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
    // The index is checked against the requested count, but there is one surface behind all of
    // them: with a count of 2, indices 0 and 1 give the same one. backBuffer_ is null after a
    // failed Reset.
    if (!surface || swapChain != 0 || index >= pp_.BackBufferCount || !backBuffer_) return D3DERR_INVALIDCALL;
    *surface = backBuffer_.copy();
    return D3D_OK;
}

D3D9TestStats DeviceCore::Stats() const {
    // Draws, clears, presents and resets are counted by the device in stats_. Live objects and
    // buffer locks are counted in link_, which the objects share, so the two are joined here.
    D3D9TestStats s = stats_;
    s.liveDefaultPoolResources = link_->liveDefaultPool;
    s.liveResources = link_->liveResources;
    s.liveStateBlocks = link_->liveStateBlocks;
    s.bufferLocks = link_->bufferLocks;
    return s;
}

// ---- resources ----------------------------------------------------------------

HRESULT DeviceCore::CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    D3DFORMAT adapterFormat = D3DFMT_X8R8G8B8;
    // Only the render-target and depth-stencil bits are passed on, so other usage flags have no
    // say in whether a format is accepted. The adapter format is fixed and does not follow the
    // current display mode.
    return d3d_->CheckDeviceFormat(creation_.AdapterOrdinal, creation_.DeviceType, adapterFormat,
                                   usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), type, format);
}

static bool ValidPool(D3DPOOL pool) { return pool <= D3DPOOL_SCRATCH; }

// start + count <= limit without overflow.
static bool RangeFits(std::uint64_t start, std::uint64_t count, std::uint64_t limit) { return start + count <= limit; }

// The Create calls share one order: clear the output, take an injected failure, validate, then
// allocate. The output pointer is therefore null on every failure after the first check.
HRESULT DeviceCore::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE*) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // This comes before the parameter checks, so while failures are pending even a call with bad
    // arguments reports E_OUTOFMEMORY.
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    if (!SurfaceFits(format, width, height) || !ValidPool(pool)) return D3DERR_INVALIDCALL;
    if (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) return D3DERR_INVALIDCALL;
    // Render targets and depth textures must live in the default pool, and so have to be released
    // before a Reset.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (FAILED(CheckFormat(usage, D3DRTYPE_TEXTURE, format))) return D3DERR_INVALIDCALL;
    // An allocation failure inside the constructor becomes an HRESULT; no exception for lack of
    // memory leaves the call, and the output stays null because the assignment never happens.
    try {
        *texture = new TextureImpl(link_, width, height, levels, usage, format, pool);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT DeviceCore::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture, HANDLE*) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    // The edge serves as both width and height and is held to the 2D texture width limit. Both
    // checks look at a single face, not the six together.
    if (!SurfaceFits(format, edge, edge) || !ValidPool(pool) || edge > caps_.MaxTextureWidth)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (FAILED(CheckFormat(usage, D3DRTYPE_CUBETEXTURE, format))) return D3DERR_INVALIDCALL;
    try {
        *texture = new CubeTextureImpl(link_, edge, levels, usage, format, pool);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT DeviceCore::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE*) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    if (length == 0 || !ValidPool(pool)) return D3DERR_INVALIDCALL;
    // A buffer with an FVF must hold at least one whole vertex: position and diffuse colour take
    // 12 + 4 = 16 bytes, so a length of 12 is refused. An fvf of 0 leaves the layout open and
    // skips the test.
    if (fvf && length < D3D9FVFVertexSize(fvf)) return D3DERR_INVALIDCALL;
    try {
        *buffer = new VertexBufferImpl(link_, length, usage, fvf, pool);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT DeviceCore::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE*) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    if (length == 0 || !ValidPool(pool) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    // 32-bit indices need a device that can address vertices beyond 65535.
    if (format == D3DFMT_INDEX32 && caps_.MaxVertexIndex <= 0xFFFF) return D3DERR_INVALIDCALL;
    try {
        *buffer = new IndexBufferImpl(link_, length, usage, format, pool);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// The multisample type, its quality and the lockable flag are accepted but have no effect. The
// surface goes into the default pool, so the program must release it before a Reset.
HRESULT DeviceCore::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                       IDirect3DSurface9** surface, HANDLE*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    if (!SurfaceFits(format, width, height) || FAILED(CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, format)))
        return D3DERR_INVALIDCALL;
    try {
        *surface =
            new SurfaceImpl(link_, nullptr, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 0, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT DeviceCore::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                              BOOL, IDirect3DSurface9** surface, HANDLE*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    // The depth format test stands apart from the adapter's answer so that a colour format is
    // refused whatever CheckFormat says.
    if (!SurfaceFits(format, width, height) || !D3D9IsDepthFormat(format) ||
        FAILED(CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format)))
        return D3DERR_INVALIDCALL;
    try {
        *surface =
            new SurfaceImpl(link_, nullptr, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 0, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT DeviceCore::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    // Plain surfaces cannot be managed, as in Direct3D. Formats without a whole number of bytes
    // per pixel are refused because pixels are addressed by that size.
    if (!SurfaceFits(format, width, height) || !ValidPool(pool) || pool == D3DPOOL_MANAGED ||
        D3D9FormatBytesPerPixel(format) == 0)
        return D3DERR_INVALIDCALL;
    try {
        *surface = new SurfaceImpl(link_, nullptr, width, height, format, 0, pool, 0, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// The cast is unchecked: every surface passed to the device must be a SurfaceImpl.
static SurfaceImpl* SurfaceOf(IDirect3DSurface9* s) { return static_cast<SurfaceImpl*>(s); }

// Copies a rectangle between surfaces of one format in memory (scaling by
// nearest sample when the sizes differ).
static void CopyRect(SurfaceImpl& src, const RECT& sr, SurfaceImpl& dst, const RECT& dr) {
    // Both surfaces need their memory before they are indexed. Callers have already read back
    // newer GPU contents and checked both rectangles with RectInside.
    src.EnsureBits();
    dst.EnsureBits();
    UINT bpp = D3D9FormatBytesPerPixel(src.format);
    // dw and dh are divisors below; RectInside refuses empty rectangles, so neither is zero.
    LONG sw = sr.right - sr.left, sh = sr.bottom - sr.top, dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    for (LONG y = 0; y < dh; ++y) {
        // Integer division picks the source row: 4 rows into 2 take rows 0 and 2, and 2 rows into
        // 4 take 0, 0, 1, 1. With equal sizes it is a plain copy. Sides of at most 16384 keep the
        // product within 32 bits.
        LONG sy = sr.top + (y * sh) / dh;
        for (LONG x = 0; x < dw; ++x) {
            LONG sx = sr.left + (x * sw) / dw;
            std::memcpy(&dst.bits[(dr.top + y) * dst.pitch + (dr.left + x) * bpp],
                        &src.bits[sy * src.pitch + sx * bpp], bpp);
        }
    }
}

// Right and bottom are exclusive, so they may equal the surface size. Empty and inverted
// rectangles fail, which CopyRect depends on for its divisions.
static bool RectInside(const RECT& r, const SurfaceImpl& s) {
    return r.left >= 0 && r.top >= 0 && r.right <= LONG(s.width) && r.bottom <= LONG(s.height) &&
           r.left < r.right && r.top < r.bottom;
}

HRESULT DeviceCore::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                  const POINT* destPoint) {
    if (!source || !dest) return D3DERR_INVALIDCALL;
    SurfaceImpl& s = *SurfaceOf(source);
    SurfaceImpl& d = *SurfaceOf(dest);
    // The copy moves whole pixels without conversion, so the formats must match and
    // block-compressed ones cannot take part.
    if (s.format != d.format || D3D9IsCompressedFormat(s.format) || D3D9IsDepthFormat(s.format))
        return D3DERR_INVALIDCALL;
    RECT sr = sourceRect ? *sourceRect : RECT{0, 0, LONG(s.width), LONG(s.height)};
    POINT p = destPoint ? *destPoint : POINT{0, 0};
    // The destination takes the size of the source rectangle, so nothing is scaled: 16x16 pixels
    // placed at (8, 8) cover 8, 8, 24, 24.
    RECT dr{p.x, p.y, p.x + (sr.right - sr.left), p.y + (sr.bottom - sr.top)};
    if (!RectInside(sr, s) || !RectInside(dr, d)) return D3DERR_INVALIDCALL;
    if (s.gpuNewer) ReadBack(s);
    // The destination is read back as well, because the copy may replace only part of it and the
    // rest of its memory has to be current before SurfaceWritten reports it as changed.
    if (d.gpuNewer) ReadBack(d);
    CopyRect(s, sr, d, dr);
    SurfaceWritten(d);
    return D3D_OK;
}

HRESULT DeviceCore::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
    TextureBase* s = D3D9TextureOf(source);
    TextureBase* d = D3D9TextureOf(dest);
    // Type, format and top-level size must agree; the number of levels may differ.
    if (!s || !d || s->type != d->type || s->format != d->format || s->width != d->width || s->height != d->height)
        return D3DERR_INVALIDCALL;
    // Only levels that both have are copied: from 8 levels to 1, just level 0.
    UINT levels = std::min(s->levelCount, d->levelCount);
    for (UINT f = 0; f < s->Faces(); ++f)
        for (UINT l = 0; l < levels; ++l) {
            SurfaceImpl& a = *s->Surface(f, l);
            SurfaceImpl& b = *d->Surface(f, l);
            a.EnsureBits();
            if (a.gpuNewer) ReadBack(a);
            // The whole level is replaced, so compressed formats work too and the destination
            // needs no read-back first.
            b.bits = a.bits;
            // The memory just written is the newest copy; with the flag left set, a later
            // read-back would overwrite it with old GPU contents.
            b.gpuNewer = false;
            SurfaceWritten(b);
        }
    return D3D_OK;
}

HRESULT DeviceCore::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
    if (!renderTarget || !dest) return D3DERR_INVALIDCALL;
    SurfaceImpl& s = *SurfaceOf(renderTarget);
    SurfaceImpl& d = *SurfaceOf(dest);
    // Size and format must match exactly because the surface's bytes are taken over as one block,
    // without clipping or conversion.
    if (s.width != d.width || s.height != d.height || s.format != d.format) return D3DERR_INVALIDCALL;
    s.EnsureBits();
    // The source was usually drawn by the GPU, so its memory is brought up to date before it is
    // copied.
    if (s.gpuNewer) ReadBack(s);
    d.bits = s.bits;
    SurfaceWritten(d);
    return D3D_OK;
}

// Copies between rectangles that may differ in size. The filter argument is ignored: CopyRect
// takes the nearest sample.
HRESULT DeviceCore::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE) {
    if (!source || !dest) return D3DERR_INVALIDCALL;
    SurfaceImpl& s = *SurfaceOf(source);
    SurfaceImpl& d = *SurfaceOf(dest);
    if (s.format != d.format || D3D9IsCompressedFormat(s.format) || D3D9IsDepthFormat(s.format))
        return D3DERR_INVALIDCALL;
    RECT sr = sourceRect ? *sourceRect : RECT{0, 0, LONG(s.width), LONG(s.height)};
    RECT dr = destRect ? *destRect : RECT{0, 0, LONG(d.width), LONG(d.height)};
    if (!RectInside(sr, s) || !RectInside(dr, d)) return D3DERR_INVALIDCALL;
    // Both read-backs come before the copy: the source for its pixels, the destination for those
    // outside its rectangle.
    if (s.gpuNewer) ReadBack(s);
    if (d.gpuNewer) ReadBack(d);
    CopyRect(s, sr, d, dr);
    SurfaceWritten(d);
    return D3D_OK;
}

// A colour as a pixel of the given format, in memory order.
static void PackColor(D3DFORMAT format, D3DCOLOR c, std::uint8_t* out) {
    DWORD a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    std::uint16_t v16 = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8:
        // D3DCOLOR already has this layout, so it is copied as it is; for X8R8G8B8 the unused byte
        // receives the alpha.
        std::memcpy(out, &c, 4);
        return;
    case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8: {
        // Red and blue change places: 0xFF102030 becomes 0xFF302010.
        DWORD v = (a << 24) | (b << 16) | (g << 8) | r;
        std::memcpy(out, &v, 4);
        return;
    }
    // The low bits of each channel are dropped: red 0xFF, green 0x80 and blue 0x40 become 31, 32
    // and 8, together 0xFC08.
    case D3DFMT_R5G6B5: v16 = std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case D3DFMT_A1R5G5B5: case D3DFMT_X1R5G5B5:
        // Alpha shrinks to one bit: 128 and above give 1, anything lower gives 0.
        v16 = std::uint16_t(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        break;
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4:
        // The upper four bits of each channel remain: 0x80FF4020 becomes 0x8F42.
        v16 = std::uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        break;
    case D3DFMT_A8: out[0] = std::uint8_t(a); return;
    // Luminance is taken from red alone, not from a weighted sum.
    case D3DFMT_L8: out[0] = std::uint8_t(r); return;
    default: return;
    }
    // Only the 16-bit cases get here; the others have returned.
    std::memcpy(out, &v16, 2);
}

HRESULT DeviceCore::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    if (!surface) return D3DERR_INVALIDCALL;
    SurfaceImpl& s = *SurfaceOf(surface);
    if (s.pool != D3DPOOL_DEFAULT || D3D9IsDepthFormat(s.format) || D3D9IsCompressedFormat(s.format))
        return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, LONG(s.width), LONG(s.height)};
    if (!RectInside(r, s)) return D3DERR_INVALIDCALL;
    s.EnsureBits();
    // The rectangle may cover just part of the surface, so the pixels around it must be current
    // before the memory is reported as written.
    if (s.gpuNewer) ReadBack(s);
    UINT bpp = D3D9FormatBytesPerPixel(s.format);
    // The colour is packed once and the result is copied to every pixel. 16 bytes also hold the
    // largest pixel, four 32-bit floats.
    std::uint8_t px[16] = {};
    PackColor(s.format, color, px);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) std::memcpy(&s.bits[y * s.pitch + x * bpp], px, bpp);
    SurfaceWritten(s);
    return D3D_OK;
}

HRESULT DeviceCore::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    // Target 0 must always be given a surface; targets 1 to 3 accept null, which unbinds them.
    if (index >= 4 || (index == 0 && !surface)) return D3DERR_INVALIDCALL;
    if (surface && !(SurfaceOf(surface)->usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // Targets are not part of state blocks: they are set on the device itself even while a block
    // is being recorded, and so are the viewport and scissor below.
    renderTargets_[index] = surface;
    if (index == 0) {
        // As Direct3D: a new target resets viewport and scissor to its size.
        SurfaceImpl& s = *SurfaceOf(surface);
        state_.viewport = {0, 0, s.width, s.height, 0.0f, 1.0f};
        state_.scissor = {0, 0, LONG(s.width), LONG(s.height)};
    }
    ++serial_;
    return D3D_OK;
}

HRESULT DeviceCore::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface || index >= 4) return D3DERR_INVALIDCALL;
    *surface = renderTargets_[index].copy();
    // An unbound target leaves the output null and is reported as D3DERR_NOTFOUND.
    return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT DeviceCore::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    // Null is allowed and unbinds the depth buffer; Clear then refuses depth and stencil flags.
    if (surface && !(SurfaceOf(surface)->usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    depthStencil_ = surface;
    ++serial_;
    return D3D_OK;
}

HRESULT DeviceCore::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depthStencil_.copy();
    return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

// ---- the frame ------------------------------------------------------------------

HRESULT DeviceCore::BeginScene() {
    // Scenes do not nest. The flag makes Present refuse an open scene, while Draw and Clear do not
    // look at it.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT DeviceCore::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT DeviceCore::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    // A count without rectangles is refused, and so is a call that names nothing to clear.
    if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
    // Asking for a stencil clear on a format without stencil, such as D3DFMT_D16, fails the whole
    // call, including the colour part.
    if ((flags & D3DCLEAR_STENCIL) && D3D9StencilBits(SurfaceOf(depthStencil_.get())->format) == 0)
        return D3DERR_INVALIDCALL;
    if (z < 0.0f || z > 1.0f) return D3DERR_INVALIDCALL;
    ++stats_.clears;
    // A lost device accepts the clear and counts it but does no work, so a frame runs through
    // without errors until Present reports the loss.
    if (lostState_ != D3D_OK) return D3D_OK;
    return DoClear(count, rects, flags, color, z, stencil);
}

// ---- state ------------------------------------------------------------------------

HRESULT DeviceCore::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    int slot = D3D9TransformSlot(state);
    if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
    // Target() is the store of the block being recorded between BeginStateBlock and EndStateBlock,
    // otherwise the device's own state. Mark then notes which state was touched. The setters that
    // follow work the same way, and a recorded value does not reach the device until the block is
    // applied.
    Target()->transforms[slot] = *matrix;
    Mark([&](StateMask& m) { m.transforms.set(slot); });
    return D3D_OK;
}

// The getters read state_, not Target(): during a recording they still give the device's value,
// not the one just recorded.
HRESULT DeviceCore::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    int slot = D3D9TransformSlot(state);
    if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
    *matrix = state_.transforms[slot];
    return D3D_OK;
}

HRESULT DeviceCore::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    int slot = D3D9TransformSlot(state);
    if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
    // Direct3D: the given matrix times the current one.
    const D3DMATRIX& b = state_.transforms[slot];
    // The product is built in a separate matrix because b refers to the stored one. With row
    // vectors the given matrix acts first. During a recording the factor is still the device's
    // matrix, and SetTransform records the product.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += matrix->m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return SetTransform(state, &r);
}

HRESULT DeviceCore::SetViewport(const D3DVIEWPORT9* vp) {
    if (!vp) return D3DERR_INVALIDCALL;
    SurfaceImpl* rt = SurfaceOf(renderTargets_[0].get());
    // An empty viewport is refused, and the depth range must lie within 0..1 and not be reversed.
    if (vp->Width == 0 || vp->Height == 0 || vp->MinZ < 0.0f || vp->MaxZ > 1.0f || vp->MinZ > vp->MaxZ)
        return D3DERR_INVALIDCALL;
    // The sums are made in 64 bits: X 0xFFFFFFFF with Width 2 gives 4294967297 and fails, where 32
    // bits would wrap to 1 and pass. Without a target there is no size to check against.
    if (rt && (!RangeFits(vp->X, vp->Width, rt->width) || !RangeFits(vp->Y, vp->Height, rt->height)))
        return D3DERR_INVALIDCALL;
    Target()->viewport = *vp;
    Mark([](StateMask& m) { m.viewport = true; });
    return D3D_OK;
}

HRESULT DeviceCore::GetViewport(D3DVIEWPORT9* vp) {
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = state_.viewport;
    return D3D_OK;
}

HRESULT DeviceCore::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    Target()->material = *material;
    Mark([](StateMask& m) { m.material = true; });
    return D3D_OK;
}

HRESULT DeviceCore::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT DeviceCore::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light) return D3DERR_INVALIDCALL;
    if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    // Range has no meaning for a directional light, so it is checked for the other types only.
    if (light->Type != D3DLIGHT_DIRECTIONAL && light->Range < 0.0f) return D3DERR_INVALIDCALL;
    Target()->lights[index].light = *light;
    // True means the block holds the light's whole record; LightEnable enters false, for the
    // enabled flag alone.
    Mark([&](StateMask& m) { m.lights[index] = true; });
    return D3D_OK;
}

HRESULT DeviceCore::GetLight(DWORD index, D3DLIGHT9* light) {
    // find is used because operator[] would create the light that is being asked about.
    auto it = state_.lights.find(index);
    if (!light || it == state_.lights.end()) return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

// A light Direct3D makes up when one is enabled without having been set.
static D3DLIGHT9 DefaultLight() {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
    return l;
}

HRESULT DeviceCore::LightEnable(DWORD index, BOOL enable) {
    StateStore* t = Target();
    auto it = t->lights.find(index);
    if (it == t->lights.end()) {
        // In a recording, enabling a light the device has keeps the device's record.
        auto dev = state_.lights.find(index);
        LightSlot slot{dev != state_.lights.end() ? dev->second.light : DefaultLight(), false};
        it = t->lights.emplace(index, slot).first;
    }
    it->second.enabled = enable != FALSE;
    // try_emplace leaves an existing entry alone, so a true from an earlier SetLight in the same
    // recording survives and the record is not lost.
    Mark([&](StateMask& m) { m.lights.try_emplace(index, false); });
    return D3D_OK;
}

HRESULT DeviceCore::GetLightEnable(DWORD index, BOOL* enable) {
    auto it = state_.lights.find(index);
    if (!enable || it == state_.lights.end()) return D3DERR_INVALIDCALL;
    *enable = it->second.enabled ? 128 : FALSE;  // Direct3D reports a non-zero "TRUE"
    return D3D_OK;
}

HRESULT DeviceCore::SetClipPlane(DWORD index, const float* plane) {
    if (index >= kMaxClipPlanes || !plane) return D3DERR_INVALIDCALL;
    std::memcpy(Target()->clipPlanes[index], plane, 4 * sizeof(float));
    Mark([&](StateMask& m) { m.clipPlanes.set(index); });
    return D3D_OK;
}

HRESULT DeviceCore::GetClipPlane(DWORD index, float* plane) {
    if (index >= kMaxClipPlanes || !plane) return D3DERR_INVALIDCALL;
    std::memcpy(plane, state_.clipPlanes[index], 4 * sizeof(float));
    return D3D_OK;
}

HRESULT DeviceCore::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Only the state number is checked, because it indexes the array; the value is stored as
    // given.
    if (state >= D3D9_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    Target()->rs[state] = value;
    Mark([&](StateMask& m) { m.rs.set(state); });
    return D3D_OK;
}

HRESULT DeviceCore::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state >= D3D9_RENDERSTATE_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_.rs[state];
    return D3D_OK;
}

HRESULT DeviceCore::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (stage >= D3D9_MAX_SAMPLERS || !texture) return D3DERR_INVALIDCALL;
    *texture = state_.textures[stage].copy();
    return D3D_OK;
}

HRESULT DeviceCore::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= D3D9_MAX_SAMPLERS) return D3DERR_INVALIDCALL;
    if (texture && !D3D9TextureOf(texture)) return D3DERR_INVALIDCALL;
    Target()->textures[stage] = texture;
    Mark([&](StateMask& m) { m.textures.set(stage); });
    return D3D_OK;
}

HRESULT DeviceCore::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (stage >= D3D9_MAX_STAGES || type >= D3D9_TSS_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_.tss[stage][type];
    return D3D_OK;
}

HRESULT DeviceCore::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= D3D9_MAX_STAGES || type >= D3D9_TSS_COUNT) return D3DERR_INVALIDCALL;
    Target()->tss[stage][type] = value;
    Mark([&](StateMask& m) { m.tss[stage].set(type); });
    return D3D_OK;
}

HRESULT DeviceCore::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (sampler >= D3D9_MAX_SAMPLERS || type >= D3D9_SAMPLERSTATE_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_.samp[sampler][type];
    return D3D_OK;
}

HRESULT DeviceCore::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= D3D9_MAX_SAMPLERS || type >= D3D9_SAMPLERSTATE_COUNT) return D3DERR_INVALIDCALL;
    Target()->samp[sampler][type] = value;
    Mark([&](StateMask& m) { m.samp[sampler].set(type); });
    return D3D_OK;
}

HRESULT DeviceCore::ValidateDevice(DWORD* numPasses) {
    // The answer does not depend on the state set: one pass is always reported.
    if (numPasses) *numPasses = 1;
    return D3D_OK;
}

HRESULT DeviceCore::SetScissorRect(const RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    Target()->scissor = *rect;
    Mark([](StateMask& m) { m.scissor = true; });
    return D3D_OK;
}

HRESULT DeviceCore::GetScissorRect(RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = state_.scissor;
    return D3D_OK;
}

HRESULT DeviceCore::SetSoftwareVertexProcessing(BOOL software) {
    // Only a device created with mixed processing may switch; for the others the constructor's
    // choice stands.
    if (!(creation_.BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)) return D3DERR_INVALIDCALL;
    softwareVP_ = software ? TRUE : FALSE;
    return D3D_OK;
}

// ---- vertex data ------------------------------------------------------------------

HRESULT DeviceCore::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) {
    if (!elements || !declaration) return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    UINT n = 0;
    // Stream 0xFF marks the end of the list, as D3DDECL_END does. The length test stops the walk
    // when that mark does not come in time.
    for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e, ++n) {
        if (n >= MAXD3DDECLLENGTH || e->Stream >= kMaxStreams || e->Type >= D3DDECLTYPE_UNUSED ||
            e->Usage > D3DDECLUSAGE_SAMPLE)
            return D3DERR_INVALIDCALL;
        // Each usage and index pair may occur once, because it selects one vertex input; TEXCOORD
        // 0 given twice would send two elements to location 4.
        for (const D3DVERTEXELEMENT9* o = elements; o != e; ++o)
            if (o->Usage == e->Usage && o->UsageIndex == e->UsageIndex) return D3DERR_INVALIDCALL;
    }
    *declaration = new VertexDeclarationImpl(link_, elements, 0);
    return D3D_OK;
}

HRESULT DeviceCore::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    StateStore* t = Target();
    t->declaration = declaration;
    // A declaration built from an FVF carries its code, so setting one obtained from
    // GetVertexDeclaration keeps GetFVF meaningful. One made by CreateVertexDeclaration has 0.
    t->fvf = declaration ? static_cast<VertexDeclarationImpl*>(declaration)->fvf : 0;
    Mark([](StateMask& m) { m.vertexFormat = true; });
    return D3D_OK;
}

HRESULT DeviceCore::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = state_.declaration ? state_.declaration.copy() : nullptr;
    // With just an FVF set, the declaration generated for it is handed out.
    if (!*declaration && state_.fvf) {
        VertexDeclarationImpl* d = CurrentDeclaration();
        if (d) {
            // The caller gets a reference of its own; the cache keeps the first.
            d->AddRef();
            *declaration = d;
        }
    }
    return D3D_OK;
}

HRESULT DeviceCore::SetFVF(DWORD fvf) {
    StateStore* t = Target();
    t->fvf = fvf;
    // CurrentDeclaration prefers an explicit declaration, so one left in place would hide the new
    // FVF.
    t->declaration.reset();
    Mark([](StateMask& m) { m.vertexFormat = true; });
    return D3D_OK;
}

HRESULT DeviceCore::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

// Gives the layout that draws use: the declaration set, or one built from the FVF on first need
// and cached by its code. Null when neither is set or the FVF cannot be translated. The pointer
// carries no reference for the caller.
VertexDeclarationImpl* DeviceCore::CurrentDeclaration() {
    if (state_.declaration) return static_cast<VertexDeclarationImpl*>(state_.declaration.get());
    if (!state_.fvf) return nullptr;
    auto it = fvfDeclarations_.find(state_.fvf);
    if (it != fvfDeclarations_.end()) return it->second.get();
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH];
    if (!D3D9DeclaratorFromFVF(state_.fvf, elements)) return nullptr;
    auto d = ComPtr<VertexDeclarationImpl>::Attach(new VertexDeclarationImpl(link_, elements, state_.fvf));
    // The raw pointer is taken before the move empties d; it stays valid because the map now holds
    // the reference.
    VertexDeclarationImpl* raw = d.get();
    fvfDeclarations_.emplace(state_.fvf, std::move(d));
    return raw;
}

HRESULT DeviceCore::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream >= kMaxStreams) return D3DERR_INVALIDCALL;
    // Draws read a buffer's memory directly: one of another kind is refused.
    if (buffer && !dynamic_cast<VertexBufferImpl*>(buffer)) return D3DERR_INVALIDCALL;
    StreamSlot& s = Target()->streams[stream];
    s.buffer = buffer;
    // Offset and stride are stored unchecked; VerticesFit tests them against the buffer's size
    // when something is drawn.
    s.offset = offset;
    s.stride = stride;
    Mark([&](StateMask& m) { m.streams.set(stream); });
    return D3D_OK;
}

HRESULT DeviceCore::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
    if (stream >= kMaxStreams || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
    const StreamSlot& s = state_.streams[stream];
    *buffer = s.buffer.copy();
    *offset = s.offset;
    *stride = s.stride;
    return D3D_OK;
}

HRESULT DeviceCore::SetIndices(IDirect3DIndexBuffer9* buffer) {
    // Draw casts the bound buffer to IndexBufferImpl without a check, so a foreign one is kept out
    // here.
    if (buffer && !dynamic_cast<IndexBufferImpl*>(buffer)) return D3DERR_INVALIDCALL;
    Target()->indices = buffer;
    Mark([](StateMask& m) { m.indices = true; });
    return D3D_OK;
}

HRESULT DeviceCore::GetIndices(IDirect3DIndexBuffer9** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = state_.indices.copy();
    return D3D_OK;
}

// This version makes a program object from the two sources and writes nothing to the error text.
// CreateProgram turns a null result into E_FAIL.
ProgramImpl* DeviceCore::MakeProgram(const char* vs, const char* fs, std::string*) {
    return new ProgramImpl(link_, vs, fs);
}

HRESULT DeviceCore::CreateProgram(const char* vertexSource, const char* fragmentSource, IDirect3DProgram9** program,
                                  std::string* errors) {
    if (!vertexSource || !fragmentSource || !program) return D3DERR_INVALIDCALL;
    *program = MakeProgram(vertexSource, fragmentSource, errors);
    return *program ? D3D_OK : E_FAIL;
}

ProgramImpl* DeviceCore::MakeTermsProgram(const char* vs, const std::vector<std::string>&, std::string*) {
    // A terms program has no fragment stage, so the fragment source is empty.
    return new ProgramImpl(link_, vs, "");
}

HRESULT DeviceCore::CreateTermsProgram(const char* vertexSource, const std::vector<std::string>& outputs,
                                       IDirect3DProgram9** program, std::string* errors) {
    if (!vertexSource || outputs.empty() || !program) return D3DERR_INVALIDCALL;
    *program = MakeTermsProgram(vertexSource, outputs, errors);
    return *program ? D3D_OK : E_FAIL;
}

HRESULT DeviceCore::SetProgram(IDirect3DProgram9* program) {
    Target()->program = program;
    Mark([](StateMask& m) { m.program = true; });
    return D3D_OK;
}

HRESULT DeviceCore::GetProgram(IDirect3DProgram9** program) {
    if (!program) return D3DERR_INVALIDCALL;
    *program = state_.program.copy();
    return D3D_OK;
}

// ---- drawing -------------------------------------------------------------------------

bool DeviceCore::VerticesFit(std::int64_t last) {
    // A negative base vertex can pull the highest vertex below zero.
    if (last < 0) return false;
    // Draw has made sure that there is a declaration. Each of its elements must have a buffer on
    // its stream, and that buffer must reach the end of the element in the last vertex.
    for (auto& e : CurrentDeclaration()->elements) {
        const StreamSlot& s = state_.streams[e.Stream];
        if (!s.buffer) return false;
        auto* vb = static_cast<VertexBufferImpl*>(s.buffer.get());
        // Example: stride 24, last vertex 3 and three floats at offset 12 end at 72 + 12 + 12 =
        // 96, so a 96-byte buffer just fits. The sum is made in 64 bits.
        std::uint64_t end = std::uint64_t(s.offset) + std::uint64_t(last) * s.stride + e.Offset + D3D9DeclTypeSize(e.Type);
        if (end > vb->bytes.size()) return false;
    }
    return true;
}

// All four draw calls come through here: parameters are checked, the vertex count is filled in,
// reads are bounded, the call is counted, and DoDraw does the work.
HRESULT DeviceCore::Draw(DrawCall& call) {
    if (call.type < D3DPT_POINTLIST || call.type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    // Nothing to draw is a success; it is not counted and skips the remaining checks.
    if (call.primitiveCount == 0) return D3D_OK;
    if (call.primitiveCount > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    if (!CurrentDeclaration()) return D3DERR_INVALIDCALL;
    // For indexed calls this is the number of indices: two triangles need 6 as a list and 4 as a
    // strip.
    call.vertexCount = D3D9VertexCount(call.type, call.primitiveCount);
    // No draw reads past the memory it is given: the GL device would hand
    // such reads to the driver.
    if (call.userVertices) {
        if (call.indexed) {
            UINT isize = call.userIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
            // The caller's arrays come without a size, so the stated vertex range is the bound:
            // minIndex 0 with numVertices 4 allows indices 0 to 3. Without indices there is
            // nothing to compare, and the caller must supply vertexCount * stride bytes.
            if (std::uint64_t(D3D9MaxIndex(call.userIndices, call.vertexCount, isize)) >=
                std::uint64_t(call.minIndex) + call.numVertices)
                return D3DERR_INVALIDCALL;
        }
    } else {
        std::int64_t last;  // the highest vertex read
        if (call.indexed) {
            if (!state_.indices) return D3DERR_INVALIDCALL;
            auto* ib = static_cast<IndexBufferImpl*>(state_.indices.get());
            // The indices themselves must lie inside the index buffer before MaxIndexIn and
            // MinIndexIn look at them.
            if (!RangeFits(call.startIndex, call.vertexCount, ib->IndexCount())) return D3DERR_INVALIDCALL;
            std::int64_t base = call.baseVertex;
            // The buffer's overall maximum is tried first: if that vertex fits, every index drawn
            // does too. Otherwise the exact range decides: with 100 vertices, an index of 900
            // elsewhere in the buffer does not stop a draw whose own indices end at 90.
            last = base + ib->MaxIndex();
            // The buffer's largest index may lie outside the range drawn.
            if (!VerticesFit(last)) last = base + ib->MaxIndexIn(call.startIndex, call.vertexCount);
            // A negative base must not push the lowest index below vertex 0: base -4 with index 3
            // would read vertex -1.
            if (base < 0 && base + ib->MinIndexIn(call.startIndex, call.vertexCount) < 0) return D3DERR_INVALIDCALL;
        } else {
            // Start 10 with 6 vertices reads up to vertex 15.
            last = std::int64_t(call.startVertex) + call.vertexCount - 1;
        }
        if (!VerticesFit(last)) return D3DERR_INVALIDCALL;
    }
    ++stats_.drawCalls;
    stats_.primitives += call.primitiveCount;
    // As with Clear, a lost device validates and counts the draw, then reports success without
    // drawing.
    if (lostState_ != D3D_OK) return D3D_OK;
    return DoDraw(call);
}

HRESULT DeviceCore::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    // Zero initialisation leaves userVertices null, which is how Draw tells buffer draws from UP
    // draws.
    DrawCall c{};
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.indexed = false;
    c.startVertex = startVertex;
    return Draw(c);
}

HRESULT DeviceCore::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                         UINT numVertices, UINT startIndex, UINT primitiveCount) {
    DrawCall c{};
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.indexed = true;
    c.baseVertex = baseVertexIndex;
    c.minIndex = minVertexIndex;
    c.numVertices = numVertices;
    c.startIndex = startIndex;
    return Draw(c);
}

HRESULT DeviceCore::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                    UINT vertexStride) {
    if (!vertexData || vertexStride == 0) return D3DERR_INVALIDCALL;
    DrawCall c{};
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.indexed = false;
    c.userVertices = vertexData;
    c.userStride = vertexStride;
    // The unbinding follows the draw and happens whatever its result, so the program must set
    // stream 0 again before its next buffer draw.
    HRESULT hr = Draw(c);
    // As Direct3D: the UP calls leave stream 0 unbound.
    state_.streams[0] = StreamSlot{};
    ++serial_;
    return hr;
}

HRESULT DeviceCore::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT vertexStride) {
    if (!vertexData || !indexData || vertexStride == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    DrawCall c{};
    c.type = type;
    c.primitiveCount = primitiveCount;
    c.indexed = true;
    c.minIndex = minVertexIndex;
    c.numVertices = numVertices;
    c.userVertices = vertexData;
    c.userStride = vertexStride;
    c.userIndices = indexData;
    c.userIndexFormat = indexFormat;
    HRESULT hr = Draw(c);
    // Stream 0 and the index buffer are both left unbound, even after a failed draw. They are
    // written past Mark, hence the serial.
    state_.streams[0] = StreamSlot{};
    state_.indices.reset();
    ++serial_;
    return hr;
}

// ---- state blocks ------------------------------------------------------------------------

HRESULT DeviceCore::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) {
    // No block can be created while another is being recorded.
    if (!block || recording_) return D3DERR_INVALIDCALL;
    if (InjectedCreateFailure()) return E_OUTOFMEMORY;
    // The smart pointer owns the block until Detach, so the return for an unknown type frees it.
    auto b = ComPtr<StateBlockImpl>::Attach(new StateBlockImpl(link_));
    switch (type) {
    case D3DSBT_ALL: b->mask.SetAll(state_); break;
    case D3DSBT_PIXELSTATE: b->mask.SetPixelStates(); break;
    case D3DSBT_VERTEXSTATE: b->mask.SetVertexStates(state_); break;
    default: return D3DERR_INVALIDCALL;
    }
    // The store starts as a copy of the whole device state, but Capture and Apply touch just what
    // the mask names.
    b->store = state_;
    b->Capture();
    *block = b.Detach();
    return D3D_OK;
}

HRESULT DeviceCore::BeginStateBlock() {
    if (recording_) return D3DERR_INVALIDCALL;
    recordingBlock_ = ComPtr<StateBlockImpl>::Attach(new StateBlockImpl(link_));
    recordingBlock_->store = state_;
    // Only bindings set during the recording should be held; references copied along with the
    // state would keep unrelated textures and buffers alive.
    recordingBlock_->store.ClearBindings();
    // From here on the setters write into the block and the device's state stays as it was. Both
    // pointers lead into the block, so they are valid only while recordingBlock_ holds it.
    recordStore_ = &recordingBlock_->store;
    recordMask_ = &recordingBlock_->mask;
    recording_ = true;
    return D3D_OK;
}

HRESULT DeviceCore::EndStateBlock(IDirect3DStateBlock9** block) {
    if (!block || !recording_) return D3DERR_INVALIDCALL;
    if (InjectedCreateFailure()) {
        // A failed end closes the recording as well; otherwise later setters would go on writing
        // into a block nobody can fetch.
        recording_ = false;
        recordStore_ = nullptr;
        recordMask_ = nullptr;
        recordingBlock_.reset();
        *block = nullptr;
        return E_OUTOFMEMORY;
    }
    recording_ = false;
    // The pointers are cleared before the block is handed over, since the program may release it
    // at any time afterwards.
    recordStore_ = nullptr;
    recordMask_ = nullptr;
    *block = recordingBlock_.Detach();
    return D3D_OK;
}

// Visits the set bits only (blocks recorded by the program hold a few states).
template <size_t N, class F>
static void ForEachSet(const std::bitset<N>& bits, F&& f) {
    if (bits.none()) return;
    // _Find_first and _Find_next are libstdc++ extensions that return N when no further bit is
    // set, which ends the loop.
    for (size_t i = bits._Find_first(); i < N; i = bits._Find_next(i)) f(i);
}

HRESULT StateBlockImpl::GetDevice(IDirect3DDevice9** device) {
    // The link's device is null once the device has been destroyed.
    if (!device || !link_->device) return D3DERR_INVALIDCALL;
    *device = link_->device;
    (*device)->AddRef();
    return D3D_OK;
}

// Refreshes the masked states from the device and leaves the mask alone, so a recorded block keeps
// covering the same states however often it is captured.
HRESULT StateBlockImpl::Capture() {
    DeviceCore* d = link_->device;
    if (!d) return D3DERR_INVALIDCALL;
    const StateStore& s = d->State();
    ForEachSet(mask.rs, [&](size_t i) { store.rs[i] = s.rs[i]; });
    for (DWORD st = 0; st < D3D9_MAX_STAGES; ++st)
        ForEachSet(mask.tss[st], [&](size_t i) { store.tss[st][i] = s.tss[st][i]; });
    for (DWORD sa = 0; sa < D3D9_MAX_SAMPLERS; ++sa)
        ForEachSet(mask.samp[sa], [&](size_t i) { store.samp[sa][i] = s.samp[sa][i]; });
    for (UINT i = 0; i < kTransformSlots; ++i)
        if (mask.transforms.test(i)) store.transforms[i] = s.transforms[i];
    if (mask.material) store.material = s.material;
    if (mask.viewport) store.viewport = s.viewport;
    if (mask.scissor) store.scissor = s.scissor;
    for (auto& [index, withRecord] : mask.lights) {
        auto it = s.lights.find(index);
        // A light the device does not know leaves the block's earlier values in place.
        if (it == s.lights.end()) continue;
        // The record is taken only if SetLight was part of the block; otherwise just the enabled
        // flag follows the device.
        if (withRecord) store.lights[index].light = it->second.light;
        store.lights[index].enabled = it->second.enabled;
    }
    for (UINT i = 0; i < kMaxClipPlanes; ++i)
        if (mask.clipPlanes.test(i)) std::memcpy(store.clipPlanes[i], s.clipPlanes[i], sizeof s.clipPlanes[i]);
    // Captured textures, buffers, declarations and programs are held by reference, so a block can
    // keep default-pool resources alive and make Reset fail until it is released.
    for (UINT i = 0; i < D3D9_MAX_SAMPLERS; ++i)
        if (mask.textures.test(i)) store.textures[i] = s.textures[i];
    for (UINT i = 0; i < kMaxStreams; ++i)
        if (mask.streams.test(i)) store.streams[i] = s.streams[i];
    if (mask.indices) store.indices = s.indices;
    if (mask.vertexFormat) {
        store.fvf = s.fvf;
        store.declaration = s.declaration;
    }
    if (mask.program) store.program = s.program;
    return D3D_OK;
}

// Goes through the device's public setters, so values are checked as usual, and applying during a
// recording writes into the open block. Their results are not passed on: a viewport too large for
// the current target leaves the old one in place, and the call still returns D3D_OK.
HRESULT StateBlockImpl::Apply() {
    DeviceCore* d = link_->device;
    if (!d) return D3DERR_INVALIDCALL;
    ForEachSet(mask.rs, [&](size_t i) { d->SetRenderState(D3DRENDERSTATETYPE(i), store.rs[i]); });
    for (DWORD st = 0; st < D3D9_MAX_STAGES; ++st)
        ForEachSet(mask.tss[st],
                   [&](size_t i) { d->SetTextureStageState(st, D3DTEXTURESTAGESTATETYPE(i), store.tss[st][i]); });
    for (DWORD sa = 0; sa < D3D9_MAX_SAMPLERS; ++sa)
        ForEachSet(mask.samp[sa],
                   [&](size_t i) { d->SetSamplerState(sa, D3DSAMPLERSTATETYPE(i), store.samp[sa][i]); });
    for (UINT i = 0; i < kTransformSlots; ++i)
        if (mask.transforms.test(i)) d->SetTransform(D3D9TransformOfSlot(int(i)), &store.transforms[i]);
    if (mask.material) d->SetMaterial(&store.material);
    if (mask.viewport) d->SetViewport(&store.viewport);
    if (mask.scissor) d->SetScissorRect(&store.scissor);
    for (auto& [index, withRecord] : mask.lights) {
        auto it = store.lights.find(index);
        if (it == store.lights.end()) continue;
        // The record goes first: LightEnable on a light the device lacks would make up a default
        // one.
        if (withRecord) d->SetLight(index, &it->second.light);
        d->LightEnable(index, it->second.enabled);
    }
    for (UINT i = 0; i < kMaxClipPlanes; ++i)
        if (mask.clipPlanes.test(i)) d->SetClipPlane(i, store.clipPlanes[i]);
    for (UINT i = 0; i < D3D9_MAX_SAMPLERS; ++i)
        if (mask.textures.test(i)) d->SetTexture(i, store.textures[i].get());
    for (UINT i = 0; i < kMaxStreams; ++i)
        if (mask.streams.test(i))
            d->SetStreamSource(i, store.streams[i].buffer.get(), store.streams[i].offset, store.streams[i].stride);
    if (mask.indices) d->SetIndices(store.indices.get());
    if (mask.vertexFormat) {
        // One call restores both halves of the vertex format: SetVertexDeclaration also sets the
        // FVF code, and SetFVF also clears the declaration. With neither held, SetFVF(0) clears
        // both.
        if (store.declaration)
            d->SetVertexDeclaration(store.declaration.get());
        else
            d->SetFVF(store.fvf);
    }
    if (mask.program) d->SetProgram(store.program.get());
    return D3D_OK;
}
