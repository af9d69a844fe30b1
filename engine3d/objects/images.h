// Images (kind 4): one texture on a flat quad, fixed, turned towards the
// camera or tilted to it, with cell animations, a move to a target and a
// rotation animation; also the billboard that every particle system draws
// its particles with (kind 12) and the base of the 3D text (kind 8). Image
// arrays (kind 5) and 3D texts are still stand-ins that draw nothing.
#pragma once

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/animation.h"
#include "engine3d/objects/stubray.h"
#include "platform/d3d9/d3d9.h"

#include <memory>
#include <vector>

// Blend modes.
constexpr std::uint8_t ImageOpaque = 0;
constexpr std::uint8_t ImageAlphaBlend = 1;
constexpr std::uint8_t ImageAdditive = 2;

// Billboard modes.
constexpr std::uint8_t ImageFixed = 0;
constexpr std::uint8_t ImageTilted = 1;   // pitches towards the camera about its own x axis
constexpr std::uint8_t ImageUpright = 2;  // turns about the vertical axis towards the camera

// Anchor codes: where the object's position lies on the quad (centred for
// any other value; 1 is used for that). 4 and 8 are the mirror of the
// sprite's codes.
constexpr std::uint8_t ImageAnchorRight = 4;    // middle of the +x edge
constexpr std::uint8_t ImageAnchorLeft = 8;     // middle of the -x edge
constexpr std::uint8_t ImageAnchorBottom = 12;  // stands on the position
constexpr std::uint8_t ImageAnchorTop = 13;     // hangs from the position

// Limits of AddAnimation.
constexpr std::size_t MaxImageAnimations = 128;

// Dormant per-frame changes of size and colour: nothing in the system sets
// their modes, so both stay 0.
struct TImageScalePulse {
    TD3DVector BaseSize{};
    float MinFactor = 0, MaxFactor = 0, Speed = 0;
    std::uint8_t Mode = 0, Direction = 0;
};
struct TImageColorFade {
    D3DCOLORVALUE BaseColor{}, ColorA{}, ColorB{};
    float T = 0, Speed = 0;
    std::uint8_t Mode = 0, Direction = 0;
};

class TD3DImage : public TRenderobject {
public:
    // Index -1 for an image that another object owns. Records the state
    // blocks when a device exists.
    TD3DImage(std::int32_t index, float width, float height, const D3DVECTOR& position,
              const D3DVECTOR& rotation, std::uint8_t tag, bool specular, bool twoSided,
              std::uint8_t billboardMode, D3DCOLOR colour, std::uint8_t blendMode,
              std::uint8_t anchor, std::uint8_t kind);
    ~TD3DImage() override;

    // 4 vertices drawn, or 0.
    std::int32_t Render() override;
    void UpdateMatrix() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    // Animation, move to a target, rotation animation (no physics).
    void Update() override;
    // (V.x, V.y, 1); V itself is the pulse's base size.
    void SetScale(const D3DVECTOR& v) override;
    // Also the texture of animation 0.
    void SetTexture(std::int32_t index) override;
    virtual void InitDefaults();
    // Both state blocks anew: the failing result of a recording, else S_OK.
    virtual HRESULT RecordStateBlock();

    void BuildQuad();
    // Appends an animation of the texture's cells and makes the texture the
    // image's; its index. RangeError past 128 animations, for values that do
    // not fit (16-bit texture, counts and grid, 8-bit speed) and for a
    // texture outside the engine's list.
    std::int8_t AddAnimation(std::int32_t texture, std::uint8_t mode, std::int32_t speed,
                             std::int32_t frameCount, std::int32_t columns, std::int32_t rows);
    // Restarts animation Index at frame 0 when it exists and is not the
    // current one; RangeError for a negative index.
    void SetAnimation(std::int32_t index);
    void SetAnimationTexture(std::int32_t animation, std::int32_t texture);
    // Cell size multipliers: 1.0 exactly clamps, other values repeat.
    void SetTextureScale(float u, float v);
    // Keep: also the base colour of the colour fade.
    void SetColor(const D3DCOLORVALUE& colour, bool keep);
    void SetColorARGB(D3DCOLOR colour, bool keep);
    // Clamped to 0..1; an opaque image below 1 turns to alpha blending.
    void SetAlpha(float alpha);
    void SetTransparent(std::uint8_t blendMode);
    bool IsBlended() const { return Colour.a < 1 || BlendMode != ImageOpaque; }
    // The image's device states around one or many draws.
    void BeginDraw();
    void EndDraw();
    // The ray from Start through End against the quad: barycentric U, V, the
    // world distance to the hit, the local hit and a world point at 0.9 of
    // the way to it; Detail is always False.
    virtual bool Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v,
                      float& distance, TD3DVector& localHit, TD3DVector& worldHit, bool& detail);
    // Vertex 0..3; all zeros for any other index.
    void GetVertex(std::int16_t index, TVertexPNCT& out) const;

    TVertexPNCT Vertices[4]{};
    TD3DVector Corners[4]{};
    float TextureScaleU = 1, TextureScaleV = 1;
    std::vector<std::unique_ptr<TAnimation>> Animations;
    std::int8_t CurrentAnimation = 0;
    TImageScalePulse ScalePulse;
    TImageColorFade ColorFade;
    D3DCOLORVALUE Colour{};
    DWORD SavedCullMode = D3DCULL_CCW;
    bool TwoSided = false;
    std::uint8_t Anchor = 1;
    IDirect3DStateBlock9* DrawBlock = nullptr;
    IDirect3DStateBlock9* SavedBlock = nullptr;
    std::uint8_t BlendMode = ImageOpaque;
    std::uint8_t Tag = 0;  // the owner's; the image never reads it
    std::uint8_t BillboardMode = ImageFixed;
    bool HideWhenAnimationEnds = false;
    // Drawn many times between the owner's BeginDraw and EndDraw: Render
    // sets no states of its own.
    bool Batched = false;

private:
    void ReleaseStateBlocks();
    void UpdateAnimation();
    void UpdateMoveTo(float dt);
    void UpdatePulseAndFade(float dt);
    void SetCellCoordinates(const TAnimation& a);
};

struct TImageInstance {
    TD3DVector Position{};
    bool Visible = true;
    float Distance = 0;  // from the camera
};

class TImageArray : public TRenderobject {
public:
    TImageArray(std::int32_t index, const TSingleArray& values, const D3DVECTOR& a,
                const D3DVECTOR& b, const D3DVECTOR& c);
    ~TImageArray() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    HRESULT RestoreDeviceObjects() { return Restore(); }
    HRESULT InvalidateDeviceObjects() { return Release(); }
    void SetSwayRange(float a, float b);
    void GetInstance(std::int32_t index, TImageInstance& out) const;
    void AddDrawIndex(std::int32_t instance) { DrawList.push_back(instance); }

    TSingleArray Values;
    float SwayA = 0.15f, SwayB = 0.15f;
    bool TransparentFlag = false;
    std::vector<TImageInstance> Instances;
    TIntArray DrawList;
};

// Stand-in on the real image: a 0.5 x 0.5 additive quad of kind 8, tag 2,
// that draws nothing; A is its position, B its rotation.
class TD3DText : public TD3DImage {
public:
    TD3DText(std::int32_t index, const TSingleArray& values, const TTextInfo& info,
             const D3DVECTOR& a, const D3DVECTOR& b);
    ~TD3DText() override;
    std::int32_t Render() override;
    void Update() override;
    void SetText(const std::string& text);

    TSingleArray Values;
    std::string CurrentText;
    TTextInfo TextInfo;
    bool RemoveFlag = false;
};
