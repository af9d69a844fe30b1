// The sky dome (kind 22, skydome.cpp), the background quad with its stars
// (kind 18, background.cpp) and the planar mirror (envmirror.cpp): the
// single objects of the scene around the kind lists. Terrains (kind 9) are
// in terrain.h.
#pragma once

#include "engine3d/core/frustum.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/mirrortexels.h"
#include "engine3d/objects/terrain.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <string>
#include <vector>

// A textured half sphere of radius 750 (75 in the world at its scale 0.1)
// drawn around the eye: the view's translation is left out, depth neither
// tested nor written. 36 segments of 10 degrees by 9 rings from the pole,
// four vertices a cell, one triangle strip.
class TD3DSkyDome : public TRenderobject {
public:
    explicit TD3DSkyDome(const std::string& textureName);
    ~TD3DSkyDome() override;
    // The vertex count; nothing drawn (0) without a buffer or a texture.
    std::int32_t Render() override;
    // Turns the dome about the vertical axis, Speed radians per second.
    void SetRotationSpeed(float speed);
    // Every vertex's base coordinates times (U, V).
    void SetTextureScale(float u, float v);
    // Every vertex's colour; VertexColor stays.
    void SetColor(D3DCOLOR colour);

    struct TTexCoord {
        float u, v;
    };
    static constexpr std::int32_t VertexTotal = 1296;

    std::int32_t SkyTexture = -1;
    std::int32_t NumVertices = 0;
    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    std::vector<TTexCoord> BaseTexCoords;  // after the seam correction
    D3DCOLOR VertexColor = 0xFFFFFFFF;

private:
    void Build(const std::string& textureName);
};

// A pre-transformed rectangle over the whole view, its texture stretched or
// tiled at its pixel size, and a field of points over it. Nothing in the
// game makes one; a creator gives the texture, colour, tiling, buffer use
// and star points (screen pixels) and the engine's Background slot holds it.
class TBackground {
public:
    // Texture: an engine texture index, -1 none.
    TBackground(std::int32_t texture, D3DCOLOR colour, bool tile, bool useBuffers,
                std::vector<TVertexRHW> stars = {});
    virtual ~TBackground();
    // 4, the quad's vertex count.
    virtual std::int32_t Render();
    // The quad at the view's size and, with buffers, both buffers again;
    // raises when a buffer cannot be made.
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();

    // A white star at pixel (X, Y).
    static TVertexRHW Star(float x, float y, D3DCOLOR colour = 0xFFFFFFFF);

    TVertexRHW Quad[4]{};
    std::vector<TVertexRHW> Stars;
    IDirect3DVertexBuffer9* QuadBuffer = nullptr;
    IDirect3DVertexBuffer9* StarBuffer = nullptr;
    std::int32_t TextureIndex = -1;
    D3DCOLOR Colour = 0xFFFFFFFF;
    bool Tile = false;
    bool UseBuffers = false;
};

// A planar mirror: each frame a second camera at the current eye reflected
// through the plane looks at the mirror from behind, with an off-centre
// window that is exactly the mirror rectangle and the near plane in the
// mirror plane, and the scene is drawn into the mirror's render texture;
// the main pass then blends the textured quad (or a hidden X model's mesh)
// over what lies beneath. Corners P1..P4 carry the texture coordinates
// (1, 0), (0, 0), (0, 1), (1, 1).
class TD3DEnvMirror {
public:
    // A model name makes a hidden X-model object whose box gives the
    // corners' x and z and whose mesh is drawn. Raises "Create Mirror
    // failed" when the device objects cannot be made; Valid stays False
    // when the device's textures cannot reach 256 x 256.
    TD3DEnvMirror(const TD3DVector corners[4], const std::string& modelName);
    virtual ~TD3DEnvMirror();

    // 0: the device draws into the mirror texture with the mirror's view,
    // projection and frustum; 1: no pass this frame (out of view, camera in
    // or behind the plane, no device objects); a failed target or depth
    // surface gives its error with the device's own target and depth back.
    virtual HRESULT BeginReflection();
    // The engine's target, depth surface and frustum back.
    virtual void EndReflection();
    // The reflection pass's clear of colour and depth; with closeUnread the
    // texels the quad cannot read from the frame's camera get a depth that
    // every fragment fails, so that the pass shades none of them.
    virtual void ClearReflection(D3DCOLOR colour, bool closeUnread);
    bool IsHidden() const { return Hidden; }
    // During a reflection pass that closes what the quad cannot read: the
    // texels left open (nothing else of the target is read); null otherwise.
    const TOpenedTexels* OpenedTexels() const { return OpenedOn ? &Opened : nullptr; }
    // Whether a world box may reach an opened texel of the pass (true
    // outside such a pass).
    bool BoxMayShow(const TBoundingBox& box) const;
    // The vertices drawn; 0 without device objects.
    virtual std::int32_t Render();
    // The depth Render writes, drawn alone: no colour, no texture. The device
    // states are left as they were.
    std::int32_t RenderDepth();
    // 0 when the render target and the buffers were made, else 1 with
    // everything released; a raise of CreateBuffers releases everything too.
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();
    bool CreateRenderTarget();
    // Raises when a buffer or the depth surface cannot be made.
    bool CreateBuffers();
    void SetSrcBlend(std::int32_t blend) { SrcBlend = blend; }
    void SetDestBlend(std::int32_t blend) { DestBlend = blend; }

    IDirect3DSurface9* RenderSurface = nullptr;
    IDirect3DTexture9* RenderTexture = nullptr;
    TVertexPNT Vertices[4]{};
    std::uint16_t Indices[6] = {0, 1, 2, 0, 2, 3};
    std::int32_t SrcBlend = D3DBLEND_INVDESTCOLOR;
    std::int32_t DestBlend = D3DBLEND_BOTHINVSRCALPHA;
    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* IndexBuffer = nullptr;
    IDirect3DSurface9* DepthSurface = nullptr;
    D3DXPLANE Plane{};
    D3DXMATRIX Reflection{};
    D3DXMATRIX FrameRotation{};
    TD3DVector Normal{};
    TD3DVector EdgeDirection{};
    TD3DVector PlanePoint{};
    TD3DVector SideDirection{};
    TD3DVector ReflectedEye{};  // the eye of the last reflection pass
    float FarDistance = 0;
    std::int16_t TextureWidth = 0;
    std::int16_t TextureHeight = 0;
    bool Hidden = false;
    IDirect3DSurface9* SavedTarget = nullptr;
    IDirect3DSurface9* SavedDepth = nullptr;
    std::int32_t ModelObject = -1;  // the hidden X-model object, -1 none
    std::uint32_t VertexCount = 0;
    std::uint32_t FaceCount = 0;
    TFrustumPlanes SavedFrustum{};
    bool Valid = false;
    TBoundingBox Box{};
    DWORD VertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    D3DXMATRIX CornerMatrix{};  // the corners in the viewing frame, w 1

private:
    // The model object, when it is still the one the mirror made.
    TRenderobject* Model() const;
    // The quad's draw in the model's place (the world transform left so).
    void DrawQuad(IDirect3DDevice9* d);
    void NarrowFrustum(const TTexelRect& bounds);
    // The depth drawn after the reflection's clear: the blocks the quad
    // cannot read from the frame's camera at 0 over 1, or the others at 1
    // over 0; kept while the camera and the view stay.
    struct TDepthRects {
        bool Valid = false;
        D3DXMATRIX View{}, Projection{};
        D3DSURFACE_DESC Screen{};
        bool Open = false;
        std::vector<TTexelRect> Rects;
        // The texels the quad can read lie within Bounds; Scissor when that
        // is less than the texture.
        TTexelRect Bounds;
        bool Scissor = false;
        // The depth surface holds these rectangles' closed texels at 0 from
        // the pass before.
        bool Held = false;
    };
    TDepthRects DepthRects;
    TOpenedTexels Opened;
    bool OpenedOn = false;
    // The reflection pass's view and projection, and the scissor state
    // that EndReflection gives back when the pass was scissored.
    D3DXMATRIX PassView{}, PassProjection{};
    bool ScissorSet = false;
    DWORD SavedScissorOn = FALSE;
    RECT SavedScissor{};
    void RemoveModel();
    std::int32_t ModelNumber = -1;
};
