// The 17 piece materials: texture and map names for the white and the black
// pieces. Filled together with the board designs, only read afterwards.
// Empty means absent; rows 0 and 16 name no file, the game dresses them itself.
#pragma once

#include "platform/base/pascal.h"

#include <string>

struct TFigureMaterial {
    std::string WhiteTexture;         // when no cube map is in use for White
    std::string BlackTexture;         // when no cube map is in use for Black
    std::string WhiteReflectTexture;  // while reflections on pieces are on
    std::string BlackReflectTexture;
    std::string WhiteSecondTexture;  // for the material's own dressing step
    std::string BlackSecondTexture;
    std::string WhiteNormalMap;
    std::string BlackNormalMap;
    std::string WhiteCubeMap;
    std::string BlackCubeMap;
};

// Indexed by the setting TexFig; an index outside 0..16 raises RangeError.
extern const RangeArray<TFigureMaterial, 0, 16> FigureMaterials;
