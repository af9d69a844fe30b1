// Images (kind 4): one texture on a flat quad, fixed, turned towards the
// camera or tilted to it, with cell animations, a move to a target and a
// rotation animation; also the billboard that every particle system draws
// its particles with (kind 12) and the base of the 3D text (kind 8); the
// image array (kind 5) of many copies of one quad.
#pragma once

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/animation.h"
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

// One copy of an image array's quad.
struct TImageInstance {
    D3DXMATRIX World;
    D3DXMATRIX InverseWorld;
    TD3DVector Position{};  // foot point on the ground
    TD3DVector Rotation{};  // (0, yaw, 0)
    TD3DVector Scale{};     // (f x width, f x height, 1)
    float Distance = -1;    // squared, camera to box centre; -1 when not drawn
    bool Visible = false;   // drawn this frame
    bool Billboard = false;
    // False for a copy that found no ground: its record stays empty, its
    // quad collapsed, and it never sways.
    bool Placed = false;
    TBoundingBox Box{};
    D3DCOLORVALUE Colour{};
    TD3DVector CornerVelocity[4]{};
    TD3DVector CornerStep[4]{};
    std::int32_t BoundsCube = -1;  // kind 11 index of its debug cube
};

// Image-array flags.
constexpr std::uint8_t ArrayOnTerrain = 1;   // heights from the terrain under each copy
constexpr std::uint8_t ArrayRandom = 2;      // random places instead of a grid
constexpr std::uint8_t ArrayNoSpecular = 8;  // the shared quad without specular
constexpr std::uint8_t ArrayBillboard = 32;  // every copy turns to the camera

// Copies of one quad (grass), baked in world space into one vertex buffer
// and drawn in one indexed call per run from a list of copies.
class TImageArray : public TRenderobject {
public:
    TImageArray(std::int32_t index, const D3DVECTOR& areaMin, const D3DVECTOR& areaMax,
                const D3DVECTOR& swayVelocity, std::int32_t countX, std::int32_t countZ,
                const D3DXVECTOR2& size, std::uint8_t flags, const std::string& textureName,
                D3DCOLOR colour, float fadeRange);
    ~TImageArray() override;
    // Indices drawn; 0 when nothing was.
    std::int32_t Render() override;
    void Update() override { UpdateInstances(); }
    void SetTexture(std::int32_t index) override;
    void SetWireframe(bool on) override;
    void UpdateEffectState() override;
    virtual void UpdateInstances();
    virtual void GenerateInstances();
    void SetSpecularBoth(bool on);
    // The shared image's restore and release (the buffers are managed).
    HRESULT Restore() override;
    HRESULT Release() override;
    HRESULT RestoreDeviceObjects() { return Restore(); }
    HRESULT InvalidateDeviceObjects() { return Release(); }
    void GetInstance(std::int32_t index, TImageInstance& out) const;
    void AddDrawIndex(std::int32_t instance) { DrawList.push_back(instance); }
    void SetTextureScale(float u, float v);
    void SetSwayRange(float x, float z);
    void SetSwayVelocity(const D3DVECTOR& v);
    void SetColor(const D3DCOLORVALUE& c);
    void SetInstanceSize(const D3DXVECTOR2& size);
    void ShowInstanceBounds(bool show);
    void GetParams(TD3DVector& areaMin, TD3DVector& areaMax, TD3DVector& swayVelocity,
                   D3DXVECTOR2& size, std::int32_t& countX, std::int32_t& countZ, float& u,
                   float& v, std::uint8_t& flags, D3DCOLORVALUE& colour, float& swayRangeX,
                   float& swayRangeZ) const;
    void RecomputeInstanceMatrix(std::int32_t index);
    void BuildBuffers();
    // Indices of draw-list entries First .. Last - 1 into the index buffer,
    // relative to the first vertex of copy BaseInstance; index count and
    // min index as written.
    void FillIndexBuffer(std::size_t first, std::size_t last, std::int32_t baseInstance);
    void TransformByInstance(std::int32_t index, TD3DVector& point) const;

    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* IndexBuffer = nullptr;
    std::int32_t IndexCount = 0;
    std::int32_t MinIndex = 0;
    std::int32_t IndexSize = 0;
    TD3DVector AreaMin{}, AreaMax{};
    TD3DVector SwayVelocity{};
    std::int32_t CountX = 0, CountZ = 0;
    float SwayRangeX = 0.15f, SwayRangeZ = 0.15f;
    D3DCOLORVALUE Colour{};
    std::unique_ptr<TD3DImage> Image;
    std::vector<TImageInstance> Instances;
    TIntArray DrawList;
    std::uint8_t Flags = 0;
    D3DXVECTOR2 Size{1, 1};
    bool TransparentFlag = true;  // arrays are drawn with the transparent things
    std::int32_t InstanceCount = 0;
    bool InstanceBoundsShown = false;
    float FadeRange = 0;  // 0 or less: no limit
    std::int32_t VertexStatistic = 0;

private:
    // The index buffer holds the built layout (every copy, 16-bit runs
    // every 16,384 copies), not a filled draw list based at FilledBase.
    bool BuiltLayout = false;
    std::int32_t FilledBase = 0;
    // Draws the draw list (or, when empty, the buffer as built) in runs that
    // fit the index buffer and 16-bit indices; the indices drawn, -1 when a
    // draw failed.
    std::int32_t DrawRuns();
    void ReleaseBuffers();
};

// A line of text painted into a 128 x 128 texture named after the text, on
// an additive image of kind 8 (two-sided unless it is a billboard); never
// picked.
class TD3DText : public TD3DImage {
public:
    // Colour: ARGB. The two last values are not used.
    TD3DText(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& rotation,
             const TTextInfo& info, bool specular, std::uint8_t billboardMode, D3DCOLOR colour,
             std::uint8_t anchor, std::int32_t unused1, std::int32_t unused2);
    // Releases its reference of the texture.
    ~TD3DText() override;
    bool Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v, float& distance,
              TD3DVector& localHit, TD3DVector& worldHit, bool& detail) override;
    void SetText(const std::string& text);

    TTextInfo TextInfo;

private:
    // The texture at TextureIndex is still the one this text painted.
    bool OwnsTexture() const;
    std::string PaintedName;
};
