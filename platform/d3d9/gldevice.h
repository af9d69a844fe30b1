// The OpenGL 3.3 core device and its Direct3D object. Rendering goes into
// frame buffer objects whose row 0 is Direct3D's top row, so render-target
// textures, read-backs and uploaded textures all keep Direct3D's orientation;
// Present copies the back buffer to the window upside down.
#pragma once

#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/d3d9/devicecore.h"
#include "platform/d3d9/glcontext.h"
#include "platform/d3d9/glpipeline.h"
#include "platform/d3d9/presenter.h"

class GLDirect3D final : public ComObject<IDirect3D9> {
public:
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;
};

class GLDevice final : public DeviceCore {
public:
    GLDevice(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior, const D3DCAPS9& caps,
             std::shared_ptr<GLContext> context);
    ~GLDevice() override;
    void ReadBack(SurfaceImpl& surface) override;
    // Between render targets on the GPU; other surfaces in memory.
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;

protected:
    HRESULT DoClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                    DWORD stencil) override;
    HRESULT DoDraw(const DrawCall& call) override;
    HRESULT DoPresent(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride) override;
    void WindowSize(HWND window, UINT& width, UINT& height) override;
    void SwapChainReleased() override;
    HRESULT SwapChainCreated() override;
    ProgramImpl* MakeProgram(const char* vs, const char* fs, std::string* errors) override;
    ProgramImpl* MakeTermsProgram(const char* vs, const std::vector<std::string>& outputs,
                                  std::string* errors) override;

public:
    void FreeUnusedPrograms() override;

private:
    struct FFProgram {
        unsigned program = 0;
        int uniforms = -1;
        std::uint64_t uploadedSerial = 0;
        std::uint64_t usedIn = 0;  // the last period between FreeUnusedPrograms calls that drew with it
    };
    struct Attachment {
        unsigned name = 0, target = 0;
        int level = 0;
        std::uint64_t uid = 0;  // of the GL object (names are reused)
        bool operator==(const Attachment&) const = default;
    };

    bool BindTargets();
    Attachment ColorAttachment(SurfaceImpl& surface);
    // The renderbuffer's name, and its uid in *uid.
    unsigned DepthRenderbuffer(SurfaceImpl& surface, std::uint64_t* uid);
    void EnsureTexture(TextureBase& texture);
    // The buffer's name, and its uid in *uid.
    unsigned EnsureBuffer(BufferData& buffer, unsigned target, std::uint64_t* uid);
    void ApplyRenderState();
    void BindTextures(bool fixedFunction, const FFKey* key);
    void SetupVertices(const DrawCall& call, VertexDeclarationImpl& decl);
    FFProgram& FFProgramFor(const FFKey& key);
    void MarkTargetWritten();
    void FlushFinishedPass();
    // Present's rectangles of the back buffer and of a window of that size
    // (rows the window's way up); false without a back buffer texture.
    bool PresentRects(const RECT* sourceRect, const RECT* destRect, QSize window, GLPresenter::Rect& from,
                      GLPresenter::Rect& to, bool& linear);
    // Present's copy of `texture` (of the back buffer's size) to the window's
    // lower left corner, into the bound draw frame buffer of that height.
    void BlitBackBuffer(unsigned texture, const RECT* sourceRect, const RECT* destRect, QSize window);
    // `texture` copied into the window's frame buffer as Present's copy, and
    // the swap; the device's frame buffer bound again after.
    void CopyToWindowAndSwap(unsigned texture, const RECT* sourceRect, const RECT* destRect, QWindow* window);
    // The frame handed over at the last Present goes on the window (see
    // ShowFrame): its fence waited for, the copy into the window and the swap.
    void ShowHeldFrame();
    // ShowHeldFrame where the frame's fence has passed already.
    void ShowHeldFrameIfDone();
    // Waits for the last Present's fence, if any.
    void WaitForPresentFence();
    // The GL name of the back buffer's texture (the one drawn into).
    unsigned BackBufferTexture() const;
    // The back buffer's texture handed to the presenter, and the one drawn into
    // meanwhile, change places (see DoPresent).
    void SwapBackBuffer();
    // The frame on the window made the back buffer's contents again, before
    // anything but a whole clear uses the back buffer.
    void ResolveBackBuffer();
    bool StartPresenter(QWindow* window);
    // DoPresent's work; then memory is given back after a frame with uploads.
    HRESULT ShowFrame(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride);
    // The rasteriser's idle batches' memory and the heap's free pages back.
    void ReleaseFreedMemory();
    void Invalidate(int slot) { cache_[slot].fill(0xFFFFFFFFu); }
    // Calls set() when the values of a cache slot change.
    template <class F>
    void Cached(int slot, std::array<std::uint32_t, 4> values, F&& set) {
        if (cache_[slot] != values) {
            cache_[slot] = values;
            set();
        }
    }

    std::shared_ptr<GLContext> ctx_;
    // Frames go to the window through the presenter's thread, from a copy of
    // the back buffer (see presenter.h); tried once, at the first shown frame.
    std::unique_ptr<GLPresenter> presenter_;
    bool presenterTried_ = false;
    // The back buffer's second texture: the one the presenter reads while
    // the caller draws the next frame into the other.
    std::unique_ptr<GpuObject> shownBack_;
    // The back buffer's contents are in shownBack_ (nothing drew since Present).
    bool shownHolds_ = false;
    // Present's fence is still to be waited for before the back buffer is drawn into.
    bool presentedPending_ = false;
    GLsync presentFence_ = nullptr;
    // Presenting on the device's context a frame late (the default): the frame
    // last handed over, in shownBack_, is still to go on the window, with
    // Present's rectangles.
    bool showLate_ = false, frameHeld_ = false;
    std::optional<RECT> heldSource_, heldDest_;
    // A draw of this frame sampled a render target (the mirror's quad:
    // llvmpipe has just waited for every batch there); one of the frame
    // before did, so the held frame waits for such a draw of this one; this
    // draw did.
    bool sampledTarget_ = false, showAfterTargetSample_ = false, drawSampledTarget_ = false;
    // Shows a held frame when no Present follows within kHeldFrameMs.
    static constexpr int kHeldFrameMs = 20;
    std::unique_ptr<QTimer> heldTimer_;
    // Memory copies of texture levels dropped after their upload since the
    // last ReleaseFreedMemory; a MB or more of them releases after the frame.
    static constexpr std::size_t kReleaseAfterUploads = 1024 * 1024;
    std::size_t copiesDropped_ = 0;
    QOpenGLFunctions_3_3_Core* gl_;
    unsigned vao_ = 0, fbo_ = 0, readFbo_ = 0, streamVbo_ = 0, streamIbo_ = 0;
    unsigned samplers_[D3D9_MAX_SAMPLERS] = {};
    std::array<DWORD, D3D9_SAMPLERSTATE_COUNT + 1> samplerCache_[D3D9_MAX_SAMPLERS];
    std::pair<unsigned, std::uint64_t> unitTextures_[D3D9_MAX_SAMPLERS];  // target, uid
    Attachment boundColor_;
    // The colour target bound is the back buffer; something was drawn into it.
    bool boundBackBuffer_ = false, drawnSinceBind_ = false;
    // Set where a pass into a texture ends; see FlushFinishedPass.
    GLsync passDone_ = nullptr;
    std::uint64_t boundDepth_ = 0;  // uid
    bool boundDepthStencil_ = false;
    std::unordered_map<FFKey, FFProgram, FFKeyHash> ffPrograms_;
    std::uint64_t appliedSerial_ = 0;
    FFKey lastKey_{};
    FFProgram* lastFF_ = nullptr;
    std::uint64_t programPeriod_ = 1;
    VertexDeclarationImpl* lastKeyDecl_ = nullptr;
    std::vector<std::array<std::uintptr_t, 6>> vertexSetup_;  // what the attributes point at
    unsigned enabledAttribs_ = 0;
    std::uint64_t boundIndexBuffer_ = 0;  // uid
    std::array<std::uint32_t, 4> cache_[40];
    float uniforms_[ffu::kCount * 4] = {};
};
