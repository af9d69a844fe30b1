// The 13 board designs: models, textures, maps and materials of the squares and
// of the board model, its height and whether the design turns the reflective
// board surface on. Filled once before any form exists, only read afterwards.
// File names stand as written (mixed case, backslashes allowed); the game
// resolves them with ResolvePath when it loads them. Empty means absent.
#pragma once

#include "platform/base/pascal.h"
#include "platform/d3d9/d3dtypes.h"

#include <string>

struct TBoardDesign {
    D3DMATERIAL9 WhiteSquareMaterial{};
    D3DMATERIAL9 BlackSquareMaterial{};
    std::string WhiteSquareTexture;     // also the 2D board's white squares
    std::string BlackSquareTexture;     // also the 2D board's black squares
    std::string WhiteSquareTextureEnv;  // in place of the above with BoardCubeMap
    std::string BlackSquareTextureEnv;
    std::string WhiteSquareNormalMap;
    std::string BlackSquareNormalMap;
    std::string BoardModel;      // X file of the board model
    std::string BoardTexture;    // one texture for the whole playing surface
    std::string BoardNormalMap;  // its normal map
    float BoardHeight = 0;       // offset of the model, times the scene's scale
    std::string FrameTexture;    // colour texture of the board model
    std::string FrameNormalMap;
    std::string FrameHeightMap;  // with FrameNormalMap: parallax normal mapping
    std::string FrameCubeMap;
    std::string FrameModelTexture;
    std::string BoardCubeMap;  // cube environment map of the playing surface
    bool BoardDesignMirrorFlag = false;
};

// Indexed by the setting TexBrett; an index outside 0..12 raises RangeError.
extern const RangeArray<TBoardDesign, 0, 12> BoardDesigns;
