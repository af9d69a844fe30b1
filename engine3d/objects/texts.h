// Texts drawn by the engine's own passes rather than as render objects: the
// picture-per-character text (kind 6) that labels the board, in the scene or
// on the screen, and the bitmap-font screen text (kind 7).
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9.h"
#include "platform/base/d3dxmath.h"

#include <string>
#include <vector>

// ---- 2D text ----------------------------------------------------------------------

// Alignments of a 2D text.
constexpr std::uint8_t TextCentred = 1;
constexpr std::uint8_t TextStartsAt = 4;
constexpr std::uint8_t TextEndsAt = 8;

struct TD2DChar {
    std::int32_t Texture = -1;  // -1: the picture did not load; drawn as nothing
    float SpriteRotation = 0;   // not applied
    float SpriteX = 0, SpriteY = 0;
    float CentreX = 0, CentreY = 0;
    float SizeX = 0, SizeY = 0;
    TVertexPNT Lit[4]{};
    TVertexPCST Unlit[4]{};
    std::int32_t ImageWidth = 0, ImageHeight = 0;
};

class TD2DText {
public:
    // Description: "characters|image names", each list comma-separated; the
    // n-th character is drawn from "<n-th name>.jpg".
    TD2DText(const std::string& description, const D3DVECTOR& position, float sizeX, float sizeY,
             bool screenMode, bool billboard, std::uint8_t alignment, std::uint8_t alpha);
    virtual ~TD2DText();
    TD2DText(const TD2DText&) = delete;
    TD2DText& operator=(const TD2DText&) = delete;

    void SetText(const std::string& text);
    void SetPosition(const D3DVECTOR& position);
    void SetRotation(const D3DVECTOR& rotation);
    void SetLighting(bool lit);
    TD3DVector GetAnchor() const { return Position; }
    // The index into the character list of C (upper-case compare, the last
    // match wins, 0 without one).
    std::int32_t FindChar(char c) const;
    void UpdateOrientation();
    void UpdateBounds();
    // The per-frame step: a billboard follows the camera; the frustum test.
    void Move();
    virtual void Render();
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();
    HRESULT CreateStateBlocks();

    std::vector<TD2DChar> Characters;
    TD3DVector Position{};
    TD3DVector Rotation{};
    float SizeX = 0, SizeY = 0;
    std::uint8_t Alpha = 255;
    bool ScreenMode = false;
    bool Billboard = false;
    bool Lit = false;
    TBoundingBox WorldBox{};
    D3DXMATRIX Orientation;
    std::string Text;
    D3DMATERIAL9 Material{};
    float TotalWidth = 0;
    std::uint8_t Alignment = 0;
    std::vector<std::string> CharList;
    std::vector<std::string> ImageNames;
    IDirect3DStateBlock9* DrawBlock = nullptr;
    IDirect3DStateBlock9* SavedBlock = nullptr;
    bool Remove = false;
    bool Visible = true;
    bool RemoveWhenOutOfView = false;

private:
    void ReleaseStateBlocks();
};

// ---- Texture font ---------------------------------------------------------------------

struct TFontLine {
    std::int32_t Start = 0;  // x in pixels
    std::int32_t First = 0;  // index of the line's first character
};

constexpr std::uint32_t FontVertexBytes = 8400;  // 300 vertices of 28 bytes
constexpr std::uint8_t FontCentred = 1;

class TD3DTextureFont {
public:
    // Position: the first line's top left in pixels of the render control.
    // Raises "Can not create Texture Font" when the font image does not load.
    TD3DTextureFont(const std::string& textureName, const std::string& text,
                    const D3DVECTOR& position, TColor colorKey, bool temporary,
                    std::int32_t lifetime, bool centred);
    // For the subclasses that stand in for a font in the engine's tests:
    // nothing is loaded or made, and the text counts as usable.
    TD3DTextureFont(const std::string& text, const D3DVECTOR& position);
    virtual ~TD3DTextureFont();
    TD3DTextureFont(const TD3DTextureFont&) = delete;
    TD3DTextureFont& operator=(const TD3DTextureFont&) = delete;

    // 0, or 1 when the vertex buffer cannot be made (nothing else is then
    // built). Loads the font, makes the buffer and state blocks, lays out.
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();
    // A texture font keeps its place.
    void Move() {}
    virtual void Render();
    // Word wrap at the render control's width, the line starts; restarts
    // the lifetime.
    void LayOut();

    std::string TextureName;
    TColor ColorKey = 0;
    std::uint8_t Flags = 0;
    std::int32_t TextureWidth = 0, TextureHeight = 0;
    float AdvanceScale = 0.5f;
    float LineSpacing = 1.0f;
    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DStateBlock9* SavedBlock = nullptr;
    IDirect3DStateBlock9* DrawBlock = nullptr;
    bool Temporary = false;
    bool Usable = false;
    D3DCOLOR Colour = 0xFFFFFFFF;
    std::int32_t TextureIndex = -1;
    std::string Text;
    TD3DVector Position{};
    std::vector<TFontLine> Lines;
    std::int32_t Lifetime = 0;  // whole seconds, 0 for ever
    double StartTime = 0;
    float LowestLine = -1000;
    bool Dead = false;
};
