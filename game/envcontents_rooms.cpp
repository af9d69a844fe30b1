// The furnished rooms: environments 1, 2, 3 and 5.
#include "game/envcontents_rooms.h"

#include <string>

#include "engine3d/core/engine.h"
#include "engine3d/objects/models.h"
#include "game/envcontents_scenery.h"
#include "game/environment.h"

namespace game {

namespace {

// Builds environments 1, 2, 3 and 5 out of literal tables. MakeRoomContents picks a builder by
// number; each builder adds its lights first, then hands rows of models to MakeSceneryRows, with
// fires, images and a looping sound added between or after the rows where the room has them.
// Environment 1 also runs a loop of its own for furniture, because several pieces are adjusted
// after they are created. Nothing is remembered here between calls: the results go into the engine
// passed in. Positions are independent literals, so a lamp or torch, its flame and its light have
// to be moved together by hand.
constexpr float Pi = 3.14159265f;
// Short names for the techniques, so that the tables below stay narrow. A row that names none
// keeps the default of TSceneryRow, as room31.x in environment 5 does.
constexpr TTechnique PP = TTechnique::PP, PP2 = TTechnique::PP2, PP3 = TTechnique::PP3,
                     NM2 = TTechnique::NM2, NM3 = TTechnique::NM3;
// Short names for the values of a row's Material field. A row without that field keeps the default
// of TSceneryRow, which need not be the same as Dm.
constexpr TFallback Dm = TFallback::Default, Vm = TFallback::Vm, Om = TFallback::Om;
// Serves both as the zero position and as the zero rotation, since the two share the vector type.
// Changing it would shift and turn the rows that use it.
const TD3DVector Origin(0, 0, 0);

// Fixes the fourth component at 1, so the light tables give just red, green and blue.
D3DCOLORVALUE C(float r, float g, float b) {
    return MakeColorValue(r, g, b, 1);
}
const D3DCOLORVALUE White = MakeColorValue(1, 1, 1, 1);

// Turns about the vertical axis alone, with the angle in radians: Yaw(Pi / 2) is a quarter turn,
// Yaw(-0.4f) about 23 degrees the other way. Rows that need another axis write the whole vector,
// as broom.x and torch.x do.
TD3DVector Yaw(float y) {
    return TD3DVector(0, y, 0);
}

// The furniture "room12.x" to "room20.x", all in the table's frame.
void MakeFurniture(TEngine& e) {
    // Both ends are included, so nine models are made, from room12.x to room20.x. The number picks
    // the file as well as the case in the switch, so renumbering a model means changing its case
    // too.
    for (int n = 12; n <= 20; ++n) {
        TSceneryRow row{};
        // The row keeps a pointer into this string, so the string has to outlive the MakeScenery
        // call. Passing c_str() of a temporary into the row instead would leave the pointer
        // dangling by the time the row is used.
        const std::string model = "room" + std::to_string(n) + ".x";
        row.Model = model.c_str();
        // The pieces start from one common position and scale, so how they stand to each other
        // comes from their meshes. The cases below apply offsets to this start, which means that
        // changing this vector moves the set as a whole.
        row.Position = TD3DVector(-0.55f, 0.62f, -0.28f);
        row.Scale = S(0.052f);
        row.Technique = PP;
        TD3DObject* o = MeshOf(e, MakeScenery(e, row));
        // Without a mesh there is nothing to adjust, so the loop goes on with the next number and
        // the remaining pieces are still made.
        if (!o) continue;
        // The adjustments are made on the finished object because they go beyond what the common
        // row says. Number 17 has no case and stays as created.
        switch (n) {
            case 12:
                o->CastsShadow = false;
                break;
            case 13:
                o->MoveBy(TD3DVector(6, -0.6f, 1));
                o->Pickable = true;
                break;
            case 14: {
                // Reads the position before writing it, so the change is relative: from the common
                // start of (-0.55, 0.62, -0.28) the piece ends at (-4.55, 1.22, 2.72).
                const TD3DVector p = o->GetPosition();
                o->SetPosition(TD3DVector(p.x - 4, p.y + 0.6f, p.z + 3));
                break;
            }
            case 15:
                o->Pickable = true;
                break;
            case 16:
            case 18:
            case 19:
                // The light state is refreshed, which leaves only the second technique.
                o->CastsShadow = false;
                // Pieces 16 and 19 take the first light id and piece 18 the second. Both ids must
                // exist by now, which is why MakeEnvironment1 adds its two lights before it calls
                // this function. The index has to be stored before UpdateEffectState runs, and the
                // effect is added after that refresh, so the order of these steps matters.
                o->LightIndices[1] = LightSourceIds[n == 18 ? 1 : 0];
                o->UpdateEffectState();
                o->AddEffect(2, TechniqueName(PP2));
                break;
            case 20:
                o->MoveBy(TD3DVector(6, -0.8f, 1.3f));
                // The angle is in radians, so this is a turn of about 57 degrees. It is set
                // outright, while the move above is relative to the common start.
                o->SetRotation(TD3DVector(0, 1, 0));
                break;
            default:
                break;
        }
    }
}

void MakeEnvironment1(TEngine& e) {
    // The lights come first because the furniture loop reads LightSourceIds and the rows name
    // lights by number. Each entry gives a position, then the ambient, diffuse and specular
    // colours, then three numbers.
    AddExtraLights(e, {{{26, 5, -6}, C(1, 1, 0.8f), C(1, 1, 0.8f), White, 12, 5, 12},
                       {{-18, 7, -12}, C(1, 1, 0.9f), C(1, 1, 0.9f), White, 18, 5, 18}});
    // Designated initialisers must follow the order in which TSceneryRow declares its fields, so a
    // new field goes in at its declared place, not at the end. Fields left out take their
    // defaults. The second number in a Slots pair counts the lights above from zero: ctable.x
    // stands by the first light and uses 0, lamp6.x stands by the second and uses 1.
    MakeSceneryRows(e, {{.Model = "room1.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Texture = "room1wall.jpg",
                         .Technique = NM3,
                         .NormalMap = "room1wallb.jpg",
                         .IfAccepted = true,
                         .Slots = Slots({{1, 0}, {2, 1}}),
                         .Material = Dm,
                         .NoShadow = true},
                        {.Model = "room11.x",
                         .Position = {3, 1.2f, 7.5f},
                         .Rotation = Origin,
                         .Scale = S(0.052f),
                         .Technique = PP,
                         .Material = Dm,
                         .Pickable = true},
                        {.Model = "ctable.x",
                         .Position = {24.5f, -6.5f, -4.3f},
                         .Rotation = Origin,
                         .Scale = S(0.2f),
                         .Technique = PP2,
                         .Slots = Slots({{1, 0}}),
                         .Material = Dm},
                        {.Model = "lamp6.x",
                         .Position = {-24.5f, -6.4f, -14},
                         .Rotation = Origin,
                         .Scale = {0.3f, 0.2f, 0.3f},
                         .Technique = PP2,
                         .Slots = Slots({{1, 1}}),
                         .Material = Dm}});
    // Splits the rows in two, so the furniture is created after the first four models and before
    // the remaining parts of the room.
    MakeFurniture(e);
    // These five parts share the zero position, zero rotation and 0.7 scale of room1.x above. They
    // fit together only while those values agree, so a change to one has to be made to all six.
    MakeSceneryRows(e, {{.Model = "room1d.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = PP},
                        {.Model = "room1w.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = PP},
                        {.Model = "room1s.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = PP3,
                         .Slots = Slots({{1, 1}})},
                        {.Model = "room1sb.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = NM2,
                         .NormalMap = "backg10n.jpg",
                         .Slots = Slots({{1, 1}}),
                         .EffectKind = 2},
                        {.Model = "room1f.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = PP3,
                         .Slots = Slots({{1, 0}, {2, 1}}),
                         .Material = Dm}});
}

void MakeEnvironment2(TEngine& e) {
    // Three lights here, so the second number in a Slots pair may run from 0 to 2. The third light
    // hangs straight above lrstehlampe.x: both have x = -22 and z = -50, with the light 11 units
    // higher.
    AddExtraLights(e, {{{-15, 3, 11}, White, C(1, 1, 0.7f), White, 30, 10, 30},
                       {{26, 7, 5}, C(1, 1, 0.9f), C(1, 1, 0.9f), White, 18, 10, 18},
                       {{-22, 5, -50}, C(0.6f, 0.6f, 1), White, White, 25, 10, 25}});
    // Shared by the rows below, so editing one of these changes several models at once. The rows
    // with s3 stand at the far end, from z = -40 to z = -57, around the third light. Note that s3
    // fills slot 0, while s1 and s2 fill slot 1.
    const auto s1 = Slots({{1, 0}}), s2 = Slots({{1, 1}}), s3 = Slots({{0, 2}});
    // The same model may appear in several rows: lrsessel.x is placed twice, and each row sets its
    // own position, rotation and shadow flag. The walls name all three lights in their Slots, as
    // they run past the whole room.
    MakeSceneryRows(e, {{.Model = "room1wall.x",
                         .Position = {1, -4.5f, 7},
                         .Rotation = Origin,
                         .Scale = {0.7f, 0.7f, 1},
                         .Texture = "room1wall.jpg",
                         .Technique = PP3,
                         .Slots = Slots({{0, 0}, {1, 1}, {2, 2}}),
                         .Material = Dm,
                         .NoShadow = true,
                         .MaterialOnly = true},
                        {.Model = "room1fa.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = PP3,
                         .Slots = Slots({{1, 0}, {2, 2}}),
                         .Material = Dm,
                         .NoShadow = true},
                        {.Model = "lrsofa.x",
                         .Position = {-1, -7, 13},
                         .Rotation = Origin,
                         .Scale = S(0.08f),
                         .Technique = PP2,
                         .Slots = s1,
                         .NoShadow = true},
                        {.Model = "lrsessel.x",
                         .Position = {-16, -7, 3},
                         .Rotation = Yaw(-Pi / 2),
                         .Scale = S(0.08f),
                         .Technique = PP2,
                         .Slots = s1,
                         .NoShadow = true},
                        {.Model = "lrsessel.x",
                         .Position = {0.5f, -7, -6},
                         .Rotation = Yaw(Pi),
                         .Scale = S(0.08f),
                         .Technique = PP2,
                         .Slots = s1},
                        {.Model = "lrtisch.x",
                         .Position = {-16, -7, 12},
                         .Rotation = Yaw(Pi / 2),
                         .Scale = S(0.2f),
                         .Technique = PP2,
                         .Slots = s1,
                         .NoShadow = true},
                        {.Model = "lrdesk.x",
                         .Position = {25, -7, 0},
                         .Rotation = Yaw(Pi / 2),
                         .Scale = S(0.25f),
                         .Technique = PP2,
                         .Slots = s2},
                        {.Model = "lrvorhang.x",
                         .Position = {27, 0, -45},
                         .Rotation = Yaw(Pi / 2),
                         .Scale = {0.2f, 0.1f, 0.1f},
                         .Technique = PP,
                         .Slots = s2,
                         .NoShadow = true},
                        {.Model = "lrstehlampe.x",
                         .Position = {-22, -6, -50},
                         .Rotation = Yaw(Pi / 2),
                         .Scale = S(0.2f),
                         .Technique = PP,
                         .Slots = s3,
                         .NoShadow = true},
                        {.Model = "lrpainting2.x",
                         .Position = {-25.5f, 5, -40},
                         .Rotation = Yaw(-Pi / 2),
                         .Scale = S(0.4f),
                         .Technique = PP,
                         .Slots = s3,
                         .NoShadow = true},
                        {.Model = "lrtisch2.x",
                         .Position = {-14, -6.2f, -52},
                         .Rotation = Origin,
                         .Scale = S(0.1f),
                         .Technique = PP,
                         .Slots = s3},
                        {.Model = "lrtuere.x",
                         .Position = {-1.8f, -7, -57},
                         .Rotation = Origin,
                         .Scale = S(0.12f),
                         .Technique = PP,
                         .Slots = s3,
                         .NoShadow = true},
                        {.Model = "lrplant.x",
                         .Position = {-16, -5, -52},
                         .Rotation = Origin,
                         .Scale = S(0.3f),
                         .Technique = PP,
                         .Slots = s3},
                        {.Model = "lrpuf.x",
                         .Position = {-22, -5, -40},
                         .Rotation = Origin,
                         .Scale = S(0.2f),
                         .Technique = PP,
                         .Slots = s3}});
}

void MakeEnvironment3(TEngine& e) {
    // Both lights use the same three warm colours, in the order ambient, diffuse, specular. They
    // differ in position and slightly in their last three numbers.
    const D3DCOLORVALUE amb = C(0.5f, 0.2f, 0), dif = C(0.5f, 0.5f, 0), specular = C(1, 1, 0.1f);
    AddExtraLights(e, {{{-2, 2, 6.3f}, amb, dif, specular, 15, 5, 15},
                       {{6.5f, 4.5f, -32}, amb, dif, specular, 14, 5, 14}});
    const auto s1 = Slots({{1, 0}}), s2 = Slots({{1, 1}}), both = Slots({{1, 0}, {2, 1}});
    // The room stands at an angle: the walls, the floor, the chest and the clock share a yaw of
    // -0.4, and the painting has -0.41. Turning the room means changing these angles and also the
    // positions, because each row is placed on its own and not relative to the walls.
    MakeSceneryRows(e, {{.Model = "room1a.x",
                         .Position = {7, 0, 5},
                         .Rotation = Yaw(-0.4f),
                         .Scale = {0.5f, 0.7f, 0.7f},
                         .Texture = "wall0.jpg",
                         .Technique = NM3,
                         .NormalMap = "marblewb.jpg",
                         .IfAccepted = true,
                         .Slots = both,
                         .Material = Dm,
                         .NoShadow = true},
                        {.Model = "room1ad.x",
                         .Position = {36, -4, -12},
                         .Rotation = Yaw(-0.4f),
                         .Scale = {1, 1.2f, 1},
                         .Technique = PP},
                        {.Model = "room1f.x",
                         .Position = {0, 2.5f, 0},
                         .Rotation = Yaw(-0.4f),
                         .Scale = S(0.7f),
                         .Texture = "_siding4.jpg",
                         .Technique = PP3,
                         .Slots = both,
                         .Material = Dm},
                        {.Model = "room3w.x",
                         .Position = {-9.8f, 9, -5},
                         .Rotation = Yaw(2.7f),
                         .Scale = {1, 0.6f, 0.6f},
                         .Technique = PP2,
                         .Slots = s1,
                         .Material = Dm},
                        {.Model = "chair2.x",
                         .Position = {15, -4, -10},
                         .Rotation = Yaw(3.3f),
                         .Scale = S(2.2f),
                         .Technique = PP},
                        {.Model = "chair2.x",
                         .Position = {17, -4, 8},
                         .Rotation = Origin,
                         .Scale = S(2.2f),
                         .Technique = PP},
                        {.Model = "bookcase.x",
                         .Position = {0.3f, -4.5f, -24},
                         .Rotation = Yaw(-2),
                         .Scale = S(2.2f),
                         .Technique = PP2,
                         .Slots = s2,
                         .NoShadow = true},
                        {.Model = "chest3.x",
                         .Position = {-4, -4, 8.5f},
                         .Rotation = Yaw(-0.4f),
                         .Scale = S(2.2f),
                         .Technique = PP2,
                         .Slots = s1}});
    // Burns above chest3.x, which stands at (-4, -4, 8.5), and close to the first light at (-2, 2,
    // 6.3). Neither follows the other, so moving the chest means editing all three places.
    AddFire(e, TD3DVector(-3.18f, 2.5f, 8.98f));
    MakeSceneryRows(e, {{.Model = "painting.x",
                         .Position = {-1, 7, 12.3f},
                         .Rotation = Yaw(-0.41f),
                         .Scale = S(2.2f),
                         .Technique = PP2,
                         .Slots = s1,
                         .NoShadow = true},
                        {.Model = "rug.x",
                         .Position = {3, -3.9f, -4},
                         .Rotation = Yaw(2),
                         .Scale = S(2.2f),
                         .Technique = PP2,
                         .Slots = s1,
                         .NoShadow = true},
                        {.Model = "clock.x",
                         .Position = {14, 8, 16},
                         .Rotation = Yaw(-0.4f),
                         .Scale = S(2.2f),
                         .Technique = PP2,
                         .Slots = s1,
                         .NoShadow = true},
                        {.Model = "dresser.x",
                         .Position = {8, -3.9f, -33},
                         .Rotation = Yaw(-2.7f),
                         .Scale = S(2.2f),
                         .Technique = PP2,
                         .Slots = s2,
                         .NoShadow = true}});
    // Belongs with dresser.x in the rows above and with the second light, which is less than half
    // a unit away at (6.5, 4.5, -32).
    AddFire(e, TD3DVector(6.2f, 4.5f, -32.3f));
    MakeSceneryRows(e, {{.Model = "bed.x",
                         .Position = {33, -3.9f, -27},
                         .Rotation = Yaw(-2),
                         .Scale = S(2.2f),
                         .Technique = PP2,
                         .Slots = s2}});
    PlayLoopingSound(e, "clocktick.wav");
}

// The images of environment 5: the oven's fire and three cobwebs.
void MakeImages5(TEngine& e) {
    // One entry per image. The animation settings are stored without a texture name, so that the
    // three cobwebs can share one set; the loop fills the name in for each image.
    struct Image {
        const char* Texture;
        TAnimInfo Anim;
        TD3DVector Position, Rotation;
        float Width, Height;
        bool TwoSided;
        D3DCOLOR Colour;
    };
    TAnimInfo fire;
    // V1 equals V2 times V3 in both settings: 4 times 4 is 16 here, and 1 times 1 is 1 for the
    // cobwebs.
    fire.Kind = 10, fire.V1 = 16, fire.V2 = 4, fire.V3 = 4, fire.V4 = 5;
    TAnimInfo web;
    web.Kind = 0, web.V1 = 1, web.V2 = 1, web.V3 = 1, web.V4 = 0;
    // D3DCOLOR keeps alpha in its top byte. The fire is opaque white, while 0x28707070 is a mid
    // grey with alpha 0x28, or 40 of 255, which is about 16 percent. The cobwebs are also marked
    // two-sided, unlike the fire.
    const Image images[] = {
        {"fire.tga", fire, {16, -5.4f, 20.5f}, Yaw(0.3f), 6, 6, false, 0xFFFFFFFF},
        {"spider.tga", web, {-18, -4, 23}, Yaw(-Pi / 4), 5, 5, true, 0x28707070},
        {"spider.tga", web, {11, -4, 23}, Yaw(Pi / 4), 5, 5, true, 0x28707070},
        {"spider.tga", web, {16, 0, -24}, Yaw(-Pi / 4), 6, 5, true, 0x28707070},
    };
    for (const Image& im : images) {
        // Works on a copy because the table is const, and because the name and the A and B values
        // belong to this one image.
        TAnimInfo a = im.Anim;
        a.TextureName = im.Texture;
        a.A = 0, a.B = 1;
        // AddImage takes an array of animations, so the single one is wrapped in an array of one
        // element. Only position, rotation, size, sidedness and colour vary from image to image;
        // the other arguments are the same for all four.
        e.AddImage(im.Position, im.Rotation, TArrAnimInfo{a}, im.Width, im.Height, 0, 2, false,
                   im.TwoSided, false, 1, 1, 1, 1, im.Colour);
    }
}

void MakeEnvironment5(TEngine& e) {
    // The first light stands in front of the oven, the second beside the torch flame. Unlike in
    // environment 3, the two have different colours, so they are written out in full.
    AddExtraLights(e, {{{15.5f, -4, 15},
                        C(0.6f, 0.4f, 0.1f),
                        C(0.6f, 0.4f, 0.1f),
                        C(0.4f, 0.4f, 0.4f),
                        12,
                        9,
                        12},
                       {{-13, 6.5f, -25.6f},
                        C(0.6f, 0.5f, 0.1f),
                        C(0.6f, 0.5f, 0.1f),
                        C(0.4f, 0.2f, 0),
                        20,
                        16,
                        17}});
    const auto s1 = Slots({{1, 0}}), s2 = Slots({{1, 1}}), both = Slots({{1, 0}, {2, 1}});
    // room3.x is set one unit lower than room1f.x and room31.x, although the three share the 0.7
    // scale, so a new part of the room has to be checked against the right height. book.x is
    // pickable and in group 4, the same group as the candle added further down.
    MakeSceneryRows(e, {{.Model = "room3.x",
                         .Position = {0, -1, 0},
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = NM3,
                         .NormalMap = "walln.jpg",
                         .Slots = both,
                         .Material = Dm,
                         .NoShadow = true},
                        {.Model = "room1f.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Texture = "plank.jpg",
                         .Technique = NM3,
                         .NormalMap = "plankn.jpg",
                         .Slots = both,
                         .Material = Dm},
                        {.Model = "room31.x",
                         .Position = Origin,
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Material = Vm,
                         .NoShadow = true},
                        {.Model = "book.x",
                         .Position = {-6.4f, 4.15f, 0},
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = PP,
                         .Pickable = true,
                         .Group = 4},
                        {.Model = "bucket.x",
                         .Position = {15, -6.5f, -22},
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = PP,
                         .Material = Vm,
                         .NoShadow = true},
                        {.Model = "chest2.x",
                         .Position = {-15, -4, -20},
                         .Rotation = Yaw(Pi),
                         .Scale = S(0.15f),
                         .Technique = NM2,
                         .NormalMap = "woodn.jpg",
                         .Slots = s2,
                         .Material = Vm,
                         .NoShadow = true},
                        {.Model = "ofen.x",
                         .Position = {15, -7, 22},
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = NM2,
                         .NormalMap = "granitbump.jpg",
                         .Slots = both,
                         .Material = Om,
                         .NoShadow = true},
                        {.Model = "broom.x",
                         .Position = {17, -1.5f, 14},
                         .Rotation = {1.8f, 1.2f, 0.3f},
                         .Scale = {0.08f, 0.08f, 0.1f},
                         .Technique = PP2,
                         .Slots = s1,
                         .Material = Dm},
                        {.Model = "schild.x",
                         .Position = {-20, 6, -23},
                         .Rotation = Yaw(-1.7f),
                         .Scale = S(0.12f),
                         .Technique = PP,
                         .Slots = Slots({{0, 1}}),
                         .Material = Dm},
                        {.Model = "schemel.x",
                         .Position = {0, -5.5f, -6},
                         .Rotation = Origin,
                         .Scale = {0.15f, 0.25f, 0.15f},
                         .Technique = PP2,
                         .Slots = s1,
                         .Material = Dm},
                        {.Model = "torch.x",
                         .Position = {-13, 4.5f, -28},
                         .Rotation = {0, -Pi / 2, -Pi / 4},
                         .Scale = S(0.07f),
                         .Technique = NM2,
                         .NormalMap = "woodn.jpg",
                         .Slots = s2,
                         .NoShadow = true}});
    // The flame of torch.x: 1.7 units above the model's position and 2 units nearer in z, since
    // the torch is tilted. The second light lies within half a unit of it, at (-13, 6.5, -25.6).
    AddFire(e, TD3DVector(-13, 6.2f, -26));
    MakeImages5(e);
    MakeSceneryRows(e, {{.Model = "candle.x",
                         .Position = {5.7f, 4.5f, 2},
                         .Rotation = Origin,
                         .Scale = S(0.7f),
                         .Technique = PP,
                         .Slots = s1,
                         .Pickable = true,
                         .Group = 4}});
    // Sits 0.95 units above the candle's own position. No light was added for this flame, as the
    // two in this room belong to the oven and the torch.
    AddFire(e, TD3DVector(5.71f, 5.45f, 2));
    // Started once, after everything else is in place. Environments 3 and 5 have a looping sound;
    // 1 and 2 start none.
    PlayLoopingSound(e, "fire1.wav");
}

}  // namespace

// Returns true when the number belongs to one of these rooms. That says nothing about whether
// every model was loaded, because the builders return no result.
bool MakeRoomContents(TEngine& e, std::uint8_t env) {
    switch (env) {
        case 1:
            MakeEnvironment1(e);
            return true;
        case 2:
            MakeEnvironment2(e);
            return true;
        case 3:
            MakeEnvironment3(e);
            return true;
        case 5:
            MakeEnvironment5(e);
            return true;
        // Covers 4, 6 and 7, which MakeLandscapeContents handles, as well as unknown numbers. The
        // engine has not been touched at this point, so a caller can go on to try another builder.
        default:
            return false;
    }
}

}  // namespace game
