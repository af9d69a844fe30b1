/*
 * Turns meshes and frame trees held in memory into the text of an X file. XBox, XStrip and XJoin
 * build an XMesh; XMeshFile and XFrameFile start a string with Header and pass it by reference
 * down through WriteFrame, WriteMesh and WriteMaterial, which append in file order. Array lengths
 * and indices go out as they stand in the structs, so whoever fills a mesh must keep its parallel
 * arrays in step. WriteBytes is the one step that touches the disk.
 */
#include "tests/engine3d/support/xwriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fixtures {

namespace {

// Fixed notation with six decimals: 0.1f becomes 0.100000, and a magnitude below half a millionth
// becomes zero. The caller adds the separator.
std::string Num(float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", double(f));
    return buffer;
}

// Items of one array, each ended by ";" or "," and the whole by ";".
template <class F>
void List(std::string& out, const std::string& indent, std::size_t count, F item) {
    // The separator comes on top of the item's own ending: a vector gives "x;y;z;," and at the end
    // "x;y;z;;", a plain index "0," and "0;". A count of 0 appends nothing, not even the closing
    // ";".
    for (std::size_t i = 0; i < count; ++i)
        out += indent + item(i) + (i + 1 == count ? ";" : ",") + "\n";
}

// A colour ends with ";;", one for its last component and one for the colour itself, while Power
// is a bare number with one ";". The values carry no names, so their order must not change.
void WriteMaterial(std::string& out, const std::string& in, const XMaterial& m) {
    out += in + "Material {\n";
    out += in + " " + Num(m.Diffuse[0]) + ";" + Num(m.Diffuse[1]) + ";" + Num(m.Diffuse[2]) + ";" +
           Num(m.Diffuse[3]) + ";;\n";
    out += in + " " + Num(m.Power) + ";\n";
    out += in + " " + Num(m.Specular[0]) + ";" + Num(m.Specular[1]) + ";" + Num(m.Specular[2]) +
           ";;\n";
    out += in + " " + Num(m.Emissive[0]) + ";" + Num(m.Emissive[1]) + ";" + Num(m.Emissive[2]) +
           ";;\n";
    if (!m.Texture.empty())
        out += in + " TextureFilename {\n" + in + "  \"" + m.Texture + "\";\n" + in + " }\n";
    out += in + "}\n";
}

void WriteMesh(std::string& out, const std::string& in, const XMesh& m) {
    const std::string i1 = in + " ", i2 = in + "  ";
    out += in + "Mesh" + (m.Name.empty() ? "" : " " + m.Name) + " {\n";
    out += i1 + std::to_string(m.Positions.size()) + ";\n";
    List(out, i1, m.Positions.size(), [&](std::size_t i) {
        const TD3DVector& p = m.Positions[i];
        return Num(p.x) + ";" + Num(p.y) + ";" + Num(p.z) + ";";
    });
    // Shared by the mesh and MeshNormals: normals are looked up with the position indices, which
    // needs one normal per position. Face {0, 2, 3} gives "3;0,2,3;" before the list separator.
    auto face = [&](std::size_t i) {
        const auto& f = m.Faces[i];
        return "3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," +
               std::to_string(f[2]) + ";";
    };
    out += i1 + std::to_string(m.Faces.size()) + ";\n";
    List(out, i1, m.Faces.size(), face);
    if (!m.Normals.empty()) {
        out += i1 + "MeshNormals {\n" + i2 + std::to_string(m.Normals.size()) + ";\n";
        List(out, i2, m.Normals.size(), [&](std::size_t i) {
            const TD3DVector& n = m.Normals[i];
            return Num(n.x) + ";" + Num(n.y) + ";" + Num(n.z) + ";";
        });
        out += i2 + std::to_string(m.Faces.size()) + ";\n";
        List(out, i2, m.Faces.size(), face);
        out += i1 + "}\n";
    }
    if (!m.TexCoords.empty()) {
        out += i1 + "MeshTextureCoords {\n" + i2 + std::to_string(m.TexCoords.size()) + ";\n";
        List(out, i2, m.TexCoords.size(), [&](std::size_t i) {
            return Num(m.TexCoords[i][0]) + ";" + Num(m.TexCoords[i][1]) + ";";
        });
        out += i1 + "}\n";
    }
    if (!m.Materials.empty()) {
        out += i1 + "MeshMaterialList {\n" + i2 + std::to_string(m.Materials.size()) + ";\n";
        out += i2 + std::to_string(m.Faces.size()) + ";\n";
        List(out, i2, m.Faces.size(), [&](std::size_t i) {
            // Faces past the end of FaceMaterials get material 0, so that array may stay empty.
            return std::to_string(i < m.FaceMaterials.size() ? m.FaceMaterials[i] : 0);
        });
        for (const XMaterial& mat : m.Materials) WriteMaterial(out, i2, mat);
        out += i1 + "}\n";
    }
    if (!m.Skins.empty()) {
        // The two fours are fixed, not computed from the weights; the third number counts the
        // SkinWeights objects that follow.
        out += i1 + "XSkinMeshHeader {\n" + i2 + "4;\n" + i2 + "4;\n" + i2 +
               std::to_string(m.Skins.size()) + ";\n" + i1 + "}\n";
        for (const XSkinWeights& w : m.Skins) {
            out += i1 + "SkinWeights {\n" + i2 + "\"" + w.Bone + "\";\n";
            // This one count stands for both lists below, so Vertices and Weights must have the
            // same length.
            out += i2 + std::to_string(w.Vertices.size()) + ";\n";
            List(out, i2, w.Vertices.size(),
                 [&](std::size_t i) { return std::to_string(w.Vertices[i]); });
            List(out, i2, w.Weights.size(), [&](std::size_t i) { return Num(w.Weights[i]); });
            out += i2;
            // Row by row: k = 13 is m[3][1]. The last element's ";;" closes the array and then the
            // matrix around it.
            for (int k = 0; k < 16; ++k)
                out += Num(w.Offset.m[k / 4][k % 4]) + (k == 15 ? ";;\n" : ",");
            out += i1 + "}\n";
        }
    }
    out += in + "}\n";
}

// Calls itself for the children with one more space of indent, so the nested braces repeat the
// tree.
void WriteFrame(std::string& out, const std::string& in, const XFrame& f) {
    const std::string i1 = in + " ";
    out += in + "Frame" + (f.Name.empty() ? "" : " " + f.Name) + " {\n";
    out += i1 + "FrameTransformMatrix {\n" + i1 + " ";
    for (int k = 0; k < 16; ++k) out += Num(f.Matrix.m[k / 4][k % 4]) + (k == 15 ? ";;\n" : ",");
    out += i1 + "}\n";
    for (const XMesh& m : f.Meshes) WriteMesh(out, i1, m);
    for (const XFrame& c : f.Children) WriteFrame(out, i1, c);
    out += in + "}\n";
}

const char* const Header = "xof 0303txt 0032\n";

}  // namespace

// Alpha moves from the top byte to the last place and the bytes are scaled to 0..1: 0x8000FF00
// gives {0, 1, 0, 0.502}. The remaining fields keep their defaults.
XMaterial ColourMaterial(std::uint32_t argb, const std::string& texture) {
    XMaterial m;
    m.Diffuse = {float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f,
                 float(argb & 255) / 255.0f, float(argb >> 24) / 255.0f};
    m.Texture = texture;
    return m;
}

// The sides share no vertices, so that a corner can have a different normal on each side it
// belongs to. With side = 2 a side has 9 vertices and 8 faces, the box 54 and 48.
XMesh XBox(const TD3DVector& min, const TD3DVector& max, const std::vector<XMaterial>& materials,
           int side, bool oneSubsetPerSide) {
    XMesh m;
    m.Materials = materials;
    // Keeps the divisions by side below from dividing by zero.
    if (side < 1) side = 1;
    const TD3DVector size = max - min;
    for (int s = 0; s < 6; ++s) {
        const int axis = s / 2;
        const bool positive = s % 2 == 1;
        // The two axes in the side's plane and the outward normal.
        const int ua = (axis + 2) % 3, va = (axis + 1) % 3;
        // Components are reached by number starting at x, which relies on x, y and z being
        // adjacent floats. u and v span the whole side, starting from the corner base.
        TD3DVector normal(0, 0, 0), u(0, 0, 0), v(0, 0, 0), base = min;
        (&normal.x)[axis] = positive ? 1.0f : -1.0f;
        (&u.x)[ua] = (&size.x)[ua];
        (&v.x)[va] = (&size.x)[va];
        if (positive) (&base.x)[axis] = (&max.x)[axis];
        const auto first = std::uint32_t(m.Positions.size());
        for (int j = 0; j <= side; ++j)
            for (int i = 0; i <= side; ++i) {
                const float fu = float(i) / float(side), fv = float(j) / float(side);
                m.Positions.push_back(base + u * fu + v * fv);
                m.Normals.push_back(normal);
                m.TexCoords.push_back({fu, 1.0f - fv});
            }
        auto at = [&](int i, int j) { return first + std::uint32_t(j * (side + 1) + i); };
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                std::uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1),
                              d = at(i + 1, j);
                // Clockwise seen from outside: (b - a) x (c - a) points outward.
                TD3DVector n;
                const TD3DVector e1 = m.Positions[b] - m.Positions[a],
                                 e2 = m.Positions[c] - m.Positions[a];
                D3DXVec3Cross(&n, &e1, &e2);
                // The axes chosen above make v x u point along the positive axis, so with min
                // below max it is the negative sides that are turned round. Swapping b and d
                // reverses both triangles, as they share the diagonal from a to c.
                if (D3DXVec3Dot(&n, &normal) < 0) {
                    std::swap(b, d);
                }
                m.Faces.push_back({a, b, c});
                m.Faces.push_back({a, c, d});
                // With three materials the sides take 0, 1, 2, 0, 1, 2. It is pushed twice, once
                // per triangle.
                const std::uint32_t subset =
                    oneSubsetPerSide && !materials.empty()
                        ? std::uint32_t(s) % std::uint32_t(materials.size())
                        : 0;
                m.FaceMaterials.push_back(subset);
                m.FaceMaterials.push_back(subset);
            }
    }
    return m;
}

XMesh XStrip(const std::vector<XMaterial>& materials) {
    XMesh m;
    m.Materials = materials;
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const float x = float(i);
        const auto first = std::uint32_t(m.Positions.size());
        for (const auto& c : {std::array<float, 2>{0, 0}, {0, 1}, {1, 1}, {1, 0}}) {
            m.Positions.push_back(TD3DVector(x + c[0], c[1], 0));
            m.Normals.push_back(TD3DVector(0, 0, -1));
            m.TexCoords.push_back({c[0], 1 - c[1]});
        }
        // Clockwise seen from -z.
        m.Faces.push_back({first, first + 1, first + 2});
        m.Faces.push_back({first, first + 2, first + 3});
        m.FaceMaterials.push_back(std::uint32_t(i));
        m.FaceMaterials.push_back(std::uint32_t(i));
    }
    return m;
}

// Starts from a copy of A, so the name and skins of the result are A's. Normals and texture
// coordinates are simply appended: both meshes need them, or neither, to stay level with the
// positions.
XMesh XJoin(const XMesh& a, const XMesh& b) {
    XMesh m = a;
    const auto base = std::uint32_t(a.Positions.size());
    const auto materials = std::uint32_t(a.Materials.size());
    m.Positions.insert(m.Positions.end(), b.Positions.begin(), b.Positions.end());
    m.Normals.insert(m.Normals.end(), b.Normals.begin(), b.Normals.end());
    m.TexCoords.insert(m.TexCoords.end(), b.TexCoords.begin(), b.TexCoords.end());
    m.Materials.insert(m.Materials.end(), b.Materials.begin(), b.Materials.end());
    // Fills A's missing entries first; otherwise the entries pushed for B would land on A's faces.
    m.FaceMaterials.resize(a.Faces.size(), 0);
    for (std::size_t f = 0; f < b.Faces.size(); ++f) {
        // After an A with 24 positions and one material, B's vertex 0 becomes 24 and its material
        // 0 becomes 1.
        m.Faces.push_back({b.Faces[f][0] + base, b.Faces[f][1] + base, b.Faces[f][2] + base});
        m.FaceMaterials.push_back(materials +
                                  (f < b.FaceMaterials.size() ? b.FaceMaterials[f] : 0));
    }
    return m;
}

std::string XMeshFile(const XMesh& mesh) {
    std::string out = Header;
    WriteMesh(out, "", mesh);
    return out;
}

std::string XFrameFile(const std::vector<XFrame>& frames) {
    std::string out = Header;
    for (const XFrame& f : frames) WriteFrame(out, "", f);
    return out;
}

// A folder that cannot be created raises no exception, as the error goes to ec; it shows when the
// file then fails to open. Binary mode keeps line ends as they are in bytes, and an existing file
// is replaced.
bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace fixtures
