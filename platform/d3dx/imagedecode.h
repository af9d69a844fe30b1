// Picture files decoded into plain 32-bit texels (0xAARRGGBB, top row first),
// the form every texture of ours is filled from. BMP, JPEG, TGA and PNG go
// through stb_image; DDS (uncompressed, DXT1/3/5, 2D and cube) is read here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

// File kinds, numbered as the image-info record reports them.
enum class ImageFileKind : std::uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4 };

// Source pixel formats we report, with the device format codes.
namespace srcfmt {
constexpr std::uint32_t R8G8B8 = 20, A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23, X1R5G5B5 = 24,
                        A1R5G5B5 = 25, A4R4G4B4 = 26, A8 = 28, A8B8G8R8 = 32, X8B8G8R8 = 33,
                        L8 = 50, A8L8 = 51;
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
constexpr std::uint32_t DXT1 = FourCC('D', 'X', 'T', '1'), DXT2 = FourCC('D', 'X', 'T', '2'),
                        DXT3 = FourCC('D', 'X', 'T', '3'), DXT4 = FourCC('D', 'X', 'T', '4'),
                        DXT5 = FourCC('D', 'X', 'T', '5');
}  // namespace srcfmt

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> texels;  // width * height, 0xAARRGGBB

    std::uint32_t at(int x, int y) const { return texels[std::size_t(y) * width + x]; }
};

struct DecodedImage {
    ImageFileKind kind = ImageFileKind::Bmp;
    std::uint32_t sourceFormat = 0;
    bool hasAlpha = false;  // the source carries an alpha channel
    bool cube = false;
    // faces[face][level]; one face for a 2D picture, six (+X -X +Y -Y +Z -Z)
    // for a cube map. Files other than DDS have one level.
    std::vector<std::vector<PixelImage>> faces;

    int width() const { return faces.empty() || faces[0].empty() ? 0 : faces[0][0].width; }
    int height() const { return faces.empty() || faces[0].empty() ? 0 : faces[0][0].height; }
    int levels() const { return faces.empty() ? 0 : int(faces[0].size()); }
};

// Decodes a whole file held in memory. False with a reason in *error for
// unknown, truncated or malformed data.
bool DecodeImage(const void* data, std::size_t size, DecodedImage& out, std::string* error);

// The decoder of DDS alone (used by DecodeImage for data starting "DDS ").
bool DecodeDds(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string* error);

// DXT block decoding: one 4x4 block into 16 texels (row-major).
void DecodeDxt1Block(const std::uint8_t* block, std::uint32_t out[16]);
void DecodeDxt3Block(const std::uint8_t* block, std::uint32_t out[16]);
void DecodeDxt5Block(const std::uint8_t* block, std::uint32_t out[16]);

// Texels equal to the key (alpha included; 0 means no key) become
// transparent black.
void ApplyColorKey(PixelImage& image, std::uint32_t key);

// Bilinear resampling to a new size (used to reach power-of-two sides).
PixelImage Resample(const PixelImage& src, int width, int height);

// The smaller mip level below: box filter, each side halved (at least 1).
PixelImage HalveImage(const PixelImage& src);

// Number of levels of a full chain down to 1 x 1.
int FullMipCount(int width, int height);

// Smallest power of two >= n (n >= 1).
int NextPowerOfTwo(int n);

}  // namespace d3dx
