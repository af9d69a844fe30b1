// The standard X templates read from a parsed file: meshes with normals,
// texture coordinates, vertex colours, material lists and skin weights;
// frames with their transforms; animation sets. Also the triangulated form
// a device mesh is built from, and the writer of a mesh (text or binary).
#pragma once

#include "platform/d3dx/xfileparse.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx::xfile {

struct XMaterialData {
    std::array<float, 4> diffuse{1, 1, 1, 1};  // r g b a
    float power = 0;
    std::array<float, 3> specular{0, 0, 0};
    std::array<float, 3> emissive{0, 0, 0};
    std::string textureFile;  // empty without TextureFilename
    std::string name;
};

struct XSkinWeightsData {
    std::string boneName;
    std::vector<std::uint32_t> vertices;
    std::vector<float> weights;
    std::array<float, 16> offset{};
};

using Matrix16 = std::array<float, 16>;  // row-major, row vectors
Matrix16 IdentityMatrix();
Matrix16 Multiply(const Matrix16& a, const Matrix16& b);  // a then b

struct XMeshData {
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::vector<std::uint32_t>> faces;  // polygons as in the file
    std::vector<std::array<float, 3>> normals;
    std::vector<std::vector<std::uint32_t>> normalFaces;  // same shape as faces
    std::vector<std::array<float, 2>> texcoords;          // one per position, or none
    std::vector<std::uint32_t> colors;                    // 0xAARRGGBB per position, or none
    std::vector<std::uint32_t> faceMaterials;             // one per polygon, or none
    std::vector<XMaterialData> materials;
    std::vector<XSkinWeightsData> skins;
    std::uint32_t maxWeightsPerVertex = 0;  // from XSkinMeshHeader
};

struct XFrameData {
    std::string name;
    Matrix16 matrix = IdentityMatrix();
    std::vector<XFrameData> children;  // file order
    std::vector<XMeshData> meshes;
};

struct XAnimationKeyData {
    std::uint32_t type = 0;  // 0 rotation (w x y z), 1 scale, 2 position, 4 matrix
    std::vector<std::uint32_t> times;
    std::vector<std::vector<float>> values;
};

struct XAnimationData {
    std::string frameName;
    std::vector<XAnimationKeyData> keys;
    bool openClosed = true;
    std::uint32_t positionQuality = 1;
};

struct XAnimationSetData {
    std::string name;
    std::vector<XAnimationData> animations;
};

struct XSceneData {
    XFrameData root;  // unnamed; holds top-level frames and meshes
    std::vector<XAnimationSetData> animationSets;
    std::uint32_t ticksPerSecond = 4800;
};

bool ReadMeshObject(const XObject& mesh, const XDocument& doc, XMeshData& out, std::string* error);
bool ReadFrameObject(const XObject& frame, const XDocument& doc, XFrameData& out, std::string* error);
bool ReadScene(const XDocument& doc, XSceneData& out, std::string* error);

// A mesh triangulated for drawing. The first vertices are the file's
// positions in file order; a position used with different normals gets
// further copies appended after them. Polygons become fans in file order.
struct XFlatVertex {
    std::array<float, 3> pos{};
    std::array<float, 3> normal{};
    std::uint32_t color = 0xFFFFFFFF;
    std::array<float, 2> uv{};
    std::uint32_t source = 0;  // index of the file position
};

struct XFlatMesh {
    bool hasNormals = false, hasTexCoords = false, hasColors = false;
    std::vector<XFlatVertex> vertices;
    std::vector<std::uint32_t> indices;     // three per triangle
    std::vector<std::uint32_t> attributes;  // material id per triangle
    std::vector<XMaterialData> materials;
    std::vector<XSkinWeightsData> skins;  // vertex indices refer to the flat vertices
    std::uint32_t maxWeightsPerVertex = 0;
};

bool FlattenMesh(const XMeshData& mesh, XFlatMesh& out, std::string* error);

// Every mesh of the scene, each transformed by its frames, in one mesh with
// the materials of all of them (as a whole-file mesh load gives).
bool FlattenScene(const XSceneData& scene, XFlatMesh& out, std::string* error);

// Writes one mesh as a complete X file in the text or the binary encoding.
std::string WriteMeshFile(const XMeshData& mesh, bool binary);
// Writes the frames with their meshes (and skins) and the animation sets.
std::string WriteSceneFile(const XSceneData& scene, bool binary);

}  // namespace d3dx::xfile
