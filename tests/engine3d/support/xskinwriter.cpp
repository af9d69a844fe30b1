/*
 * Builds frames, a skinned mesh and animation sets as plain structures and turns them into the
 * text of an X file. XSkinnedBar joins the parts: ribbon, bone chain and bend go to XSceneFile,
 * which has XFrameFile write the frames and appends the animation. Bones are matched by name
 * alone, so the names in skin, chain and animation must agree.
 */
#include "tests/engine3d/support/xskinwriter.h"

#include <cmath>
#include <cstdio>

namespace fixtures {

namespace {

// Fixed six decimals, never an exponent.
std::string Num(float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", double(f));
    return buffer;
}

// Row-vector layout: the shift sits in the fourth row.
D3DXMATRIX Translation(float x) {
    return D3DXMATRIX{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
}

}  // namespace

std::string XSceneFile(const std::vector<XFrame>& frames, const std::vector<XAnimationSet>& sets,
                       std::uint32_t ticksPerSecond) {
    std::string out = XFrameFile(frames);
    if (sets.empty()) return out;
    out += "AnimTicksPerSecond {\n " + std::to_string(ticksPerSecond) + ";\n}\n";
    for (const XAnimationSet& set : sets) {
        out += "AnimationSet" + (set.Name.empty() ? std::string() : " " + set.Name) + " {\n";
        for (const XAnimation& a : set.Animations) {
            out += " Animation {\n  {" + a.Frame + "}\n";
            for (const XAnimationKey& k : a.Keys) {
                out += "  AnimationKey {\n   " + std::to_string(k.Type) + ";\n   " +
                       std::to_string(k.Times.size()) + ";\n";
                for (std::size_t i = 0; i < k.Times.size(); ++i) {
                    // Values needs an entry for each of Times. A quarter turn's last key reads
                    // "100;4;0.707107,0.000000,0.000000,0.707107;;;", while earlier keys end in
                    // ";;,".
                    out += "   " + std::to_string(k.Times[i]) + ";" +
                           std::to_string(k.Values[i].size()) + ";";
                    for (std::size_t v = 0; v < k.Values[i].size(); ++v)
                        out += Num(k.Values[i][v]) + (v + 1 < k.Values[i].size() ? "," : "");
                    out += std::string(";;") + (i + 1 < k.Times.size() ? "," : ";") + "\n";
                }
                out += "  }\n";
            }
            out += " }\n";
        }
        out += "}\n";
    }
    return out;
}

XFrame XBoneChain(int bones, const std::string& prefix) {
    XFrame top;
    XFrame* at = &top;
    for (int b = 0; b < bones; ++b) {
        if (b > 0) {
            at->Children.push_back({});
            // The pointer stays valid because each Children list gets just one entry and isn't
            // touched again after the step down.
            at = &at->Children.back();
            at->Matrix = Translation(1);
        }
        at->Name = prefix + std::to_string(b);
    }
    return top;
}

XMesh XSkinnedRibbon(std::uint32_t segments, const std::vector<std::string>& bones, bool normals,
                     bool materials, bool twoSided) {
    XMesh m;
    m.Name = "Ribbon";
    const float length = float(bones.size());
    m.Skins.resize(bones.size());
    for (std::size_t b = 0; b < bones.size(); ++b) {
        m.Skins[b].Bone = bones[b];
        m.Skins[b].Offset = Translation(-float(b));
    }
    for (std::uint32_t i = 0; i <= segments; ++i) {
        // Segments must be at least 1, as it divides here.
        const float x = length * float(i) / float(segments);
        // With two bones and two segments, x = 0, 1, 2 gives bones 0, 0, 1; the clamp lifts the -1
        // at x = 0. At least one bone is needed.
        const std::size_t bone =
            std::size_t(std::max(0.0f, std::min(std::ceil(x) - 1, length - 1)));
        for (float y : {-0.25f, 0.25f}) {
            m.Skins[bone].Vertices.push_back(std::uint32_t(m.Positions.size()));
            m.Skins[bone].Weights.push_back(1.0f);
            m.Positions.push_back(TD3DVector(x, y, 0));
            if (normals) m.Normals.push_back(TD3DVector(0, 0, -1));
        }
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
        // Segment 0 has corners 0, 1, 3, 2 and faces {0, 1, 3} and {0, 3, 2}; the two-sided copies
        // reverse the winding.
        const std::uint32_t a = 2 * i, b = a + 1, c = a + 3, d = a + 2;
        m.Faces.push_back({a, b, c});
        m.Faces.push_back({a, c, d});
        if (!twoSided) continue;
        m.Faces.push_back({a, c, b});
        m.Faces.push_back({a, d, c});
    }
    if (materials) {
        m.Materials = {ColourMaterial(0xFFFF0000)};
        m.FaceMaterials.assign(m.Faces.size(), 0);
    }
    return m;
}

XAnimationSet XBendSet(const std::string& name, const std::string& bone, float degrees,
                       std::uint32_t ticks) {
    // A quaternion takes half the angle, hence 360 and not 180.
    const float half = degrees * 3.14159265f / 360.0f;
    XAnimation a;
    a.Frame = bone;
    a.Keys.push_back({0, {0, ticks}, {{1, 0, 0, 0}, {std::cos(half), 0, 0, std::sin(half)}}});
    // Equal keys hold the bone at its place on the chain.
    a.Keys.push_back({2, {0, ticks}, {{1, 0, 0}, {1, 0, 0}}});
    return {name, {a}};
}

std::string XSkinnedBar(const XBarOptions& options) {
    XFrame body;
    body.Name = "Body";
    // A SecondBone other than "Bone1" names a bone the chain lacks.
    body.Meshes.push_back(XSkinnedRibbon(2, {"Bone0", options.SecondBone}, options.Normals,
                                         options.Materials, options.Normals));
    return XSceneFile({body, XBoneChain(2)}, {XBendSet("Bend", "Bone1", 90, 100)}, 100);
}

}  // namespace fixtures
