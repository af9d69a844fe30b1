// The landscapes 4 and 6, whose terrain is the board surface, and the space
// scene 7.
#include "game/envcontents_landscape.h"

#include <string>

#include "engine3d/core/engine.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/terrain.h"
#include "game/envcontents_scenery.h"
#include "game/environment.h"
#include "game/gamelog.h"

namespace game {

namespace {

constexpr float Pi = 3.14159265f;
constexpr TTechnique PP = TTechnique::PP, PP2 = TTechnique::PP2, PP3 = TTechnique::PP3,
                     NM = TTechnique::NM;
// Serves as the zero rotation, velocity and acceleration too, not just as a position.
const TD3DVector Origin(0, 0, 0);
const D3DCOLORVALUE White = MakeColorValue(1, 1, 1, 1);

// Short form for the scene tables; a colour written with three numbers gets alpha 1.
D3DCOLORVALUE C(float r, float g, float b, float a = 1) {
    return MakeColorValue(r, g, b, a);
}

// A rotation in radians about the vertical axis alone: Yaw(Pi) turns a model to face the other
// way.
TD3DVector Yaw(float y) {
    return TD3DVector(0, y, 0);
}

TD3DVector Plus(const TD3DVector& a, const TD3DVector& b) {
    return TD3DVector(a.x + b.x, a.y + b.y, a.z + b.z);
}

// One standard particle system: the fields the scenes fill, all others 0.
struct TStdParticles {
    // The scenes fill this record by position, without naming the members, so their order is fixed
    // by those lists. A member inserted in the middle would shift the numbers after it into the
    // wrong fields.
    const char* Texture;
    std::uint8_t Mode;
    TD3DVector Position;
    float Spread;
    TD3DVector MinVelocity, MaxVelocity, Acceleration;
    float Rate, Life;
    std::int32_t MaxCount;
    float StartSize, StartHeight, EndSize, EndHeight;
    D3DCOLORVALUE Start, End;
};

void AddStdParticles(TEngine& e, const TStdParticles& p) {
    TParticleSettings s{};
    s.EmitterPos = p.Position;
    s.EmitRadius = p.Spread;
    s.MinVelocity = p.MinVelocity;
    s.MaxVelocity = p.MaxVelocity;
    s.Acceleration = p.Acceleration;
    s.EmitRate = p.Rate;
    s.ParticleLife = p.Life;
    s.MaxParticles = p.MaxCount;
    // Element 0 takes the size and element 1 the height: the small volcanoes' smoke starts at 10
    // by 30 and ends at 5 by 5.
    s.StartSize[0] = p.StartSize, s.StartSize[1] = p.StartHeight;
    s.EndSize[0] = p.EndSize, s.EndSize[1] = p.EndHeight;
    s.StartColor = p.Start;
    s.EndColor = p.End;
    e.AddParticleStd(s, 3, p.Texture, p.Mode);
}

// Takes the record by value, so that one constant record can be placed at several points without
// being changed.
void AddStdParticlesAt(TEngine& e, TStdParticles p, const TD3DVector& position) {
    p.Position = position;
    AddStdParticles(e, p);
}

// The landscape that is the board surface; -1 with a log line when its
// height map does not load (the build then makes the plain surface).
TD3DTerrain* MakeLandscape(TEngine& e, const char* heightMap, const char* texture,
                           const TD3DVector& position, float spacingX, float spacingZ,
                           std::int32_t step, float repeats) {
    // The slot is stored in BoardTerrain first, and BoardSurface is then asked for the terrain
    // itself. One step and one repeat count serve both directions. The function may return null,
    // so callers test the result before using it.
    BoardTerrain = e.AddTerrainFromBitmap(heightMap, texture, position, 0.05f, spacingX, spacingZ,
                                          step, step, repeats, repeats, false, true, 5);
    TD3DTerrain* land = BoardSurface();
    if (!land) {
        BoardTerrain = -1;
        LogLine(std::string("MakeEnvironmentContents: no landscape ") + heightMap);
    }
    return land;
}

void MakeSky(TEngine& e, const char* texture, float repeats) {
    e.AddSkyDome(texture);
    // The dome is tested before use, since it may be null; one repeat count goes to both
    // directions.
    if (e.SkyDome) e.SkyDome->SetTextureScale(repeats, repeats);
}

// The point of the landscape below (x, z); (x, -6, z) without a landscape.
TD3DVector SurfacePoint(float x, float z) {
    // Must be called after MakeLandscape, which sets the board surface. The height -6 is the
    // starting value and also the answer without a landscape, so the trees that use it still get a
    // position.
    const TD3DVector p(x, -6, z);
    const TD3DTerrain* land = BoardSurface();
    return land ? land->GetSurfacePoint(p) : p;
}

void MakeEnvironment4(TEngine& e) {
    const D3DCOLORVALUE blue = C(0.5f, 0.5f, 1);
    // The order of the lights counts, because the models refer to them by number. The crystals
    // stand under lights 0, 1 and 2 and name those in their Slots, while the camp fire names light
    // 3, the yellow one close to it.
    AddExtraLights(e, {{{-4, 10, -60}, blue, blue, White, 50, 5, 50},
                       {{15, 10, 55}, blue, blue, White, 50, 5, 50},
                       {{-42, 10, 11.4f}, blue, blue, White, 50, 5, 50},
                       {{18, 0, -33}, C(0.7f, 0.7f, 0), C(1, 0.7f, 0), White, 20, 5, 13}});
    if (TD3DTerrain* land =
            MakeLandscape(e, "amap2.bmp", "veg004.jpg", {0, -6.5f, 0}, 0.8f, 1.0f, 4, 10)) {
        // The ground gets the camp fire's light in slot 1, so AddExtraLights has to run before
        // this.
        land->LightIndices[1] = LightSourceIds[3];
        // The board's cells and a ring of one cell round them take the
        // texture as cells of their own.
        const std::int32_t texture = e.LoadTexture("veg004.jpg", false, -1);
        // Ten columns by ten rows: columns 12 to 19 and rows 10 to 17 are the 64 squares, and the
        // lines at 11 and 20, 9 and 18 form the ring.
        for (std::int32_t col = 11; col <= 20; ++col)
            for (std::int32_t row = 9; row <= 18; ++row)
                land->SetCellData(TPos{col, row}, -1, texture, -1, -1, -1, -1, -1);
    }
    // The four sets put the extra lights 0 to 3 into light slot 1. A model takes the set of a
    // light near it: the mountain at z -78 uses s1, whose light stands at z -60, and the one at x
    // -50 uses s3, with its light at x -42.
    const auto s1 = Slots({{1, 0}}), s2 = Slots({{1, 1}}), s3 = Slots({{1, 2}}),
               s4 = Slots({{1, 3}});
    // Named initialisers must keep the member order of TSceneryRow, and a field left out gets that
    // struct's default. A new row may therefore leave fields out but not reorder them.
    MakeSceneryRows(e, {{.Model = "stones3.x",
                         .Position = {32, 2, 41},
                         .Rotation = Yaw(0.9f),
                         .Scale = S(0.08f),
                         .Technique = PP2,
                         .Slots = s2,
                         .NoShadow = true},
                        {.Model = "stone2.x",
                         .Position = {-20, -6.5f, 26},
                         .Rotation = {1.57f, 1.57f, 0.2f},
                         .Scale = S(1),
                         .Technique = PP,
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = {0.1f, 0.24f, 0.1f}},
                        {.Model = "ftree.x",
                         .Position = {-34.5f, -3, 3.36f},
                         .Rotation = {0, 1.5f, 1.57f},
                         .Scale = {3, 5, 3},
                         .Technique = PP,
                         .NoShadow = true,
                         .StaticBox = true},
                        {.Model = "crate.x",
                         .Position = {4, -4.7f, -35},
                         .Rotation = Yaw(0.9f),
                         .Scale = S(0.07f),
                         .Technique = PP3,
                         .Slots = Slots({{1, 3}, {2, 0}})},
                        {.Model = "crystal.x",
                         .Position = {15, -3, 55},
                         .Rotation = Origin,
                         .Scale = S(1),
                         .Texture = "glass2.jpg",
                         .Technique = PP,
                         .Slots = Slots({{0, 1}}),
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = S(0.2f)},
                        {.Model = "crystal.x",
                         .Position = {-4, 0.1f, -60},
                         .Rotation = Origin,
                         .Scale = S(1),
                         .Texture = "glass2.jpg",
                         .Technique = PP,
                         .Slots = Slots({{0, 0}}),
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = S(0.2f)},
                        {.Model = "crystal.x",
                         .Position = {-42, 1.6f, 11.4f},
                         .Rotation = {-0.5f, -1, 0},
                         .Scale = S(1),
                         .Texture = "glass2.jpg",
                         .Technique = PP,
                         .Slots = Slots({{0, 2}}),
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = {0.15f, 0.2f, 0.15f}},
                        {.Model = "berg2.x",
                         .Position = {0, -9, -78},
                         .Rotation = Origin,
                         .Scale = S(1),
                         .Texture = "berg.jpg",
                         .Technique = PP2,
                         .Slots = s1,
                         .StaticBox = true,
                         .ScaleThen = {1.5f, 0.8f, 0.5f}},
                        {.Model = "berg2.x",
                         .Position = {-50, -12, 0},
                         .Rotation = Yaw(Pi),
                         .Scale = S(1),
                         .Texture = "berg.jpg",
                         .Technique = PP2,
                         .Slots = s3,
                         .StaticBox = true,
                         .ScaleThen = {0.2f, 1, 4}},
                        {.Model = "felsen.x",
                         .Position = {4, -30, 65},
                         .Rotation = Yaw(Pi / 8),
                         .Scale = S(1),
                         .Texture = "berg.jpg",
                         .Technique = PP2,
                         .Slots = s2,
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = {2, 0.5f, 0.6f}},
                        {.Model = "felsen.x",
                         .Position = {57, -6, -30},
                         .Rotation = Origin,
                         .Scale = S(1),
                         .Texture = "berg.jpg",
                         .Technique = PP,
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = {0.3f, 0.2f, 1}},
                        {.Model = "felsen.x",
                         .Position = {-40, -9, 70},
                         .Rotation = Yaw(-0.2f),
                         .Scale = S(1),
                         .Texture = "berg.jpg",
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = {0.8f, 0.2f, 0.3f}},
                        {.Model = "campfire.x",
                         .Position = {18, -6.2f, -35},
                         .Rotation = Origin,
                         .Scale = S(1),
                         .Technique = PP2,
                         .Slots = s4,
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = S(0.6f)},
                        {.Model = "baum.x",
                         .Position = {-10, 7, -34.7f},
                         .Rotation = {0.4f, 0, -0.5f},
                         .Scale = S(0.7f),
                         .Texture = "bark01.jpg",
                         .Technique = PP,
                         .NoShadow = true,
                         .StaticBox = true,
                         .ScaleThen = S(0.6f)}});
    // The camp fire's flames.
    AddStdParticles(e, {"burning4.tga", 13, {18, -6, -36}, 1, {-0.1f, 0.1f, -0.1f},
                        {0.1f, 0.2f, 0.1f}, {0, 8, 0}, 8, 1.5f, 50, 2, 2, 10, 20,
                        C(1, 1, 0), C(1, 1, 0.5f, 0.2f)});
    // A and B are opposite corners and need not be sorted: in the last area x runs from -14 down
    // to -42. The four areas lie round the board, and none of their rectangles reaches into x -14
    // to 18, z -40 to 30.
    const struct {
        TD3DVector A, B;
        float W, H;
    } grass[] = {{{-40, -4, 30}, {30, -4, 57}, 10, 5},
                 {{-50, -4, -50}, {50, -4, -40}, 10, 3},
                 {{18, -4, -14}, {46, -4, 25}, 10, 7},
                 {{-14, -4, -13}, {-42, -4, 24}, 10, 7}};
    for (const auto& g : grass) {
        const std::int32_t i = e.AddImageArray(g.A, g.B, {0.02f, 0, 0.02f}, 8, 8,
                                               D3DXVECTOR2(g.W, g.H), 22, "grass1.tga",
                                               0xA078F078, 0.1f, 0.1f, 0.0f);
        // An array that could not be made is passed over, and the remaining areas still get their
        // grass.
        if (!TEngine::IsValidSlot(&e.ImageArrays, i)) continue;
        TImageArray& a = *e.ImageArrays[std::size_t(i)];
        a.SetTextureScale(3, 1);
        a.AddEffect(2, TechniqueName(PP));
    }
    // Three of these trees take their height from the landscape through SurfacePoint, so the
    // terrain must already stand. The others have fixed heights and would need new ones if the
    // height map changed.
    MakeSceneryRows(e, {{.Model = "monstertree.x",
                         .Position = {-20, -5.5f, 45},
                         .Rotation = Yaw(-0.7f),
                         .Scale = S(1),
                         .Technique = PP,
                         .NormalMap = "t1_nr.jpg",
                         .NoShadow = true,
                         .NormalMapFirst = true,
                         .ScaleThen = S(0.1f)},
                        {.Model = "tree09.x",
                         .Position = {-35, -4, 30},
                         .Rotation = {0, 2.5f, 0.2f},
                         .Scale = S(1),
                         .NoShadow = true,
                         .ScaleThen = S(6)},
                        {.Model = "tree09.x",
                         .Position = SurfacePoint(25, 56),
                         .Rotation = Yaw(Pi / 5),
                         .Scale = S(1),
                         .NoShadow = true,
                         .ScaleThen = S(5)},
                        {.Model = "tree09.x",
                         .Position = SurfacePoint(32, -20),
                         .Rotation = Yaw(-Pi / 5),
                         .Scale = S(1),
                         .NoShadow = true,
                         .ScaleThen = S(5)},
                        {.Model = "tree03.x",
                         .Position = SurfacePoint(35, 28),
                         .Rotation = {0, -2.2f, 0.5f},
                         .Scale = S(1),
                         .NoShadow = true,
                         .ScaleThen = S(6)}});
    MakeSky(e, "skyb3.jpg", 12);
    // Slow specks over a wide area round the board. A rate of 3 and a life of 10 keep about 30 of
    // them going, below the limit of 50; a higher rate or longer life needs a higher limit.
    AddStdParticles(e, {"particle3.tga", 13, {0, -6, 0}, 100, {-2, 1, -2}, {2, 2, 2}, Origin, 3,
                        10, 50, 2, 2, 1, 1, C(1, 1, 0, 0.5f), C(1, 1, 1, 0.2f)});
    // Sparks above the camp fire. With an upward speed of 20, an acceleration of -5 and a life of
    // 0.6 the fastest rise by 12 - 0.9, about 11, before they vanish.
    AddStdParticles(e, {"shine2.tga", 13, {18, -4, -35}, 1, {-4, 5, -4}, {4, 20, 4}, {0, -5, 0},
                        3, 0.6f, 10, 0.6f, 0.6f, 1, 1, C(1, 1, 0), C(1, 1, 0, 0.1f)});
}

// A scenery object with a light of its own (ambient, diffuse and specular
// one colour each) at its position plus Offset, in its slot 0.
void LitScenery(TEngine& e, const TSceneryRow& row, const TD3DVector& offset,
                const D3DCOLORVALUE& colour, const D3DCOLORVALUE& specular, float base, float min,
                float radius) {
    // Without a mesh the light is still made, at the row's position plus the offset. The volcano
    // at (-120, 1, 50) with the offset (10, 15, 0) puts it at (-110, 16, 50).
    TD3DObject* o = MeshOf(e, MakeScenery(e, row));
    const TD3DVector at = Plus(o ? o->GetPosition() : row.Position, offset);
    const std::int32_t light = e.AddLightSource(at, colour, colour, specular, base, min, radius, 1);
    // The index exists only once the light has been added, so the object gets it last.
    if (o) o->LightIndices[0] = light;
}

void MakeEnvironment6(TEngine& e) {
    TD3DTerrain* land =
        MakeLandscape(e, "amap1.bmp", "sandw.jpg", {10, -0.1f, -20}, 1.6f, 1.6f, 2, 8);
    // The landscape may be missing, in which case the rest of the scene is still built; hence the
    // test here and again where its light is set.
    if (land) {
        land->SetQuadTree(2, 0);
        land->LoadNormalMap("dirtb.jpg");
    }
    // Held in a variable because its position also places the eruption, 10 higher at (-120, 11,
    // 50). Moving the volcano moves its light and its particles with it.
    const TSceneryRow volcano{.Model = "vulkan.x",
                              .Position = {-120, 1, 50},
                              .Rotation = Origin,
                              .Scale = {0.5f, 0.25f, 0.5f},
                              .Texture = "cage.jpg",
                              .Technique = PP};
    const D3DCOLORVALUE glow = C(1, 0.8f, 0);
    LitScenery(e, volcano, {10, 15, 0}, glow, glow, 20, 20, 15);
    // Thrown up at 25 to 35 against an acceleration of -10 for a life of 5: the slowest are back
    // at their starting height when they end, the fastest still 50 above it. Meanwhile they shrink
    // from 50 to 1.
    AddStdParticles(e, {"flmglint.tga", 1, Plus(volcano.Position, {0, 10, 0}), 3, {-5, 25, -5},
                        {5, 35, 5}, {0, -10, 0}, 2, 5, 100, 50, 50, 1, 1, C(1, 1, 0.5f, 0.5f),
                        C(0.2f, 0, 0)});
    // Each base carries its own light 20 above it, so the first one shines from (10, 28, -140).
    // The bases differ in scale, light colour and the three light numbers; model and technique are
    // shared.
    const struct {
        TD3DVector Position, Rotation, Scale;
        D3DCOLORVALUE Light;
        float Base, Min, Radius;
    } bases[] = {{{10, 8, -140}, Yaw(Pi / 2), {0.02f, 0.05f, 0.3f}, White, 100, 30, 100},
                 {{120, 7, 0}, Yaw(-Pi / 2), {0.3f, 0.05f, 0.05f}, C(1, 1, 0.2f), 80, 30, 80},
                 {{-20, 4, 85}, Yaw(Pi), {0.2f, 0.07f, 0.08f}, C(1, 0.2f, 0.2f), 80, 30, 80}};
    for (const auto& b : bases)
        LitScenery(e,
                   {.Model = "stbase.x",
                    .Position = b.Position,
                    .Rotation = b.Rotation,
                    .Scale = S(1),
                    .Technique = PP,
                    .ScaleThen = b.Scale},
                   {0, 20, 0}, b.Light, White, b.Base, b.Min, b.Radius);
    // The one light this scene passes to AddExtraLights, so number 0 in the Slots below and
    // LightSourceIds[0] both mean this light. Adding another in front of it would change what they
    // refer to.
    AddExtraLights(e, {{{40, 14, 76}, C(0.8f, 0.8f, 1), C(0.7f, 0.7f, 1), White, 60, 30, 60}});
    const auto s1 = Slots({{0, 0}});
    MakeScenery(e, {.Model = "mbt.x",
                    .Position = {40, 4, 76},
                    .Rotation = Origin,
                    .Scale = {6, 3, 6},
                    .Technique = PP,
                    .Slots = s1});
    // The spin is set on the mesh itself, so it is skipped when there is none. The model hangs at
    // height 13, just under the light at 14.
    if (TD3DObject* ufo = MeshOf(e, MakeScenery(e, {.Model = "ufo.x",
                                                    .Position = {40, 13, 76},
                                                    .Rotation = {-Pi / 2, 0, 0},
                                                    .Scale = S(0.08f),
                                                    .Texture = "env3.jpg",
                                                    .Technique = PP,
                                                    .Slots = s1})))
        ufo->SetRotationAnimation(TD3DVector(0, 1, 0), Origin);
    // The ground takes the same light in slot 1, which is why this line follows AddExtraLights.
    if (land) land->LightIndices[1] = LightSourceIds[0];
    // Velocities and acceleration are zero, so these images stay where they appear, within 3 of
    // the light, and only grow from 20 by 20 to 50 by 30 during their life of 2.
    AddStdParticles(e, {"shine3.tga", 13, {40, 14, 76}, 3, Origin, Origin, Origin, 10, 2, 50, 20,
                        20, 50, 30, C(0.8f, 0.8f, 1, 0.5f), C(1, 1, 0.7f)});
    PlayLoopingSound(e, "vulkan.wav");
    // Alpha runs from 0 to 0.6, so the smoke fades in while it drifts along x. At a speed of 10 to
    // 15 and a life of 20 it covers 200 to 300 units, and about 100 puffs exist at once, half the
    // limit.
    AddStdParticles(e, {"smoke2.tga", 1, {-110, 6, 10}, 50, {10, 0.1f, 0}, {15, 0.2f, 0}, Origin,
                        5, 20, 200, 20, 20, 25, 25, C(1, 0.5f, 0.5f, 0), C(1, 0.5f, 0.5f, 0.6f)});
    // The shared record for the three small volcanoes; its position is replaced by
    // AddStdParticlesAt. The upward acceleration of 20 lifts the smoke by about 12 in its life of
    // 1.1.
    const TStdParticles smoke{"burning4.tga", 1, Origin, 0.5f, {-1, 0, -1}, {1, 0, 1}, {0, 20, 0},
                              6, 1.1f, 50, 10, 30, 5, 5, C(1, 1, 0, 0.8f), C(0, 0, 0.2f, 0)};
    // One point serves for both the model and its smoke, so the two cannot drift apart when a
    // volcano is moved.
    for (const TD3DVector at :
         {TD3DVector(-50, 1.4f, -18), TD3DVector(-40, 3.5f, 20), TD3DVector(-30, 3.5f, -65)}) {
        MakeScenery(e, {.Model = "vulksmall.x",
                        .Position = at,
                        .Rotation = Origin,
                        .Scale = S(0.06f),
                        .Texture = "sandw.jpg",
                        .Technique = NM,
                        .NormalMap = "dirtb.jpg",
                        .NormalMapFirst = true});
        AddStdParticlesAt(e, smoke, at);
    }
    // Made directly and not through MakeSky, because this dome also gets a grey tint and a slow
    // rotation.
    e.AddSkyDome("border7.jpg");
    if (TD3DSkyDome* sky = e.SkyDome) {
        sky->SetTextureScale(10, 10);
        sky->SetColor(0xFFA0A0A0);
        sky->SetRotationSpeed(0.02f);
    }
}

// The space station's animated screens: frame record (8; 4, 4, 1, Speed).
void AddScreen(TEngine& e, const char* texture, std::int32_t speed, const TD3DVector& position,
               const TD3DVector& rotation, float size) {
    // Apart from the texture, the speed is the one value of the record that differs between the
    // screens. The size is passed twice, so a screen is square.
    TAnimInfo a;
    a.Kind = 8, a.V1 = 4, a.V2 = 4, a.V3 = 1, a.V4 = speed;
    a.TextureName = texture;
    a.A = 0, a.B = 0;
    e.AddImageAnim(position, rotation, a, size, size, 0, 0, false, false, false, 1, 0, 1, 1,
                   0xFFFFFFFF);
}

void MakeEnvironment7(TEngine& e) {
    // Shared by the two env31.x parts, which face each other at z 8.5 and, turned by Pi, at z
    // -8.5. They need the same scale to match.
    const TD3DVector part(0.12f, 0.08f, 0.12f);
    MakeSceneryRows(e, {{.Model = "env3.x",
                         .Position = {0, 0.25f, 0},
                         .Rotation = Origin,
                         .Scale = {0.1f, 0.07f, 0.1f},
                         .Technique = PP,
                         .NoShadow = true},
                        {.Model = "env31.x",
                         .Position = {0, 0.25f, 8.5f},
                         .Rotation = Origin,
                         .Scale = part,
                         .Texture = "env31.jpg",
                         .Technique = PP,
                         .NoShadow = true},
                        {.Model = "env31.x",
                         .Position = {0, 0.25f, -8.5f},
                         .Rotation = Yaw(Pi),
                         .Scale = part,
                         .Texture = "env32.jpg",
                         .Technique = PP,
                         .NoShadow = true},
                        {.Model = "env32.x",
                         .Position = {0.1f, -0.12f, 0},
                         .Rotation = Origin,
                         .Scale = {0.13f, 0.07f, 0.13f},
                         .Technique = PP,
                         .Pickable = true}});
    // The floor: the physics' table slab, and its technique decides the
    // main light's colour.
    TD3DObject* floor = MeshOf(e, MakeScenery(e, {.Model = "env3c.x",
                                                  .Position = {0, -0.04f, 0},
                                                  .Rotation = Origin,
                                                  .Scale = {0.1f, 0.01f, 0.1f},
                                                  .Technique = NM,
                                                  .NormalMap = "floor2b.jpg",
                                                  .IfAccepted = true,
                                                  .NoShadow = true,
                                                  .Pickable = true}));
    // The table's bounds come from the floor's world box, so changing the floor's position or
    // scale also changes the physics' table. Without a floor they stay as they were.
    if (floor) TableBounds = floor->WorldBox;
    // An empty effect list means that the floor did not get its technique; the main light's colour
    // below depends on this.
    const bool lit = floor && !floor->Effects.empty();
    AddScreen(e, "env33.jpg", 1, {-1.3f, 0.6f, 8.6f}, Origin, 0.6f);
    AddScreen(e, "env34.jpg", 4, {2.7f, 0.55f, 8.6f}, Origin, 1);
    // Screens at negative z are turned by half a turn compared with those at positive z, so that
    // they face the middle of the room.
    AddScreen(e, "env34.jpg", 4, {-2.7f, 0.55f, -8.6f}, Yaw(Pi), 1);
    AddScreen(e, "env35.jpg", 1, {-7.5f, 1, 4.3f}, Yaw(-1), 2);
    // 2.14159 is Pi - 1: this screen is the one at x -7.5, with its yaw of -1, turned by half a
    // turn for the opposite side.
    AddScreen(e, "env36.jpg", 1, {7.2f, 1, -4.2f}, Yaw(2.14159f), 2);
    AddScreen(e, "env37.jpg", 4, {1.3f, 0.6f, -8.5f}, Yaw(-Pi), 0.6f);
    // Turn is the rotation animation about each axis; the station turns at a fifth of the speed of
    // the two sailing ships.
    const struct {
        const char *Model, *Skin;
        TD3DVector Position, Turn;
    } ships[] = {{"ssail.md2", "ssail.jpg", {-8, 6, 40}, {0, 1, 0}},
                 {"ssail.md2", "ssail.jpg", {5, 5, -40}, {0, 1, 0}},
                 {"stbase.md2", "stbase.jpg", {5, 3, 40}, {0, 0.2f, 0}}};
    for (const auto& s : ships) {
        const std::int32_t i = e.AddMD2Object(s.Model, s.Skin, s.Position, Origin, 0.01f, 5);
        // A ship that does not load costs a log line and is left out; the loop goes on, and the
        // slot is not touched.
        if (!TEngine::IsValidSlot(&e.MD2Objects, i)) {
            LogLine(std::string("MakeEnvironmentContents: no model ") + s.Model);
            continue;
        }
        TD3DMD2& ship = *e.MD2Objects[std::size_t(i)];
        ship.SetRotationAnimation(s.Turn, Origin);
        ship.SetSpecular(false);
    }
    // These two distant models lose their specular light like the ships above, and one that did
    // not load is passed over.
    for (const TSceneryRow& r : {TSceneryRow{.Model = "spacefreighter.x",
                                             .Position = {-50, 4, 35},
                                             .Rotation = Yaw(0.2f),
                                             .Scale = S(2),
                                             .Texture = "env32.jpg"},
                                 TSceneryRow{.Model = "sfplanet.x",
                                             .Position = {-60, 9, -70},
                                             .Rotation = Yaw(-1),
                                             .Scale = S(1),
                                             .Texture = "black12.jpg"}})
        if (TD3DObject* o = MeshOf(e, MakeScenery(e, r))) o->SetSpecular(false);
    MakeSky(e, "skyb3.jpg", 15);
    PlayLoopingSound(e, "space.wav");
    // Changes the existing main light instead of adding one, so light 0 must have been made before
    // the contents.
    TLightSource& main = e.LightSources[0];
    // Ambient and diffuse get the same blue, a little weaker (0.8 instead of 1) when the floor
    // carries its technique.
    main.Diffuse = main.Ambient = lit ? C(0, 0.5f, 0.8f) : C(0, 0.5f, 1);
    main.Specular = White;
}

}  // namespace

bool MakeLandscapeContents(TEngine& e, std::uint8_t env) {
    // True means that the number belongs to these scenes, not that each model in them loaded. For
    // the others, 5 included, False lets MakeEnvironmentContents go on to the torch rooms.
    switch (env) {
        case 4:
            MakeEnvironment4(e);
            return true;
        case 6:
            MakeEnvironment6(e);
            return true;
        case 7:
            MakeEnvironment7(e);
            return true;
        default:
            return false;
    }
}

}  // namespace game
