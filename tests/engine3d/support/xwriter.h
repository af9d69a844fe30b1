// Text X files for tests and snapshots: meshes given vertex by vertex
// (boxes, subdivided boxes, boxes with one subset per side) and frame trees
// of such meshes, written in the plain text encoding.
#pragma once

#include "engine3d/core/global.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct XMaterial {
    std::array<float, 4> Diffuse{1, 1, 1, 1};
    float Power = 20;
    std::array<float, 3> Specular{1, 1, 1};
    std::array<float, 3> Emissive{0, 0, 0};
    std::string Texture;  // written as TextureFilename when not empty
};

// Opaque material of one colour (0xAARRGGBB; alpha from the top byte).
XMaterial ColourMaterial(std::uint32_t argb, const std::string& texture = {});

// The vertices one bone moves, with their weights and the bone's offset.
struct XSkinWeights {
    std::string Bone;
    std::vector<std::uint32_t> Vertices;
    std::vector<float> Weights;
    D3DXMATRIX Offset{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct XMesh {
    std::string Name;
    std::vector<TD3DVector> Positions;
    std::vector<TD3DVector> Normals;              // one per position, or none
    std::vector<std::array<float, 2>> TexCoords;  // one per position, or none
    std::vector<std::array<std::uint32_t, 3>> Faces;
    std::vector<std::uint32_t> FaceMaterials;  // one per face, or none
    std::vector<XMaterial> Materials;
    std::vector<XSkinWeights> Skins;  // written with a skin header when not empty
};

// A box from Min to Max: 24 vertices with outward normals and texture
// coordinates 0..1 on every side, 12 faces wound clockwise seen from outside.
// Sides of Side subdivisions: 2 x Side x Side faces each. One material, or
// with OneSubsetPerSide a subset per side (x-, x+, y-, y+, z-, z+) that takes
// Materials[side % size].
XMesh XBox(const TD3DVector& min, const TD3DVector& max, const std::vector<XMaterial>& materials,
           int side = 1, bool oneSubsetPerSide = false);

// One unit quad per material in a row along x (quad i from x = i to i + 1,
// y 0 to 1, at z = 0, facing -z), quad i its own subset i: a mesh of as many
// subsets as materials, drawn one quad per subset.
XMesh XStrip(const std::vector<XMaterial>& materials);

// A's vertices and faces followed by B's (B's faces keep their own subsets,
// moved past A's materials).
XMesh XJoin(const XMesh& a, const XMesh& b);

// Written as a frame transform, meshes, then child frames.
struct XFrame {
    std::string Name;  // empty: a frame without a name
    std::vector<XMesh> Meshes;
    std::vector<XFrame> Children;
    D3DXMATRIX Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// A file whose only top-level object is the mesh.
std::string XMeshFile(const XMesh& mesh);
// A file of top-level frames, in order.
std::string XFrameFile(const std::vector<XFrame>& frames);

// Writes Bytes to Path (creating the folders); false when it cannot.
bool WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace fixtures
