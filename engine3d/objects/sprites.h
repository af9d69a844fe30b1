// Screen sprites and screen texts (kind 3); the full-screen quad
// (screenquad.cpp).
#pragma once

#include "engine3d/core/global.h"
#include "engine3d/objects/animation.h"
#include "platform/base/d3dxmath.h"
#include "platform/d3d9/d3d9.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>


// One step of a sprite's fade queue; the first one is active.
struct TFadeStep {
    double StartTime = 0;  // engine clock seconds; a queued step holds its delay
    float TargetAlpha = 0;
    float Speed = 0;  // alpha per second, signed towards the target
    double Alpha = 0;
    std::uint8_t EndMode = 0;  // not 0: the sprite is done when this step ends last
};

// A picture in pixels of the render target over the 3D scene: one cell of
// its current cell animation (a strip of one row), tinted by its colour,
// whose alpha follows the fade queue. Drawn through the engine's sprite.
class TD3DSprite {
public:
    // Scale multiplies the picture and its placement (Draw).
    TD3DSprite(std::int32_t index, const D3DXVECTOR2& position, const D3DXVECTOR2& scale,
               std::uint8_t anchor, D3DCOLOR colour);
    virtual ~TD3DSprite();

    // As the image's, up to 128 (RangeError beyond, or for values out of
    // range); takes the new animation's cell size. The current animation
    // stays.
    std::int8_t AddAnimation(std::int32_t texture, std::uint8_t mode, std::int32_t speed,
                             std::int32_t frameCount, std::int32_t columns, std::int32_t rows);
    // The engine replaces the animation's texture image with the bitmap.
    void SetAnimationBitmap(std::int32_t animation, QImage* bitmap);
    void FreeAnimations();
    // Also recomputes the anchor offset.
    void SetScale(float x, float y);
    void SetPosition(float x, float y) { Position = D3DXVECTOR2{x, y}; }
    D3DXVECTOR2 GetPosition() const { return Position; }
    float GetAlpha() const;
    void SetAlpha(float alpha);
    // The sign of Speed turns towards the target from the alpha at the time
    // of adding.
    void AddFade(std::uint8_t endMode, float speed, float targetAlpha, float delay);
    void SetFadeSpeed(float speed);
    // -1 removes every step; other values nothing.
    void ClearFades(std::int32_t index);
    void FadeOut();

    // Animation, the dormant move and scale pulse, the fade.
    virtual void Update();
    // A texture index (RangeError outside the list) or texture for the whole
    // picture, else the current animation's cell; nothing while invisible.
    virtual void Draw(std::int32_t textureIndex, IDirect3DTexture9* texture);
    // Unscaled position plus offset, and the largest cell times the scale.
    virtual void GetScreenRect(TRect2D& r) const;
    virtual HRESULT RestoreDeviceObjects() { return S_OK; }
    virtual HRESULT InvalidateDeviceObjects() { return S_OK; }

    struct TSpriteMove {  // dormant: nothing sets Moving
        TD3DVector Direction{};
        bool Moving = false;
        float Speed = 0, Acceleration = 0;
        TD3DVector StartPoint{}, Target{};
    };
    struct TScaleAnimation {  // dormant: nothing switches it on
        bool On = false;
        float Limit[2] = {0, 0};
        float Step = 0;
        bool Growing = false;
    };

    std::vector<std::unique_ptr<TAnimation>> Animations;
    std::int8_t CurrentAnimation = 0;
    D3DXVECTOR2 Scale{1, 1};
    TD3DVector Center{};
    D3DXVECTOR2 Position{0, 0};
    double TimeStep = 0;
    D3DCOLOR Colour = 0;
    float Alpha = 1;  // the colour's alpha at creation
    std::int32_t CellWidth = 0, CellHeight = 0;
    D3DXVECTOR2 Offset{0, 0};
    std::uint8_t Anchor = 0;
    std::vector<TFadeStep> Fades;
    std::uint8_t Kind = 3;
    std::int32_t Index = 0;
    TSpriteMove Move;
    TScaleAnimation ScaleAnimation;
    bool Done = false;
    bool Visible = true;

protected:
    // Called at the end of each drawing; the base does nothing.
    virtual void CheckDone() {}
    void NextFade();
    void SetAlphaByte(float alpha);
};

// Optional picture beside a screen text: 4 left, 8 right, 13 above,
// anything else below.
struct TTextPicture {
    QImage* Picture = nullptr;
    std::uint8_t Placement = 0;
};

// A sprite that shows a painted text (with its picture) as one still cell in
// a texture of its own; done once it has faded out.
class TScreenText : public TD3DSprite {
public:
    TScreenText(std::int32_t index, const D3DXVECTOR2& position, std::uint8_t anchor,
                D3DCOLOR colour);
    // Gives the text's texture back to the engine's cache.
    ~TScreenText() override;
    // The same text without a description again changes nothing.
    void SetText(const std::string& text, const TTextPicture* picture, const TTextInfo* info);
    // The painted bitmap's size times the scale.
    void GetScreenRect(TRect2D& r) const override;

    std::int32_t TextWidth = 0, TextHeight = 0;
    TTextInfo TextInfo;  // TextureIndex: the engine texture showing the text

protected:
    void CheckDone() override;

private:
    void HoldTexture(std::int32_t index, bool referenced);
    std::int32_t HeldTexture = -1;  // the texture this text holds a reference of
};

// Text and picture joined as the screen text lays them out: the joined size and where
// each goes. The added area of the result is filled with Fill.
QImage JoinTextPicture(const QImage& text, const QImage& picture, std::uint8_t placement, QRgb fill,
                       QPoint* textAt = nullptr, QPoint* pictureAt = nullptr);

// One rectangle over the whole back buffer in pre-transformed coordinates,
// drawn inside each pass of the post-process effect with the texture that
// pass bound. It owns its vertex buffer and two state blocks.
class TScreenQuad {
public:
    TScreenQuad();  // creates its device objects at once
    virtual ~TScreenQuad();
    // Nothing without its vertex buffer; the states it sets are put back.
    virtual void Render();
    // The buffer at the back buffer's size, and the state blocks; always 0.
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();
    void RecordStateBlocks();

    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DStateBlock9* DrawBlock = nullptr;
    IDirect3DStateBlock9* SavedBlock = nullptr;
    std::uint8_t Alpha = 255;
    IDirect3DTexture9* Texture = nullptr;
    std::int32_t TextureIndex = -1;
};
