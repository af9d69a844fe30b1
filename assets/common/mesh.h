// The generators' triangle mesh: vertices with position, normal and texture
// coordinates, triangles wound as the Direct3D layer culls (clockwise seen
// from outside, so cross(p1 - p0, p2 - p0) points out), and the operations
// every model needs: joining, transforming, welding, crease-aware normals,
// measuring and writing as an X file through the D3DX layer's writer.
#pragma once

#include "assets/common/vecmath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assets {

using Triangle = std::array<std::uint32_t, 3>;

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;  // one per vertex
    std::vector<Vec2> uvs;      // one per vertex
    std::vector<Triangle> triangles;

    std::uint32_t AddVertex(Vec3 p, Vec3 n = {}, Vec2 uv = {});
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        triangles.push_back({a, b, c});
    }
    void Append(const Mesh& other);
    std::size_t VertexCount() const { return positions.size(); }
    std::size_t TriangleCount() const { return triangles.size(); }
};

struct Box3 {
    Vec3 min{}, max{};
    Vec3 Size() const { return max - min; }
};

Box3 Bounds(const Mesh& mesh);

// Moves positions and turns normals: p' = f(p), normals through the
// matrix's rotation part given as three columns.
void Translate(Mesh& mesh, Vec3 offset);
void Scale(Mesh& mesh, float factor);
// Rotation about the y axis by angle (radians), as Direct3D's yaw turns.
void RotateY(Mesh& mesh, float angle);
void RotateX(Mesh& mesh, float angle);
void RotateZ(Mesh& mesh, float angle);
// Mirrors x; the winding is reversed so that the faces stay outward.
void MirrorX(Mesh& mesh);

// Volume enclosed, positive when the faces point out (divergence theorem).
double SignedVolume(const Mesh& mesh);

// For each vertex the index of the first vertex at the same place (within
// tolerance): the mesh as the shadow volumes and the physics see it.
std::vector<std::uint32_t> PositionClasses(const Mesh& mesh, float tolerance);

struct Topology {
    std::size_t openEdges = 0;      // welded edges with one face
    std::size_t overusedEdges = 0;  // welded edges with three or more faces
    std::size_t flippedPairs = 0;   // edges whose two faces run it the same way
    std::size_t degenerate = 0;     // faces with (almost) no area or repeated corners
};
// Welds by position and counts what keeps the surface from being closed.
Topology CheckTopology(const Mesh& mesh, float weldTolerance, float minArea);

// Merges vertices equal in position, normal and texture coordinates (the
// D3DX layer's welding), keeping the first of each.
void WeldExact(Mesh& mesh);

// One vertex per position: every vertex merges into the first within
// tolerance of it (normals summed and normalised, the first's position and
// texture coordinates kept) and faces left with two equal corners go. An
// edge is then named by one pair of indices wherever it lies, as the shadow
// volumes find edges. A sliver folded so that its shared corners' normals
// face away from it (a carved crevice) collapses where that keeps the
// surface closed.
void WeldPositions(Mesh& mesh, float tolerance);

// Folds u of a turned shape's cylindrical coordinates so that it needs no
// seam: u runs from 0 at the back to 0.5 at the front on either side (the
// texture mirrored at the front and the back), keeping its scale, so that
// the vertices at the back agree and weld.
void FoldSeamU(Mesh& mesh);

// Normals from the faces: each corner averages (angle weighted) the faces
// around its welded position that meet its own face at less than
// creaseAngle; vertices are split where corners differ.
void SmoothNormals(Mesh& mesh, float creaseAngle, float weldTolerance);

// Texture coordinates of a turned shape: u = angle / 2 pi around the y axis
// with u 0 and 1 at the back (+z), v = vOf(p). Faces that cross the seam
// get copies of their vertices with u past 1.
void WrapCylindricalUV(Mesh& mesh, const std::function<float(Vec3)>& vOf);

struct XMaterial {
    Vec3 diffuse{1, 1, 1};
    float alpha = 1;
    float power = 40;
    Vec3 specular{1, 1, 1};
    Vec3 emissive{0, 0, 0};
    std::string texture;
};

// The mesh as a complete text X file: positions welded where position and
// texture coordinates agree, normals shared through MeshNormals' faces, one
// material for every face.
std::string ToXFile(const Mesh& mesh, const std::string& name, const XMaterial& material);
// The same with several materials: faceMaterial[i] is the index into
// materials of triangle i.
std::string ToXFile(const Mesh& mesh, const std::string& name,
                    const std::vector<XMaterial>& materials,
                    const std::vector<std::uint32_t>& faceMaterial);

// Texture coordinates projected along the axis each face looks along most,
// divided by uvSize, each side's picture as seen from outside with v down
// (the top seen from -z: u along x, v toward -z), so that a normal map reads
// alike on every side; vertices are split where faces of different sides
// meet.
void BoxProjectUV(Mesh& mesh, float uvSize);

}  // namespace assets
