// The engine's side of the developer's scene editor window. The engine holds
// one (made last in its constructor in the developer build, through the
// maker the editor library installs) and hands it every pick; the window
// itself lives in engine3d/editor, so no widgets are needed here.
#pragma once

#include "engine3d/core/global.h"

#include <cstdint>

class TEngine;
struct TCollisionInfo;

class TSceneEditor {
public:
    virtual ~TSceneEditor() = default;
    // Every pick of TEngine::PickAt with its nearest hit; the editor acts
    // only while the middle mouse button is held.
    virtual void EnginePick(const TCollisionInfo& hit) = 0;
    // The game's own editor pick: selects Id with the sub-hit and world
    // point of the hit; True when the object was shown.
    virtual bool GamePick(std::int32_t id, std::int32_t subset, const TD3DVector& point) = 0;
};

using TSceneEditorMaker = TSceneEditor* (*)(TEngine& engine);
// Null until the editor library installs its maker; read only in the
// developer build.
extern TSceneEditorMaker SceneEditorMaker;
