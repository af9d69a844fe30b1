#include "engine3d/core/shadow.h"

TD3DShadowQuad::TD3DShadowQuad() {
    Restore();
}

TD3DShadowQuad::~TD3DShadowQuad() {
    Release();
}

HRESULT TD3DShadowQuad::Restore() {
    return S_OK;
}

HRESULT TD3DShadowQuad::Release() {
    if (VertexBuffer) VertexBuffer->Release();
    if (DrawStates) DrawStates->Release();
    if (SavedStates) SavedStates->Release();
    VertexBuffer = nullptr;
    DrawStates = SavedStates = nullptr;
    return S_OK;
}

void TD3DShadowQuad::SetAlpha(std::uint8_t value) {
    Alpha = value;
    Release();
    Restore();
}

HRESULT TD3DShadowQuad::Render() {
    return S_OK;
}
