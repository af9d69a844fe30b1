// The screen rectangle outside of which an alpha-tested billboard draws
// nothing: the part of its texture whose alpha can pass the test at the
// particle's own alpha, with the filter's reach, on every mip level the
// draw can sample, projected through the billboard's matrix. The particle
// systems draw each billboard under it; the pixels inside are the same.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/base/d3dxmath.h"
#include "platform/d3d9/unknown.h"

#include <array>
#include <cstdint>
#include <vector>

struct TVertexPNCT;

// Per level of a texture: for each alpha value A, the box of the texels
// whose alpha is A or more.
class TPassableTexels {
public:
    struct TBox {
        std::int16_t X0 = 1, Y0 = 1, X1 = 0, Y1 = 0;  // inclusive; empty when X0 > X1
        bool Empty() const { return X0 > X1; }
    };
    struct TLevel {
        std::int32_t Width = 0, Height = 0;
        std::array<TBox, 256> AtLeast;
    };
    // Reads every level's alpha of an A8R8G8B8 or A8B8G8R8 texture once;
    // False (and no levels) for another format or a failed lock.
    bool Read(IDirect3DTexture9* texture);
    bool Holds(IDirect3DTexture9* texture) const { return texture && Texture.get() == texture; }
    const std::vector<TLevel>& Levels() const { return Levels_; }

private:
    ComPtr<IDirect3DTexture9> Texture;  // kept, so that its address names it
    std::vector<TLevel> Levels_;
};

// What the draw states give: the device's transforms, viewport, scissor
// and alpha test, taken once per run of billboards.
struct TBillboardClipView {
    D3DXMATRIX ViewProjection;
    D3DVIEWPORT9 Viewport{};
    RECT Scissor{};
    bool ScissorOn = false;
    DWORD AlphaRef = 0;
    float LodBias = 0;
    // False where the states leave the alpha test's outcome to more than
    // the texture's alpha times the vertices' (no test, another test or
    // alpha operation, a second texture stage, a mip level clamp).
    bool Usable = false;
    // Reads the states; the alpha taken from stage 0's texture times the
    // diffuse colour, the test "alpha >= ref" or "alpha > ref".
    void Read(IDirect3DDevice9* device);
};

enum class TBillboardClip { Whole, Nothing, Rect };

// For a quad of the image layout (corners 0 and 3 at texture (0, 1) and
// (1, 0)) drawn with World at vertex alpha Alpha: Nothing when no pixel can
// pass the alpha test, Rect (with Out) when every pixel that can lies in
// Out, Whole when that cannot be told (no rectangle gained).
TBillboardClip BillboardClipRect(const TPassableTexels& texels, const TBillboardClipView& view,
                                 const D3DXMATRIX& world, const TVertexPNCT* quad,
                                 std::uint8_t alpha, RECT& out);
