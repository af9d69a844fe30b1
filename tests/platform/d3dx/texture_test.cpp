/*
 * Tests how D3DX loads textures: 2D files from memory and disk, a DDS cube map, and failures,
 * along with texture creation and mip filtering. Most pictures are built in memory by the
 * testimages helpers, so sizes and texels are known in advance. Load passes them to the loader
 * with settings shared by several tests, and Texel locks a level and reads one texel back as
 * 32-bit ARGB. Textures must be released before a test ends, as the fixture checks the device's
 * last reference.
 */
#include "platform/d3dx/d3dx9tex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "nulldevice.h"
#include "testimages.h"

using namespace testimages;

namespace {

// Takes the format from the level itself, so the tests compare ARGB values whatever the texture
// stores. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
std::uint32_t Texel(IDirect3DTexture9* t, UINT level, UINT x, UINT y) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(t->GetLevelDesc(level, &desc), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::uint32_t c = 0;
    EXPECT_TRUE(D3DXReadTexel(desc.Format, lr.pBits, lr.Pitch, x, y, &c));
    t->UnlockRect(level);
    return c;
}

using TextureTest = NullDeviceTest;

HRESULT Load(IDirect3DDevice9* dev, const std::vector<std::uint8_t>& f, D3DCOLOR key, D3DXIMAGE_INFO* info,
             IDirect3DTexture9** tex, UINT size = 0) {
    // The one size serves as both width and height. The format is left to the loader and
    // D3DX_DEFAULT asks for a full mip chain.
    return D3DXCreateTextureFromFileInMemoryEx(dev, f.data(), UINT(f.size()), size, size, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                               D3DX_FILTER_LINEAR, key, info, nullptr, tex);
}

}  // namespace

TEST_F(TextureTest, EachFormatLoadsWithSizeTexelsMipsAndInfo) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        D3DXIMAGE_FILEFORMAT kind;
        D3DFORMAT source, texture;
    };
    // The 24-bit BMP has no alpha, so its texture is expected as X8R8G8B8, while the others keep
    // theirs.
    const Case cases[] = {
        {"bmp", MakeBmp24(), D3DXIFF_BMP, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
        {"tga", MakeTga32(), D3DXIFF_TGA, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {"png", QtEncoded("PNG"), D3DXIFF_PNG, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(Load(dev, c.file, 0, &info, &tex), D3D_OK);
        EXPECT_EQ(info.Width, 4u);
        EXPECT_EQ(info.Height, 2u);
        EXPECT_EQ(info.Depth, 1u);
        // The info describes the file, which holds one level; the texture's three levels are
        // counted separately below.
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.ImageFileFormat, c.kind);
        EXPECT_EQ(info.Format, c.source);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        EXPECT_EQ(tex->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1
        D3DSURFACE_DESC desc;
        ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 4u);
        EXPECT_EQ(desc.Height, 2u);
        EXPECT_EQ(desc.Format, c.texture);
        EXPECT_EQ(Texel(tex, 0, 0, 0), 0xFFFF0000u);
        // Texel (2, 1) is kPic[1 * 4 + 2]. It lies in the bottom row, so a picture loaded upside
        // down would fail here.
        EXPECT_EQ(Texel(tex, 0, 2, 1), 0xFF123456u);
        ASSERT_EQ(tex->GetLevelDesc(1, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 2u);
        EXPECT_EQ(desc.Height, 1u);
        // Red, green, black and grey averaged.
        std::uint32_t m = Texel(tex, 1, 0, 0);
        // Grey has 128 in red, so this is 385 / 4 = 96; the added 2 rounds to nearest.
        EXPECT_EQ((m >> 16) & 255, (255u + 0 + 0 + 128 + 2) / 4);
        tex->Release();
    }
}

TEST_F(TextureTest, ColourKeyMakesTransparentTexels) {
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* tex = nullptr;
    // The key is opaque black, alpha included, and it matches although the BMP stores no alpha.
    ASSERT_EQ(Load(dev, MakeBmp24(), 0xFF000000, &info, &tex), D3D_OK);
    D3DSURFACE_DESC desc;
    tex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);  // a key needs alpha
    // A matched texel loses its colour as well as its alpha.
    EXPECT_EQ(Texel(tex, 0, 0, 1), 0x00000000u);  // was black
    EXPECT_EQ(Texel(tex, 0, 1, 1), 0xFF808080u);
    tex->Release();
    // A key of another colour leaves black alone.
    ASSERT_EQ(Load(dev, MakeBmp24(), 0xFF808080, &info, &tex), D3D_OK);
    EXPECT_EQ(Texel(tex, 0, 0, 1), 0xFF000000u);
    EXPECT_EQ(Texel(tex, 0, 1, 1), 0x00000000u);
    tex->Release();
}

TEST_F(TextureTest, SizesRoundUpToPowersOfTwoUnlessAskedNot) {
    // Neither 5 nor 3 is a power of two. One flat colour keeps the expected texel the same however
    // the picture is scaled.
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(QColor(10, 20, 30));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    std::vector<std::uint8_t> f(bytes.begin(), bytes.end());
    struct Case {
        UINT asked, width, height;
    };
    // 0 and D3DX_DEFAULT round 5 x 3 up to 8 x 4, D3DX_DEFAULT_NONPOW2 keeps it, and an explicit
    // 16 is used as given.
    for (Case c : {Case{0, 8, 4}, Case{D3DX_DEFAULT, 8, 4}, Case{D3DX_DEFAULT_NONPOW2, 5, 3}, Case{16, 16, 16}}) {
        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(Load(dev, f, 0, &info, &tex, c.asked), D3D_OK);
        D3DSURFACE_DESC desc;
        tex->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(info.Width, 5u);
        // The fill colour 10, 20, 30 is 0A, 14, 1E in hex.
        EXPECT_EQ(Texel(tex, 0, 1, 1), 0xFF0A141Eu);
        tex->Release();
    }
}

TEST_F(TextureTest, DdsCubeMapLoadsSixFaces) {
    auto f = DdsHeader(4, 4, 1, 0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 0x200 | 0xFC00);
    const std::uint16_t faceColours[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xFFE0};
    const std::uint32_t expect[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFF00};
    for (std::uint16_t c : faceColours) {
        // A 4 x 4 face is a single 8-byte DXT1 block: two 5-6-5 end colours, then 32 bits of
        // indices. With both ends equal and the indices zero, the whole face has one colour.
        // 0xF800 has its five red bits set and no others, so it decodes to 0xFFFF0000.
        Put16(f, c);
        Put16(f, c);
        Put32(f, 0);
    }
    IDirect3DCubeTexture9* cube = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(dev, f.data(), UINT(f.size()), D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      &info, nullptr, &cube),
              D3D_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.Format, D3DFMT_DXT1);
    EXPECT_EQ(cube->GetLevelCount(), 3u);
    // The faces were appended in the order of D3DCUBEMAP_FACES, so the loop index also picks the
    // expected colour.
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT lr;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::uint32_t c = 0;
        // Read as A8R8G8B8 although the file is DXT1, so this relies on the cube holding decoded
        // texels.
        D3DXReadTexel(D3DFMT_A8R8G8B8, lr.pBits, lr.Pitch, 3, 2, &c);
        EXPECT_EQ(c, expect[face]) << face;
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    cube->Release();
}

TEST_F(TextureTest, FilesMissingOrBadFailWithoutATexture) {
    std::string path = std::string(REDUDE_TEST_OUTPUT_DIR) + "/d3dx_tex.bmp";
    std::filesystem::create_directories(REDUDE_TEST_OUTPUT_DIR);
    {
        auto bmp = MakeBmp24();
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before it is loaded.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    }
    IDirect3DTexture9* tex = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, path.c_str(), 0, 0, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &tex),
              D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    tex->Release();
    // Written as the system writes names: backslashes, another letter case.
    std::string windowsStyle = std::string(REDUDE_TEST_OUTPUT_DIR) + "\\D3DX_Tex.BMP";
    ASSERT_EQ(D3DXCreateTextureFromFileA(dev, windowsStyle.c_str(), &tex), D3D_OK);
    tex->Release();
    // Deleted here so that the same path then serves as the missing file.
    std::remove(path.c_str());
    // A non-null value, never dereferenced, so the null check below shows that a failed load
    // clears the output.
    tex = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(dev, path.c_str(), &tex)));
    EXPECT_EQ(tex, nullptr);
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(dev, junk, sizeof(junk), &tex), D3DXERR_INVALIDDATA);
    EXPECT_EQ(tex, nullptr);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(junk, sizeof(junk), &info), D3DXERR_INVALIDDATA);
}

TEST_F(TextureTest, CreateTextureAndFilter) {
    IDirect3DTexture9* tex = nullptr;
    // Zero levels asks for the full chain: 4, 2 and 1.
    ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    EXPECT_EQ(tex->GetLevelCount(), 3u);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    std::vector<std::uint32_t> white(16, 0xFFFFFFFF);
    EXPECT_TRUE(D3DXWriteTexels(D3DFMT_A8R8G8B8, white.data(), 4, 4, lr.pBits, lr.Pitch));
    tex->UnlockRect(0);
    // Only level 0 has been filled, and it must be unlocked first. White in the 1 x 1 level shows
    // that filtering went all the way down.
    ASSERT_EQ(D3DXFilterTexture(tex, nullptr, 0, D3DX_DEFAULT), D3D_OK);
    EXPECT_EQ(Texel(tex, 2, 0, 0), 0xFFFFFFFFu);
    tex->Release();
}
