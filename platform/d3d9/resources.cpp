// Memory-backed textures, surfaces, buffers, declarations and programs.
#include "platform/d3d9/resources.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/devicecore.h"

// Keeps the contents of textures, surfaces and buffers in memory, with flags and ranges that say
// whether memory or the device's copy is newer. A write lock marks its data as changed on unlock,
// and a surface lock first reads back what the device has drawn. Resources share a DeviceLink,
// which holds the device pointer and the live counts that constructors raise and destructors
// lower. GetDevice goes through that link, so it fails once the pointer is cleared, and on success
// the caller owns a reference. Vertex declarations and program uniforms are stored here too.
static HRESULT DeviceOf(const std::shared_ptr<DeviceLink>& link, IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = link && link->device ? link->device : nullptr;
    if (!*device) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

// ---- surfaces ---------------------------------------------------------------

SurfaceImpl::SurfaceImpl(std::shared_ptr<DeviceLink> link_, TextureBase* container_, UINT w, UINT h, D3DFORMAT f,
                         DWORD usage_, D3DPOOL pool_, UINT face_, UINT level_)
    : width(w), height(h), pitch(D3D9FormatPitch(f, w)), format(f), usage(usage_), pool(pool_), face(face_),
      level(level_), byteSize(D3D9FormatSurfaceSize(f, w, h)), container(container_), link(std::move(link_)) {
    const DWORD drawnInto = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | kSwapChainUsage;
    if (!(usage & drawnInto) && !D3D9IsDepthFormat(f)) bits.resize(byteSize);
    // Only stand-alone surfaces count themselves. A texture counts once for all its levels, and
    // swap chain surfaces are left out.
    if (!container && link && !(usage & kSwapChainUsage)) {
        counted_ = true;
        ++link->liveResources;
        if (pool == D3DPOOL_DEFAULT) {
            ownsDefaultCount = true;
            ++link->liveDefaultPool;
        }
    }
}

SurfaceImpl::~SurfaceImpl() {
    if (ownsDefaultCount && link) --link->liveDefaultPool;
    if (counted_ && link) --link->liveResources;
}

ULONG SurfaceImpl::AddRef() {
    // A texture level has no life of its own: its references go to the texture, so holding one
    // level keeps the whole texture alive.
    if (container) return container->AsBase()->AddRef();
    return ++refs_;
}

ULONG SurfaceImpl::Release() {
    // This may destroy the texture and this surface with it, so no member may be touched
    // afterwards.
    if (container) return container->AsBase()->Release();
    // The count is kept in a local because refs_ is gone after the delete.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice9** device) { return DeviceOf(link, device); }

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
    // The internal swap chain bit is masked out of the usage reported below.
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format, D3DRTYPE_SURFACE, usage & ~kSwapChainUsage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    return D3D_OK;
}

HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
    // One lock at a time: a second LockRect fails until UnlockRect, even for another rectangle.
    if (!out || locked) return D3DERR_INVALIDCALL;
    if (D3D9IsDepthFormat(format) && format != D3DFMT_D16_LOCKABLE && format != D3DFMT_D32F_LOCKABLE)
        return D3DERR_INVALIDCALL;
    UINT x = 0, y = 0;
    if (rect) {
        // The rectangle must be non-empty and lie within the surface; right and bottom are
        // exclusive, so they may equal width and height.
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(width) || rect->bottom > LONG(height) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        x = UINT(rect->left);
        y = UINT(rect->top);
    }
    // Memory has to exist before the read back and before pBits points into it. Resizing it while
    // locked could leave the caller's pointer dangling.
    EnsureBits();
    if (gpuNewer && link && link->device) link->device->ReadBack(*this);
    locked = true;
    lockWrites_ = !(flags & D3DLOCK_READONLY);
    out->Pitch = INT(pitch);
    // Compressed formats are addressed in 4 by 4 blocks of 8 bytes for DXT1 and 16 otherwise. For
    // DXT1, x 8 and y 4 give one pitch plus 16 bytes; x 9 gives the same block.
    if (D3D9IsCompressedFormat(format))
        out->pBits = bits.data() + (y / 4) * pitch + (x / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
    else
        out->pBits = bits.data() + y * pitch + x * D3D9FormatBytesPerPixel(format);
    return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    // After a writing lock memory is the newest copy, so the device's must be refreshed and not
    // read back over it. A read-only lock changes neither flag.
    if (lockWrites_) {
        MarkCpuDirty();
        gpuNewer = false;
    }
    return D3D_OK;
}

void SurfaceImpl::MarkCpuDirty() {
    cpuDirty = true;
    // The texture's flag is raised too, so it can be tested without visiting each surface.
    if (container) container->anyCpuDirty = true;
}

IDirect3DBaseTexture9* SurfaceImpl::GetContainerTexture() {
    if (!container) return nullptr;
    // The caller receives a reference and must release it.
    container->AsBase()->AddRef();
    return container->AsBase();
}

// ---- textures ---------------------------------------------------------------

static UINT FullChainLevels(UINT w, UINT h) {
    UINT n = 1;
    // Each side halves, rounding down, but stops at 1: 5 by 3 goes to 2 by 1, then 1 by 1, which
    // is 3 levels.
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++n;
    }
    return n;
}

TextureBase::TextureBase(std::shared_ptr<DeviceLink> link_, D3DRESOURCETYPE type_, UINT w, UINT h, UINT levels,
                         DWORD usage_, D3DFORMAT format_, D3DPOOL pool_)
    : type(type_), width(w), height(h), usage(usage_), format(format_), pool(pool_), link(std::move(link_)) {
    UINT full = FullChainLevels(w, h);
    // Zero or too many levels means the full chain: for 256 by 64, requests of 0 and 12 both give
    // 9, while 4 stays 4.
    levelCount = (levels == 0 || levels > full) ? full : levels;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) levelCount = levels == 0 ? full : std::min(levels, full);
    // The order must match the index in Surface, face * levelCount + level: with 4 levels, face 2
    // level 1 is entry 9.
    for (UINT face = 0; face < Faces(); ++face) {
        UINT lw = w, lh = h;
        for (UINT l = 0; l < levelCount; ++l) {
            surfaces.push_back(std::make_unique<SurfaceImpl>(link, this, lw, lh, format, usage, pool, face, l));
            lw = std::max(1u, lw / 2);
            lh = std::max(1u, lh / 2);
        }
    }
    if (link) {
        ++link->liveResources;
        if (pool == D3DPOOL_DEFAULT) ++link->liveDefaultPool;
    }
}

TextureBase::~TextureBase() {
    if (link) {
        --link->liveResources;
        if (pool == D3DPOOL_DEFAULT) --link->liveDefaultPool;
    }
}

bool TextureBase::AnyCpuDirty() const {
    for (auto& s : surfaces)
        if (s->cpuDirty) return true;
    return false;
}

TextureBase* D3D9TextureOf(IDirect3DBaseTexture9* texture) {
    if (!texture) return nullptr;
    // The cast goes down to the concrete class first, so that the conversion to TextureBase, its
    // second base, adjusts the address. The interface must therefore be one of our own objects.
    if (texture->GetType() == D3DRTYPE_TEXTURE) return static_cast<TextureImpl*>(texture);
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE) return static_cast<CubeTextureImpl*>(texture);
    return nullptr;
}

static HRESULT LevelDesc(TextureBase& t, UINT level, D3DSURFACE_DESC* desc) {
    if (level >= t.levelCount || !desc) return D3DERR_INVALIDCALL;
    // Face 0 stands for all faces, since a level has the same size and format on each.
    return t.Surface(0, level)->GetDesc(desc);
}

HRESULT TextureImpl::GetDevice(IDirect3DDevice9** device) { return DeviceOf(link, device); }
HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return LevelDesc(*this, level, desc); }

HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface || level >= levelCount) return D3DERR_INVALIDCALL;
    *surface = Surface(0, level);
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levelCount) return D3DERR_INVALIDCALL;
    return Surface(0, level)->LockRect(locked, rect, flags);
}

HRESULT TextureImpl::UnlockRect(UINT level) {
    if (level >= levelCount) return D3DERR_INVALIDCALL;
    return Surface(0, level)->UnlockRect();
}

HRESULT TextureImpl::AddDirtyRect(const RECT*) {
    // The rectangle is ignored: the whole top level is marked, and lower levels are not.
    Surface(0, 0)->MarkCpuDirty();
    return D3D_OK;
}

HRESULT CubeTextureImpl::GetDevice(IDirect3DDevice9** device) { return DeviceOf(link, device); }
HRESULT CubeTextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return LevelDesc(*this, level, desc); }

HRESULT CubeTextureImpl::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
    if (!surface || level >= levelCount || face > 5) return D3DERR_INVALIDCALL;
    *surface = Surface(face, level);
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT CubeTextureImpl::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD flags) {
    if (level >= levelCount || face > 5) return D3DERR_INVALIDCALL;
    return Surface(face, level)->LockRect(locked, rect, flags);
}

HRESULT CubeTextureImpl::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    if (level >= levelCount || face > 5) return D3DERR_INVALIDCALL;
    return Surface(face, level)->UnlockRect();
}

HRESULT CubeTextureImpl::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT*) {
    if (face > 5) return D3DERR_INVALIDCALL;
    // Only the top level of this one face is marked.
    Surface(face, 0)->MarkCpuDirty();
    return D3D_OK;
}

// ---- buffers ------------------------------------------------------------------

BufferData::BufferData(std::shared_ptr<DeviceLink> link_, UINT size, DWORD usage_, D3DPOOL pool_)
    : bytes(size), usage(usage_), pool(pool_), dirtyBegin(0), dirtyEnd(size), link(std::move(link_)) {
    // The dirty range starts as the whole buffer, so a first upload of that range also covers
    // bytes that were never locked.
    if (link) {
        ++link->liveResources;
        if (pool == D3DPOOL_DEFAULT) ++link->liveDefaultPool;
    }
}

BufferData::~BufferData() {
    if (link) {
        --link->liveResources;
        if (pool == D3DPOOL_DEFAULT) --link->liveDefaultPool;
    }
}

HRESULT BufferData::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    // Checked before the subtractions below, which would otherwise wrap. With 100 bytes and offset
    // 60, size 0 means the remaining 40 and size 41 fails.
    if (offset > bytes.size()) return D3DERR_INVALIDCALL;
    if (size == 0) size = UINT(bytes.size()) - offset;
    if (size > bytes.size() - offset) return D3DERR_INVALIDCALL;
    *data = bytes.data() + offset;
    ++lockCount;
    if (link) ++link->bufferLocks;
    if (!(flags & D3DLOCK_READONLY)) {
        if (flags & D3DLOCK_DISCARD) discarded = true;
        // Overlapping locks are gathered into one enclosing range: 10 to 20 and 50 to 60 become 10
        // to 60.
        if (!pendingWrite_) {
            pendingBegin_ = offset;
            pendingEnd_ = offset + size;
        } else {
            pendingBegin_ = std::min(pendingBegin_, offset);
            pendingEnd_ = std::max(pendingEnd_, offset + size);
        }
        pendingWrite_ = true;
    }
    return D3D_OK;
}

HRESULT BufferData::Unlock() {
    if (lockCount == 0) return D3DERR_INVALIDCALL;
    // Locks nest, and changes are published only by the last Unlock, when no caller is still
    // writing.
    if (--lockCount == 0 && pendingWrite_) {
        // Equal ends mean nothing is dirty, so the range is replaced. Merging with the 0, 0 left
        // by MarkUploaded would stretch every range back to byte 0.
        if (dirtyBegin == dirtyEnd) {
            dirtyBegin = pendingBegin_;
            dirtyEnd = pendingEnd_;
        } else {
            dirtyBegin = std::min(dirtyBegin, pendingBegin_);
            dirtyEnd = std::max(dirtyEnd, pendingEnd_);
        }
        pendingWrite_ = false;
        // A new version is what makes IndexBufferImpl::MaxIndex scan again.
        ++version;
    }
    return D3D_OK;
}

HRESULT VertexBufferImpl::GetDevice(IDirect3DDevice9** device) { return DeviceOf(link, device); }

HRESULT VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, UINT(bytes.size()), fvf};
    return D3D_OK;
}

HRESULT IndexBufferImpl::GetDevice(IDirect3DDevice9** device) { return DeviceOf(link, device); }

HRESULT IndexBufferImpl::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format, D3DRTYPE_INDEXBUFFER, usage, pool, UINT(bytes.size())};
    return D3D_OK;
}

UINT D3D9MaxIndex(const void* indices, UINT count, UINT indexSize) {
    UINT m = 0;
    // Any size other than 4 is read as 16-bit indices; a count of 0 gives 0.
    if (indexSize == 4) {
        const auto* p = static_cast<const std::uint32_t*>(indices);
        for (UINT i = 0; i < count; ++i) m = std::max<UINT>(m, p[i]);
    } else {
        const auto* p = static_cast<const std::uint16_t*>(indices);
        for (UINT i = 0; i < count; ++i) m = std::max<UINT>(m, p[i]);
    }
    return m;
}

UINT IndexBufferImpl::MaxIndex() {
    // version starts at 1 and maxVersion_ at 0, so the first call always scans; later calls reuse
    // the result until a writing unlock.
    if (maxVersion_ != version) {
        maxIndex_ = D3D9MaxIndex(bytes.data(), IndexCount(), IndexSize());
        maxVersion_ = version;
    }
    return maxIndex_;
}

UINT IndexBufferImpl::MaxIndexIn(UINT start, UINT count) const {
    // start counts indices, not bytes. The range is not checked, so the caller must keep start +
    // count within IndexCount().
    return D3D9MaxIndex(bytes.data() + std::size_t(start) * IndexSize(), count, IndexSize());
}

UINT IndexBufferImpl::MinIndexIn(UINT start, UINT count) const {
    UINT m = 0xFFFFFFFFu;
    const std::uint8_t* p = bytes.data() + std::size_t(start) * IndexSize();
    for (UINT i = 0; i < count; ++i) {
        UINT v = IndexSize() == 4 ? reinterpret_cast<const std::uint32_t*>(p)[i]
                                  : reinterpret_cast<const std::uint16_t*>(p)[i];
        m = std::min(m, v);
    }
    // An empty range gives 0, not the start value of the search.
    return count ? m : 0;
}

// ---- declarations -------------------------------------------------------------

VertexDeclarationImpl::VertexDeclarationImpl(std::shared_ptr<DeviceLink> link_, const D3DVERTEXELEMENT9* e,
                                             DWORD fvf_)
    : fvf(fvf_), link(std::move(link_)) {
    std::uint64_t h = 1469598103934665603ull;
    // The array must end with an element whose Stream is 0xFF; nothing else stops the loop.
    for (; e->Stream != 0xFF; ++e) {
        elements.push_back(*e);
        std::uint64_t v;
        // An element is exactly 8 bytes without padding, so it is hashed as one integer. The order
        // of elements affects the key; fvf does not.
        std::memcpy(&v, e, sizeof v);
        h = (h ^ v) * 1099511628211ull;
    }
    key = h;
}

HRESULT VertexDeclarationImpl::GetDevice(IDirect3DDevice9** device) { return DeviceOf(link, device); }

HRESULT VertexDeclarationImpl::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) {
    if (!count) return D3DERR_INVALIDCALL;
    // The count includes the end marker: 3 elements report 4. With a null out only the count is
    // returned, so a caller can size its array first; the incoming count is not read as a
    // capacity.
    UINT n = UINT(elements.size()) + 1;
    if (out) {
        std::copy(elements.begin(), elements.end(), out);
        out[n - 1] = D3DDECL_END();
    }
    *count = n;
    return D3D_OK;
}

// ---- programs -----------------------------------------------------------------

HRESULT ProgramImpl::GetDevice(IDirect3DDevice9** device) { return DeviceOf(link_, device); }

INT ProgramImpl::GetUniformLocation(const char* name) {
    if (!name) return -1;
    // An unknown name gets the next free number, so the first is 0 and the second 1, and asking
    // again returns the same one. Only a null name gives -1.
    auto [it, added] = names_.try_emplace(name, INT(names_.size()));
    return it->second;
}

HRESULT ProgramImpl::SetFloats(INT location, const float* values, UINT components, UINT count) {
    if (location < 0) return D3D_OK;  // as GL: an absent uniform is ignored
    if (!values || components == 0 || (components > 4 && components != 16)) return D3DERR_INVALIDCALL;
    // The stored values are replaced as a whole, so a shorter array leaves no old tail; 16
    // components are a matrix.
    values_[location].assign(values, values + components * count);
    return D3D_OK;
}

HRESULT ProgramImpl::SetInts(INT location, const INT* values, UINT components, UINT count) {
    if (location < 0) return D3D_OK;
    if (!values || components == 0 || components > 4) return D3DERR_INVALIDCALL;
    auto& v = values_[location];
    v.clear();
    // Integers are kept as floats, so GetFloats reads both kinds; values beyond 2^24 may be
    // rounded.
    for (UINT i = 0; i < components * count; ++i) v.push_back(float(values[i]));
    return D3D_OK;
}

HRESULT ProgramImpl::SetMatrices(INT location, const D3DMATRIX* matrices, UINT count) {
    if (location < 0) return D3D_OK;
    if (!matrices) return D3DERR_INVALIDCALL;
    // The qualified name bypasses virtual dispatch, so an override of SetFloats in a derived class
    // is not called from here.
    return ProgramImpl::SetFloats(location, &matrices[0].m[0][0], 16, count);
}

bool ProgramImpl::GetFloats(INT location, float* out, UINT floatCount) {
    auto it = values_.find(location);
    if (it == values_.end() || !out) return false;
    // Copies no more than is stored: asking for 16 floats of a 4-float uniform writes 4, leaves
    // the rest of out alone and still returns true.
    UINT n = std::min<UINT>(floatCount, UINT(it->second.size()));
    std::copy(it->second.begin(), it->second.begin() + n, out);
    return true;
}
