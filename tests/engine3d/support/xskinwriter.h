// Skinned text X files: chains of bone frames, ribbons skinned to them,
// animation sets, and the two-bone bar with its variants.
#pragma once

#include "tests/engine3d/support/xwriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// One key list of an animation: 0 rotation (w, x, y, z), 1 scale, 2 translation.
struct XAnimationKey {
    std::uint32_t Type = 0;
    std::vector<std::uint32_t> Times;
    std::vector<std::vector<float>> Values;
};

struct XAnimation {
    std::string Frame;
    std::vector<XAnimationKey> Keys;
};

struct XAnimationSet {
    std::string Name;
    std::vector<XAnimation> Animations;
};

// Frames, then AnimTicksPerSecond and the sets (none: no animation at all).
std::string XSceneFile(const std::vector<XFrame>& frames, const std::vector<XAnimationSet>& sets,
                       std::uint32_t ticksPerSecond);

// Bones named Bone0 .. Bone<n-1>, each the child of the one before and one
// unit further along x (Bone0 at the origin).
XFrame XBoneChain(int bones, const std::string& prefix = "Bone");

// A flat two-sided ribbon 0.5 high along x from 0 to Bones.size(), cut into
// Segments (2 x (Segments + 1) vertices, 4 faces a segment, facing -z and +z).
// A cross-section at x goes to bone ceil(x) - 1 (bone 0 at x = 0), whose
// offset undoes its place on the chain. Red material unless Materials is off.
// One-sided (facing -z only, 2 faces a segment) unless TwoSided.
XMesh XSkinnedRibbon(std::uint32_t segments, const std::vector<std::string>& bones,
                     bool normals = true, bool materials = true, bool twoSided = true);

// Bone turned about z from 0 to Degrees over Ticks, standing one unit along x.
XAnimationSet XBendSet(const std::string& name, const std::string& bone, float degrees,
                       std::uint32_t ticks);

struct XBarOptions {
    bool Normals = true;
    bool Materials = true;
    std::string SecondBone = "Bone1";  // the name the skin gives the second bone
};

// The two-bone bar (one-sided without normals, so that computed ones
// point somewhere): a ribbon of two segments on Bone0 and Bone1 in frame
// "Body", the chain beside it, and the set "Bend" turning Bone1 by 90
// degrees over 100 ticks at 100 ticks a second (a period of 1 s).
std::string XSkinnedBar(const XBarOptions& options = {});

}  // namespace fixtures
