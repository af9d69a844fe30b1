// What the scene objects ask of the engine most: its device and its
// textures and cube maps by index (null for a free or missing slot), and
// the release of an interface they hold.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"

template <class T>
void ReleaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

inline IDirect3DDevice9* EngineDevice() {
    return GameEngine ? GameEngine->Device : nullptr;
}

inline IDirect3DTexture9* EngineTexture(std::int32_t index) {
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->Textures.size())
        return nullptr;
    const TTexture* t = GameEngine->Textures[std::size_t(index)];
    return t ? t->Texture : nullptr;
}

inline IDirect3DCubeTexture9* EngineCubeMap(std::int32_t index) {
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->CubeMaps.size())
        return nullptr;
    const TCubicEnv* c = GameEngine->CubeMaps[std::size_t(index)];
    return c ? c->CubeTexture : nullptr;
}
