// Board designs and piece sets applied to the scene and the 2D board.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d9/d3dtypes.h"
#include "platform/vcl/vclbitmap.h"

namespace game {

// The 2D pieces of the material last applied: 12 cells in one row.
extern vcl::TBitmap PieceSheetBitmap;

// Design 0..12, material 0..16.
void ApplyBoardDesign(std::int16_t design, std::int16_t material, std::uint8_t setWhite,
                      std::uint8_t setBlack, bool force);

// A lighting technique to attach: effect kind 0 none.
struct TTechnique {
    std::uint8_t Kind = 0;
    std::string Name;
};
// The board surface's: nothing with a cube map, else normal mapping with a
// normal map, else per-pixel lighting; the MultiPass2 forms with a second light.
TTechnique SurfaceTechnique(bool cubeMap, bool normalMap, bool secondLight);
// The board model's: an environment map takes none, a normal and a height map
// parallax mapping, a normal map normal mapping, else per-pixel lighting; none
// without a light source.
TTechnique FrameTechnique(bool environmentMap, bool normalMap, bool heightMap, bool lightSource);

// The pieces' materials of piece material N (0..16) for White and Black.
struct TPieceMaterials {
    D3DMATERIAL9 White{}, Black{};
    int PictureClass = 0;  // the 2D pieces' sheet "fig2d<class>.bmp"
};
TPieceMaterials PieceMaterials(int n, bool reflections, bool perPixel);

}  // namespace game
