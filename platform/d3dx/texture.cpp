/*
 * Loads image files, memory blocks and embedded resources into 2D and cube textures, and converts
 * between 32-bit ARGB texels and the device formats. The file and resource entry points read the
 * bytes and pass them to the in-memory ones, which decode them into a DecodedImage and hand it to
 * MakeTexture or MakeCube. Those settle size, format and level count, create the texture, build
 * the mip levels as ARGB and pack them into the locked levels with D3DXWriteTexels.
 * D3DXFilterTexture goes the other way first, reading one level back to rebuild those below it.
 */
#include <QFile>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9tex.h"
#include "platform/d3dx/imagedecode.h"

using d3dx::DecodedImage;
using d3dx::PixelImage;

namespace {

// The path goes through ResolvePath before opening. An empty file counts as read; Decode then
// turns it down for its size of 0.
bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out) {
    if (!path) return false;
    std::ifstream f(ResolvePath(path), std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
}

// Describes the source image, not the texture made from it, which may have another size, format or
// level count. Format and file kind are plain casts, so the decoder's numbers have to agree with
// the D3D enums.
D3DXIMAGE_INFO InfoOf(const DecodedImage& img) {
    D3DXIMAGE_INFO info{};
    info.Width = UINT(img.width());
    info.Height = UINT(img.height());
    info.Depth = 1;
    info.MipLevels = UINT(img.levels());
    info.Format = D3DFORMAT(img.sourceFormat);
    info.ResourceType = img.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    info.ImageFileFormat = D3DXIMAGE_FILEFORMAT(DWORD(img.kind));
    return info;
}

// Tells a bad call (no data) from bytes that can't be decoded, which give D3DXERR_INVALIDDATA.
HRESULT Decode(const void* data, UINT size, DecodedImage& img) {
    if (!data || size == 0) return D3DERR_INVALIDCALL;
    return d3dx::DecodeImage(data, size, img, nullptr) ? S_OK : D3DXERR_INVALIDDATA;
}

// Turns a requested side into texels. Zero and D3DX_DEFAULT take the file's side through
// NextPowerOfTwo, the two special values below keep it exactly, and any other number is used as
// given, even if the image has to be resampled.
UINT ChooseSide(UINT asked, int fromFile) {
    if (asked == 0 || asked == D3DX_DEFAULT) return UINT(d3dx::NextPowerOfTwo(fromFile));
    if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return UINT(fromFile);
    return asked;
}

// An explicit format passes through unchecked. If D3DXWriteTexels can't pack it, the load fails
// later, when the first level is written.
D3DFORMAT ChooseFormat(D3DFORMAT asked, const DecodedImage& img, D3DCOLOR colorKey) {
    if (asked != D3DFMT_UNKNOWN && asked != D3DFORMAT(D3DX_FROM_FILE) && asked != D3DFORMAT(D3DX_DEFAULT)) return asked;
    // Compressed sources are kept as decoded texels; a colour key needs alpha.
    if (img.hasAlpha || colorKey) return D3DFMT_A8R8G8B8;
    return D3DFMT_X8R8G8B8;
}

// The levels of one face at the texture's size, the colour key applied.
std::vector<PixelImage> BuildLevels(const std::vector<PixelImage>& fileLevels, UINT width, UINT height,
                                    UINT levels, D3DCOLOR colorKey) {
    // Expects at least one file level. The result has one image for each requested level, at the
    // sizes the texture's levels have.
    std::vector<PixelImage> out;
    bool sameSize = fileLevels[0].width == int(width) && fileLevels[0].height == int(height);
    PixelImage top = sameSize ? fileLevels[0] : d3dx::Resample(fileLevels[0], int(width), int(height));
    // The key is applied before smaller levels are derived, so those inherit the keyed texels and
    // need no pass of their own.
    d3dx::ApplyColorKey(top, colorKey);
    out.push_back(std::move(top));
    for (UINT l = 1; l < levels; ++l) {
        // Levels the file brings are used when the size matches; the rest
        // are filtered from the level above.
        int w = std::max(1, int(width >> l)), h = std::max(1, int(height >> l));
        // File levels only fit when the top wasn't resampled. The minimum of 1 above matters for
        // long shapes: at 256 by 64, level 7 is 2 by 1, although 64 >> 7 is 0.
        if (sameSize && l < fileLevels.size() && fileLevels[l].width == w && fileLevels[l].height == h) {
            PixelImage lv = fileLevels[l];
            d3dx::ApplyColorKey(lv, colorKey);
            out.push_back(std::move(lv));
        } else {
            out.push_back(d3dx::HalveImage(out.back()));
        }
    }
    return out;
}

// Never gives more levels than the full chain: with a full chain of 9, asking for 12 gives 9 and
// asking for 3 gives 3. D3DX_FROM_FILE takes the file's own count, at least 1.
UINT LevelCount(UINT asked, UINT width, UINT height, const DecodedImage& img) {
    UINT full = UINT(d3dx::FullMipCount(int(width), int(height)));
    if (asked == 0 || asked == D3DX_DEFAULT) return full;
    if (asked == D3DX_FROM_FILE) return std::min(full, UINT(std::max(1, img.levels())));
    return std::min(full, asked);
}

// Scales a channel of the given width to 0..255 with rounding, so that the largest value becomes
// exactly 255. For 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
std::uint32_t Expand(std::uint32_t v, int bits) {
    std::uint32_t maxv = (1u << bits) - 1;
    return (v * 255 + maxv / 2) / maxv;
}

}  // namespace

// Packs tightly stored ARGB texels into rows that are pitch bytes apart. False means the format
// isn't handled; that shows at the first texel, before anything is written. D3DXReadTexel handles
// the same formats, and D3DXFilterTexture relies on that.
bool D3DXWriteTexels(D3DFORMAT format, const std::uint32_t* argb, UINT width, UINT height, void* bits, INT pitch) {
    for (UINT y = 0; y < height; ++y) {
        // Widening y first keeps the offset signed, so a negative pitch works too.
        auto* row = static_cast<std::uint8_t*>(bits) + std::ptrdiff_t(y) * pitch;
        for (UINT x = 0; x < width; ++x) {
            std::uint32_t c = argb[std::size_t(y) * width + x];
            std::uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
            switch (format) {
            case D3DFMT_A8R8G8B8:
                std::memcpy(row + 4 * x, &c, 4);
                break;
            case D3DFMT_X8R8G8B8: {
                // The unused byte is written as opaque, in line with what D3DXReadTexel reports
                // for this format.
                std::uint32_t v = c | 0xFF000000u;
                std::memcpy(row + 4 * x, &v, 4);
                break;
            }
            case D3DFMT_A4R4G4B4: {
                // Keeps the top four bits of each channel: 0xFF8040C0 becomes 0xF84C.
                auto v = std::uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case D3DFMT_R5G6B5: {
                // Green has six bits, so it loses two where red and blue lose three: red 255,
                // green 128, blue 0 gives 0xF800 | 0x0400 = 0xFC00.
                auto v = std::uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case D3DFMT_A1R5G5B5:
            case D3DFMT_X1R5G5B5: {
                // One bit of alpha, split at the middle: 127 is transparent, 128 opaque. The X
                // format always sets the bit.
                std::uint32_t top = format == D3DFMT_X1R5G5B5 || a >= 128 ? 1u : 0u;
                auto v = std::uint16_t(top << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case D3DFMT_A8:
                row[x] = std::uint8_t(a);
                break;
            case D3DFMT_L8:
                // Luma weights that add up to 256, so the shift by 8 brings the sum back to 0..255
                // and the 128 rounds it. White stays 255, pure green gives 149, and a grey keeps
                // its value.
                row[x] = std::uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
                break;
            default:
                return false;
            }
        }
    }
    return true;
}

// Unpacks one texel to ARGB, with full alpha where the format has none. On false, *argb is left
// alone. The caller keeps x and y within the locked level; nothing here checks them.
bool D3DXReadTexel(D3DFORMAT format, const void* bits, INT pitch, UINT x, UINT y, std::uint32_t* argb) {
    const auto* row = static_cast<const std::uint8_t*>(bits) + std::ptrdiff_t(y) * pitch;
    std::uint16_t v16 = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        std::memcpy(argb, row + 4 * x, 4);
        return true;
    case D3DFMT_X8R8G8B8:
        std::memcpy(argb, row + 4 * x, 4);
        *argb |= 0xFF000000u;
        return true;
    case D3DFMT_A4R4G4B4:
        // Expanded channels return to the same bits when D3DXWriteTexels cuts them down again: a
        // 4-bit 8 becomes 136, and 136 >> 4 is 8.
        std::memcpy(&v16, row + 2 * x, 2);
        *argb = Expand(v16 >> 12, 4) << 24 | Expand((v16 >> 8) & 15, 4) << 16 | Expand((v16 >> 4) & 15, 4) << 8 |
                Expand(v16 & 15, 4);
        return true;
    case D3DFMT_R5G6B5:
        std::memcpy(&v16, row + 2 * x, 2);
        *argb = 0xFF000000u | Expand(v16 >> 11, 5) << 16 | Expand((v16 >> 5) & 63, 6) << 8 | Expand(v16 & 31, 5);
        return true;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        std::memcpy(&v16, row + 2 * x, 2);
        *argb = ((v16 >> 15) || format == D3DFMT_X1R5G5B5 ? 0xFF000000u : 0u) | Expand((v16 >> 10) & 31, 5) << 16 |
                Expand((v16 >> 5) & 31, 5) << 8 | Expand(v16 & 31, 5);
        return true;
    // Alpha only: the colour comes back as black.
    case D3DFMT_A8:
        *argb = std::uint32_t(row[x]) << 24;
        return true;
    // The multiplication copies the byte into red, green and blue: 0x80 becomes 0x808080.
    case D3DFMT_L8:
        *argb = 0xFF000000u | std::uint32_t(row[x]) * 0x010101u;
        return true;
    default:
        return false;
    }
}

namespace {

// Runs the callback for each level from the top down and stops at the first failure. Locking and
// unlocking are the callback's task, as the calls differ between 2D and cube textures.
template <class Fill>
HRESULT FillLevels(UINT levels, Fill&& lockAndWrite) {
    for (UINT l = 0; l < levels; ++l) {
        HRESULT hr = lockAndWrite(l);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Builds a 2D texture from a decoded image. *texture and *srcInfo are written only once every
// level is filled; on an earlier return the ComPtr releases the half-made texture.
HRESULT MakeTexture(IDirect3DDevice9* device, const DecodedImage& img, UINT width, UINT height, UINT mipLevels,
                    DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                    IDirect3DTexture9** texture) {
    // Each side is chosen on its own, so a default width may go with an explicit height.
    UINT w = ChooseSide(width, img.width()), h = ChooseSide(height, img.height());
    if (w == 0 || h == 0) return D3DERR_INVALIDCALL;
    D3DFORMAT fmt = ChooseFormat(format, img, colorKey);
    UINT levels = LevelCount(mipLevels, w, h, img);
    ComPtr<IDirect3DTexture9> tex;
    HRESULT hr = device->CreateTexture(w, h, levels, usage, fmt, pool, tex.put(), nullptr);
    if (FAILED(hr)) return hr;
    // The created texture decides how many levels there are; data below is built to that count, so
    // data[l] exists for each level that gets locked.
    levels = tex->GetLevelCount();
    // A cube image loaded as a 2D texture gives its first face.
    std::vector<PixelImage> data = BuildLevels(img.faces[0], w, h, levels, colorKey);
    hr = FillLevels(levels, [&](UINT l) {
        D3DLOCKED_RECT lr;
        HRESULT r = tex->LockRect(l, &lr, nullptr, 0);
        if (FAILED(r)) return r;
        bool ok = D3DXWriteTexels(fmt, data[l].texels.data(), UINT(data[l].width), UINT(data[l].height), lr.pBits,
                                  lr.Pitch);
        // Unlocks before looking at ok, so a format that can't be packed doesn't leave the level
        // locked.
        tex->UnlockRect(l);
        return ok ? S_OK : D3DERR_WRONGTEXTUREFORMAT;
    });
    if (FAILED(hr)) return hr;
    if (srcInfo) *srcInfo = InfoOf(img);
    *texture = tex.Detach();
    return S_OK;
}

// Cube counterpart of MakeTexture, with the same rule that outputs are written only on success.
HRESULT MakeCube(IDirect3DDevice9* device, const DecodedImage& img, UINT size, UINT mipLevels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                 IDirect3DCubeTexture9** texture) {
    // Cube faces are square, so the longer side of the image sets the default edge; a 256 by 128
    // image is stretched to fit.
    UINT edge = ChooseSide(size, std::max(img.width(), img.height()));
    if (edge == 0) return D3DERR_INVALIDCALL;
    D3DFORMAT fmt = ChooseFormat(format, img, colorKey);
    UINT levels = LevelCount(mipLevels, edge, edge, img);
    ComPtr<IDirect3DCubeTexture9> tex;
    HRESULT hr = device->CreateCubeTexture(edge, levels, usage, fmt, pool, tex.put(), nullptr);
    if (FAILED(hr)) return hr;
    levels = tex->GetLevelCount();
    for (UINT face = 0; face < 6; ++face) {
        // An image that isn't a cube map goes on all six faces.
        const auto& src = img.faces[img.cube ? face : 0];
        std::vector<PixelImage> data = BuildLevels(src, edge, edge, levels, colorKey);
        hr = FillLevels(levels, [&](UINT l) {
            D3DLOCKED_RECT lr;
            HRESULT r = tex->LockRect(D3DCUBEMAP_FACES(face), l, &lr, nullptr, 0);
            if (FAILED(r)) return r;
            bool ok = D3DXWriteTexels(fmt, data[l].texels.data(), UINT(data[l].width), UINT(data[l].height),
                                      lr.pBits, lr.Pitch);
            tex->UnlockRect(D3DCUBEMAP_FACES(face), l);
            return ok ? S_OK : D3DERR_WRONGTEXTUREFORMAT;
        });
        if (FAILED(hr)) return hr;
    }
    if (srcInfo) *srcInfo = InfoOf(img);
    *texture = tex.Detach();
    return S_OK;
}

}  // namespace

// Decodes the whole image to learn its properties, so it costs as much as the decoding part of a
// load. *info is only written on success.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    if (!info) return D3DERR_INVALIDCALL;
    DecodedImage img;
    HRESULT hr = Decode(data, size, img);
    if (SUCCEEDED(hr)) *info = InfoOf(img);
    return hr;
}

// A missing or unreadable file gives D3DERR_NOTFOUND, apart from the decoding errors of the
// in-memory version.
HRESULT D3DXGetImageInfoFromFileA(const char* srcFile, D3DXIMAGE_INFO* info) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(srcFile, bytes)) return D3DERR_NOTFOUND;
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), info);
}

// Creates an empty texture; the contents are the caller's to fill.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // With no image to take a size from, a default side is 256 texels.
    UINT w = width == 0 || width == D3DX_DEFAULT ? 256 : width;
    UINT h = height == 0 || height == D3DX_DEFAULT ? 256 : height;
    if (format == D3DFMT_UNKNOWN || format == D3DFORMAT(D3DX_DEFAULT)) format = D3DFMT_A8R8G8B8;
    UINT full = UINT(d3dx::FullMipCount(int(w), int(h)));
    // Caps the request at the full chain, as LevelCount does for loaded images.
    UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full : std::min(mipLevels, full);
    return device->CreateTexture(w, h, levels, usage, format, pool, texture, nullptr);
}

// The common end of the 2D loaders. *texture is cleared before decoding, so after a failed load
// the caller holds null and not an old pointer.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY*, IDirect3DTexture9** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    DecodedImage img;
    HRESULT hr = Decode(data, size, img);
    if (FAILED(hr)) return hr;
    return MakeTexture(device, img, width, height, mipLevels, usage, format, pool, colorKey, srcInfo, texture);
}

// Default sizes, a full mip chain, the managed pool and no colour key; the format then depends on
// the image having alpha.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                     PALETTEENTRY* palette, IDirect3DTexture9** texture) {
    // Checked here as well, so that a bad argument is reported before the file is read.
    if (!device || !texture || !srcFile) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(srcFile, bytes)) return D3DERR_NOTFOUND;
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), width, height, mipLevels,
                                               usage, format, pool, filter, mipFilter, colorKey, srcInfo, palette,
                                               texture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* srcFile, IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromResourceExA(IDirect3DDevice9* device, HMODULE, const char* resource, UINT width,
                                         UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                         DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                         PALETTEENTRY* palette, IDirect3DTexture9** texture) {
    if (!device || !texture || !resource) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The name is looked up in Qt's resource system: "ui/logo.png" opens ":/ui/logo.png". A name
    // that isn't there gives D3DXERR_INVALIDDATA, where a missing file gives D3DERR_NOTFOUND.
    QFile f(QStringLiteral(":/") + QString::fromUtf8(resource));
    if (!f.open(QIODevice::ReadOnly)) return D3DXERR_INVALIDDATA;
    QByteArray bytes = f.readAll();
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.constData(), UINT(bytes.size()), width, height,
                                               mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo,
                                               palette, texture);
}

// The common end of the cube loaders. It also takes ordinary images, which MakeCube spreads over
// the faces.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize,
                                                UINT size, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD, DWORD, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                                IDirect3DCubeTexture9** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    DecodedImage img;
    HRESULT hr = Decode(data, dataSize, img);
    if (FAILED(hr)) return hr;
    return MakeCube(device, img, size, mipLevels, usage, format, pool, colorKey, srcInfo, texture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                              IDirect3DCubeTexture9** texture) {
    return D3DXCreateCubeTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   nullptr, nullptr, texture);
}

// Reads the file and passes everything on; size is the edge of a face here, not a byte count.
HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice9* device, const char* srcFile, UINT size, UINT mipLevels,
                                         DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                         DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                         PALETTEENTRY* palette, IDirect3DCubeTexture9** texture) {
    if (!device || !texture || !srcFile) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(srcFile, bytes)) return D3DERR_NOTFOUND;
    return D3DXCreateCubeTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), size, mipLevels, usage,
                                                   format, pool, filter, mipFilter, colorKey, srcInfo, palette,
                                                   texture);
}

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* device, const char* srcFile,
                                       IDirect3DCubeTexture9** texture) {
    return D3DXCreateCubeTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            texture);
}

// Rebuilds the levels below srcLevel from its texels and leaves srcLevel and those above it as
// they are. If srcLevel is the last level there is nothing to do, and the call succeeds.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* base, const PALETTEENTRY*, UINT srcLevel, DWORD) {
    // The type check has to come before the cast below: a cube texture has no IDirect3DTexture9
    // interface.
    if (!base || base->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
    auto* tex = static_cast<IDirect3DTexture9*>(base);
    if (srcLevel == D3DX_DEFAULT) srcLevel = 0;
    UINT levels = tex->GetLevelCount();
    if (srcLevel >= levels) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = tex->GetLevelDesc(srcLevel, &desc);
    if (FAILED(hr)) return hr;
    PixelImage img;
    img.width = int(desc.Width);
    img.height = int(desc.Height);
    img.texels.resize(std::size_t(desc.Width) * desc.Height);
    D3DLOCKED_RECT lr;
    if (FAILED(hr = tex->LockRect(srcLevel, &lr, nullptr, D3DLOCK_READONLY))) return hr;
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            if (!D3DXReadTexel(desc.Format, lr.pBits, lr.Pitch, x, y, &img.texels[std::size_t(y) * desc.Width + x])) {
                // The level must not stay locked on this way out. No level has been changed yet at
                // this point.
                tex->UnlockRect(srcLevel);
                return D3DERR_WRONGTEXTUREFORMAT;
            }
    tex->UnlockRect(srcLevel);
    for (UINT l = srcLevel + 1; l < levels; ++l) {
        // Each level is halved from the ARGB image of the one before, not from its packed texels,
        // so the rounding of a 16-bit format doesn't add up down the chain. A failure further on
        // leaves the levels already written in place.
        img = d3dx::HalveImage(img);
        if (FAILED(hr = tex->LockRect(l, &lr, nullptr, 0))) return hr;
        bool ok = D3DXWriteTexels(desc.Format, img.texels.data(), UINT(img.width), UINT(img.height), lr.pBits, lr.Pitch);
        tex->UnlockRect(l);
        if (!ok) return D3DERR_WRONGTEXTUREFORMAT;
    }
    return S_OK;
}
