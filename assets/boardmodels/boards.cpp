#include "assets/boardmodels/boards.h"

#include "assets/common/builders.h"
#include "assets/common/noise.h"
#include "assets/common/profile.h"

#include <algorithm>
#include <cmath>

namespace boards {

using namespace assets;

namespace {

enum class Style {
    Tray,
    Bevel,
    RoundOver,
    Ogee,
    Machined,
    Stepped,
    Bullnose,
    Padded,
    Chamfer,
    Beaded
};

// What a profile segment is, for its material.
enum Part : std::uint32_t { Body = 0, Inlay = 1, Under = 2 };

struct Design {
    Style style;
    float roughness;                   // hewn look: displacement of the outer parts (model units)
    std::vector<XMaterial> materials;  // Body, Inlay, Under
};

XMaterial Mat(Vec3 diffuse, float specular, float power) {
    XMaterial m;
    m.diffuse = diffuse;
    m.specular = Vec3{specular, specular, specular};
    m.power = power;
    return m;
}

// Textured designs: the game lays the frame texture on the whole model; the
// inlay line is darker, the underside plain.
std::vector<XMaterial> Textured(float specular, float power, float inlay = 0.45f) {
    return {Mat({1, 1, 1}, specular, power), Mat({inlay, inlay, inlay}, specular * 0.6f, power),
            Mat({0.7f, 0.7f, 0.7f}, 0.1f, 8)};
}

Design DesignOf(const std::string& file) {
    if (file == "brett0.x")  // black lacquer with an ivory line, felt below
        return {Style::Tray,
                0,
                {Mat({0.045f, 0.045f, 0.05f}, 0.9f, 80), Mat({0.9f, 0.88f, 0.8f}, 0.5f, 40),
                 Mat({0.12f, 0.1f, 0.08f}, 0, 4)}};
    if (file == "brettqz.x") return {Style::Bevel, 0, Textured(0.8f, 60, 0.55f)};
    if (file == "brett12.x") return {Style::RoundOver, 0, Textured(0.35f, 20)};
    if (file == "brett9a.x") return {Style::Ogee, 0, Textured(0.45f, 30)};
    if (file == "brett10.x") return {Style::Machined, 0, Textured(0.9f, 40, 0.6f)};
    if (file == "brett4a.x") return {Style::Stepped, 0, Textured(0.7f, 60)};
    if (file == "brett4b.x") return {Style::Bullnose, 0, Textured(0.7f, 60)};
    if (file == "brett0b.x")  // grey stone, hewn
        return {Style::Tray,
                0.35f,
                {Mat({0.5f, 0.49f, 0.46f}, 0.12f, 8), Mat({0.26f, 0.25f, 0.24f}, 0.1f, 8),
                 Mat({0.4f, 0.39f, 0.37f}, 0.05f, 4)}};
    if (file == "brett7.x") return {Style::Padded, 0, Textured(0.25f, 12)};
    if (file == "brett3.x") return {Style::Chamfer, 0.25f, Textured(0.2f, 10)};
    if (file == "brett2.x") return {Style::Beaded, 0, Textured(0.25f, 15)};
    // bretth.x: blackened, gnarled wood with a bone line.
    return {Style::Chamfer,
            0.5f,
            {Mat({0.17f, 0.1f, 0.085f}, 0.3f, 20), Mat({0.74f, 0.68f, 0.54f}, 0.3f, 20),
             Mat({0.1f, 0.07f, 0.06f}, 0.05f, 4)}};
}

// A V-shaped inlay line cut into the top at distance g from the inner edge
// (the profile runs inward along the top here).
void Groove(Profile& p, float g, float top) {
    p.Corner(g + 0.16f, top).Corner(g, top - 0.14f).Corner(g - 0.16f, top);
}

// The frame's cross-section from the bottom's inner edge out, up and over
// the top and down the inner wall to the floor.
Profile FrameProfile(Style style, float top) {
    const float W = kFrameWidth, F = kPlayLevel - kFloorDepth;
    const float inner = std::min(0.25f, (top - F) * 0.4f);  // the inner edge's round
    Profile p;
    p.Corner(0, 0);
    switch (style) {
        case Style::Tray:
            p.Round(W - 0.2f, 0, 0.3f).Round(W, 0.6f, 0.3f).Round(W, top, 1.3f);
            Groove(p, 3.0f, top);
            break;
        case Style::Bevel:
            p.Round(W, 0, 0.3f).Round(W, top - 1.4f, 0.15f).Round(W - 1.4f, top, 0.15f);
            Groove(p, 2.2f, top);
            break;
        case Style::RoundOver:
            p.Round(W, 0, 0.3f).Round(W, top, 1.9f);
            Groove(p, 1.1f, top);
            break;
        case Style::Ogee:
            p.Round(W, 0, 0.3f)
                .Corner(W, top - 2.2f)
                .Smooth(W - 0.3f, top - 1.6f)
                .Smooth(W - 0.85f, top - 1.2f)
                .Smooth(W - 1.25f, top - 0.55f)
                .Round(W - 1.4f, top, 0.3f);
            Groove(p, 2.4f, top);
            break;
        case Style::Machined:
            p.Round(W, 0, 0.1f).Round(W, top - 0.5f, 0.08f).Round(W - 0.5f, top, 0.08f);
            // A square rebate as the line.
            p.Corner(2.0f, top)
                .Corner(2.0f, top - 0.12f)
                .Corner(1.7f, top - 0.12f)
                .Corner(1.7f, top);
            break;
        case Style::Stepped:
            p.Round(W, 0, 0.3f)
                .Round(W, top - 2.0f, 0.2f)
                .Round(W - 0.8f, top - 2.0f, 0.2f)
                .Round(W - 0.8f, top, 0.7f);
            Groove(p, 2.0f, top);
            break;
        case Style::Bullnose:
            p.Round(W - 1.2f, 0, 0.3f)
                .Corner(W - 1.2f, top - 2.4f)
                .Arc(W - 1.2f, top - 1.2f, 1.2f, -90, 90);
            Groove(p, 2.2f, top);
            break;
        case Style::Padded:
            p.Round(W, 0, 0.3f)
                .Corner(W, top - 1.5f)
                .Smooth(W - 0.25f, top - 0.6f)
                .Smooth(W - 1.2f, top - 0.12f)
                .Smooth(W * 0.5f, top)
                .Smooth(1.2f, top - 0.08f)
                .Corner(0.9f, top - 0.2f);
            p.Corner(0.6f, top - 0.2f);
            break;
        case Style::Chamfer:
            p.Round(W, 0, 0.3f).Round(W, top - 1.8f, 0.2f).Round(W - 1.8f, top, 0.2f);
            Groove(p, 2.0f, top);
            break;
        case Style::Beaded:
            p.Round(W - 0.5f, 0, 0.3f)
                .Corner(W - 0.5f, 1.6f)
                .Arc(W - 0.5f, 2.1f, 0.5f, -90, 90)
                .Corner(W - 0.5f, top - 1.1f)
                .Smooth(W - 0.75f, top - 0.5f)
                .Round(W - 1.4f, top, 0.2f);
            // A small bead in a channel, its crown level with the top.
            p.Corner(W - 1.95f, top).Corner(W - 1.95f, top - 0.25f);
            p.Arc(W - 2.2f, top - 0.25f, 0.25f, 0, 180).Corner(W - 2.45f, top);
            Groove(p, 1.4f, top);
            break;
    }
    p.Round(0, top, inner).Corner(0, F);
    return p;
}

Part PartOf(Vec2 a, Vec2 b, float top, Style style) {
    const Vec2 m = (a + b) * 0.5f;
    if (m.y < 1e-3f) return Under;
    if (m.x < 1e-3f && m.y < kPlayLevel) return Under;  // the wall below the surface
    const bool rebate = style == Style::Machined;
    if (m.y < top - 1e-3f && m.y > top - (rebate ? 0.13f : 0.15f) && m.x > 0.5f && m.x < 3.5f)
        return Inlay;
    return Body;
}

}  // namespace

const std::vector<BoardModel>& BoardModels() {
    static const std::vector<BoardModel> models = {
        {"brett0.x", 2.67f, "black lacquer"},
        {"brettqz.x", 1.0f, "jasper"},
        {"brett12.x", 0, "oak"},
        {"brett9a.x", 0.67f, "walnut"},
        {"brett10.x", 0, "brushed metal"},
        {"brett4a.x", 1.67f, "royal marble"},
        {"brett4b.x", 1.67f, "petrol marble"},
        {"brett0b.x", 2.67f, "stone"},
        {"brett7.x", 0, "leather, plates"},
        {"brett3.x", 0, "dungeon stone"},
        {"brett2.x", 0, "medieval wood"},
        {"bretth.x", 0, "horror"},
    };
    return models;
}

namespace {

std::vector<ProfilePoint> SectionPoints(const BoardModel& model, const Design& design) {
    const float top = kPlayLevel + model.rim;
    return FrameProfile(design.style, top).Sample(design.roughness > 0 ? 0.02f : 0.004f, 6, 0.04f);
}

}  // namespace

std::vector<Vec2> BoardSection(const BoardModel& model) {
    std::vector<Vec2> out;
    for (const ProfilePoint& p : SectionPoints(model, DesignOf(model.file))) out.push_back(p.p);
    return out;
}

BuiltBoard BuildBoard(const BoardModel& model) {
    const Design design = DesignOf(model.file);
    const float top = kPlayLevel + model.rim;
    const std::vector<ProfilePoint> points = SectionPoints(model, design);
    FrameSweepOptions o;
    o.uvLength = 40;  // a 512-pixel texture over 40 units
    o.segmentsPerSide = design.roughness > 0 ? 96 : 1;
    std::vector<std::uint32_t> segment;
    const float half = kPlayArea / 2;
    BuiltBoard b;
    b.mesh = FrameSweep(points, half, half, o, &segment);
    b.materials = design.materials;
    b.faceMaterial.resize(segment.size());
    for (std::size_t t = 0; t < segment.size(); ++t) {
        const std::size_t s = std::min<std::size_t>(segment[t], points.size() - 2);
        b.faceMaterial[t] = PartOf(points[s].p, points[s + 1].p, top, design.style);
    }
    if (design.roughness > 0) {
        // Hewn: the outer parts move by a smooth noise; the inner wall, the
        // bottom and the top level stay where they are.
        const Noise nx(17), ny(29), nz(41);
        const float amp = design.roughness;
        Warp(
            b.mesh,
            [&](Vec3 p) {
                const float d = std::max(std::fabs(p.x), std::fabs(p.z)) - half;
                const float w = Smoothstep(0.6f, 1.8f, d);
                const float f = 0.35f;
                // Only down in y, so that nothing rises above the top.
                Vec3 q = p + Vec3{nx.Fractal(p.x * f, p.y * f, p.z * f, 3),
                                  -std::fabs(ny.Fractal(p.x * f, p.y * f, p.z * f, 3)) *
                                      Smoothstep(0.0f, 0.8f, p.y),
                                  nz.Fractal(p.x * f, p.y * f, p.z * f, 3)} *
                                 (amp * 2 * w);
                q.y = Clamp(q.y, 0, top);
                return q;
            },
            0.9f);
    }
    return b;
}

std::string BoardXFile(const BoardModel& model) {
    const BuiltBoard b = BuildBoard(model);
    std::string name(model.file);
    name = name.substr(0, name.find('.'));
    return ToXFile(b.mesh, name, b.materials, b.faceMaterial);
}

}  // namespace boards
