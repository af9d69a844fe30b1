// One chess piece of the 3D scene (TFigur) and the game's 32 of them. A
// figure draws nothing itself: it holds the indexes of one engine model
// object (an X mesh object for the static sets, an MD2 object for the
// animated ones) and keeps for it the kind, colour, square, placement, an
// optional rigid body with one box, a timed move with its notices, the
// animation table with the set's sounds, the attached effects and the
// threat mark. A figure is named everywhere by its index in Figures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "chess/player.h"
#include "engine3d/core/global.h"

class TD3DMD2;
class TD3DObject;
class TRenderobject;

namespace game {

// One animation of the table: a frame range with the MD2 play mode.
struct TFigurAnim {
    std::int32_t StartFrame = 0;
    std::int32_t EndFrame = 0;
    std::uint8_t Mode = 0;
    float Speed = 1.0f;
};

// An effect attached to the figure (kind 12: a particle system).
struct TFigurEffect {
    std::uint8_t ObjectKind = 0;
    std::int32_t ObjectIndex = -1;
    bool Follow = false;
    TD3DVector Offset{};  // in the figure's frame
    std::string Name;     // at most 50 characters; removed by name, any case
};

// The timed move; all zero when a move starts.
struct TFigurMove {
    bool Moving = false;
    float Speed = 0;  // world units per second
    bool FollowGround = false;
    TD3DVector StartPos{};
    TD3DVector TargetPos{};
    TBoardPos TargetCell{};  // terrain grid cell; (-1, -1) for a free point
    std::uint16_t NearFired = 0;
    bool Paused = false;
    float ArriveRadius = 0;
    float NearRadius = 0;
};

// The figure's index and its square (board coordinates).
using TFigurNotify = void (*)(int figure, TBoardPos cell);

// Model kinds of AttachModel, GetModel and GetModelKind.
constexpr std::uint8_t NoModel = 0;
constexpr std::uint8_t MeshModel = 1;
constexpr std::uint8_t MD2Model = 2;

class TFigur {
public:
    // Cell: the start square (x file 0..7, y row 0..7 from rank 8). The
    // creator grows Figures first; Index is its last slot.
    TFigur(TBoardPos cell, std::uint8_t kind);
    virtual ~TFigur();
    TFigur(const TFigur&) = delete;
    TFigur& operator=(const TFigur&) = delete;

    // ---- Virtual operations, in slot order ----
    // Default animation table and sounds; no effects.
    virtual void ResetState();
    // The figure's step of every frame in the 3D view: move, body, blink.
    virtual void Update();
    virtual void SetBoardPos(TBoardPos cell);
    virtual void SetPosition(const D3DVECTOR& p);
    // Animation 0..9 of the table at Speed times the entry's speed.
    virtual void PlayAnimation(std::uint8_t anim, float speed);

    // ---- Reset ----
    void ResetToStart();
    // Back on its last square, upright, its animation stopped.
    void Restand(bool applyNow);
    // The start kind's model again (undoes a promotion), without effects.
    void ReloadModel();
    void ClearModelRefs();

    // ---- Model ----
    void AttachModel(std::uint8_t modelKind, std::uint8_t set, std::int32_t objectIndex);
    // Apply: the colour's model of Kind and the set's traits as well.
    void LoadKindModel(std::uint8_t kind, bool apply);
    // The MD2 index (kind 2) when that object exists, else the mesh index
    // (kind 1) when that one does, else -1 (kind 0).
    std::int32_t GetModel(std::uint8_t& modelKind) const;
    // By the indexes alone.
    std::uint8_t GetModelKind() const;
    void SetScale(float s);
    void SetModelScale(const D3DVECTOR& v);
    void SetModelVisible(bool on);
    void SetWireframe(bool on);
    void SetHighlight(bool on);

    // ---- Placement and movement ----
    void SetRotation(const D3DVECTOR& r);
    void ResetRotation();
    void ApplyTransform();
    // GridCell: a cell of the board terrain; Speed not above -1: the default.
    void MoveToCell(TBoardPos gridCell, bool followGround, float speed);
    void MoveToPoint(const D3DVECTOR& p, float speed);
    void PauseMove(bool paused);
    // Also reports OnNear once per move when P comes near T.
    bool HasArrived(const D3DVECTOR& p, const D3DVECTOR& t);

    // ---- Physics ----
    void CreatePhysics();
    void SetPhysics(bool on);
    void SizeGeom();
    void PlaceBody();
    void SyncBodyRotation();
    void DestroyPhysics();

    // ---- Effects and the model's animation event ----
    void AddEffect(std::uint8_t objectKind, std::int32_t objectIndex, const D3DVECTOR& offset,
                   const std::string& name, bool follow);
    bool RemoveEffect(std::int32_t i);
    void RemoveEffectsByName(const std::string& name);
    void ClearEffects();
    void UpdateEffectPosition(std::int32_t i);
    void OnModelAnimation(bool ended, float frame);

    // ---- Accessors ----
    std::uint8_t GetKind() const { return Kind; }
    int GetColor() const { return Colour; }
    void SetColor(int colour) { Colour = std::int8_t(colour); }
    std::uint8_t GetPieceSet() const { return PieceSet; }
    bool GetOnBoard() const { return OnBoard; }
    void SetOnBoard(bool on) { OnBoard = on; }
    bool IsMoving() const { return MoveRecord.Moving; }
    // (-1, -1) beside the board.
    TBoardPos GetBoardPos() const { return BoardCell; }
    TD3DVector GetPosition() const { return Position; }
    void SetAnimSpeed(float f) { MoveSpeedFactor = f; }
    void SetMoveAnimSpeed(float f) { AnimRate = f; }
    void SetAnimationEx(std::uint8_t n, std::int32_t start, std::int32_t end, std::uint8_t mode,
                        float speed);
    void SetAnimation(std::uint8_t n, std::int32_t start, std::int32_t end, float speed);
    void SetAnimationMode(std::uint8_t n, std::uint8_t mode, float speed);
    // World and local boxes of the model object; zero boxes without one.
    TBoundingBox GetWorldBox() const;
    // The box's axis-aligned bounds from ODE with a geom, else GetWorldBox.
    TBoundingBox GetPhysicsBox() const;
    TBoundingBox GetLocalBox() const;
    // The model object's local box times its scale; zero without a model.
    TD3DVector GetSize() const;
    void LocalToWorld(D3DVECTOR& p) const;
    void SetThreatMark(bool on);

    // The model objects, null when the index names none.
    TD3DMD2* MD2Object() const;
    TD3DObject* MeshObject() const;
    // The MD2 object, else the mesh object.
    TRenderobject* ModelObject() const;

    // ---- Fields, in declaration order ----
    TBoardPos HomeCell{};
    TD3DVector RestRotation{};
    TD3DVector Position{};  // the foot point: the centre of the base
    TD3DVector Rotation{};  // x pitch, y yaw, z roll
    D3DXMATRIX RotationMatrix;
    TD3DVector Direction{};
    TBoardPos BoardCell{-1, -1};
    TBoardPos LastBoardCell{-1, -1};
    TFigurMove MoveRecord;
    bool OnBoard = true;
    std::uint8_t CurrentAnim = 0;
    std::uint8_t CurrentAnimMode = 0;
    RangeArray<TFigurAnim, 0, 9> AnimTable;
    float AnimRate = 4.0f;
    float MoveSpeedFactor = 1.0f;
    float Scale = 1.0f;
    std::int32_t MD2Index = -1;
    std::int32_t MeshIndex = -1;
    std::int32_t ModelObjectId = -1;
    std::array<std::int32_t, 3> DebugBoxes{-1, -1, -1};
    std::uint8_t Kind = 0;  // 0 pawn .. 5 king
    std::uint8_t PieceSet = 11;
    std::int8_t Colour = 1;  // 1 White, -1 Black
    std::uint8_t StartKind = 0;
    bool FootPhase = false;
    std::vector<TFigurEffect> Effects;
    dGeomID Geom = nullptr;
    dBodyID Body = nullptr;
    bool Threatened = false;
    bool BlinkOn = false;
    double BlinkTime = 0;
    std::string KindName;
    std::int32_t MoveSound = -1;
    std::int32_t DeathSound = -1;
    std::int32_t AttackSound = -1;
    // 0 loops while running, 1 once when running starts, 2 at every step.
    std::uint8_t MoveSoundMode = 2;
    bool AttackSoundLoop = false;
    bool Lifted = false;  // raised by the hover display, to be put back
    std::int32_t AnimEndCount = 0;
    std::int32_t Index = 0;
    std::int32_t StepFrame1 = 10;
    std::int32_t StepFrame2 = 13;
    TFigurNotify OnArrive = nullptr;
    TFigurNotify OnNear = nullptr;
};

extern std::vector<std::unique_ptr<TFigur>> Figures;

// "Pawn" .. "King" for kinds 0..5, empty otherwise.
const char* FigureKindName(std::uint8_t kind);

}  // namespace game
