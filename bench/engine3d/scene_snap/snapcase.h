// The cases of scene-snap: each a named function that fills the scene of an
// engine on the OpenGL device (objects, lights, camera). Files a case needs
// go into the program folder, a temporary folder with Data, Textures and
// Shader (the game's effect files copied in).
#pragma once

#include "tests/engine3d/support/glscene.h"

#include <string>
#include <vector>

struct TSnapContext {
    fixtures::TGLScene& Scene;
    std::string Folder;  // the program folder
    TEngine& Engine() { return Scene.Engine(); }
    // Folder + "/" + Relative.
    std::string Path(const std::string& relative) const { return Folder + "/" + relative; }
};

struct TSnapCase {
    const char* Name;
    const char* Description;
    void (*Build)(TSnapContext& context);
};

// Every case, in name order (snapcases.cpp).
const std::vector<TSnapCase>& SnapCases();
