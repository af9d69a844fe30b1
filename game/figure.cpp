// TFigur: creation, reset, the model object and its placement.
#include "game/figure.h"

#include <cmath>
#include <exception>

#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/terrain.h"
#include "game/environment.h"
#include "game/gamelog.h"
#include "game/options.h"
#include "game/piecesets.h"

namespace game {

// Holds the list of figures and does a piece's creation, reset, model binding and placement. A
// figure is built without a model; AttachModel later binds an engine object and repeats the
// placement. A square runs through SetBoardPos to a point on the board terrain, then SetPosition
// hands it to the rigid body when physics is on, or else straight to the model through
// ApplyTransform, which also carries the attached effects along. The model is known only by index
// and looked up in the engine's lists at each use, so a missing object turns most calls into
// no-ops.
std::vector<std::unique_ptr<TFigur>> Figures;

const char* FigureKindName(std::uint8_t kind) {
    static const char* const names[6] = {"Pawn", "Rook", "Bishop", "Knight", "Queen", "King"};
    return kind <= 5 ? names[kind] : "";
}

namespace {

// The default animation table: stand, idle, run, -, death, attack, -,
// victory, -, the whole model.
constexpr TFigurAnim DefaultAnims[10] = {
    {0, 0, 0, 1.0f},   {0, 9, 9, 1.0f},   {10, 15, 8, 1.0f}, {0, 0, 0, 1.0f}, {24, 33, 1, 1.0f},
    {16, 23, 2, 1.0f}, {24, 33, 2, 1.0f}, {24, 33, 8, 1.0f}, {0, 0, 0, 1.0f}, {0, 33, 2, 1.0f}};

}  // namespace

// Index is taken from the length of Figures, so the list must already have the new slot: with five
// slots the figure gets Index 4. LoadKindModel runs with apply off because no model is attached
// and Index is not yet set; it only stores the kind and its name.
TFigur::TFigur(TBoardPos cell, std::uint8_t kind) {
    Kind = kind;
    // The matrix has no initializer of its own, and SetRotation leaves it alone while no model is
    // attached, so it has to start as the identity here.
    D3DXMatrixIdentity(&RotationMatrix);
    TFigur::ResetState();
    HomeCell = cell;
    if (GameEngine && !GameEngine->Terrains.empty()) TFigur::SetBoardPos(cell);
    SetRotation(TD3DVector(0, 0, 0));
    LoadKindModel(kind, false);
    StartKind = kind;
    Index = std::int32_t(Figures.size()) - 1;
}

TFigur::~TFigur() {
    // The model object outlives the figure: it must not call back into it.
    if (TD3DMD2* md2 = MD2Object()) md2->OnAnimation = nullptr;
    // Only the records go. Unlike ClearEffects, this neither stops the particle systems nor
    // removes the model's linked objects.
    Effects.clear();
    DestroyPhysics();
}

// The current rotation becomes the rest rotation that later resets return to, so a figure must be
// turned the right way before this call. Sounds and animation ranges fall back to the defaults; a
// set's own values have to be applied again afterwards.
void TFigur::ResetState() {
    RestRotation = Rotation;
    Scale = 1.0f;
    ClearEffects();
    MoveSound = AttackSound = DeathSound = -1;
    MoveSoundMode = 2;
    AttackSoundLoop = false;
    CurrentAnim = 0;
    AnimRate = 4.0f;
    AnimEndCount = 0;
    for (std::uint8_t i = 0; i < 10; ++i) AnimTable[i] = DefaultAnims[i];
    PlayAnimation(0, 5.0f);
    FootPhase = false;
    // Both frames lie in the default run range 10 to 15: frames 10 to 12 belong to one foot, 13 to
    // 15 to the other.
    StepFrame1 = 10;
    StepFrame2 = 13;
}

// Undoes the square, the turn, a running move and a promotion, and puts a captured figure back on
// the board. The square comes from HomeCell, the turn from RestRotation.
void TFigur::ResetToStart() {
    SetBoardPos(HomeCell);
    SetRotation(RestRotation);
    // A move in progress belongs to the old game.
    MoveRecord = TFigurMove{};
    if (GameOptions.PhysicsOn) CreatePhysics();
    ReloadModel();
    OnBoard = true;
}

// Physics is switched off while the figure is put back and on again at the end. A figure off the
// board keeps its place and is only turned upright; the move record is not touched.
void TFigur::Restand(bool applyNow) {
    if (GameOptions.PhysicsOn) SetPhysics(false);
    if (OnBoard) SetBoardPos(LastBoardCell);
    SetRotation(RestRotation);
    // With physics on, the two setters above go to the body instead of calling ApplyTransform, so
    // this is what brings the model itself into place at once.
    if (applyNow) ApplyTransform();
    PlayAnimation(0, 5.0f);
    if (GameOptions.PhysicsOn) SetPhysics(true);
}

void TFigur::ReloadModel() {
    ClearEffects();
    // LoadKindModel changes Kind but never StartKind, so a pawn turned queen still finds its pawn
    // here.
    LoadKindModel(StartKind, true);
}

// The engine object itself stays as it is. From here on SetRotation, SetScale and SetModelScale
// return at once until a model is attached again.
void TFigur::ClearModelRefs() {
    MeshIndex = MD2Index = ModelObjectId = -1;
}

// ---- Model ------------------------------------------------------------------------------

TD3DMD2* TFigur::MD2Object() const {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->MD2Objects, MD2Index)) return nullptr;
    return GameEngine->MD2Objects[std::size_t(MD2Index)];
}

TD3DObject* TFigur::MeshObject() const {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->D3DObjects, MeshIndex)) return nullptr;
    return GameEngine->D3DObjects[std::size_t(MeshIndex)];
}

TRenderobject* TFigur::ModelObject() const {
    if (TD3DMD2* md2 = MD2Object()) return md2;
    return MeshObject();
}

void TFigur::AttachModel(std::uint8_t modelKind, std::uint8_t set, std::int32_t objectIndex) {
    PieceSet = set;
    // At most one of the two indexes is set: mesh kind with index 7 gives MeshIndex 7 and MD2Index
    // -1. Any other kind leaves both at -1.
    MeshIndex = modelKind == MeshModel ? objectIndex : -1;
    MD2Index = modelKind == MD2Model ? objectIndex : -1;
    ModelObjectId = -1;
    if (TRenderobject* model = ModelObject()) {
        TObjectInfo info;
        model->GetObjectInfo(info);
        ModelObjectId = info.Id;
    }
    if (TD3DMD2* md2 = MD2Object()) {
        // The callback captures the raw figure pointer, which is why the destructor has to clear
        // it.
        md2->OnAnimation = [this](bool ended, float frame) {
            // Nothing may leave the model's update.
            try {
                OnModelAnimation(ended, frame);
            } catch (const std::exception& e) {
                LogLine(std::string("TFigur.OnModelAnimation: ") + e.what());
            } catch (...) {
                LogLine("TFigur.OnModelAnimation: unknown error");
            }
        };
    }
    // Now that a model exists, the stored square and rotation are applied again; SetRotation did
    // nothing before. A cell of (-1, -1) moves nothing.
    SetBoardPos(BoardCell);
    SetRotation(Rotation);
}

void TFigur::LoadKindModel(std::uint8_t kind, bool apply) {
    // A kind above 5 is stored, but the previous name stays.
    if (kind <= 5) KindName = FigureKindName(kind);
    Kind = kind;
    if (!apply) return;
    if (TD3DObject* mesh = MeshObject()) {
        const std::int32_t model = FindKindModelResource(Colour, kind);
        if (model >= 0) {
            mesh->SetModel(model);
            SetColor(Colour);
        }
    } else if (TD3DMD2* md2 = MD2Object()) {
        const std::int32_t model = FindKindModelResource(Colour, kind);
        const std::int32_t skin = FindKindSkinResource(Colour, kind);
        // Model and skin change together or not at all, so a failed lookup cannot pair a new shape
        // with the old skin.
        if (model >= 0 && skin >= 0) {
            md2->SetModel(model);
            md2->SetTexture(skin);
        }
    }
    ApplyPieceSettings(Index, PieceSet, kind);
}

std::int32_t TFigur::GetModel(std::uint8_t& modelKind) const {
    if (MD2Object()) {
        modelKind = MD2Model;
        return MD2Index;
    }
    if (MeshObject()) {
        modelKind = MeshModel;
        return MeshIndex;
    }
    modelKind = NoModel;
    return -1;
}

std::uint8_t TFigur::GetModelKind() const {
    if (MeshIndex > -1) return MeshModel;
    if (MD2Index > -1) return MD2Model;
    return NoModel;
}

// The object's own scale times S: the model scale m stays its base.
void TFigur::SetScale(float s) {
    if (MD2Index == -1 && MeshIndex == -1) return;
    // Changes up to 0.01 are dropped: at Scale 1.0, a request for 1.005 does nothing and 1.02 is
    // applied. The comparison is with the last accepted value, so slow growth still gets through
    // once it adds up.
    if (std::abs(s - Scale) <= 0.01f) return;
    if (TRenderobject* model = ModelObject()) model->SetUniformScale(s);
    if (GameOptions.PhysicsOn) SizeGeom();
    Scale = s;
}

// Scale is left unchanged here, and there is no threshold as in SetScale.
void TFigur::SetModelScale(const D3DVECTOR& v) {
    if (MD2Index == -1 && MeshIndex == -1) return;
    if (TRenderobject* model = ModelObject()) model->SetScale(v);
    if (GameOptions.PhysicsOn) SizeGeom();
}

void TFigur::SetModelVisible(bool on) {
    if (TRenderobject* model = ModelObject()) model->Visible = on;
}

void TFigur::SetWireframe(bool on) {
    if (TD3DObject* mesh = MeshObject()) mesh->SetWireframe(on);
}

void TFigur::SetHighlight(bool on) {
    if (TD3DMD2* md2 = MD2Object())
        md2->SetHighlight(on);
    else if (TD3DObject* mesh = MeshObject())
        mesh->SetHighlight(on);
}

TBoundingBox TFigur::GetWorldBox() const {
    TBoundingBox box{};
    if (TRenderobject* model = ModelObject()) box = model->WorldBox;
    return box;
}

TBoundingBox TFigur::GetPhysicsBox() const {
    if (!Geom) return GetWorldBox();
    dReal aabb[6];
    dGeomGetAABB(Geom, aabb);
    TBoundingBox box{};
    // ODE returns the bounds in pairs, minimum then maximum for each axis, so the even entries
    // form Min and the odd ones Max.
    box.Min = TD3DVector(float(aabb[0]), float(aabb[2]), float(aabb[4]));
    box.Max = TD3DVector(float(aabb[1]), float(aabb[3]), float(aabb[5]));
    return box;
}

TBoundingBox TFigur::GetLocalBox() const {
    TBoundingBox box{};
    if (TRenderobject* model = ModelObject()) box = model->LocalBox;
    return box;
}

TD3DVector TFigur::GetSize() const {
    if (TRenderobject* model = ModelObject()) return model->GetPhysicsBoxSize();
    return TD3DVector(0, 0, 0);
}

void TFigur::LocalToWorld(D3DVECTOR& p) const {
    if (TRenderobject* model = ModelObject()) model->LocalToWorld(p);
}

void TFigur::SetThreatMark(bool on) {
    Threatened = on;
    BlinkOn = on;
    BlinkTime = GameEngine ? GameEngine->GetFrameTime() : 0;
    SetHighlight(on);
}

// Replaces the whole entry. PlayAnimation reads the table when an animation starts, so one already
// running keeps its old range and speed.
void TFigur::SetAnimationEx(std::uint8_t n, std::int32_t start, std::int32_t end, std::uint8_t mode,
                            float speed) {
    AnimTable[n] = TFigurAnim{start, end, mode, speed};
}

void TFigur::SetAnimation(std::uint8_t n, std::int32_t start, std::int32_t end, float speed) {
    TFigurAnim& a = AnimTable[n];
    a.StartFrame = start;
    a.EndFrame = end;
    a.Speed = speed;
}

void TFigur::SetAnimationMode(std::uint8_t n, std::uint8_t mode, float speed) {
    TFigurAnim& a = AnimTable[n];
    a.Mode = mode;
    a.Speed = speed;
}

// ---- Placement -------------------------------------------------------------------------

void TFigur::SetBoardPos(TBoardPos cell) {
    BoardCell = cell;
    // A cell beside the board is only recorded: Position and LastBoardCell keep their values,
    // which lets Restand find the way back.
    if (cell.X <= -1 || cell.Y <= -1 || !GameEngine || GameEngine->Terrains.empty()) return;
    TD3DTerrain* board = BoardSurface();
    if (!board) return;
    LastBoardCell = cell;
    // Board squares are shifted into the terrain's grid: with an offset of (2, 2), square (4, 7)
    // becomes cell (6, 9).
    TD3DVector p = board->GetCellPoint(
        TPos{cell.X + BoardLayout.CellOffset.X, cell.Y + BoardLayout.CellOffset.Y}, 1);
    board->GetHeight(p.x, p.z, p.y);
    SetPosition(p);
}

void TFigur::SetPosition(const D3DVECTOR& p) {
    Position = p;
    if (GameOptions.PhysicsOn)
        PlaceBody();
    else
        ApplyTransform();
}

void TFigur::SetRotation(const D3DVECTOR& r) {
    // Without a model index the request is dropped and Rotation keeps its old value.
    if (MD2Index == -1 && MeshIndex == -1) return;
    Rotation = r;
    D3DXQUATERNION q;
    // D3DX expects yaw, pitch, roll in radians, hence the order y, x, z.
    D3DXQuaternionRotationYawPitchRoll(&q, r.y, r.x, r.z);
    D3DXMatrixRotationQuaternion(&RotationMatrix, &q);
    if (GameOptions.PhysicsOn)
        SyncBodyRotation();
    else
        ApplyTransform();
}

void TFigur::ResetRotation() {
    SetRotation(RestRotation);
}

void TFigur::ApplyTransform() {
    if (TD3DMD2* md2 = MD2Object()) {
        md2->SetPosition(Position);
        md2->SetOrientation(RotationMatrix);
    } else if (TD3DObject* mesh = MeshObject()) {
        mesh->SetPosition(Position);
        mesh->SetRotationMatrix(RotationMatrix);
    }
    // Comes after Position and RotationMatrix are settled, since following effects are placed
    // relative to the figure.
    for (std::size_t i = 0; i < Effects.size(); ++i) UpdateEffectPosition(std::int32_t(i));
}

}  // namespace game
