// Recording subclasses of the kinds drawn by the engine's own passes: screen
// sprites and screen texts (kind 3), 2D texts (kind 6) and texture fonts
// (kind 7, made by the constructor that loads nothing). Each writes
// "Class.Operation index" into the call log under its base class's name
// (drawing as Render, which draws nothing) and answers restores as the
// failure switches say; the classes themselves record nothing. Sprites and
// screen texts neither update nor draw.
#pragma once

#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"
#include "tests/engine3d/support/calllog.h"

#include <cstdint>
#include <string>

// Logs under Name().
template <class Sprite>
class TRecordingSpriteKind : public Sprite {
public:
    using Sprite::Sprite;
    ~TRecordingSpriteKind() override { CallLog().Add(Name(), "Destroy", this->Index); }
    void Update() override { CallLog().Add(Name(), "Update", this->Index); }
    void Draw(std::int32_t, IDirect3DTexture9*) override {
        CallLog().Add(Name(), "Render", this->Index);
    }
    HRESULT RestoreDeviceObjects() override {
        CallLog().Add(Name(), "Restore", this->Index);
        return StubSwitches().FailRestore.count(Name()) ? E_FAIL : S_OK;
    }
    HRESULT InvalidateDeviceObjects() override {
        CallLog().Add(Name(), "Release", this->Index);
        return S_OK;
    }
    static const char* Name();

private:
    // Logged once the base is made, by every constructor.
    [[maybe_unused]] bool Created = (CallLog().Add(Name(), "Create", this->Index), true);
};

// Created as index 0; reports LogIndex afterwards.
template <class Text>
class TRecordingTextKind : public Text {
public:
    using Text::Text;
    ~TRecordingTextKind() override { CallLog().Add(Name(), "Destroy", LogIndex); }
    void Render() override { CallLog().Add(Name(), "Render", LogIndex); }
    HRESULT RestoreDeviceObjects() override {
        CallLog().Add(Name(), "Restore", LogIndex);
        return StubSwitches().FailRestore.count(Name()) ? E_FAIL : S_OK;
    }
    HRESULT InvalidateDeviceObjects() override {
        CallLog().Add(Name(), "Release", LogIndex);
        return S_OK;
    }
    static const char* Name();

    std::int32_t LogIndex = -1;

private:
    [[maybe_unused]] bool Created = (CallLog().Add(Name(), "Create", 0), true);
};

using TRecordingSprite = TRecordingSpriteKind<TD3DSprite>;
using TRecordingScreenText = TRecordingSpriteKind<TScreenText>;
using TRecordingText2D = TRecordingTextKind<TD2DText>;
using TRecordingTextureFont = TRecordingTextKind<TD3DTextureFont>;

template <>
inline const char* TRecordingSprite::Name() {
    return "TD3DSprite";
}
template <>
inline const char* TRecordingScreenText::Name() {
    return "TScreenText";
}
template <>
inline const char* TRecordingText2D::Name() {
    return "TD2DText";
}
template <>
inline const char* TRecordingTextureFont::Name() {
    return "TD3DTextureFont";
}

// The engine's makers of sprites, screen texts, 2D texts and texture fonts
// make these classes.
void Register2DRecordingClasses();
