// The torch rooms 8 and 9 and the candle room 10.
#include "game/envcontents_torchrooms.h"

#include <string>

#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/models.h"
#include "game/envcontents_scenery.h"
#include "game/environment.h"
#include "game/gamelog.h"
#include "game/objects.h"

namespace game {

namespace {

constexpr float Pi = 3.14159265f;
// Short names keep the scenery tables below readable; they add no values of their own.
constexpr TTechnique PP = TTechnique::PP, PP2 = TTechnique::PP2, PP3 = TTechnique::PP3,
                     NM = TTechnique::NM, NM2 = TTechnique::NM2, NM3 = TTechnique::NM3;
constexpr TFallback M8 = TFallback::M8;
const TD3DVector Origin(0, 0, 0);
const D3DCOLORVALUE White = MakeColorValue(1, 1, 1, 1);

// Alpha is fixed at 1, so this suits opaque colours; the smoke's fading colours call
// MakeColorValue directly.
D3DCOLORVALUE C(float r, float g, float b) {
    return MakeColorValue(r, g, b, 1);
}

// The angle is in radians about the y axis, so Yaw(Pi / 2) is a quarter turn.
TD3DVector Yaw(float y) {
    return TD3DVector(0, y, 0);
}

// The cage hangs on a ball joint at the middle of its top.
void HangCage(TD3DObject& cage) {
    // When no body can be made the cage stays an ordinary fixed mesh, with no joint and no
    // damping.
    if (!cage.CreatePhysics(2, true)) return;
    cage.PhysicsDriven = true;
    const TBoundingBox& b = cage.WorldBox;
    // The anchor is in world coordinates, taken from the box of the cage as already placed and
    // scaled. The x value lies 0.1 below the exact middle: a box from -11 to -9 would give -10.1.
    const TD3DVector anchor((b.MinX + b.MaxX) / 2 - 0.1f, b.MaxY, (b.MinZ + b.MaxZ) / 2);
    cage.AddJoint(1, anchor, TD3DVector(0, 0, 1), TD3DVector(1, 0, 0));
    cage.AngularDamping = 0.008f;
}

// Builds the room in dependency order: the two torch lights first, since the rows refer to them by
// their LightSourceIds entry, then the room, cage, dragons, torches and pillars. Entries 0 and 1
// of LightSourceIds hold mesh indices here, not lights, which is why the lights start at entry 2.
void MakeEnvironment8(TEngine& e) {
    const D3DCOLORVALUE torch = C(1, 0.8f, 0.05f);
    AddExtraLights(e,
                   {{{-40, 2, 2}, torch, torch, torch, 20, 18, 18},
                    {{40, 2, 2}, torch, torch, torch, 20, 18, 18}},
                   2);
    // The numbers are entries of LightSourceIds: 2 is the torch at x = -40 and 3 the one at x =
    // 40. s3 and s4 put one torch in slot 1, while both uses slots 1 and 2 so that large parts
    // receive light from either end.
    const auto s3 = Slots({{1, 2}}), s4 = Slots({{1, 3}}), both = Slots({{1, 2}, {2, 3}});
    MakeSceneryRows(e, {{.Model = "env2b.x",
                         .Position = {0, 8, 0},
                         .Rotation = Origin,
                         .Scale = S(0.6f),
                         .Technique = PP3,
                         .Slots = both,
                         .StaticBox = true}});
    // The index is kept because the cage is needed twice more: for its joint and in
    // LightSourceIds[0].
    const std::int32_t cage = MakeScenery(e, {.Model = "cage.x",
                                              .Position = {-10, 3.5f, 2},
                                              .Rotation = Origin,
                                              .Scale = S(0.03f),
                                              .Technique = NM,
                                              .NormalMap = "dirtb.jpg",
                                              .IfAccepted = true,
                                              .Material = M8,
                                              .NoShadow = true,
                                              .Pickable = true});
    // This entry is a mesh index, or -1 when the model did not load. Using 0 as a light in a Slots
    // pair of this room would hand an object index to the lighting.
    LightSourceIds[0] = cage;
    // MeshOf gives null for a cage that failed to load, so the joint is skipped and the rest of
    // the room is still made.
    if (TD3DObject* o = MeshOf(e, cage)) HangCage(*o);
    // cage2.x shares position and scale with cage.x, so the two must be moved together here. It
    // gets no physics body, so the joint made above does not act on it. The barrel and the chest
    // each take the torch at their own end of the room, entries 2 and 3.
    MakeSceneryRows(e, {{.Model = "cage2.x",
                         .Position = {-10, 3.5f, 2},
                         .Rotation = Origin,
                         .Scale = S(0.03f),
                         .Material = M8,
                         .NoShadow = true},
                        {.Model = "barrel2.x",
                         .Position = {-35, -7.75f, -5},
                         .Rotation = Origin,
                         .Scale = S(0.07f),
                         .Technique = PP,
                         .Slots = Slots({{0, 2}}),
                         .Material = M8},
                        {.Model = "chesta.x",
                         .Position = {38, -7.75f, -0.55f},
                         .Rotation = Yaw(-1.57f),
                         .Scale = S(0.07f),
                         .Technique = PP,
                         .Slots = Slots({{0, 3}}),
                         .Material = M8},
                        {.Model = "dragon1.x",
                         .Position = {10, -10, 2.3f},
                         .Rotation = Yaw(Pi / 2),
                         .Scale = {0.25f, 0.25f, 0.3f},
                         .Technique = NM,
                         .NormalMap = "crWall_Trimn.jpg",
                         .IfAccepted = true,
                         .NoShadow = true,
                         .Pickable = true}});
    // Same placement as dragon1.x, with another normal map. Its mesh index goes to
    // LightSourceIds[1], again an entry that holds an object and not a light.
    LightSourceIds[1] = MakeScenery(e, {.Model = "dragon2.x",
                                        .Position = {10, -10, 2.3f},
                                        .Rotation = Yaw(Pi / 2),
                                        .Scale = {0.25f, 0.25f, 0.3f},
                                        .Technique = NM,
                                        .NormalMap = "stoneoldbb.jpg",
                                        .IfAccepted = true,
                                        .NoShadow = true,
                                        .Pickable = true});
    // The room's granite part takes both torches through NM3, and its bump map is loaded only if
    // that technique is accepted.
    MakeSceneryRows(e, {{.Model = "env2x.x",
                         .Position = {0, -8, 0},
                         .Rotation = Origin,
                         .Scale = {0.8f, 2, 0.8f},
                         .Texture = "granit.jpg",
                         .Technique = NM3,
                         .NormalMap = "granitbump.jpg",
                         .IfAccepted = true,
                         .Slots = both,
                         .Material = M8,
                         .NoShadow = true},
                        {.Model = "torch.x",
                         .Position = {-40, 2, 2},
                         .Rotation = {0, 0, -Pi / 4},
                         .Scale = S(0.07f),
                         .Technique = PP2,
                         .Slots = s3,
                         .Material = M8,
                         .NoShadow = true}});
    // The fires sit 2 units further into the room than the torch origins and 1.52 higher, as the
    // torches lean inwards by Pi / 4. Moving a torch means moving its fire and its light as well.
    AddFire(e, TD3DVector(-38, 3.52f, 2));
    AddFire(e, TD3DVector(38, 3.52f, 2));
    // A template for the four pillars: the loop below fills in position, rotation and scale, and
    // the other fields stay the same for each of them.
    TSceneryRow pillar{.Model = "env2a.x",
                       .Technique = NM,
                       .NormalMap = "stoneoldbb.jpg",
                       .IfAccepted = true,
                       .NoShadow = true,
                       .Pickable = true};
    // The yaw of Pi turns the same lean round, so this torch mirrors the one at x = -40.
    MakeScenery(e, {.Model = "torch.x",
                    .Position = {40, 2, 2},
                    .Rotation = {0, Pi, -Pi / 4},
                    .Scale = S(0.07f),
                    .Technique = PP2,
                    .Slots = s4,
                    .Material = M8,
                    .NoShadow = true});
    // Two pillars stand at z = 8 and two at z = -3.4, facing opposite ways. The scales go by
    // diagonal: 0.6 for (-4.5, 8) and (3.5, -3.4), 0.7 for the other two. The fires below repeat
    // these x and z values, so both places must change together.
    const struct {
        TD3DVector Position;
        float Yaw, Scale;
    } pillars[] = {{{-4.5f, 0, 8}, Pi / 2, 0.6f},
                   {{3.5f, 0, -3.4f}, -Pi / 2, 0.6f},
                   {{3.5f, 0, 8}, Pi / 2, 0.7f},
                   {{-4.5f, 0, -3.4f}, -Pi / 2, 0.7f}};
    for (const auto& p : pillars) {
        pillar.Position = p.Position;
        pillar.Rotation = Yaw(p.Yaw);
        pillar.Scale = S(p.Scale);
        MakeScenery(e, pillar);
    }
    // The fires on the pillars of the side to move.
    if (GamePlayer().SideToMove == 1) {
        // Entries 0 and 1 belong to the pillars at z = -3.4. Entries 2 and 3 are not written in
        // this branch and keep their earlier values.
        FireIds[0] = AddFire(e, TD3DVector(3.5f, 1.2f, -3.4f));
        FireIds[1] = AddFire(e, TD3DVector(-4.5f, 1.2f, -3.4f));
    } else {
        // Entries 2 and 3 belong to the pillars at z = 8, with the same x order as the other pair:
        // 3.5 first, then -4.5.
        FireIds[2] = AddFire(e, TD3DVector(3.5f, 1.2f, 8));
        FireIds[3] = AddFire(e, TD3DVector(-4.5f, 1.2f, 8));
    }
}

// Four lights fill LightSourceIds[0] to [3], one towards each side of the room: 0 at x = 42, 1 at
// x = -43, 2 at z = 50 and 3 at z = -44. Each numbered room part is then lit by one of them, and
// the torch models and fires stand at lights 1 and 0.
void MakeEnvironment9(TEngine& e) {
    const D3DCOLORVALUE torch = C(1, 0.7f, 0), specular = C(0.5f, 0.2f, 0);
    AddExtraLights(e, {{{42, 2, 0}, torch, torch, specular, 26, 25, 25},
                       {{-43, 1.8f, 1}, torch, torch, specular, 26, 25, 25},
                       {{-3, 1.8f, 50}, torch, torch, specular, 26, 25, 25},
                       {{6, 1.8f, -44}, torch, torch, specular, 26, 25, 25}});
    // Common placement of the central room's pieces. They share one position and scale so that
    // they fit together; roomPart replaces model, technique and pickability for each piece.
    TSceneryRow part{.Model = "",
                     .Position = {0, -1.5f, -4},
                     .Rotation = Origin,
                     .Scale = {1.8f, 1.2f, 1.8f},
                     .Technique = PP2,
                     .NoShadow = true,
                     .Pickable = true};
    auto roomPart = [&](const char* model, TTechnique t, int light, bool pickable,
                        bool shadowPass) {
        // Works on a copy, so a light slot set for one piece does not carry over to the next.
        TSceneryRow r = part;
        r.Model = model;
        r.Technique = t;
        // A light of -1 leaves all the slots at -1, so the object keeps the light indices it was
        // created with. Light 2 would put LightSourceIds[2] into slot 1.
        if (light >= 0) r.Slots = Slots({{1, light}});
        r.Pickable = pickable;
        r.ShadowPass = shadowPass;
        MakeScenery(e, r);
    };
    // The shared middle piece names no torch of its own, unlike the four numbered pieces.
    roomPart("central_roomm.x", PP, -1, false, true);
    roomPart("central_room1.x", PP2, 1, true, true);
    MakeScenery(e, {.Model = "torch.x",
                    .Position = {-43.5f, 0.8f, 1.65f},
                    .Rotation = {0, 0.5f, -Pi / 4},
                    .Scale = S(0.042f),
                    .Technique = PP,
                    .Slots = Slots({{0, 1}}),
                    .NoShadow = true,
                    .Pickable = true});
    // The fire is placed by hand near light 1 at (-43, 1.8, 1), not derived from it.
    AddFire(e, TD3DVector(-42, 1.9f, 1));
    // Lit by light 2 at z = 50. This is the one piece that has the shadow pass flag switched off.
    roomPart("central_room2.x", PP2, 2, true, false);
    roomPart("central_room3.x", PP2, 0, true, true);
    MakeScenery(e, {.Model = "torch.x",
                    .Position = {41, 1, 0},
                    .Rotation = {0, 0, -Pi / 4},
                    .Scale = S(0.042f),
                    .Technique = PP,
                    .Slots = Slots({{0, 0}}),
                    .NoShadow = true,
                    .Pickable = true});
    // Close to light 0 at (42, 2, 0), matching the torch just above.
    AddFire(e, TD3DVector(41.8f, 2, 0));
    roomPart("central_room4.x", PP2, 3, false, true);
    MakeScenery(e, {.Model = "env2f.x",
                    .Position = {0, -0.75f, 0},
                    .Rotation = Origin,
                    .Scale = S(0.22f),
                    .Texture = "crCeilingPCX.jpg",
                    .Technique = PP,
                    .NoShadow = true,
                    .Pickable = true});
    // Four pedestals, one in each quadrant around the middle. Their normal map is loaded before
    // the technique, so it is there whether or not NM is accepted.
    for (const TD3DVector p : {TD3DVector(-5.5f, -0.8f, 6.7f), TD3DVector(5.7f, -0.8f, -6.5f),
                               TD3DVector(5.7f, -0.8f, 6.7f), TD3DVector(-5.5f, -0.8f, -6.5f)})
        MakeScenery(e, {.Model = "env2e.x",
                        .Position = p,
                        .Rotation = Origin,
                        .Scale = S(0.15f),
                        .Technique = NM,
                        .NormalMap = "podestn.jpg",
                        .Pickable = true,
                        .NormalMapFirst = true});
}

// Steps common to environments 8 and 9: the torch-lit main light and its
// copy in LightSourceIds[5], the fire's sound.
void TorchMainLight(TEngine& e) {
    // The engine's light 0 must exist before this is called. The reference is used only up to
    // AddLightSource below, because appending to the list may move its storage.
    TLightSource& main = e.LightSources[0];
    main.Enabled = true;
    main.Ambient = MakeColorValue(0.3f, 0.1f, 0, 1);
    main.Diffuse = MakeColorValue(1, 0.8f, 0.6f, 1);
    // The light object is optional here, hence the check. It gets a yellower diffuse colour than
    // the light source entry, (1, 1, 0.75) against (1, 0.8, 0.6).
    if (!e.Lights.empty() && e.Lights[0]) e.Lights[0]->SetDiffuse(MakeColorValue(1, 1, 0.75f, 1));
    main.Specular = MakeColorValue(1, 1, 0.75f, 1);
    const D3DCOLORVALUE orange = MakeColorValue(1, 0.7f, 0, 1);
    // Position, colours and radii given here are placeholders, overwritten by the assignment two
    // steps below; the call serves to obtain a new entry.
    const std::int32_t copy =
        e.AddLightSource(TD3DVector(0, 0, 0), orange, orange, orange, 0, 0, 0, 1);
    // Entry 5 is clear of the torches, which take entries 2 and 3 in environment 8 and 0 to 3 in
    // environment 9.
    LightSourceIds[5] = copy;
    // This must come after the main light's colours are set, or the copy would hold the old ones.
    // Later changes to light 0 do not reach the copy.
    e.LightSources[std::size_t(copy)] = e.LightSources[0];
    PlayLoopingSound(e, "fire.wav");
}

// The standard smoke of the candle room: P1 once, P2 at its two places.
void MakeSmoke(TEngine& e) {
    // The braces zero the fields that are not set below.
    TParticleSettings p1{};
    p1.EmitterPos = TD3DVector(-2, -3, 10);
    p1.EmitRadius = 20;
    p1.MinVelocity = TD3DVector(-0.1f, 0.5f, -0.1f);
    p1.MaxVelocity = TD3DVector(0.1f, 0.3f, 0.1f);
    p1.EmitRate = 5;
    p1.ParticleLife = 12;
    p1.MaxParticles = 200;
    // Each puff doubles in size from 10 to 20 while its alpha falls from 1 to 0.1, so it thins out
    // as it spreads.
    p1.StartSize[0] = p1.StartSize[1] = 10;
    p1.EndSize[0] = p1.EndSize[1] = 20;
    p1.StartColor = MakeColorValue(0.5f, 1, 0.5f, 1);
    p1.EndColor = MakeColorValue(1, 1, 1, 0.1f);
    e.AddParticleStd(p1, 3, "smoke2.tga", 1);
    // Starts as a full copy, so velocities, emission rate and start colour follow any change made
    // to p1. The overrides make a smaller, shorter-lived cloud with at most 20 particles instead
    // of 200.
    TParticleSettings p2 = p1;
    p2.EmitRadius = 5;
    p2.ParticleLife = 5;
    p2.MaxParticles = 20;
    p2.StartSize[0] = p2.StartSize[1] = 5;
    p2.EndSize[0] = p2.EndSize[1] = 15;
    p2.EndColor = MakeColorValue(1, 1, 1, 0.2f);
    for (const TD3DVector at : {TD3DVector(10, -3, 30), TD3DVector(-2, -3, 35)}) {
        p2.EmitterPos = at;
        e.AddParticleStd(p2, 3, "smoke2.tga", 1);
    }
}

// Puts one picture of spider.tga into the room through a single-entry animation list. Only the
// column count varies within that entry; placement, size, specular, pickable and colour are passed
// straight on to AddImage.
void AddWebImage(TEngine& e, int columns, const TD3DVector& position, const TD3DVector& rotation,
                 float width, float height, bool specular, bool pickable, D3DCOLOR colour) {
    TAnimInfo a;
    a.Kind = 0, a.V1 = 1, a.V2 = columns, a.V3 = 1, a.V4 = 0;
    a.TextureName = "spider.tga";
    a.A = 0, a.B = 1;
    e.AddImage(position, rotation, TArrAnimInfo{a}, width, height, 0, 0, specular, true, pickable,
               12, 1, 1, 1, colour);
}

// The spider and the random events: the spider's move and the five sounds.
void MakeSpiderAndEvents(TEngine& e) {
    // Needs the room's lights to be registered already, since the spider's slot 1 takes
    // LightSourceIds[3], the candle light at (13.5, 2.5, 30) close to where it sits.
    const std::int32_t spider = e.AddMD2Object("spinne.md2", "jade.jpg", TD3DVector(8, -0.2f, 32),
                                               TD3DVector(0, -Pi / 2, 0.7f), 0.14f, 5);
    if (TEngine::IsValidSlot(&e.MD2Objects, spider)) {
        TD3DMD2& s = *e.MD2Objects[std::size_t(spider)];
        s.SetMaterial(
            MakeMaterial(MakeColorValue(0.8f, 0.8f, 0.8f, 1), MakeColorValue(0.8f, 0.8f, 0.8f, 1),
                         MakeColorValue(0.2f, 0.2f, 0.2f, 1), MakeColorValue(0, 0, 0, 1), 50));
        s.AddEffect(2, TechniqueName(PP2));
        s.LightIndices[1] = LightSourceIds[3];
    } else {
        LogLine("MakeEnvironmentContents: no model spinne.md2");
    }
    // One clock reading serves all six events, so they count from the same moment.
    const double now = EngineClock::Seconds();
    TimedEvents[0] = TTimedEvent{true, spider, 2, now, 60, 300};
    const std::int32_t sounds[] = {EnvSound1, EnvSound2, EnvSound3, EnvSound4, EnvSound5};
    // Entry 0 is the spider's, so the sounds shift up by one: sounds[0] goes to TimedEvents[1] and
    // sounds[4] to TimedEvents[5].
    for (std::size_t i = 0; i < 5; ++i)
        TimedEvents[i + 1] = TTimedEvent{true, sounds[i], 19, now, 30, 250};
}

// Registers the four candle lights first, as LightSourceIds[0] to [3], and then builds the room,
// candles, props, webs, spider and smoke around them. The numbering is x side times 2 plus z end:
// 0 is (-16.5, -18), 1 is (-16.5, 30), 2 is (13.5, -18) and 3 is (13.5, 30).
void MakeEnvironment10(TEngine& e) {
    const D3DCOLORVALUE amb = C(1, 1, 0.2f), dif = C(1, 0.8f, 0);
    AddExtraLights(e, {{{-16.5f, 2.5f, -18}, amb, dif, White, 50, 10, 10},
                       {{-16.5f, 2.5f, 30}, amb, dif, White, 50, 10, 10},
                       {{13.5f, 2.5f, -18}, amb, dif, White, 50, 10, 10},
                       {{13.5f, 2.5f, 30}, amb, dif, White, 50, 10, 6}});
    // The one object here that takes all four candle lights, in slots 0 to 3.
    MakeScenery(e, {.Model = "envhrf.x",
                    .Position = {-2.5f, -3.9f, 9},
                    .Rotation = Origin,
                    .Scale = {2, 0.5f, 2},
                    .Texture = "envhfloor.jpg",
                    .Technique = PP3,
                    .Slots = Slots({{0, 0}, {1, 1}, {2, 2}, {3, 3}}),
                    .NoShadow = true});
    // Gives the light for each quarter of the room, indexed by part number minus 1: part 1 uses
    // light 1, part 2 light 3, part 3 light 0 and part 4 light 2. Reordering the lights above
    // means changing this table too.
    const int partLight[4] = {1, 3, 0, 2};
    for (int i = 1; i <= 4; ++i) {
        // The row stores bare character pointers, so these strings must stay alive until
        // MakeScenery returns. For i = 1 they are envhr1f.x and envhr1w.x.
        const std::string floor = "envhr" + std::to_string(i) + "f.x",
                          wall = "envhr" + std::to_string(i) + "w.x";
        const auto slot = Slots({{1, partLight[i - 1]}});
        MakeScenery(e, {.Model = floor.c_str(),
                        .Position = {-2.5f, -3, 9},
                        .Rotation = Origin,
                        .Scale = S(0.35f),
                        .Technique = NM2,
                        .NormalMap = "envhfloorn.jpg",
                        .IfAccepted = true,
                        .Slots = slot,
                        .Material = M8,
                        .NoShadow = true,
                        .Pickable = true});
        MakeScenery(e, {.Model = wall.c_str(),
                        .Position = {-2.5f, -3, 9},
                        .Rotation = Origin,
                        .Scale = S(0.35f),
                        .Texture = "envhwall.jpg",
                        .Technique = PP2,
                        .Slots = slot,
                        .Material = M8,
                        .NoShadow = true});
    }
    MakeScenery(e, {.Model = "door4.x",
                    .Position = {-1.5f, 1, -24},
                    .Rotation = Origin,
                    .Scale = S(0.04f),
                    .Technique = PP,
                    .NoShadow = true,
                    .Pickable = true});
    // k picks the end of the room and h the side, giving four candle holders with three flames
    // each, twelve fires in all.
    for (int k = 0; k < 2; ++k) {
        // Gives -15 for k = 0 and 30 for k = 1.
        const float z = -15.0f + 45.0f * float(k);
        const float holderX[2] = {-16.5f, 13.5f};
        // Flame positions of each holder, spaced a little over half a unit around its own x. They
        // are written out rather than computed, so moving a holder means editing its row as well.
        const float fireX[2][3] = {{-17.08f, -16.52f, -15.94f}, {12.92f, 13.49f, 14.07f}};
        for (int h = 0; h < 2; ++h) {
            // k + 2 * h follows the order of the lights: k = 1 and h = 1 give light 3, the one at
            // x = 13.5 and z = 30.
            MakeScenery(e, {.Model = "cndlhold4.x",
                            .Position = {holderX[h], -1.1f, z},
                            .Rotation = Origin,
                            .Scale = {0.02f, 0.0095f, 0.02f},
                            .Texture = "darkgray.jpg",
                            .Technique = PP2,
                            .Slots = Slots({{1, k + 2 * h}}),
                            .Material = TFallback::Candle,
                            .Pickable = true});
            for (float x : fireX[h]) AddFire(e, TD3DVector(x, 2.3f, z));
        }
    }
    // The three barrels stand in the corner of light 1 at (-16.5, 30), and the sack takes light 2
    // on the opposite side.
    const auto s2 = Slots({{0, 1}});
    MakeSceneryRows(e, {{.Model = "sack.x",
                         .Position = {16, -1.2f, -18.5f},
                         .Rotation = Origin,
                         .Scale = {0.2f, 0.1f, 0.2f},
                         .Technique = PP2,
                         .Slots = Slots({{1, 2}}),
                         .Pickable = true},
                        {.Model = "barril.x",
                         .Position = {-23, -0.1f, 26.98f},
                         .Rotation = Yaw(1.57f),
                         .Scale = S(0.03f),
                         .Technique = PP,
                         .Slots = s2,
                         .Pickable = true},
                        {.Model = "barril.x",
                         .Position = {-22.3f, -0.1f, 25},
                         .Rotation = Yaw(1.57f),
                         .Scale = S(0.03f),
                         .Technique = PP,
                         .Slots = s2,
                         .Pickable = true},
                        {.Model = "barril.x",
                         .Position = {-19.08f, -1.06f, 29.1f},
                         .Rotation = {-1.57f, 0, 0},
                         .Scale = S(0.03f),
                         .Technique = PP,
                         .Slots = s2,
                         .Pickable = true}});
    // The top byte of a D3DCOLOR is alpha: 0x30 is 48 of 255, about 19 percent, and the first
    // web's 0x50 is 80 of 255, about 31 percent.
    const D3DCOLOR grey = 0x30F0F0F0;
    AddWebImage(e, 1, {8, 0, 30}, {0, 0, 0.5f}, 20, 3, false, false, 0x50F0F0F0);
    AddWebImage(e, 1, {7, 0, 29}, {1, 1, 1}, 1, 20, false, false, grey);
    AddWebImage(e, 1, {9, -2, 30}, {0.8f, 0.4f, 0}, 20, 8, false, false, grey);
    // Comes after AddExtraLights because the spider looks up light 3.
    MakeSpiderAndEvents(e);
    AddWebImage(e, 2, {-10, -2, 6}, {0, 0, -1}, 1.5f, 25, false, false, grey);
    AddWebImage(e, 2, {-10, -2, 6}, {-1, 0, -1}, 1.5f, 40, false, false, grey);
    // This pair shares one place with different rotations, so the two sheets cross. They are also
    // the webs with specular and pickable switched on.
    AddWebImage(e, 2, {6, -2, 39}, {-1, 0, 0}, 1, 12, true, true, grey);
    AddWebImage(e, 2, {6, -2, 39}, {0, 0, -1}, 1, 30, true, true, grey);
    AddWebImage(e, 2, {-20, -2, 14}, {0.5f, -1, -0.5f}, 1, 50, false, false, grey);
    AddWebImage(e, 2, {-8, -2, 0}, {1, -1, -0.5f}, 1, 50, false, false, grey);
    AddWebImage(e, 2, {10, -2, 0}, {1.2f, -1.3f, -0.5f}, 0.7f, 60, false, false, grey);
    // The skeletons lie near light 3 and the crates near light 2. The third crate rests at y = 0.5
    // and z = -17, on top of and midway between the two at z = -18 and z = -16.
    const auto s4 = Slots({{1, 3}}), s3 = Slots({{1, 2}});
    MakeSceneryRows(e, {{.Model = "skelett.x",
                         .Position = {16, -0.8f, 26},
                         .Rotation = Origin,
                         .Scale = S(0.1f),
                         .Technique = PP2,
                         .Slots = s4,
                         .Pickable = true},
                        {.Model = "skelett2.x",
                         .Position = {10, 0, 30},
                         .Rotation = {-1, 1.5f, 1},
                         .Scale = S(0.1f),
                         .Technique = PP2,
                         .Slots = s4,
                         .Pickable = true},
                        {.Model = "crate01.x",
                         .Position = {18, -1, -18},
                         .Rotation = Origin,
                         .Scale = S(0.015f),
                         .Technique = PP2,
                         .Slots = s3,
                         .Pickable = true},
                        {.Model = "crate01.x",
                         .Position = {18, -1, -16},
                         .Rotation = Origin,
                         .Scale = S(0.015f),
                         .Technique = PP2,
                         .Slots = s3,
                         .Pickable = true},
                        {.Model = "crate01.x",
                         .Position = {18, 0.5f, -17},
                         .Rotation = Origin,
                         .Scale = S(0.015f),
                         .Technique = PP2,
                         .Slots = s3,
                         .Pickable = true}});
    MakeSmoke(e);
}

}  // namespace

// The environment is built before TorchMainLight, so the torches come ahead of the main light's
// copy in the engine's list. Environment 10 skips that step and leaves the main light and the
// looping sound alone. True means that the number belongs to one of these rooms, not that each
// model was loaded.
bool MakeTorchRoomContents(TEngine& e, std::uint8_t env) {
    switch (env) {
        case 8:
            MakeEnvironment8(e);
            TorchMainLight(e);
            return true;
        case 9:
            MakeEnvironment9(e);
            TorchMainLight(e);
            return true;
        case 10:
            MakeEnvironment10(e);
            return true;
        default:
            return false;
    }
}

}  // namespace game
