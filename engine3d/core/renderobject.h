// The base class of every 3D scene object the engine keeps in its kind
// lists: placement and world matrix, bounds, visibility and picking flags,
// the draw wrapper, movement and attached objects. The engine reaches its
// objects only through the virtual operations declared here.
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9types.h"

#include <cstdint>
#include <vector>

class TD3DShadowVolume;
struct dxGeom;
struct dxBody;
struct dxJoint;
struct ID3DXMesh;

// Notices of an object to its owner: event 0 near the move target and 1
// arrival (with the move record; mask bits 1 and 2), and of particle systems
// 2 flight time over and 3 target box reached (no record; mask bits 4 and
// 8). Only event 3 reads the result: False ends its reports.
using TMoveNotify = bool (*)(std::uint8_t event, std::int32_t index, const TMove* move);
constexpr std::uint8_t MoveEventNear = 0;
constexpr std::uint8_t MoveEventArrival = 1;
constexpr std::uint8_t MoveEventFlightOver = 2;
constexpr std::uint8_t MoveEventTargetReached = 3;

struct TJointEntry {
    dxJoint* Joint = nullptr;
    std::uint8_t Kind = 0;
};

// Collision geometry of the object and the data a triangle mesh keeps.
struct TPhysicsRecord {
    dxGeom* Geom = nullptr;
    std::int32_t ShapeIndex = -1;
    std::int32_t VertexCount = 0;
    std::int32_t IndexCount = 0;
    void* MeshData = nullptr;
    void* Vertices = nullptr;
    void* Indices = nullptr;
    void* Normals = nullptr;
};

class TRenderobject {
public:
    TRenderobject(std::int32_t index, std::uint8_t kind);
    TRenderobject(const TRenderobject&) = delete;
    TRenderobject& operator=(const TRenderobject&) = delete;

    // ---- Virtual operations, in the order of the class's table --------------
    virtual bool CreateShadowVolume();
    virtual std::int32_t Render() = 0;
    virtual void UpdateMatrix();
    virtual void ShowBoundingBox(bool on);
    virtual void ShowBoundingSphere(bool on);
    virtual void SyncGeomPosition();
    virtual void SyncGeomRotation();
    virtual void BuildTriMesh();
    virtual ~TRenderobject();
    // Device lost / reset: free and re-create device resources.
    virtual HRESULT Release();
    virtual HRESULT Restore();
    virtual bool IntersectRay(const D3DVECTOR& rayStart, const D3DVECTOR& rayPoint,
                              float& distance);
    virtual void GetObjectInfo(TObjectInfo& info);
    virtual TD3DVector GetRotation();
    virtual TD3DVector GetPosition();
    virtual bool IsTransparent();
    virtual void Update();
    virtual void SetMaterial(const D3DMATERIAL9& m);
    virtual void SetTexture(std::int32_t index);
    virtual void LoadTexture(const std::string& name);
    virtual bool SetNormalMap(std::int32_t index);
    virtual void LoadNormalMap(const std::string& name);
    virtual bool SetHeightMap(std::int32_t index);
    virtual void LoadHeightMap(const std::string& name);
    virtual void SetEnvironmentMap(std::int32_t index);
    virtual void LoadEnvironmentMap(const std::string& name);
    virtual void SetSpecular(bool on);
    virtual void SetWireframe(bool on);
    virtual bool AddEffect(std::uint8_t kind, const std::string& technique);
    virtual void UpdateEffectState();
    virtual std::int32_t RenderShadowVolume();
    // The placement setters are virtual too; subclasses hook them.
    virtual void SetPosition(const D3DVECTOR& v);
    virtual void SetRotation(const D3DVECTOR& v);
    virtual void SetRotationMatrix(const D3DMATRIX& m);
    virtual void SetScale(const D3DVECTOR& v);

    // ---- Placement and matrices ----------------------------------------------
    void SetScaleXYZ(float x, float y, float z);
    void SetUniformScaleV(float s);
    void ScaleBy(const D3DVECTOR& f);
    void SetUniformScale(float s);
    void ScaleToSize(float size);
    TD3DVector GetScale() const { return Scale; }
    void RefreshMatrix() { UpdateMatrix(); }
    void LocalToWorld(D3DVECTOR& p) const;
    void UpdateBounds();

    // ---- Tests and drawing ----------------------------------------------------
    bool IsVisible();
    std::int32_t RenderEffects();

    // ---- Material, maps, effects, shadows and debug displays ------------------
    void SetCurrentMaterial(const D3DMATERIAL9& m) { Material = m; }
    void ResetMaterial() { Material = BaseMaterial; }
    bool UseEffect() const;
    // Fills the engine's effect-parameter record for this object.
    void PrepareEffectParams();
    // Indices32: the index buffer holds 32-bit indices, else 16-bit ones.
    bool BuildShadowVolumes(const void* vertices, const void* indices, std::int32_t stride,
                            std::int32_t faceCount, bool indices32 = false);
    // The same from a mesh's buffers, with its own index size; they are
    // locked only when the volume has to be rebuilt (the light or the object
    // moved). False when a lock fails.
    bool BuildShadowVolumes(ID3DXMesh* mesh);
    void FreeShadowVolumes();
    // ShowDebugText(On); the field of that name keeps the state.
    void EnableDebugText(bool on);
    void BuildBoundingBoxLines();
    std::int32_t SetProjector(std::int32_t index) { return ProjectorIndex = index; }

    // ---- Movement and attached objects ------------------------------------------
    void MoveTo(const D3DVECTOR& target, std::uint8_t tag, float speed, float acceleration);
    float RemainingMoveDistance() const;
    void SetMoveNotify(std::uint8_t mask) { MoveNotifyMask = mask; }
    void SetRotationAnimation(const D3DVECTOR& angularVelocity,
                              const D3DVECTOR& angularAcceleration);
    std::int32_t LinkObject(std::int32_t id);
    bool UnlinkObject(std::int32_t i);
    void UpdateLinkedObjects();
    void RemoveLinkedObjects();

    // ---- Rigid body, collision geometry and joints ----------------------------
    // Geom kinds: 1 plane, 2 box, 3 sphere, 4 cylinder, 5 triangle mesh.
    bool CreatePhysics(std::uint8_t kind, bool withBody);
    bool CreateTriMeshPhysics(bool withBody);
    // For BuildTriMesh: the geom from a copy of the mesh (16- or 32-bit indices).
    bool CreateTriMeshGeom(ID3DXMesh* mesh);
    void CreateBody();
    void SetBodyMass(float mass);
    void SyncPhysics(bool position, bool rotation, bool size);
    void SyncGeomSize();
    void SyncBody();
    void AddForceAtPos(const D3DVECTOR& force, const D3DVECTOR& position);
    // Kinds 1 ball, 2 hinge, 3 slider, 4 universal; -1 without a body.
    std::int32_t AddJoint(std::uint8_t kind, const D3DVECTOR& anchor, const D3DVECTOR& axis1,
                          const D3DVECTOR& axis2);
    void FreeJoints();
    void FreePhysics();
    void ShowPhysicsShape(bool on);
    // LocalBox's size times Scale.
    TD3DVector GetPhysicsBoxSize() const;

protected:
    // Update's step for PhysicsDriven objects: the placement from the body,
    // rolling resistance and damping.
    void UpdatePhysics();

private:
    void RemovePhysicsShape();
    // Empties Effects, each named effect losing this user.
    void ClearEffectList();

public:

    // ---- Fields, in declaration order ---------------------------------------
    TD3DVector Position{0, 0, 0};
    TD3DVector Rotation{0, 0, 0};
    TD3DVector Scale{1, 1, 1};
    TD3DVector BaseScale{1, 1, 1};
    D3DXMATRIX World;
    D3DXMATRIX InverseWorld;
    D3DXMATRIX RotationMatrix;
    D3DMATERIAL9 Material{};
    D3DMATERIAL9 BaseMaterial{};
    std::int32_t TextureIndex = -1;
    std::int32_t NormalMapIndex = -1;
    std::int32_t HeightMapIndex = -1;
    std::int32_t EnvironmentMapIndex = -1;
    std::int32_t DebugBoxIndex = -1;
    std::int32_t DebugSphereIndex = -1;
    std::int32_t ProjectorIndex = -1;
    std::int32_t DebugTextIndex = -1;
    float Transparency = 0;
    bool MatrixDirty = false;
    bool Visible = true;
    bool Pickable = true;
    bool UseNormalMap = false;
    bool UseHeightMap = false;
    TBoundingBox WorldBox{};
    TBoundingSphere WorldSphere{};
    TBoundingBox LocalBox{};
    bool ShowBox = false;
    bool ShowSphere = false;
    bool ShowShape = false;
    bool ShowDebugText = false;
    bool Specular = true;
    bool Wireframe = false;
    TD3DVector BoxTriangles[36]{};
    std::uint8_t MoveNotifyMask = 0;
    TIntArray Effects;
    std::vector<TD3DShadowVolume*> ShadowVolumes;
    TObjectInfoArray Links;
    TObjectInfo Info;
    TMove Move;
    float UserValue1 = 0;  // for subclasses and the game
    float UserValue2 = 0;
    float Mass = 1;
    float RollingResistance = 1;
    float LinearDamping = 0;
    float AngularDamping = 0;
    std::vector<TJointEntry> Joints;
    dxBody* Body = nullptr;
    std::uint8_t UserByte = 0;  // for the game and the scene editor
    double RenderTime = 0;
    std::int32_t RenderResult = 0;
    std::int32_t EditorIndex = -1;
    float ParallaxScale = 0.05f;
    float ParallaxBias = -0.05f;
    bool AutoUpdateMatrix = true;
    bool Moved = true;
    bool CastsShadow = true;
    bool InAllPasses = true;
    std::uint32_t UserData1 = 0;  // for the game, the particle systems and the scene editor
    std::uint32_t UserData2 = 0;
    bool PhysicsDriven = false;
    TPhysicsRecord Physics;
    TMoveNotify MoveNotify = nullptr;
    std::int32_t LightIndices[5]{0, -1, -1, -1, -1};
    std::uint8_t DrawGroup = 0;
};

// Scale := Max - Min, position := the box centre, then the world matrix.
void FitObjectToBox(TRenderobject* object, const D3DVECTOR& min, const D3DVECTOR& max);
void FitObjectToBoxRec(TRenderobject* object, const TBoundingBox& box);
void SetObjectPosScale(TRenderobject* object, const D3DVECTOR& position, float size);
