// Resources both devices share: every texture level, surface and buffer keeps
// its contents in memory, so locks work on real memory on either device. The
// OpenGL device attaches its objects (GpuObject) and uploads what changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

class DeviceCore;

// What a resource knows of its device; outlives the device, which clears the
// pointer when it goes.
struct DeviceLink {
    DeviceCore* device = nullptr;
    UINT liveDefaultPool = 0;
    UINT liveResources = 0;  // textures, buffers and stand-alone surfaces of the program
    UINT liveStateBlocks = 0;
    UINT bufferLocks = 0;  // vertex and index buffer locks so far
};

// A device's own object behind a resource (GL names); deleted with it.
struct GpuObject {
    virtual ~GpuObject() = default;
};

class TextureBase;

// Usage bit of the swap chain's own surfaces (back buffer, automatic depth
// buffer): they do not count as resources a Reset waits for.
constexpr DWORD kSwapChainUsage = 0x80000000u;

// One image: a texture level, a cube face level, a render target, a depth
// buffer or the back buffer.
class SurfaceImpl final : public IDirect3DSurface9 {
public:
    SurfaceImpl(std::shared_ptr<DeviceLink> link, TextureBase* container, UINT width, UINT height,
                D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT face, UINT level);
    ~SurfaceImpl() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    IDirect3DBaseTexture9* GetContainerTexture() override;
    // bits changed: the device's copy must be refreshed.
    void MarkCpuDirty();
    // bits made to the surface's size (zeros) if they are not there yet.
    void EnsureBits() {
        if (bits.size() != byteSize) bits.resize(byteSize);
    }

    UINT width, height, pitch;
    D3DFORMAT format;
    DWORD usage;
    D3DPOOL pool;
    UINT face, level;
    // The contents in memory. Render targets and depth buffers, which the
    // device draws into, get theirs only when they are first read or
    // written here (a lock, a copy, a read back): until then they are empty.
    std::vector<std::uint8_t> bits;
    std::size_t byteSize;
    // The device's copy is newer than bits (it was rendered into, or bits
    // were dropped once the device had its copy).
    bool gpuNewer = false;
    // Read back after its memory was dropped: locked again, so it keeps it.
    bool keepBits = false;
    // bits changed since the device's copy was made.
    bool cpuDirty = true;
    bool locked = false;
    bool ownsDefaultCount = false;
    TextureBase* container;  // null for stand-alone surfaces
    std::shared_ptr<DeviceLink> link;
    std::unique_ptr<GpuObject> gpu;  // stand-alone surfaces only

private:
    std::atomic<ULONG> refs_{1};
    bool lockWrites_ = false;
    bool counted_ = false;
};

class TextureBase {
public:
    TextureBase(std::shared_ptr<DeviceLink> link, D3DRESOURCETYPE type, UINT width, UINT height, UINT levels,
                DWORD usage, D3DFORMAT format, D3DPOOL pool);
    virtual ~TextureBase();
    virtual IDirect3DBaseTexture9* AsBase() = 0;
    SurfaceImpl* Surface(UINT face, UINT level) { return surfaces[face * levelCount + level].get(); }
    UINT Faces() const { return type == D3DRTYPE_CUBETEXTURE ? 6 : 1; }
    bool AnyCpuDirty() const;

    D3DRESOURCETYPE type;
    UINT width, height, levelCount;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD lod = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter = D3DTEXF_LINEAR;
    std::shared_ptr<DeviceLink> link;
    std::vector<std::unique_ptr<SurfaceImpl>> surfaces;  // face-major
    std::unique_ptr<GpuObject> gpu;
    bool mipsWanted = false;  // GenerateMipSubLevels asked for
    bool anyCpuDirty = true;  // some surface has cpuDirty set
};

class TextureImpl final : public ComObject<IDirect3DTexture9>, public TextureBase {
public:
    TextureImpl(std::shared_ptr<DeviceLink> link, UINT width, UINT height, UINT levels, DWORD usage,
                D3DFORMAT format, D3DPOOL pool)
        : TextureBase(std::move(link), D3DRTYPE_TEXTURE, width, height, levels, usage, format, pool) {}
    IDirect3DBaseTexture9* AsBase() override { return this; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD l) override { DWORD o = lod; lod = l; return o; }
    DWORD GetLOD() override { return lod; }
    DWORD GetLevelCount() override { return levelCount; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE t) override { autoGenFilter = t; return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter; }
    void GenerateMipSubLevels() override { mipsWanted = true; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;
};

class CubeTextureImpl final : public ComObject<IDirect3DCubeTexture9>, public TextureBase {
public:
    CubeTextureImpl(std::shared_ptr<DeviceLink> link, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                    D3DPOOL pool)
        : TextureBase(std::move(link), D3DRTYPE_CUBETEXTURE, edge, edge, levels, usage, format, pool) {}
    IDirect3DBaseTexture9* AsBase() override { return this; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD SetLOD(DWORD l) override { DWORD o = lod; lod = l; return o; }
    DWORD GetLOD() override { return lod; }
    DWORD GetLevelCount() override { return levelCount; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE t) override { autoGenFilter = t; return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter; }
    void GenerateMipSubLevels() override { mipsWanted = true; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) override;
};

// The texture record behind a base texture interface of ours.
TextureBase* D3D9TextureOf(IDirect3DBaseTexture9* texture);

// Vertex and index buffers: memory plus the range changed since the last upload.
class BufferData {
public:
    BufferData(std::shared_ptr<DeviceLink> link, UINT size, DWORD usage, D3DPOOL pool);
    ~BufferData();
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    void MarkUploaded() { dirtyBegin = dirtyEnd = 0; discarded = false; }

    std::vector<std::uint8_t> bytes;
    DWORD usage;
    D3DPOOL pool;
    UINT dirtyBegin = 0, dirtyEnd = 0;  // changed range; empty when equal
    bool discarded = false;             // a DISCARD lock happened since the upload
    UINT lockCount = 0;
    std::uint64_t version = 1;          // grows with every writing unlock
    std::shared_ptr<DeviceLink> link;
    std::unique_ptr<GpuObject> gpu;

private:
    UINT pendingBegin_ = 0, pendingEnd_ = 0;
    bool pendingWrite_ = false;
};

class VertexBufferImpl final : public ComObject<IDirect3DVertexBuffer9>, public BufferData {
public:
    VertexBufferImpl(std::shared_ptr<DeviceLink> link, UINT size, DWORD usage, DWORD fvf_, D3DPOOL pool)
        : BufferData(std::move(link), size, usage, pool), fvf(fvf_) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return BufferData::Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return BufferData::Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    DWORD fvf;
};

class IndexBufferImpl final : public ComObject<IDirect3DIndexBuffer9>, public BufferData {
public:
    IndexBufferImpl(std::shared_ptr<DeviceLink> link, UINT size, DWORD usage, D3DFORMAT format_, D3DPOOL pool)
        : BufferData(std::move(link), size, usage, pool), format(format_) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return BufferData::Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return BufferData::Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    UINT IndexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
    UINT IndexCount() const { return UINT(bytes.size() / IndexSize()); }
    // The largest index of the whole buffer (scanned again after changes), and of a range.
    UINT MaxIndex();
    UINT MaxIndexIn(UINT start, UINT count) const;
    UINT MinIndexIn(UINT start, UINT count) const;
    D3DFORMAT format;

private:
    std::uint64_t maxVersion_ = 0;
    UINT maxIndex_ = 0;
};

// The largest of count indices of the given size.
UINT D3D9MaxIndex(const void* indices, UINT count, UINT indexSize);

class VertexDeclarationImpl final : public ComObject<IDirect3DVertexDeclaration9> {
public:
    VertexDeclarationImpl(std::shared_ptr<DeviceLink> link, const D3DVERTEXELEMENT9* elements, DWORD fvf);
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

    std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker
    DWORD fvf;                                // the FVF it was made from, or 0
    std::uint64_t key;                        // equal for equal layouts
    std::shared_ptr<DeviceLink> link;
};

// Programs: the null device keeps uniforms by name; the GL device links.
class ProgramImpl : public ComObject<IDirect3DProgram9> {
public:
    ProgramImpl(std::shared_ptr<DeviceLink> link, std::string vs, std::string fs)
        : vertexSource(std::move(vs)), fragmentSource(std::move(fs)), link_(std::move(link)) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    INT GetUniformLocation(const char* name) override;
    HRESULT SetFloats(INT location, const float* values, UINT components, UINT count) override;
    HRESULT SetInts(INT location, const INT* values, UINT components, UINT count) override;
    HRESULT SetMatrices(INT location, const D3DMATRIX* matrices, UINT count) override;
    bool GetFloats(INT location, float* out, UINT floatCount) override;
    bool Evaluate(float*, UINT) override { return false; }

    std::string vertexSource, fragmentSource;

protected:
    std::shared_ptr<DeviceLink> link_;
    std::map<std::string, INT> names_;
    std::map<INT, std::vector<float>> values_;
};
