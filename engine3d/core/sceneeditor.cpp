/*
 * Gives the scene editor's maker pointer its single definition.
 */
#include "engine3d/core/sceneeditor.h"

// Constant-initialised, so a maker installed by a static constructor is never overwritten.
TSceneEditorMaker SceneEditorMaker = nullptr;
