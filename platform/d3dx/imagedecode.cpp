/*
 * Turns picture files held in memory into 0xAARRGGBB texels, and resizes such images for use as
 * textures. DecodeImage clears the result and looks at the first bytes: DDS data goes to
 * DecodeDds, everything else to stb_image. DecodeDds checks the header, then reads face by face
 * and level by level, taking pixels apart by bit masks or handing 4x4 blocks to the DXT decoders.
 * A failure leaves a reason and returns false; the result may then be partly filled, so it is to
 * be used only after true.
 */
#include "platform/d3dx/imagedecode.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace d3dx {

namespace {

// Both limits must hold: 16384 x 1024 is exactly kMaxTexels and passes, 16384 x 2048 does not. The
// largest level therefore takes at most 64 MiB at four bytes a texel.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxTexels = std::int64_t(4096) * 4096;

// Returns false so that a caller can report and leave in one statement; error may be null.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Puts the value together from single bytes, lowest first, so neither the alignment of p nor the
// byte order of the machine matters.
std::uint32_t Rd32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t Rd16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Repeats the top bits of each channel in the low ones, so that the full range is reached: 31
// becomes 248 | 7 = 255, and 0 stays 0.
std::uint32_t Expand565(std::uint16_t c) {
    std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Weighted mean of the three colour channels, with alpha set to opaque. wa + wb must equal div, or
// a channel could spill into the next. For 255 and 0 with weights 2, 1 and div 3 the result is
// 170.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int wa, int wb, int div) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        out |= std::uint32_t((ca * wa + cb * wb) / div) << shift;
    }
    return out | 0xFF000000u;
}

// The colour half of a DXT block; three-colour mode only for DXT1.
void DecodeColours(const std::uint8_t* block, bool allowThreeColour, std::uint32_t out[16]) {
    std::uint16_t c0 = Rd16(block), c1 = Rd16(block + 2);
    std::uint32_t pal[4];
    pal[0] = Expand565(c0);
    pal[1] = Expand565(c1);
    // The order of the two raw 16-bit colours selects the mode: c0 greater gives two colours in
    // between, otherwise one midpoint and transparent black. DXT3 and DXT5 blocks pass false and
    // use four colours in either order.
    if (c0 > c1 || !allowThreeColour) {
        pal[2] = Mix(pal[0], pal[1], 2, 1, 3);
        pal[3] = Mix(pal[0], pal[1], 1, 2, 3);
    } else {
        pal[2] = Mix(pal[0], pal[1], 1, 1, 2);
        pal[3] = 0;  // transparent black
    }
    std::uint32_t bits = Rd32(block + 4);
    // Two bits pick the palette entry, the lowest pair for the top left texel, then along the
    // rows.
    for (int i = 0; i < 16; ++i) out[i] = pal[(bits >> (2 * i)) & 3];
}

// Bit masks to 8-bit channel values.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // Finds where the run of ones starts and how long it is: 0x7E0 gives shift 5 and bits 6. The
    // early return matters, since the first loop would not find a set bit in a zero mask.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    int get(std::uint32_t px, int missing) const {
        if (!mask) return missing;
        std::uint32_t v = (px & mask) >> shift;
        // Shifting a 32-bit value by 32 is undefined, so a full mask gets its maximum directly.
        std::uint32_t maxv = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        // Scales to 0..255 with rounding: 16 in a five-bit channel gives (16 * 255 + 15) / 31 =
        // 132.
        return int((v * 255 + maxv / 2) / maxv);
    }
};

// Picks the format code to report; the texels are decoded from the masks, not from this code. The
// order of the tests counts: the last 16-bit line takes what the three before it left over, and
// layouts matching nothing are reported as A8R8G8B8.
std::uint32_t FormatFromMasks(int bpp, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                              std::uint32_t a, bool luminance) {
    if (luminance) return a ? srcfmt::A8L8 : srcfmt::L8;
    if (bpp == 32 && r == 0xFF0000u) return a ? srcfmt::A8R8G8B8 : srcfmt::X8R8G8B8;
    if (bpp == 32 && r == 0xFFu) return a ? srcfmt::A8B8G8R8 : srcfmt::X8B8G8R8;
    if (bpp == 24) return srcfmt::R8G8B8;
    if (bpp == 16 && g == 0x7E0u) return srcfmt::R5G6B5;
    if (bpp == 16 && a == 0xF000u) return srcfmt::A4R4G4B4;
    if (bpp == 16 && a == 0x8000u) return srcfmt::A1R5G5B5;
    if (bpp == 16) return srcfmt::X1R5G5B5;
    if (bpp == 8 && a && !r && !g && !b) return srcfmt::A8;
    return srcfmt::A8R8G8B8;
}

}  // namespace

void DecodeDxt1Block(const std::uint8_t* block, std::uint32_t out[16]) {
    DecodeColours(block, true, out);
}

void DecodeDxt3Block(const std::uint8_t* block, std::uint32_t out[16]) {
    DecodeColours(block + 8, false, out);
    for (int i = 0; i < 16; ++i) {
        // Two texels share a byte, the even one in the low four bits.
        std::uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
        // Times 17 spreads 0..15 over 0..255 exactly: 8 becomes 136 and 15 becomes 255.
        out[i] = (out[i] & 0xFFFFFFu) | (a * 17) << 24;
    }
}

void DecodeDxt5Block(const std::uint8_t* block, std::uint32_t out[16]) {
    DecodeColours(block + 8, false, out);
    std::uint32_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    // As with the colours, the order of the end values selects the mode. 255 and 0 give six steps
    // in between, the first being 6 * 255 / 7 = 218; the other order gives four steps and leaves
    // room for exact 0 and 255.
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // The 3-bit indices cross byte borders (the third texel uses bits 6 to 8), so all six bytes
    // are joined into one number first.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFFu) | a[(bits >> (3 * i)) & 7] << 24;
}

bool DecodeDds(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string* error) {
    // Four signature bytes and a 124-byte header make 128. This test makes the header reads at
    // fixed offsets below stay inside the data.
    if (size < 128 || std::memcmp(data, "DDS ", 4) != 0 || Rd32(data + 4) != 124)
        return Fail(error, "not a DDS file");
    const std::uint8_t* h = data + 4;
    std::uint32_t height = Rd32(h + 8), width = Rd32(h + 12);
    std::uint32_t mips = Rd32(h + 24);
    const std::uint8_t* pf = h + 72;
    std::uint32_t pfFlags = Rd32(pf + 4), fourcc = Rd32(pf + 8), bpp = Rd32(pf + 12);
    std::uint32_t rmask = Rd32(pf + 16), gmask = Rd32(pf + 20), bmask = Rd32(pf + 24),
                  amask = Rd32(pf + 28);
    std::uint32_t caps2 = Rd32(h + 108);
    if (width == 0 || height == 0 || width > std::uint32_t(kMaxSide) || height > std::uint32_t(kMaxSide) ||
        std::int64_t(width) * height > kMaxTexels)
        return Fail(error, "DDS file with an unusable size");
    if (caps2 & 0x200000u) return Fail(error, "volume DDS files are not supported");
    if (mips == 0 || !(Rd32(h + 4) & 0x20000u)) mips = 1;  // DDSD_MIPMAPCOUNT
    // A header may claim more levels than the size allows; 8 x 4 has four (8 x 4, 4 x 2, 2 x 1, 1
    // x 1), so a claim of 100 is cut to 4.
    mips = std::min<std::uint32_t>(mips, std::uint32_t(FullMipCount(int(width), int(height))));

    int faceCount = 1;
    out.cube = false;
    if (caps2 & 0x200u) {
        // A cube map must hold all six faces; partial cubes are refused.
        if ((caps2 & 0xFC00u) != 0xFC00u) return Fail(error, "DDS cube map without all six faces");
        faceCount = 6;
        out.cube = true;
        if (width != height) return Fail(error, "DDS cube map with non-square faces");
    }

    enum class Enc { Dxt1, Dxt3, Dxt5, Masks } enc;
    if (pfFlags & 0x4u) {  // DDPF_FOURCC
        // DXT2 and DXT4 differ from DXT3 and DXT5 only in colours already multiplied by alpha.
        // They share the decoders, and the colours stay multiplied.
        if (fourcc == srcfmt::DXT1) enc = Enc::Dxt1;
        else if (fourcc == srcfmt::DXT2 || fourcc == srcfmt::DXT3) enc = Enc::Dxt3;
        else if (fourcc == srcfmt::DXT4 || fourcc == srcfmt::DXT5) enc = Enc::Dxt5;
        else return Fail(error, "DDS compression not supported");
        out.sourceFormat = fourcc;
        // Set for every compressed file, whether or not a texel is really transparent.
        out.hasAlpha = true;
    } else {
        enc = Enc::Masks;
        if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return Fail(error, "DDS pixel size not supported");
        // Must happen before the format is chosen and the channel is built: with the mask cleared,
        // ca.get returns 255 and the picture is opaque.
        if (!(pfFlags & 0x1u) && !(pfFlags & 0x2u)) amask = 0;  // no alpha flag: mask ignored
        bool lum = (pfFlags & 0x20000u) != 0;
        out.sourceFormat = FormatFromMasks(int(bpp), rmask, gmask, bmask, amask, lum);
        out.hasAlpha = amask != 0;
    }

    out.kind = ImageFileKind::Dds;
    out.faces.assign(std::size_t(faceCount), {});
    // Runs through the whole file: all levels of the first face, largest first, then those of the
    // next face.
    std::size_t pos = 128;
    Channel cr(rmask), cg(gmask), cb(bmask), ca(amask);
    bool lum = (pfFlags & 0x20000u) != 0;
    for (int f = 0; f < faceCount; ++f) {
        int w = int(width), hgt = int(height);
        for (std::uint32_t level = 0; level < mips; ++level) {
            // The level's bytes must be there before its texels are made.
            std::size_t need = enc == Enc::Masks
                                   ? std::size_t(bpp / 8) * std::size_t(w) * hgt
                                   : (enc == Enc::Dxt1 ? 8u : 16u) * std::size_t((w + 3) / 4) * std::size_t((hgt + 3) / 4);
            // pos starts at 128 and moves on only by amounts checked here, so it never passes size
            // and the unsigned subtraction cannot wrap.
            if (size - pos < need) return Fail(error, "DDS file is truncated");
            PixelImage img;
            img.width = w;
            img.height = hgt;
            img.texels.assign(std::size_t(w) * hgt, 0);
            if (enc == Enc::Masks) {
                std::size_t bytesPerPixel = bpp / 8;
                const std::uint8_t* p = data + pos;
                for (std::size_t i = 0; i < std::size_t(w) * hgt; ++i, p += bytesPerPixel) {
                    std::uint32_t px = 0;
                    for (std::size_t b = 0; b < bytesPerPixel; ++b) px |= std::uint32_t(p[b]) << (8 * b);
                    int r, g, bl;
                    if (lum) {
                        // Grey files carry their value under the red mask.
                        r = g = bl = cr.get(px, 0);
                    } else {
                        r = cr.get(px, 0);
                        g = cg.get(px, 0);
                        bl = cb.get(px, 0);
                    }
                    int a = ca.get(px, 255);
                    img.texels[i] = std::uint32_t(a) << 24 | std::uint32_t(r) << 16 |
                                    std::uint32_t(g) << 8 | std::uint32_t(bl);
                }
                pos += need;
            } else {
                std::size_t blockBytes = enc == Enc::Dxt1 ? 8 : 16;
                // Blocks at the edge are stored whole: width 5 gives (5 + 3) / 4 = 2 blocks, and
                // width 1 still gives one.
                int bw = (w + 3) / 4, bh = (hgt + 3) / 4;
                for (int by = 0; by < bh; ++by)
                    for (int bx = 0; bx < bw; ++bx) {
                        const std::uint8_t* blk = data + pos + (std::size_t(by) * bw + bx) * blockBytes;
                        std::uint32_t t[16];
                        if (enc == Enc::Dxt1) DecodeDxt1Block(blk, t);
                        else if (enc == Enc::Dxt3) DecodeDxt3Block(blk, t);
                        else DecodeDxt5Block(blk, t);
                        for (int y = 0; y < 4; ++y)
                            for (int x = 0; x < 4; ++x) {
                                int px = bx * 4 + x, py = by * 4 + y;
                                // Drops the texels of an edge block that lie outside the level.
                                if (px < w && py < hgt) img.texels[std::size_t(py) * w + px] = t[y * 4 + x];
                            }
                    }
                pos += need;
            }
            out.faces[std::size_t(f)].push_back(std::move(img));
            w = std::max(1, w / 2);
            hgt = std::max(1, hgt / 2);
        }
    }
    return true;
}

bool DecodeImage(const void* data, std::size_t size, DecodedImage& out, std::string* error) {
    // Clears what an earlier call left in out, the faces above all.
    out = DecodedImage{};
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || size < 4) return Fail(error, "empty or truncated picture file");
    if (std::memcmp(p, "DDS ", 4) == 0) return DecodeDds(p, size, out, error);
    // stb_image takes the length as an int.
    if (size > INT_MAX) return Fail(error, "picture file too large");

    if (p[0] == 'B' && p[1] == 'M') out.kind = ImageFileKind::Bmp;
    else if (p[0] == 0xFF && p[1] == 0xD8) out.kind = ImageFileKind::Jpg;
    else if (p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') out.kind = ImageFileKind::Png;
    else out.kind = ImageFileKind::Tga;  // TGA has no signature; stb tells whether it is one

    int w = 0, h = 0, comp = 0;
    // The size the header claims is checked first, so that a damaged header
    // cannot make us decode (and hold) a giant picture.
    if (!stbi_info_from_memory(p, int(size), &w, &h, &comp))
        return Fail(error, std::string("cannot decode picture: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxTexels)
        return Fail(error, "picture too large");
    // The 4 asks for RGBA whatever the file holds, while comp still receives the file's own
    // channel count, which the format choice below needs.
    stbi_uc* px = stbi_load_from_memory(p, int(size), &w, &h, &comp, 4);
    if (!px) return Fail(error, std::string("cannot decode picture: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0) {
        stbi_image_free(px);
        return Fail(error, "picture with an empty size");
    }
    PixelImage img;
    img.width = w;
    img.height = h;
    img.texels.resize(std::size_t(w) * h);
    for (std::size_t i = 0; i < img.texels.size(); ++i) {
        const stbi_uc* s = px + 4 * i;
        // stb_image delivers bytes in the order R, G, B, A; here they are packed as 0xAARRGGBB.
        img.texels[i] = std::uint32_t(s[3]) << 24 | std::uint32_t(s[0]) << 16 |
                        std::uint32_t(s[1]) << 8 | s[2];
    }
    stbi_image_free(px);
    // Two channels are grey with alpha, four are RGBA.
    out.hasAlpha = comp == 2 || comp == 4;
    if (comp == 1) out.sourceFormat = srcfmt::L8;
    else if (comp == 2) out.sourceFormat = srcfmt::A8L8;
    else if (comp == 3) out.sourceFormat = out.kind == ImageFileKind::Jpg ? srcfmt::X8R8G8B8 : srcfmt::R8G8B8;
    else out.sourceFormat = srcfmt::A8R8G8B8;
    out.faces.assign(1, {});
    out.faces[0].push_back(std::move(img));
    return true;
}

// The match is exact on all 32 bits: 0xFFFF00FF clears opaque magenta but leaves the same colour
// with alpha 0xFE.
void ApplyColorKey(PixelImage& image, std::uint32_t key) {
    if (key == 0) return;
    for (auto& t : image.texels)
        if (t == key) t = 0;
}

// Both images need sides of at least 1. Each new texel blends the four source texels around its
// centre, so a strong reduction passes over some: from 8 rows to 2, only rows 1, 2, 5 and 6 are
// read.
PixelImage Resample(const PixelImage& src, int width, int height) {
    if (src.width == width && src.height == height) return src;
    PixelImage dst;
    dst.width = width;
    dst.height = height;
    dst.texels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        // Maps centre to centre. From 4 rows to 2, row 0 lands at 0.5 * 4 / 2 - 0.5 = 0.5, halfway
        // between rows 0 and 1.
        float sy = (float(y) + 0.5f) * float(src.height) / float(height) - 0.5f;
        int y0 = std::clamp(int(std::floor(sy)), 0, src.height - 1);
        int y1 = std::min(y0 + 1, src.height - 1);
        // At the top edge sy can be negative (-0.25 for row 0 when going from 2 to 4); clamping
        // the weight then takes row 0 alone instead of extrapolating.
        float fy = std::clamp(sy - float(y0), 0.0f, 1.0f);
        for (int x = 0; x < width; ++x) {
            float sx = (float(x) + 0.5f) * float(src.width) / float(width) - 0.5f;
            int x0 = std::clamp(int(std::floor(sx)), 0, src.width - 1);
            int x1 = std::min(x0 + 1, src.width - 1);
            float fx = std::clamp(sx - float(x0), 0.0f, 1.0f);
            std::uint32_t c00 = src.at(x0, y0), c10 = src.at(x1, y0), c01 = src.at(x0, y1),
                          c11 = src.at(x1, y1);
            std::uint32_t out = 0;
            for (int s = 0; s < 32; s += 8) {
                float v = float((c00 >> s) & 255) * (1 - fx) * (1 - fy) +
                          float((c10 >> s) & 255) * fx * (1 - fy) +
                          float((c01 >> s) & 255) * (1 - fx) * fy + float((c11 >> s) & 255) * fx * fy;
                out |= std::uint32_t(std::clamp(int(v + 0.5f), 0, 255)) << s;
            }
            dst.texels[std::size_t(y) * width + x] = out;
        }
    }
    return dst;
}

PixelImage HalveImage(const PixelImage& src) {
    PixelImage dst;
    dst.width = std::max(1, src.width / 2);
    dst.height = std::max(1, src.height / 2);
    dst.texels.resize(std::size_t(dst.width) * dst.height);
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            // The clamp matters for a side of 1, where the same texel is taken twice. With an odd
            // side such as 5, the new side is 2 and the last column is not read.
            int xs[2] = {std::min(2 * x, src.width - 1), std::min(2 * x + 1, src.width - 1)};
            int ys[2] = {std::min(2 * y, src.height - 1), std::min(2 * y + 1, src.height - 1)};
            std::uint32_t out = 0;
            for (int s = 0; s < 32; s += 8) {
                int sum = 0;
                for (int yy : ys)
                    for (int xx : xs) sum += int((src.at(xx, yy) >> s) & 255);
                // Adding 2 rounds to nearest: 255, 255, 0, 0 give 512 / 4 = 128.
                out |= std::uint32_t((sum + 2) / 4) << s;
            }
            dst.texels[std::size_t(y) * dst.width + x] = out;
        }
    return dst;
}

// The longer side decides: 256 x 64 has 9 levels, as the shorter side waits at 1.
int FullMipCount(int width, int height) {
    int n = 1;
    while (width > 1 || height > 1) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++n;
    }
    return n;
}

// 5 gives 8, 8 stays 8, and anything below 1 gives 1. The second condition ends the loop at 1 <<
// 30, before the shift would overflow an int.
int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

}  // namespace d3dx
