// The scenery models' common kit: placements, coloured materials and a
// collector of closed parts (bevelled boxes, turned parts, tubes, balls,
// extruded outlines) designed in world units and written in a model's own
// units, and room shells whose faces look inward.
#pragma once

#include "assets/common/mesh.h"
#include "assets/common/profile.h"

#include <functional>
#include <string>
#include <vector>

namespace scenery {

// A placement: world = position + rotate(scale * model), the rotation as
// the engine turns objects (roll about z, then pitch about x, then yaw
// about y).
struct Frame {
    assets::Vec3 position;
    assets::Vec3 scale{1, 1, 1};
    assets::Vec3 rotation{};  // pitch, yaw, roll
};
inline Frame Uniform(assets::Vec3 position, float scale, float yaw = 0) {
    return {position, {scale, scale, scale}, {0, yaw, 0}};
}
// A row's own frame: a model designed round its row's position, before the
// row's rotation, in world units.
inline Frame Local(assets::Vec3 scale) {
    return {{}, scale};
}
inline Frame Local(float scale) {
    return {{}, {scale, scale, scale}};
}

// The model in its own units, with its materials.
struct BuiltModel {
    assets::Mesh mesh;
    std::vector<assets::XMaterial> materials;
    std::vector<std::uint32_t> faceMaterial;
};

// One scenery file: closed (casts a shadow: every part a closed mesh) or a
// room shell whose faces look inward.
struct SceneryModel {
    const char* file;
    bool inward;
    std::function<BuiltModel()> build;
};

assets::XMaterial Colour(int r, int g, int b, float specular = 0.2f, float power = 20);
// White with a texture the scene loads over it.
assets::XMaterial Textured(const char* texture, float specular = 0.2f, float power = 20);

// Moves a mesh from a placement's frame into the world.
void ToWorld(assets::Mesh& mesh, const Frame& f);

// Collects parts in world units, each with its material.
class Parts {
public:
    explicit Parts(std::vector<assets::XMaterial> materials);
    void Add(assets::Mesh part, std::uint32_t material);
    // A bevelled box from its lower corner to its upper corner; texture
    // coordinates projected on its sides, uvSize world units a repeat.
    void Box(assets::Vec3 lo, assets::Vec3 hi, float bevel, std::uint32_t material,
             float uvSize = 8);
    // The same turned by yaw about its centre's vertical.
    void BoxTurned(assets::Vec3 centre, assets::Vec3 half, float yaw, float bevel,
                   std::uint32_t material, float uvSize = 8);
    // A turned part standing at `at`.
    void Turned(const assets::Profile& p, assets::Vec3 at, std::uint32_t material,
                int segments = 32);
    // A round tube along a path, its ends rounded.
    void Tube(const std::vector<assets::Vec3>& path, const std::vector<float>& radius,
              std::uint32_t material, int sides = 10);
    void Rod(assets::Vec3 a, assets::Vec3 b, float radius, std::uint32_t material, int sides = 10);
    void Ball(assets::Vec3 centre, assets::Vec3 radii, std::uint32_t material, int segments = 16);
    // An outline in a plane extruded with rounded edges: the outline's x runs
    // along `across`, its y up, the depth along the outline plane's normal;
    // centred at `at`, turned by yaw.
    void Slab(const std::vector<assets::Vec2>& outline, float depth, float bevel, assets::Vec3 at,
              float yaw, std::uint32_t material);
    // An outline in the x-z plane extruded upward from y0 to y1 with rounded
    // top and bottom edges (folds of a curtain, a plank seen from above).
    void Prism(const std::vector<assets::Vec2>& outline, float y0, float y1, float bevel,
               std::uint32_t material);
    // Boards along z over a rectangle, tops at y, `depth` deep, with
    // staggered butt joints; materials alternate between first and first + 1.
    void BoardFloor(assets::Vec2 lo, assets::Vec2 hi, float y, int boards, float depth,
                    std::uint32_t first);
    // A ring about the y axis through `centre`: major radius R, tube radius r.
    void Torus(assets::Vec3 centre, float R, float r, std::uint32_t material, int segments = 24,
               int sides = 8);
    static assets::Mesh TorusMesh(float R, float r, int segments, int sides);
    static assets::Mesh Lathe(const assets::Profile& p, int segments);
    // Into the model's units: the parts were designed in `design`'s frame
    // (the world when it is the identity) and the model is placed at `f`.
    BuiltModel Done(const Frame& f, const Frame& design = {});

private:
    BuiltModel out_;
    int boxes_ = 0;
};

// Props several scenes share, standing on `foot`: a bulging barrel of
// staves with iron hoops (materials wood, iron) and a slatted crate.
void Barrel(Parts& p, assets::Vec3 foot, float radius, float height, std::uint32_t wood,
            std::uint32_t iron);
// A rough rock: a coarse ball of the radii, pushed in and out by seeded
// noise (`rough` of the radius), its facets kept as creases.
void Rock(Parts& p, assets::Vec3 centre, assets::Vec3 radii, std::uint32_t seed, float rough,
          std::uint32_t material, int segments = 12);
// A cone of rough rock with a crater: base radius and height above `foot`,
// the crater's radius and depth at the top.
void Crater(Parts& p, assets::Vec3 foot, float base, float height, float crater, float depth,
            std::uint32_t seed, std::uint32_t material, int segments = 32);

// A banded chest with a vaulted lid, w and d its half width and depth, h
// its box's height, front toward -z.
void VaultedChest(Parts& p, float y0, float w, float d, float h, std::uint32_t wood,
                  std::uint32_t iron);
void Crate(Parts& p, assets::Vec3 foot, assets::Vec3 size, std::uint32_t wood, std::uint32_t dark);

// Walls round a polygon of (x, z) corners running clockwise seen from
// above, from y0 to y1, faces looking inward; u along each wall and v down,
// uvSize world units a repeat. Open: no wall from the last corner back to
// the first.
assets::Mesh InwardWalls(const std::vector<assets::Vec2>& corners, float y0, float y1, float uvSize,
                         bool open = false);
// A floor or ceiling over a rectangle at height y, facing up (or down).
assets::Mesh FlatInward(assets::Vec2 lo, assets::Vec2 hi, float y, bool up, float uvSize);

// The model as a text X file with smooth normals (shells keep theirs).
std::string SceneryXFile(const SceneryModel& model);

}  // namespace scenery
