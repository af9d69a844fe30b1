// Mesh operations on plain arrays: generation of boxes and spheres,
// adjacency, welding, cleaning, optimisation, simplification, bounds, ray
// tests and normals. The device meshes lock their buffers into a CpuMesh,
// run these and write the result back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace d3dx::meshalgo {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // no neighbour / unused face

using Vec3 = std::array<float, 3>;

// What a vertex holds, as far as welding and normals need to know.
enum class Part : std::uint8_t {
    Position, BlendWeight, Normal, PointSize, Diffuse, Specular, TexCoord, Tangent, Binormal, TessFactor, Other
};

struct VertexPart {
    Part part = Part::Other;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;  // bytes
    bool isColor = false;    // four bytes of colour, compared per channel in 0..1
    std::uint8_t index = 0;  // usage index (texture set)
};

struct VertexLayout {
    std::uint32_t stride = 0;
    std::vector<VertexPart> parts;  // position first, at offset 0
    const VertexPart* Find(Part p, std::uint8_t index = 0) const;
};

struct CpuMesh {
    VertexLayout layout;
    std::vector<std::uint8_t> vertices;     // vertexCount * stride
    std::vector<std::uint32_t> indices;     // three per face
    std::vector<std::uint32_t> attributes;  // one per face

    std::size_t VertexCount() const { return layout.stride ? vertices.size() / layout.stride : 0; }
    std::size_t FaceCount() const { return indices.size() / 3; }
    Vec3 Position(std::size_t v) const {
        Vec3 p;
        std::memcpy(p.data(), vertices.data() + v * layout.stride, 12);
        return p;
    }
    void SetPosition(std::size_t v, const Vec3& p) { std::memcpy(vertices.data() + v * layout.stride, p.data(), 12); }
};

// Position and normal only (24 bytes), as the generated shapes are.
VertexLayout PositionNormalLayout();

// A box centred on the origin: 24 vertices (four per side, each with the
// side's normal) and 12 faces; a sphere around the z axis with the poles on
// it: slices * (stacks - 1) + 2 vertices, 2 * slices * (stacks - 1) faces.
// Faces are clockwise seen from outside, so that (v1 - v0) x (v2 - v0)
// points out.
CpuMesh MakeBox(float width, float height, float depth);
CpuMesh MakeSphere(float radius, std::uint32_t slices, std::uint32_t stacks);

// Three entries per face: the neighbour across edges (0,1), (1,2), (2,0),
// or kNone. Vertices within epsilon of each other count as one.
std::vector<std::uint32_t> GenerateAdjacency(const CpuMesh& mesh, float epsilon);

struct AttributeRange {
    std::uint32_t attribId, faceStart, faceCount, vertexStart, vertexCount;
};
// One range per run of equal attributes in face order.
std::vector<AttributeRange> BuildAttributeTable(const CpuMesh& mesh);

namespace opt {
constexpr std::uint32_t Compact = 0x01000000, AttrSort = 0x02000000, VertexCache = 0x04000000,
                        StripReorder = 0x08000000, IgnoreVerts = 0x10000000, DoNotSplit = 0x20000000;
}
// Reorders faces (and vertices unless IgnoreVerts); faceRemap[new] = old,
// vertexRemap[new] = old. Faces with attribute kNone are dropped by Compact.
void Optimize(CpuMesh& mesh, std::uint32_t flags, std::vector<std::uint32_t>* faceRemap,
              std::vector<std::uint32_t>* vertexRemap);

// Faces that use the same three vertices in the opposite winding get their
// own copies of the vertices, so that the two sides no longer share them.
// Returns the number of vertices added.
std::size_t CleanBackFacing(CpuMesh& mesh);

namespace weld {
constexpr std::uint32_t WeldAll = 0x1, PartialMatches = 0x2, DoNotRemoveVertices = 0x4, DoNotSplit = 0x8;
}
struct WeldTolerances {
    float position = 1e-6f, blendWeights = 1e-6f, normal = 1e-6f, pointSize = 1e-6f, specular = 1e-6f,
          diffuse = 1e-6f;
    std::array<float, 8> texcoord{1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f};
    float tangent = 1e-6f, binormal = 1e-6f, tessFactor = 1e-6f;
};
// Merges vertices that match; vertexRemap[new] = old. Returns the number
// of vertices removed.
std::size_t WeldVertices(CpuMesh& mesh, std::uint32_t flags, const WeldTolerances& tol,
                         std::vector<std::uint32_t>* vertexRemap);

// Collapses edges (cheapest quadric error first) until at most
// targetVertices vertices are used; drops the faces that vanish.
void SimplifyToVertexCount(CpuMesh& mesh, std::uint32_t targetVertices);

void ComputeBoundingBox(const void* firstPosition, std::size_t count, std::size_t stride, Vec3& min, Vec3& max);
// The mean of the points as centre, the farthest point's distance as radius.
void ComputeBoundingSphere(const void* firstPosition, std::size_t count, std::size_t stride, Vec3& centre,
                           float& radius);

struct RayHit {
    std::uint32_t face;
    float u, v, distance;
};
// Möller-Trumbore on both sides of each face; distance in units of dir.
bool IntersectTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& origin, const Vec3& dir,
                       float& u, float& v, float& distance);
// All hits in face order; the nearest one in *nearest.
std::vector<RayHit> IntersectMesh(const CpuMesh& mesh, const Vec3& origin, const Vec3& dir, RayHit* nearest);

// Vertex normals as the normalised sum of the normals of the faces around
// each vertex (area weighted). False without a normal in the layout.
bool ComputeNormals(CpuMesh& mesh);

}  // namespace d3dx::meshalgo
