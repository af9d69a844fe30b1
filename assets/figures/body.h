// A figure's body: rigid parts (turned profiles with an elliptic cross
// section) hung on a tree of bones, tessellated once in the rest pose to a
// vertex budget, laid out on one skin atlas, and posed frame by frame by
// turning the bones about their rest pivots.
#pragma once

#include "assets/common/vecmath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace figures {

using assets::Vec3;

// A rotation and a translation: p' = R p + T.
struct Xf {
    std::array<float, 9> R{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec3 T;
    Vec3 Apply(Vec3 p) const {
        return {R[0] * p.x + R[1] * p.y + R[2] * p.z + T.x,
                R[3] * p.x + R[4] * p.y + R[5] * p.z + T.y,
                R[6] * p.x + R[7] * p.y + R[8] * p.z + T.z};
    }
    Vec3 Turn(Vec3 p) const { return Apply(p) - T; }
};
Xf operator*(const Xf& a, const Xf& b);
// Turning by Euler angles (radians) about x, then y, then z, around Pivot.
Xf TurnAbout(Vec3 pivot, Vec3 angles);

// How a part's surface is painted on the skin (skins.cpp).
enum class Paint : std::uint8_t {
    Skin,
    Fur,
    Cloth,
    Robe,
    Leather,
    Metal,
    Armour,
    Bone,
    Bandage,
    Scales,
    Glow,
    Wood,
    Hair,
    Chitin
};

struct Material {
    Paint paint = Paint::Skin;
    std::uint32_t light = 0xC0A080;  // the white side's colour (RGB)
    std::uint32_t dark = 0x403020;   // the black side's colour
};

// Features drawn on a part's patch, at the side that looks forward (+x).
enum Feature : std::uint8_t { None = 0, Face = 1, Eyes = 2, Snout = 4, GlowEyes = 8, Visor = 16 };

struct Part {
    int bone = 0;
    Vec3 a, b;                           // axis ends; the profile runs from a (t 0) to b (t 1)
    std::function<float(float)> radius;  // r(t), 0 at both ends
    float aspect = 1;                    // cross-section width along `side` over its depth
    Vec3 side{0, 0, 1};                  // the wide direction of the cross section
    int material = 0;
    std::uint8_t features = None;
    int mirrorOf = -1;  // shares the skin patch of that part
    float weight = 1;   // share of the vertex budget relative to its area
};

struct Bone {
    std::string name;
    int parent = -1;
    Vec3 pivot;  // rest-pose point the bone turns about
};

// The tessellated body: positions in the rest pose, each with its bone, and
// triangles whose corners carry skin coordinates.
struct Corner {
    int vertex = 0;
    float s = 0, t = 0;
};
struct Strip {
    bool strip = true;  // false: a fan
    std::vector<Corner> corners;
};
struct Rect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class Body {
public:
    int AddBone(const std::string& name, const std::string& parent, Vec3 pivot);
    int BoneIndex(const std::string& name) const;  // -1 when absent
    int AddMaterial(Material m);
    int AddPart(Part p);

    // Shapes: a tapered capsule from a (radius ra) to b (rb); an ellipsoid
    // of half lengths (axis along a-b is half their distance); a turned
    // profile of (t, r) points smoothed between them.
    int Capsule(const std::string& bone, Vec3 a, Vec3 b, float ra, float rb, int material,
                float aspect = 1, Vec3 side = {0, 0, 1});
    int Ellipsoid(const std::string& bone, Vec3 centre, Vec3 halfAxes, int material,
                  std::uint8_t features = None);
    int Lathe(const std::string& bone, Vec3 a, Vec3 b, std::vector<std::array<float, 2>> profile,
              int material, float aspect = 1, Vec3 side = {0, 0, 1});
    // An ellipsoid between a and b of radius r across (r x aspect along side).
    int Egg(const std::string& bone, Vec3 a, Vec3 b, float r, int material, float aspect = 1,
            Vec3 side = {0, 0, 1}, std::uint8_t features = None);
    // The last added part mirrored at the x-y plane onto the bone of that name.
    int MirrorLast(const std::string& bone);

    // Lays this body's parts onto another body's skin: each part takes the
    // patch of that body's part whose material is most alike (call before
    // Tessellate).
    void BorrowSkin(const Body& other) { lender_ = &other; }

    // Tessellates every part so that the vertex count stays within Budget.
    // PixelsPerUnit > 0 (pixels per rest-pose unit at the largest size the
    // figure is shown): no finer than facets of about FacetPixels across and
    // a silhouette within SilhouettePixels of the part's shape.
    static constexpr float FacetPixels = 4;
    static constexpr float SilhouettePixels = 0.5f;
    void Tessellate(int budget, float pixelsPerUnit = 0);

    const std::vector<Bone>& Bones() const { return bones_; }
    const std::vector<Part>& Parts() const { return parts_; }
    const std::vector<Material>& Materials() const { return materials_; }
    const std::vector<Vec3>& Rest() const { return rest_; }
    const std::vector<int>& VertexBone() const { return vertexBone_; }
    const std::vector<Strip>& Strips() const { return strips_; }
    const std::vector<Rect>& Patches() const { return patches_; }
    // The part each vertex belongs to.
    const std::vector<int>& VertexPart() const { return vertexPart_; }

    // Positions for one pose: Local[i] turns bone i about its pivot (its
    // parent's turn applied first); Root moves the whole figure.
    std::vector<Vec3> Pose(const std::vector<Vec3>& local, const Xf& root) const;

private:
    void LayOutPatches();

    std::vector<Bone> bones_;
    std::vector<Part> parts_;
    std::vector<Material> materials_;
    std::vector<Vec3> rest_;
    std::vector<int> vertexBone_, vertexPart_;
    std::vector<Strip> strips_;
    std::vector<Rect> patches_;
    const Body* lender_ = nullptr;
};

// The frame around a part's axis: the axis, the wide side and the depth.
void PartFrame(const Part& p, Vec3& axis, Vec3& side, Vec3& depth);

}  // namespace figures
