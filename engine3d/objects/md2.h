// MD2 models (kind 16, quakemodel.cpp) and the animated objects that show
// them (kind 2, md2.cpp). A model keeps every key frame as a ready list of
// triangles and draws one frame, or the blend of two, through one mesh that
// all its objects share and refill.
#pragma once

#include "engine3d/core/d3dclasses.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/md2facing.h"
#include "platform/d3d9/d3d9.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ID3DXMesh;

// The file header, seventeen little-endian 32-bit integers.
struct TMD2Header {
    std::int32_t Ident, Version, SkinWidth, SkinHeight, FrameSize, NumSkins, NumVertices,
        NumTexCoords, NumTriangles, NumGLCommands, NumFrames, OfsSkins, OfsTexCoords, OfsTriangles,
        OfsFrames, OfsGLCommands, OfsEnd;
};
static_assert(sizeof(TMD2Header) == 68);

struct TRawVertex {
    float x, y, z;  // decompressed
    std::uint8_t NormalIndex;
};

struct TRawFrame {
    float Scale[3];
    float Translate[3];
    char Name[16];
    std::vector<TRawVertex> Vertices;
};

// 12 bytes as in the file.
struct TGLCommandVertex {
    float S, T;
    std::int32_t VertexIndex;
};
static_assert(sizeof(TGLCommandVertex) == 12);

// Count > 0 a triangle strip, <= 0 a fan, of |Count| vertices.
struct TGLCommand {
    std::int32_t Count = 0;
    std::vector<TGLCommandVertex> Vertices;
};

// The mesh's vertex, 52 bytes: position, normal, colour, u v, tangent.
struct TModelVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR Colour;
    float u, v;
    float tx, ty, tz, tw;
};
static_assert(sizeof(TModelVertex) == 52);

struct TModelTriangle {
    TModelVertex V[3];
};
static_assert(sizeof(TModelTriangle) == 156);

// The triangles the GL commands make, in slot order; the frame's further
// slots up to NumTriangles are zero and not kept.
struct TModelFrame {
    std::vector<TModelTriangle> Triangles;
};

class TQuakeModel : public TRefObject {
public:
    // Limits of the data model; an index beyond them raises RangeError.
    static constexpr std::int32_t MaxFrames = 512;
    static constexpr std::int32_t MaxVertices = 2048;
    static constexpr std::int32_t MaxGLCommands = 100001;
    static constexpr std::int32_t MaxTriangles = 21666;

    TQuakeModel();
    ~TQuakeModel() override;
    TQuakeModel(const TQuakeModel&) = delete;
    TQuakeModel& operator=(const TQuakeModel&) = delete;

    // <program folder>\Data\<name> first, the pack second. False when found
    // in neither or when the magic is not "IDP2"; True otherwise, also for
    // an empty source (Loaded stays False). A limit passed or a file that
    // ends before its sections raises (RangeError, std::runtime_error).
    virtual bool LoadFromFile(const std::string& name);
    // The fixed-function draw through the two state blocks; Material null:
    // the model's own. The mesh's vertex count, 0 without a device or mesh.
    // With Facing, the mesh is drawn through its lists for the clip
    // transform WorldViewProjection.
    std::int32_t Render(std::int32_t frameA, std::int32_t frameB, float position,
                        const D3DMATERIAL9* material, float transparency,
                        TMD2Facing* facing = nullptr, const D3DMATRIX* worldViewProjection = nullptr);
    // The draw inside an effect pass: no states, no material.
    std::int32_t RenderNoStates(std::int32_t frameA, std::int32_t frameB, float position,
                                TMD2Facing* facing = nullptr,
                                const D3DMATRIX* worldViewProjection = nullptr);
    // Refills the mesh for Position unless it shows that position already.
    // FrameA, FrameB -1: taken from the position.
    void UpdateMesh(std::int32_t frameA, std::int32_t frameB, float position);
    // The mesh with a reference added, null before the first update.
    ID3DXMesh* GetMesh();
    // The corners of every triangle at Position (unchanged without a device).
    void GetTrianglePositions(TTriangleArray& triangles, float position);
    bool SetUseTangents(bool value);
    virtual HRESULT InvalidateDeviceObjects();
    virtual HRESULT RestoreDeviceObjects();
    std::int32_t NumFrames() const { return Header.NumFrames; }

    bool Loaded = false;
    TMD2Header Header{};
    std::vector<TGLCommand> GLCommands;
    std::vector<TRawFrame> RawFrames;
    D3DMATERIAL9 Material{};
    ID3DXMesh* Mesh = nullptr;
    // NumFrames key frames and the blend frame. A key frame's triangles are
    // built from its raw vertices when first asked for (FrameTriangles);
    // only the last few built stay, as all of them weigh tens of megabytes
    // for a model of many frames. Frame 0 is built by the load, which so
    // checks the commands against the model's limits once for every frame.
    mutable std::vector<TModelFrame> Frames;
    // Key frame F's triangles, built if they are not there.
    const std::vector<TModelTriangle>& FrameTriangles(std::int32_t f) const;
    std::int32_t MeshFrame = -1;
    float LastPosition = -1.0f;
    TMD2MeshContent MeshContent;  // what the mesh was last filled with
    bool UseTangents = false;
    std::int32_t GLCommandCount = 0;
    IDirect3DStateBlock9* DrawStateBlock = nullptr;
    IDirect3DStateBlock9* SavedStateBlock = nullptr;
    D3DVERTEXELEMENT9 VertexElements[MAXD3DDECLLENGTH + 1]{};
    IDirect3DVertexDeclaration9* VertexDeclaration = nullptr;
    bool CleanShadowMesh = true;

private:
    void Read(const QByteArray& bytes);
    void BuildFrame(std::int32_t f) const;
    // Key frames A and B built; the others beyond the newest few dropped.
    void KeepFrames(std::int32_t a, std::int32_t b) const;
    mutable std::vector<std::int32_t> BuiltFrames_;  // oldest first
    // The key frame shown for a whole position, within the key frames.
    std::int32_t WholeFrame(float position) const;
    void CreateStateBlocks();
    void ReleaseStateBlocks();
    void DrawMesh(TMD2Facing* facing, const D3DMATRIX* worldViewProjection);
};

// An animated object of one MD2 model: its own skin, material, scale,
// animation, highlight, shadow copy and picking. Modes (S, E the range, R
// the repeats): 0 still; 1 S..E, then holds E reporting the end; 2 S..E,
// then frame 0 and mode 0; 3, 7, 10 still, reporting; 4 ping-pong, stopping
// at frame 0 after the repeats; 5 down to frame 0 and again from E; 6 E..S,
// then frame 0 and mode 0; 8 S..E and one more frame blending E into S,
// wrapping; 9 ping-pong, mode 0 after the repeats (R < 0: for ever).
class TD3DMD2 : public TRenderobject {
public:
    // Ended, Position: after every animation step.
    using TAnimationEvent = std::function<void(bool ended, float position)>;

    TD3DMD2(std::int32_t textureIndex, std::int32_t modelIndex, float scale, std::uint8_t infoTag,
            std::int32_t index);
    ~TD3DMD2() override;

    bool CreateShadowVolume() override;
    // The vertices drawn; -1 without a model, hidden or culled.
    std::int32_t Render() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    void Update() override;
    bool SetNormalMap(std::int32_t index) override;
    void LoadNormalMap(const std::string& name) override;
    // The object holds a reference on its skin's entry: one of its own for
    // the texture set here, given back when the skin changes or the object
    // goes (TEngine::GiveBackTexture).
    void SetTexture(std::int32_t index) override;
    // The reference on the skin the object was made with (Serial: its entry's).
    void AdoptSkin(std::int32_t index, std::uint64_t serial);

    void SetAnimation(std::uint8_t mode, std::int32_t repeat, float start, float end, float speed);
    void SetSpeed(float speed) { Speed = speed; }
    void SetHighlight(bool on);
    void SetOrientation(const D3DMATRIX& m);
    void SetModel(std::int32_t index);
    std::int32_t GetModelIndex() const { return ModelIndex; }
    void RefreshMatrix() { UpdateMatrix(); }
    // Origin and Point are world points of the ray; the distance and hit
    // point come back in world space. The mesh test is taken when asked or
    // when the ray starts inside the local box.
    virtual bool Pick(const D3DVECTOR& origin, const D3DVECTOR& point, float& u, float& v,
                      float& distance, TD3DVector& hitPoint, bool meshTest, bool ignorePickable);

    std::int32_t ModelIndex = -1;
    ID3DXMesh* ShadowMesh = nullptr;
    float StartFrame = 0;
    float EndFrame = 0;
    float LastDrawPosition = -1.0f;
    std::int32_t FrameA = -1;
    std::int32_t FrameB = -1;
    float Speed = 5.0f;
    std::int32_t RepeatCount = -1;
    std::uint8_t AnimMode = 2;
    std::uint8_t AnimPhase = 3;  // 0 wrapped, 1 stopped, 2 holding, 3 running, 4 back, 5 forth
    bool Highlighted = false;
    float FramePosition = 0;
    TAnimationEvent OnAnimation;

    TQuakeModel* Model() const;

private:
    std::int32_t SkinIndex_ = -1;  // the skin reference's entry, -1 for none
    std::uint64_t SkinSerial_ = 0;
    TMD2Facing Facing;  // the triangles drawn in the scene's and the mirror's view

    void GiveBackSkin();
    void Animate();
    void BuildLocalBox();
    void RefreshShadowCopy();
    void MatchTangents();
};
