/*
 * Builds the 3D scene round the board for one numbered environment. BuildEnvironment fetches the
 * environment's parameter record, resets the shared scene variables to defaults and, with a ready
 * device, lets BuildScene clear the old objects, copy the record over those defaults and create
 * the contents, table, board surface, labels, light and camera box. The order matters: the
 * contents come before the table and board, which fill in only what is still empty, and labels and
 * camera are placed from the square rectangle read off the finished surface. The board design is
 * applied last, and then whatever the old scene alone used is released.
 */
#include "game/environment.h"

#include <cmath>

#include "engine3d/core/engine.h"
#include "engine3d/core/physics.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/terrain.h"
#include "engine3d/objects/texts.h"
#include "game/applydesign.h"
#include "game/board3d.h"
#include "game/clock.h"
#include "game/designs/boarddesigns.h"
#include "game/envcontents.h"
#include "game/gamelog.h"
#include "game/host/mainwindowport.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "platform/base/heap.h"
#include "platform/d3d9/d3d9.h"

namespace game {

TBoardLayout BoardLayout;
std::int32_t BoardTerrain = -1;
std::int32_t BoardModel = -1;
float BoardBaseHeight = 0;
TD3DVector BoardModelScale{0.05222f, 0.0523f, 0.05222f};
float FigureScaleFactor = 1.0f;
float CapturedRowMargin = 0;
float GroundLevel = -6.4f;
// All zero means no slab has been given yet; MakeBoard tests for exactly that before it writes
// one.
TBoundingBox TableBounds{};
std::array<std::int32_t, 6> LightSourceIds{-1, -1, -1, -1, -1, -1};
std::array<std::int32_t, 6> FireIds{-1, -1, -1, -1, -1, -1};
std::int32_t AmbientSoundId = -1;
std::int32_t CheckSound = -1;

const D3DMATERIAL9 DefaultMaterial =
    MakeMaterial(MakeColorValue(1, 1, 1, 1), MakeColorValue(1, 1, 1, 1), MakeColorValue(1, 1, 1, 1),
                 MakeColorValue(0, 0, 0, 1), 250);

// An index outside 0..5 gives -1, the same value as an empty slot, so one test for a negative
// result covers both. The size_t cast comes after the range test because a negative i would turn
// into a huge index.
std::int32_t SceneObjectId(int i) {
    return i >= 0 && i < int(LightSourceIds.size()) ? LightSourceIds[std::size_t(i)] : -1;
}

std::array<TTimedEvent, 11> TimedEvents;

// The terrain is looked up afresh from its index at each call, so no pointer outlives a rebuild
// that removes the old surface.
TD3DTerrain* BoardSurface() {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->Terrains, BoardTerrain)) return nullptr;
    return GameEngine->Terrains[std::size_t(BoardTerrain)];
}

namespace {

constexpr float Pi = 3.14159265f;

D3DCOLORVALUE Grey(float v, float a = 1) {
    return MakeColorValue(v, v, v, a);
}

// KeepPosition stays false here; a scene whose light is placed elsewhere sets it after this call,
// as cases 8 and 9 do.
TMainLight Light(TD3DVector p, D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DCOLORVALUE specular,
                 float base, float min) {
    TMainLight l;
    l.Position = p;
    l.Diffuse = diffuse;
    l.Ambient = ambient;
    l.Specular = specular;
    l.BaseRadius = base;
    l.MinRadius = min;
    return l;
}

// Takes two corners and reorders them, because MakeBoundingBox expects its values in pairs per
// axis: min x, max x, min y and so on.
TBoundingBox Box(TD3DVector min, TD3DVector max) {
    return MakeBoundingBox(min.x, max.x, min.y, max.y, min.z, max.z);
}

// A -1 in any of the four leaves that choice to the user's options; BuildEnvironment makes the
// substitution.
void Forced(TEnvironmentParams& p, int design, int material, int white, int black) {
    p.Design = std::int16_t(design);
    p.Material = std::int16_t(material);
    p.SetWhite = std::int16_t(white);
    p.SetBlack = std::int16_t(black);
}

// Sets only the flag; BuildScene turns it into softer contact values on top of the defaults that
// BuildEnvironment has just written.
void SoftContacts(TEnvironmentParams& p) {
    p.SoftContacts = true;
}

}  // namespace

// Starts from the member defaults of TEnvironmentParams, and each case writes only what differs.
// It reads and changes no scene variable, so a new field needs a sensible default there to keep
// the other environments unchanged.
TEnvironmentParams EnvironmentParams(std::uint8_t env) {
    TEnvironmentParams p;
    const D3DCOLORVALUE white = Grey(1);
    const D3DCOLORVALUE torch = MakeColorValue(1, 0.8f, 0.6f, 1),
                        torchAmbient = MakeColorValue(0.3f, 0.1f, 0, 1),
                        torchSpecular = MakeColorValue(1, 1, 0.75f, 1);
    switch (env) {
        case 0:
            Forced(p, 5, 6, 2, 2);
            // The first light keeps the settings it already has, as BuildScene then skips
            // SetMainLight; the -1 below likewise keeps the previous clear colour.
            p.SetsMainLight = false;
            p.ClearColour = -1;
            break;
        case 1:
            Forced(p, 2, 2, 2, 2);
            p.TableModel = "table1.x";
            p.TableTexture = "marble15.jpg";
            p.TablePosition = {-0.55f, -4.9f, -0.28f};
            p.BoardPosition = {-0.5f, -0.3f, 3.0f};
            p.ModelScale = {0.05222f, 0.03f, 0.05222f};
            p.Brightness = 100;
            p.Light = Light({-1, 5, 0.5f}, white, white, white, 20, 10);
            p.AmbientLevel = 80, p.AmbientMinimum = 30;
            break;
        case 2:
            Forced(p, 0, 0, 3, 3);
            p.TableModel = "lrtable.x";
            p.TablePosition = {-0.55f, -6.5f, 3.0f};
            p.TableScale = {0.25f, 0.25f, 0.25f};
            p.BoardPosition = {1.0f, -2.36f, 3.0f};
            p.ModelScale = {0.0523f, 0.03f, 0.0523f};
            p.FollowDistance = 15;
            p.CameraBox = Box({-30, 0, -30}, {30, 30, 30});
            // The box moves with the board: with BoardPosition (1, -2.36, 3) it becomes x -29..31,
            // y -2.36..27.64 and z -27..33.
            p.BoxFromBoard = true;
            p.Light = Light({0, 5, 2}, white, white, white, 20, 10);
            p.AmbientLevel = 120, p.AmbientMinimum = 80;
            break;
        case 3:
            Forced(p, 7, 10, 0, 0);
            p.TableModel = "table7.x";
            p.TablePosition = {16, -4, 0};
            p.TableScale = {2.2f, 2.2f, 2.2f};
            p.BoardPosition = {15.9f, 3.18f, 0};
            p.ModelScale = {0.05222f, 0.03f, 0.05222f};
            p.Ground = -3.9f;
            // In radians, 30 degrees, in place of the 15 degrees BuildScene sets first.
            p.FieldOfView = 0.523599f;
            p.CameraBox = Box({-15, 0, -15}, {15, 20, 15});
            p.BoxFromBoard = true;
            p.Light = Light({13, 10, -1}, MakeColorValue(1, 0.8f, 0.7f, 1),
                            MakeColorValue(1, 0.8f, 0.7f, 1), white, 15, 10);
            p.AmbientLevel = 80, p.AmbientMinimum = 60;
            break;
        case 4:
            Forced(p, 6, 8, 0, 0);
            p.ShowBoardModel = false;
            p.BoardPosition = {-0.5f, -6.0f, 2.3f};
            p.Unit = 1.0f;
            // Square (0, 0) lies on this cell of a larger landscape grid. It holds only if the
            // contents have set BoardTerrain; otherwise MakeBoard puts the offset back to (0, 0).
            p.CellOffset = {12, 10};
            p.FigureScale = 5.5f;
            p.RowMargin = 2.0f;
            SoftContacts(p);
            p.Attenuation = 0.05f;
            p.MirrorButtonUp = true;
            p.FarPlane = 300;
            p.GroundClearance = 1.0f;
            p.FollowDistance = 15;
            // The margins count only because this case leaves CameraBox all zero, which makes
            // BuildScene compute the box from the board's centre.
            p.MarginH = 50, p.MarginV = 50;
            p.Light = Light({-20, 100, 65}, white, MakeColorValue(1, 1, 0.95f, 1), white, 80, 30);
            p.AmbientLevel = 0, p.AmbientMinimum = 0;
            break;
        case 5:
            Forced(p, 10, -1, 7, 5);
            p.TableModel = "table2.x";
            p.TableTexture = "bucketi.jpg";
            p.TableNormalMap = "woodn.jpg";
            p.TablePosition = {0, -0.95f, 0.5f};
            p.TableScale = {0.7f, 0.7f, 1.0f};
            p.BoardPosition = {0.7f, 4.16f, 0.5f};
            p.Ground = -3.9f;
            p.PhysicsOff = true;
            p.MirrorButtonUp = true;
            p.Brightness = 130;
            p.Light =
                Light({3, 10, 2}, MakeColorValue(0.8f, 0.8f, 0.5f, 1),
                      MakeColorValue(0.8f, 0.8f, 0.5f, 1), MakeColorValue(1, 1, 0.7f, 1), 10, 9.5f);
            p.AmbientLevel = 50, p.AmbientMinimum = 30;
            break;
        case 6:
            Forced(p, 11, -1, 8, 8);
            p.ShowBoardModel = false;
            p.BoardPosition = {1.35f, 0.8f, 1.35f};
            p.PhysicsOff = true;
            p.Unit = 0.5f;
            p.CellOffset = {27, 27};
            p.LabelScale = 2.0f;
            p.FigureScale = 3.5f;
            p.RowMargin = 0.5f;
            SoftContacts(p);
            p.FarPlane = 300;
            p.GroundClearance = 1.0f;
            p.FollowDistance = 15;
            p.MarginH = 50, p.MarginV = 30;
            p.Light = Light({8, 50, -20}, white, white, white, 120, 60);
            p.AmbientLevel = 80, p.AmbientMinimum = 50;
            break;
        case 7:
            Forced(p, 11, -1, 8, 8);
            p.ShowBoardModel = false;
            p.BoardPosition = {0.16f, -0.05f, 0.16f};
            p.PhysicsOff = true;
            p.Unit = 0.3f;
            p.RowMargin = 0.5f;
            p.CameraBox = Box({-35, 5, -35}, {35, 40, 35});
            // The floor's technique decides the colour (0, 0.5, 0.8) once the
            // scene has its floor; without it the plain colour.
            p.Light = Light({0, 10, 0}, MakeColorValue(0, 0.5f, 1, 1),
                            MakeColorValue(0, 0.5f, 1, 1), white, 50, 12);
            p.AmbientLevel = 150, p.AmbientMinimum = 50;
            break;
        case 8:
            Forced(p, 9, -1, 5, 6);
            p.TableModel = "table.x";
            p.TableTexture = "bstone1.jpg";
            p.TableNormalMap = "bPlatte2.jpg";
            p.TablePosition = {-0.55f, 0.5f, -0.28f};
            p.TableScale = {0.05f, 0.04f, 0.05f};
            p.BoardPosition = {-0.55f, -0.24f, 2.3f};
            p.ModelScale = {0.065f, 0.065f, 0.065f};
            p.PhysicsOff = true;
            p.Unit = 0.25f;
            p.FigureScale = 1.2f;
            p.ClearColour = 0xFF000000;
            p.CameraBox = Box({-30, 0, -30}, {30, 40, 30});
            p.Light = Light({}, torch, torchAmbient, torchSpecular, 20, 10);
            // The blank position passed above is then not written to the light, which would
            // otherwise be moved there at each build.
            p.Light.KeepPosition = true;
            p.AmbientLevel = 40, p.AmbientMinimum = 20;
            break;
        case 9:
            Forced(p, 10, -1, 6, 5);
            p.ShowBoardModel = false;
            p.BoardPosition = {0.1f, -0.875f, 0.1f};
            p.PhysicsOff = true;
            p.Unit = 0.4f;
            p.FigureScale = 2.0f;
            p.RowMargin = 2.0f;
            p.Ground = -1.3f;
            p.ClearColour = 0xFF000000;
            p.FieldOfView = 0.628319f;
            p.CameraBox = Box({-15.5f, 0, -20}, {15.5f, 20, 20});
            p.Light = Light({}, torch, torchAmbient, torchSpecular, 30, 15);
            p.Light.KeepPosition = true;
            p.AmbientLevel = 30, p.AmbientMinimum = 10;
            break;
        case 10:
            Forced(p, 12, -1, 9, 10);
            p.BoardPosition = {-2.2f, -1.06f, 9.5f};
            p.ModelScale = {0.209f, 0.1f, 0.209f};
            p.PhysicsOff = true;
            p.Unit = 0.8f;
            p.FigureScale = 3.0f;
            p.Ground = -1.06f;
            p.Brightness = 170;
            p.FollowDistance = 10;
            p.FieldOfView = 0.314159f;
            p.CameraBox = Box({-50, 0, -55}, {50, 30, 65});
            p.Light = Light({-1, 10, 9.4f}, MakeColorValue(0.7f, 0.7f, 1, 1),
                            MakeColorValue(0.4f, 0.2f, 0.2f, 1), white, 30, 10);
            p.AmbientLevel = 30, p.AmbientMinimum = 10;
            break;
        // No call to Forced here, so design, material and sets all stay the user's.
        default:
            p.Light = Light({-1.0f, 5.0f, 0.5f}, white, white, white, 13, 8);
            p.AmbientLevel = 150, p.AmbientMinimum = 80;
            break;
    }
    return p;
}

namespace {

// Step 1: black over 0.8 s while frames are drawn, at most 5 s of the game clock.
void FadeOut(TEngine& e) {
    e.StartFade(0, 0.8f);
    const std::int64_t start = GameClock().SteadyMilliseconds();
    // The fade advances through the frames drawn here, so the loop must render. The time limit is
    // tested between frames and ends the wait if the fade never reaches full black.
    while (e.GetFadeAlpha() < 1.0f && GameClock().SteadyMilliseconds() - start <= 5000)
        e.RenderFrame();
}

TKamera* CurrentCameraOf(TEngine& e) {
    if (e.CurrentCamera < 0 || e.CurrentCamera >= std::int32_t(e.Cameras.size())) return nullptr;
    return e.Cameras[std::size_t(e.CurrentCamera)];
}

// Turns a failed or empty index into null, so callers need only one test after AddD3DObject.
TD3DObject* MeshAt(TEngine& e, std::int32_t index) {
    return TEngine::IsValidSlot(&e.D3DObjects, index) ? e.D3DObjects[std::size_t(index)] : nullptr;
}

void MakeTable(TEngine& e, const TEnvironmentParams& p) {
    // BuildScene empties TableObject before the contents are made, so a nonzero Id here means the
    // contents have already brought their own table and a second one must not be added.
    if (p.TableModel.empty() || TableObject.Id != 0) return;
    const std::int32_t i = e.AddD3DObject(p.TableModel, p.TablePosition, TD3DVector(0, 0, 0),
                                          p.TableScale, 2, 0, 0, -1.0f, "");
    TD3DObject* table = MeshAt(e, i);
    if (!table) {
        LogLine("BuildEnvironment: no model " + p.TableModel);
        return;
    }
    table->GetObjectInfo(TableObject);
    table->UpdateEffectState();
    table->CastsShadow = true;
    if (!p.TableTexture.empty()) table->LoadTexture(p.TableTexture);
    // The normal-mapping effect is tried only when a map is named. If there is none, or the effect
    // is refused, the table gets plain per-pixel lighting instead, so a missing effect costs the
    // relief but not the table.
    if (!p.TableNormalMap.empty() && table->AddEffect(3, "NormalMappingPointLighting"))
        table->LoadNormalMap(p.TableNormalMap);
    else
        table->AddEffect(2, "PerPixelPointLighting");
}

// The 8 x 8 surface whose cells are the squares, centred at Position.
void MakeSurface(TEngine& e, const TD3DVector& position, float unit) {
    // Each cell is 2.7 units wide: with Unit 0.2 a square measures 0.54 and the whole board 4.32.
    // BuildScene uses the same 2.7 when there is no surface, so the two must change together.
    BoardTerrain = e.AddTerrainFromBitmap("h2.jpg", "", position, 0, 2.7f * unit, 2.7f * unit, 8, 8,
                                          1.0f, 1.0f, true, true, 3);
    if (BoardTerrain < 0) LogLine("BuildEnvironment: no board surface h2.jpg");
}

// Step 23: the design's board model with the surface on its top.
void MakeBoard(TEngine& e, const TEnvironmentParams& p, std::int16_t design) {
    const TBoardDesign& d = BoardDesigns[design];
    if (!p.ShowBoardModel) {
        // The contents were made earlier in BuildScene and may have set BoardTerrain; a plain
        // surface is made only if they did not.
        if (BoardTerrain < 0) {
            MakeSurface(e, p.BoardPosition, BoardLayout.Unit);
            // The landscape's grid offset means nothing on the plain 8 x 8 surface.
            BoardLayout.CellOffset = TPos{0, 0};
        }
        return;
    }
    // These starting values serve when no model loads: the surface then lies at the board position
    // itself, with no box height added.
    TD3DVector h(0, 0, 0);
    float surfaceY = p.BoardPosition.y;
    BoardModel = d.BoardModel.empty()
                     ? -1
                     : e.AddD3DObject(d.BoardModel, p.BoardPosition, TD3DVector(0, 0, 0),
                                      TD3DVector(1, 1, 1), 5, 0, 0, -1.0f, "");
    if (TD3DObject* board = MeshAt(e, BoardModel)) {
        board->SetScaleEx(BoardModelScale, true);
        if (!PerPixelLighting) board->SetMaterial(DefaultMaterial);
        h = board->GetPhysicsBoxSize();
        board->Visible = true;
        if (!d.BoardTexture.empty()) board->LoadTexture(d.BoardTexture);
        // BoardHeight is in the model's own units, so it is scaled before the position and the
        // physics box height are added. With scale 0.03 and position y -0.3, a height of 10 gives
        // 0 plus h.y.
        surfaceY = d.BoardHeight * BoardModelScale.y + p.BoardPosition.y + h.y;
    } else {
        // Reached when the design names no model as well as when loading fails; either way the
        // index ends as -1 and the surface is still made.
        BoardModel = -1;
        LogLine("BuildEnvironment: no board model " + d.BoardModel);
    }
    MakeSurface(e, TD3DVector(p.BoardPosition.x, surfaceY, p.BoardPosition.z), BoardLayout.Unit);
    const TD3DTerrain* surface = BoardSurface();
    if (surface && TableBounds.MinX == 0 && TableBounds.MaxX == 0 && TableBounds.MinY == 0 &&
        TableBounds.MaxY == 0 && TableBounds.MinZ == 0 && TableBounds.MaxZ == 0) {
        // The slab is one unit thick and reaches 100 to each side of the origin, with its top h.y
        // below the lowest point of the surface. Bounds already given by the contents are left
        // alone.
        const float bottom = surface->WorldBox.MinY - h.y;
        TableBounds = MakeBoundingBox(-100, 100, bottom - 1.0f, bottom, -100, 100);
    }
}

// Steps 25 and 26: the square rectangle and the coordinate labels.
void PlaceLabels(TEngine& e) {
    // The rectangle's Y is the world's z. Square (0, 0) has the smallest x and the largest z, so
    // the board runs from MinX to MinX + 8w and from MaxY down to MaxY - 8d.
    const TRect2D& r = BoardLayout.SquareRect;
    const float w = r.MaxX - r.MinX, d = r.MaxY - r.MinY, u = BoardLayout.Unit;
    // With Unit 0.5 and LabelScale 2 the size is 0.25; with the defaults 0.2 and 1 it is 0.05.
    const float size = 0.25f * u * BoardLayout.LabelScale;
    static const std::string map =
        "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";
    // Makes one character as a text of its own. All labels are created even when ShowKO is off and
    // are merely hidden, so they can be shown later without a rebuild.
    auto label = [&](char c, float x, float z, float yaw) {
        const std::int32_t i = e.Add2DText(std::string(1, c), TD3DVector(x, 0.003f, z), size, size,
                                           false, false, false, map, false, 1, 255);
        if (!TEngine::IsValidSlot(&e.Texts2D, i)) return;
        TD2DText& t = *e.Texts2D[std::size_t(i)];
        t.SetRotation(TD3DVector(Pi / 2, yaw, 0));
        t.Visible = GameOptions.ShowKO;
    };
    // Letters run along x, once beyond each end of the board; the far row is turned by Pi so that
    // it reads from the opposite side.
    for (int i = 0; i < 8; ++i) {
        const float x = r.MinX + w / 2 + float(i) * w;
        label(char('A' + i), x, r.MaxY - 8 * d - 0.45f * u, 0);
        label(char('A' + i), x, r.MaxY + 0.45f * u, Pi);
    }
    for (int j = 0; j < 8; ++j) {
        // Counts from the low-z end: '1' sits at MaxY - 7.5d and '8' at MaxY - 0.5d, which is the
        // row of square (0, 0). That square is therefore A8.
        const float z = r.MaxY - 7.5f * d + float(j) * d;
        label(char('1' + j), r.MinX - 0.3f * u, z, 0);
        label(char('1' + j), r.MinX + 8 * w + 0.3f * u, z, Pi);
    }
}

void SetMainLight(TEngine& e, const TMainLight& l) {
    // Needs at least one light source; BuildScene ensures it before calling.
    TLightSource& s = e.LightSources[0];
    s.Enabled = true;
    if (!l.KeepPosition) s.Position = l.Position;
    s.Diffuse = l.Diffuse;
    s.Ambient = l.Ambient;
    s.Specular = l.Specular;
    // The two radii travel in the light's angle fields, so code that reads InnerAngle and
    // OuterAngle of this light gets radii, not angles.
    s.InnerAngle = l.BaseRadius;
    s.OuterAngle = l.MinRadius;
}

// Steps 9 to 33 with a ready device.
void BuildScene(TEngine& e, std::uint8_t env, const TEnvironmentParams& p, std::int16_t design) {
    MainWindowPort& w = MainWindow();
    e.SetFog(false, 0xFFFFFF, 0.0f, 30.0f, true);
    // The old scene's logged objects must go before RecordObjects is set below, which starts the
    // log for the new scene.
    e.RemoveLoggedObjects();
    if (e.LightSources.empty()) e.LightSources.emplace_back();
    // Drops the extra lights but keeps the first with its old values, which environments without a
    // main light of their own, or with KeepPosition, go on using.
    e.LightSources.resize(1);
    e.LightSources[0].LightType = 1;
    e.SetFieldOfView(Pi / 12);
    WorldBox = TBoundingBox{};
    e.RecordObjects = true;
    TKamera* cam = CurrentCameraOf(e);
    if (cam) {
        cam->GroundHeight = 0.0f;
        cam->MaxSpeed = 8.0f;
    }
    AmbientSoundId = -1;
    BoardModel = -1;
    TableObject = TObjectInfo{};
    w.SetBrightnessPosition(170);
    // Runs with the default ambient levels that BuildEnvironment set; a second call near the end
    // picks up the new scene's values.
    SetupLights();
    // The fires are removed by their own indexes, and each slot is cleared at once so that a later
    // build cannot remove some other object that has since taken the index.
    for (std::int32_t& f : FireIds) {
        if (f >= 0) e.RemoveObject(12, f);
        f = -1;
    }
    LightSourceIds.fill(-1);
    TableBounds = TBoundingBox{};
    BoardModelScale = TD3DVector(0.05222f, 0.0523f, 0.05222f);

    // Step 20: the environment's parameters (its objects come with its contents).
    BoardLayout.Unit = p.Unit;
    BoardLayout.CellOffset = p.CellOffset;
    BoardLayout.LabelScale = p.LabelScale;
    BoardModelScale = p.ModelScale;
    FigureScaleFactor = p.FigureScale;
    CapturedRowMargin = p.RowMargin;
    GroundLevel = p.Ground;
    AttenuationFactor = p.Attenuation;
    // Replaces four of the six contact values; the friction values StaticMu and DynamicMu stay as
    // BuildEnvironment set them.
    if (p.SoftContacts) {
        ContactParams.StaticCfm = 0.7f;
        ContactParams.StaticErp = 0.1f;
        ContactParams.DynamicCfm = 0.007f;
        ContactParams.DynamicErp = 0.15f;
    }
    if (p.MirrorButtonUp) w.SetButtonDown(TButton::MirrorBrett, false);
    // This changes the user's option itself, and the build does not turn it on again.
    // BuildEnvironment reads it afterwards to decide whether to destroy the scene physics.
    if (p.PhysicsOff) GameOptions.PhysicsOn = false;
    if (p.Brightness >= 0) w.SetBrightnessPosition(p.Brightness);
    if (p.FieldOfView > 0) e.SetFieldOfView(p.FieldOfView);
    if (cam) {
        cam->GroundHeight = p.GroundClearance;
        cam->MaxSpeed = p.FollowDistance;
    }
    if (p.BoxFromBoard) {
        const TD3DVector& b = p.BoardPosition;
        WorldBox =
            MakeBoundingBox(b.x + p.CameraBox.MinX, b.x + p.CameraBox.MaxX, b.y + p.CameraBox.MinY,
                            b.y + p.CameraBox.MaxY, b.z + p.CameraBox.MinZ, b.z + p.CameraBox.MaxZ);
    } else {
        WorldBox = p.CameraBox;
    }
    // The field is 64 bits wide so that opaque black, 0xFF000000, stays positive and passes this
    // test; in a signed 32-bit field it would be negative and look like "leave it".
    if (p.ClearColour >= 0) e.ClearColour = D3DCOLOR(p.ClearColour);
    if (p.SetsMainLight) {
        // Works on a copy because p is const and the radius may be adjusted: environment 8 uses 19
        // instead of 20 without per-pixel lighting.
        TMainLight light = p.Light;
        if (env == 8 && !PerPixelLighting) light.BaseRadius = 19;
        SetMainLight(e, light);
    }
    AmbientLevel = p.AmbientLevel;
    AmbientMinimum = p.AmbientMinimum;
    // Must come after the parameters and before MakeTable and MakeBoard, which look at
    // TableObject, BoardTerrain and TableBounds to see what is still needed.
    MakeEnvironmentContents(e, env);

    BoardBaseHeight = p.BoardPosition.y;
    MakeTable(e, p);
    MakeBoard(e, p, design);

    TD3DTerrain* surface = BoardSurface();
    const float u = BoardLayout.Unit;
    if (surface) {
        surface->MarkedMaterial =
            MakeMaterial(Grey(0.8f), Grey(0.5f), Grey(0.5f), MakeColorValue(0, 0, 0, 1), 10);
        surface->SortCells();
        // CellOffset is read from BoardLayout and not from p, because MakeBoard may have set it
        // back to (0, 0).
        BoardLayout.SquareRect = surface->GetCellRect(BoardLayout.CellOffset);
    } else {
        // No surface: the squares' places all the same, round BoardPosition.
        const float s = 2.7f * u;
        const TD3DVector& b = p.BoardPosition;
        BoardLayout.SquareRect = TRect2D{b.x - 3 * s, b.x - 4 * s, b.z + 4 * s, b.z + 3 * s};
    }
    PlaceLabels(e);

    const TRect2D& r = BoardLayout.SquareRect;
    const float w8 = r.MaxX - r.MinX, d8 = r.MaxY - r.MinY;
    // The board's centre lies four squares in from the corner of square (0, 0); the example above
    // gives back -0.5 and 3. Its y stays 0 if no ground is found there.
    TD3DVector c(r.MinX + 4 * w8, 0, r.MaxY - 4 * d8);
    float ground = 0;
    if (e.GetGroundHeight(ground, TEngine::AllKinds, c.x, c.z, 0, 0)) c.y = ground;
    const bool zero = WorldBox.MinX == 0 && WorldBox.MinY == 0 && WorldBox.MinZ == 0 &&
                      WorldBox.MaxX == 0 && WorldBox.MaxY == 0 && WorldBox.MaxZ == 0;
    // An all-zero box stands for "not given", so it is computed round the centre here.
    if (zero) {
        // The reach grows with the square root of Unit, r2 being the shorter one for the high-z
        // side. With Unit 1 and both margins 50, r1 is about 64.5 and r2 about 55.9, so the box
        // spans 114.5 to either side in x and rises to 250.
        const float r1 = 25 * std::sqrt(u / 0.15f), r2 = 25 * std::sqrt(u / 0.2f);
        const float h = p.MarginH, v = p.MarginV;
        WorldBox = MakeBoundingBox(c.x - r1 - h, c.x + r1 + h, 0.2f, 200 * u + v, c.z - r1 - h,
                                   c.z + r2 + h);
    }
    e.CenterCameraOn(1, &c, 0.1f, 1000.0f, -1);
    ArrangeCapturedFigures();
    SetupLights();
    e.SetFarPlane(p.FarPlane);
    ResetCameraView();
    // Undoes the black left by FadeOut, under the same option; the two conditions must agree or
    // the picture could stay dark.
    if (GameOptions.GrafikMode) e.StartFade(0, -0.15f);
}

}  // namespace

// Without a ready device the scene variables, the Environment option and the check sound are still
// set and only BuildScene is skipped. The engine pointer may be null then, so it is used only
// under ready or after a test.
void BuildEnvironment(std::uint8_t env, bool firstBuild) {
    TEngine* e = GameEngine;
    const bool ready = DeviceReady();
    if (ready && GameOptions.GrafikMode) FadeOut(*e);
    // Set after the fade, so the fading frames are still drawn under the old environment's number.
    GameOptions.Environment = env;
    const TEnvironmentParams p = EnvironmentParams(env);
    // ForcedDesign: the scene's own values where it names them.
    const std::int16_t design = p.Design >= 0 ? p.Design : GameOptions.TexBrett;
    const std::int16_t material = p.Material >= 0 ? p.Material : GameOptions.TexFig;
    // The sign is tested before the cast, since -1 as an unsigned byte would become set 255.
    // Environment 5, for instance, forces design 10 and sets 7 and 5 but takes the material from
    // TexFig.
    const std::uint8_t setWhite = p.SetWhite >= 0 ? std::uint8_t(p.SetWhite) : GameOptions.SetFigW;
    const std::uint8_t setBlack = p.SetBlack >= 0 ? std::uint8_t(p.SetBlack) : GameOptions.SetFigS;

    BoardLayout.Unit = 0.2f;
    BoardLayout.CellOffset = TPos{0, 0};
    BoardLayout.LabelScale = 1.0f;
    AmbientLevel = 100;
    AmbientMinimum = 50;
    // Forgets the old surface, so that MakeBoard can tell whether the new contents supplied one.
    BoardTerrain = -1;
    FigureScaleFactor = 1.0f;
    CapturedRowMargin = 0;
    AttenuationFactor = 0.5f;
    GroundLevel = -6.4f;
    ContactParams.StaticMu = 0.4f;
    ContactParams.StaticErp = 0.6f;
    ContactParams.StaticCfm = 0.1f;
    ContactParams.DynamicMu = 1.0f;
    ContactParams.DynamicErp = 0.2f;
    ContactParams.DynamicCfm = 0.000001f;
    // Copies the sound's index as it stands now, so the check sounds must have their indexes
    // before the build.
    switch (env) {
        case 6:
        case 7:
            CheckSound = Check2Sound;
            break;
        case 8:
        case 9:
            CheckSound = Check3Sound;
            break;
        case 10:
            CheckSound = Check5Sound;
            break;
        default:
            CheckSound = Check1Sound;
            break;
    }

    if (ready) {
        // Recording is switched off on failure too, or objects made later would be logged as part
        // of this scene and removed with it. The exception goes on to the caller, and the steps
        // below are skipped.
        try {
            BuildScene(*e, env, p, design);
        } catch (...) {
            e->RecordObjects = false;
            throw;
        }
        e->RecordObjects = false;
    }
    // On the first build the chosen design, material and sets are not applied here.
    if (!firstBuild) ApplyBoardDesign(design, material, setWhite, setBlack, false);
    // Comes after BuildScene, which may have switched the option off for this environment.
    if (!GameOptions.PhysicsOn) DestroyScenePhysics();
    UpdateBoardCoordinates();
    // The old scene's textures and effects that nothing of the new one
    // shares, and the fixed-function programs of the scene before it.
    if (e) {
        // Must follow ApplyBoardDesign: by then the new scene and its pieces hold their textures
        // and effects, so what is unused belongs to the old one.
        e->ReleaseSceneTextures();
        e->FreeUnusedEffects();
        D3D9FreeUnusedPrograms(e->Device);
    }
    // What the old scene and the build's own work freed goes back to the
    // system: glibc keeps freed memory in its arenas otherwise, and the next
    // scene's pieces seldom fit the holes. (The first frame's uploads free
    // the textures' memory copies; the device gives those back after it.)
    ReturnFreedMemory();
}

}  // namespace game
