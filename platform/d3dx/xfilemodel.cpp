/*
 * Converts between parsed X file objects and plain mesh and scene structs, and flattens those
 * structs into one indexed triangle list. ReadScene goes through the top-level objects and hands
 * frames to ReadFrameObject and meshes to ReadMeshObject, which check counts and indexes as they
 * read. FlattenScene then walks the frame tree, multiplies the matrices down it and joins the
 * output of FlattenMesh for each mesh; both lean on the array shapes the readers have checked.
 * WriteMeshFile and WriteSceneFile go the other way, through paired text and binary functions that
 * must put out the same objects in the same order. The reading and flattening functions return
 * false with a message on failure, and their output may then be half filled.
 */
#include "platform/d3dx/xfilemodel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace d3dx::xfile {

namespace {

// Counts in a file are bounded so that a corrupt header cannot ask for
// gigabytes: the values behind them must exist anyway.
std::uint32_t Limit(const XValueReader& r) { return std::uint32_t(r.remaining() + 1); }

// Returns false whatever happens, so a caller can store the message and leave in one statement. A
// null error pointer just drops the message.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Gives the object itself, or the named one when it is a reference. The callers test for null and
// differ in what they do with it: ReadMaterialList fails, while ReadMeshObject and the frame
// walker skip the child.
const XObject* Resolve(const XObject& o, const XDocument& doc) {
    return o.isReference ? doc.FindNamed(o.name) : &o;
}

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 127.5 and then 128. Rounding also lets a byte
// that the writers divided by 255 come back unchanged.
std::uint32_t Clamp255(float v) {
    // Written as a negated test so that NaN, for which every comparison is false, also ends up as
    // 0.
    if (!(v > 0)) return 0;
    // Must come before the multiplication: a huge or infinite value would not fit the result of
    // lround.
    if (v >= 1) return 255;
    return std::uint32_t(std::lround(v * 255.0f));
}

// Takes eleven floats in file order: four diffuse, the power, three specular, three emissive.
// TextMesh and BinMesh write them in this same order.
bool ReadMaterial(const XObject& o, XMaterialData& m, std::string* error) {
    XValueReader r(o);
    for (float& c : m.diffuse) c = r.Float();
    m.power = r.Float();
    for (float& c : m.specular) c = r.Float();
    for (float& c : m.emissive) c = r.Float();
    if (!r.ok()) return Fail(error, "X file: incomplete Material " + o.name);
    m.name = o.name;
    for (const auto& c : o.children)
        if (c->templateName == "TextureFilename" || c->templateName == "TextureFileName") {
            // A child object has values of its own, so it needs its own reader. If there are
            // several texture children, the last one wins.
            XValueReader t(*c);
            m.textureFile = t.Text();
        }
    return true;
}

// Fills mesh.materials and gives each face one material index. The faces must have been read
// already, because faceMaterials is sized from them.
bool ReadMaterialList(const XObject& o, const XDocument& doc, XMeshData& mesh, std::string* error) {
    XValueReader r(o);
    std::uint32_t nMaterials = r.Count(1u << 20);
    std::uint32_t nIndexes = r.Count(Limit(r));
    std::vector<std::uint32_t> idx(nIndexes);
    for (auto& i : idx) i = r.Count(0xFFFFFFFFu);
    // One check after the whole run of reads is enough only if a failed read keeps ok() false; the
    // other readers here count on that too.
    if (!r.ok()) return Fail(error, "X file: incomplete MeshMaterialList");
    for (const auto& c : o.children) {
        const XObject* m = Resolve(*c, doc);
        if (!m) return Fail(error, "X file: unknown material reference " + c->name);
        if (m->templateName != "Material") continue;
        XMaterialData md;
        if (!ReadMaterial(*m, md, error)) return false;
        mesh.materials.push_back(std::move(md));
    }
    // Too few materials is an error, but extra ones are dropped: a header count of 2 followed by
    // three Material objects keeps the first two. After this, every index below nMaterials is
    // valid.
    if (mesh.materials.size() < nMaterials) return Fail(error, "X file: MeshMaterialList lacks materials");
    mesh.materials.resize(nMaterials);
    // Fewer indexes than faces: the last one holds for the rest.
    mesh.faceMaterials.assign(mesh.faces.size(), 0);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        if (idx.empty()) break;
        // With 5 faces and indexes {0, 2}, face 0 gets 0 and faces 1 to 4 get 2. With no indexes
        // at all, the loop ends at once and each face keeps material 0.
        std::uint32_t m = f < idx.size() ? idx[f] : idx.back();
        if (m >= nMaterials) return Fail(error, "X file: face material out of range");
        mesh.faceMaterials[f] = m;
    }
    return true;
}

// Reads a face count, then for each face a corner count and that many indexes. It goes on from
// where the caller's reader stands, so the vectors before it must have been consumed. Each index
// must be below vertexCount, which for MeshNormals is the number of normals and not of vertices.
bool ReadPolygons(XValueReader& r, std::size_t vertexCount, std::vector<std::vector<std::uint32_t>>& faces) {
    std::uint32_t n = r.Count(Limit(r));
    faces.assign(n, {});
    for (auto& f : faces) {
        std::uint32_t k = r.Count(Limit(r));
        // A face needs three corners to give a triangle. A failed read is left to the ok() test
        // further down.
        if (k < 3 && r.ok()) return false;
        f.resize(k);
        for (auto& v : f) {
            v = r.Count(0xFFFFFFFFu);
            if (v >= vertexCount) return false;
        }
        if (!r.ok()) return false;
    }
    return r.ok();
}

// The values are the bone name, a count, all the vertex indexes, all the weights and then the 16
// floats of the offset matrix. The indexes and weights are parallel arrays, both sized by the one
// count.
bool ReadSkinWeights(const XObject& o, std::size_t vertexCount, XSkinWeightsData& s, std::string* error) {
    XValueReader r(o);
    s.boneName = r.Text();
    std::uint32_t n = r.Count(Limit(r));
    s.vertices.resize(n);
    s.weights.resize(n);
    for (auto& v : s.vertices) {
        v = r.Count(0xFFFFFFFFu);
        // FlattenMesh uses these numbers to index a per-vertex table without testing them again,
        // so a bad one has to be stopped here.
        if (v >= vertexCount) return Fail(error, "X file: skin weight vertex out of range");
    }
    for (auto& w : s.weights) w = r.Float();
    for (float& m : s.offset) m = r.Float();
    if (!r.ok()) return Fail(error, "X file: incomplete SkinWeights");
    return true;
}

}  // namespace

Matrix16 IdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Row-major product for row vectors, with the translation in elements 12 to 14, so a is applied
// before b. If a moves x by 1 and b scales by 2, out[12] is 1 * 2 = 2: the move is scaled as well.
// Swapping the arguments changes the result.
Matrix16 Multiply(const Matrix16& a, const Matrix16& b) {
    Matrix16 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[std::size_t(i * 4 + k)] * b[std::size_t(k * 4 + j)];
            out[std::size_t(i * 4 + j)] = s;
        }
    return out;
}

// The mesh's own values, positions and faces, are read before its children, since the children are
// checked against the vertex and face counts. The mesh is reset first, so nothing from an earlier
// use remains.
bool ReadMeshObject(const XObject& o, const XDocument& doc, XMeshData& mesh, std::string* error) {
    mesh = XMeshData{};
    mesh.name = o.name;
    XValueReader r(o);
    std::uint32_t nv = r.Count(Limit(r));
    mesh.positions.resize(nv);
    for (auto& p : mesh.positions)
        for (float& c : p) c = r.Float();
    if (!r.ok() || !ReadPolygons(r, nv, mesh.faces)) return Fail(error, "X file: malformed Mesh " + o.name);

    for (const auto& cp : o.children) {
        // Children may be references to objects elsewhere in the document. One that cannot be
        // found is skipped, and so is a template not handled below.
        const XObject* c = Resolve(*cp, doc);
        if (!c) continue;
        const std::string& t = c->templateName;
        XValueReader cr(*c);
        if (t == "MeshNormals") {
            std::uint32_t nn = cr.Count(Limit(cr));
            mesh.normals.resize(nn);
            for (auto& n : mesh.normals)
                for (float& v : n) v = cr.Float();
            // Normals have their own index lists, checked against the normal count nn. There must
            // be one normal face for each mesh face.
            if (!cr.ok() || !ReadPolygons(cr, nn, mesh.normalFaces) || mesh.normalFaces.size() != mesh.faces.size())
                return Fail(error, "X file: malformed MeshNormals");
            // The corner counts must agree too, because FlattenMesh looks up normalFaces[f][k]
            // with the f and k of the mesh face.
            for (std::size_t f = 0; f < mesh.faces.size(); ++f)
                if (mesh.normalFaces[f].size() != mesh.faces[f].size())
                    return Fail(error, "X file: MeshNormals faces differ from the mesh faces");
        } else if (t == "MeshTextureCoords") {
            std::uint32_t n = cr.Count(Limit(cr));
            // Texture coordinates carry no index: entry i belongs to vertex i, so the counts have
            // to be equal.
            if (n != nv) return Fail(error, "X file: MeshTextureCoords count differs from the vertex count");
            mesh.texcoords.resize(n);
            for (auto& uv : mesh.texcoords)
                for (float& v : uv) v = cr.Float();
            if (!cr.ok()) return Fail(error, "X file: malformed MeshTextureCoords");
        } else if (t == "MeshVertexColors") {
            std::uint32_t n = cr.Count(Limit(cr));
            // Colors come as index and value pairs and may cover only some vertices; the rest stay
            // opaque white. If an index is repeated, the later entry wins.
            mesh.colors.assign(nv, 0xFFFFFFFFu);
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint32_t idx = cr.Count(0xFFFFFFFFu);
                float rgba[4];
                for (float& v : rgba) v = cr.Float();
                if (!cr.ok() || idx >= nv) return Fail(error, "X file: malformed MeshVertexColors");
                // The file order is red, green, blue, alpha, but the packed value has alpha on
                // top. For example (1, 0.5, 0, 1) becomes 0xFFFF8000.
                mesh.colors[idx] = Clamp255(rgba[3]) << 24 | Clamp255(rgba[0]) << 16 | Clamp255(rgba[1]) << 8 |
                                   Clamp255(rgba[2]);
            }
        } else if (t == "MeshMaterialList") {
            if (!ReadMaterialList(*c, doc, mesh, error)) return false;
        } else if (t == "XSkinMeshHeader") {
            // Only the first header value is used. The number of skins comes from the SkinWeights
            // objects actually found.
            mesh.maxWeightsPerVertex = cr.Count(0xFFFFu);
        } else if (t == "SkinWeights") {
            XSkinWeightsData s;
            if (!ReadSkinWeights(*c, nv, s, error)) return false;
            mesh.skins.push_back(std::move(s));
        }
    }
    return true;
}

// Reads a frame with its matrix, meshes and child frames, resolving references on the way. An
// object referenced from several places is read again for each, so every place owns its own copy.
bool ReadFrameObject(const XObject& o, const XDocument& doc, XFrameData& frame, std::string* error) {
    // A local struct, because the recursion needs a name to call and this keeps doc and error out
    // of each call's arguments.
    struct Walker {
        const XDocument& doc;
        std::string* error;
        bool Frame(const XObject& o, XFrameData& f, int depth) {
            // A reference can lead back to a frame that encloses it. The limit turns such a loop
            // into an error where it would otherwise recurse without end.
            if (depth > 200) return Fail(error, "X file: frames nested too deeply");
            f.name = o.name;
            for (const auto& cp : o.children) {
                const XObject* c = Resolve(*cp, doc);
                if (!c) continue;
                if (c->templateName == "FrameTransformMatrix") {
                    XValueReader r(*c);
                    // A frame without this child keeps the default matrix of XFrameData; if there
                    // are several, the last one stands.
                    for (float& m : f.matrix) m = r.Float();
                    if (!r.ok()) return Fail(error, "X file: incomplete FrameTransformMatrix");
                } else if (c->templateName == "Frame") {
                    XFrameData child;
                    if (!Frame(*c, child, depth + 1)) return false;
                    f.children.push_back(std::move(child));
                } else if (c->templateName == "Mesh") {
                    XMeshData m;
                    if (!ReadMeshObject(*c, doc, m, error)) return false;
                    f.meshes.push_back(std::move(m));
                }
            }
            return true;
        }
    } w{doc, error};
    frame = XFrameData{};
    return w.Frame(o, frame, 0);
}

// Gathers the top-level frames and meshes under scene.root, which serves as a container and has no
// object of its own in the file. Top-level objects of other templates, such as a lone Material,
// are passed over here and matter only when something refers to them.
bool ReadScene(const XDocument& doc, XSceneData& scene, std::string* error) {
    scene = XSceneData{};
    for (const auto& o : doc.objects) {
        const std::string& t = o->templateName;
        if (t == "Frame") {
            XFrameData f;
            if (!ReadFrameObject(*o, doc, f, error)) return false;
            scene.root.children.push_back(std::move(f));
        } else if (t == "Mesh") {
            XMeshData m;
            if (!ReadMeshObject(*o, doc, m, error)) return false;
            scene.root.meshes.push_back(std::move(m));
        } else if (t == "AnimTicksPerSecond") {
            XValueReader r(*o);
            std::uint32_t tps = r.Count(0xFFFFFFFFu);
            // A zero or unreadable rate is ignored and the value already in the scene stays, so a
            // bad rate does not fail the load.
            if (r.ok() && tps > 0) scene.ticksPerSecond = tps;
        } else if (t == "AnimationSet") {
            XAnimationSetData set;
            set.name = o->name;
            for (const auto& a : o->children) {
                if (a->templateName != "Animation") continue;
                XAnimationData anim;
                for (const auto& c : a->children) {
                    // Only the name of the animated frame is kept. The reference is not resolved,
                    // so a name that matches no frame does not fail the load.
                    if (c->isReference || c->templateName == "Frame") {
                        anim.frameName = c->name;
                    } else if (c->templateName == "AnimationKey") {
                        XValueReader r(*c);
                        XAnimationKeyData key;
                        key.type = r.Count(5);
                        std::uint32_t n = r.Count(Limit(r));
                        for (std::uint32_t k = 0; k < n && r.ok(); ++k) {
                            // Each key adds one time and one value list, so times and values have
                            // the same length once the read succeeds. WriteSceneFile relies on
                            // that when it uses the index of a time in values.
                            key.times.push_back(r.Count(0xFFFFFFFFu));
                            std::uint32_t nvals = r.Count(Limit(r));
                            std::vector<float> vals(nvals);
                            for (float& v : vals) v = r.Float();
                            key.values.push_back(std::move(vals));
                        }
                        if (!r.ok()) return Fail(error, "X file: malformed AnimationKey");
                        anim.keys.push_back(std::move(key));
                    } else if (c->templateName == "AnimationOptions") {
                        XValueReader r(*c);
                        anim.openClosed = r.Count(0xFFFFFFFFu) != 0;
                        anim.positionQuality = r.Count(0xFFFFFFFFu);
                    }
                }
                set.animations.push_back(std::move(anim));
            }
            scene.animationSets.push_back(std::move(set));
        }
    }
    return true;
}

// Turns polygons with separate normal indexes into triangles whose vertices each have one normal.
// File vertices keep their numbers 0 to nv-1 and copies are added after them. Face vertex and
// normal indexes are checked again here, but the rest is a precondition: texcoords and colors are
// empty or one per vertex, faceMaterials is empty or one per face, and normalFaces has the shape
// of faces.
bool FlattenMesh(const XMeshData& mesh, XFlatMesh& out, std::string* error) {
    out = XFlatMesh{};
    out.hasNormals = !mesh.normals.empty();
    out.hasTexCoords = !mesh.texcoords.empty();
    out.hasColors = !mesh.colors.empty();
    out.materials = mesh.materials;
    out.maxWeightsPerVertex = mesh.maxWeightsPerVertex;
    const std::size_t nv = mesh.positions.size();
    out.vertices.resize(nv);
    for (std::size_t i = 0; i < nv; ++i) {
        XFlatVertex& v = out.vertices[i];
        v.pos = mesh.positions[i];
        // The copies below inherit this number, so a split vertex can still be traced to the file
        // vertex it came from.
        v.source = std::uint32_t(i);
        if (out.hasTexCoords) v.uv = mesh.texcoords[i];
        if (out.hasColors) v.color = mesh.colors[i];
    }
    // The normal index each file vertex took first, and copies made for others.
    std::vector<std::int64_t> normalOf(nv, -1);
    // Keyed by vertex and normal index, so that corners using the same pair share one copy.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> copies;
    std::vector<std::vector<std::uint32_t>> copiesOf(nv);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& poly = mesh.faces[f];
        std::vector<std::uint32_t> corner(poly.size());
        for (std::size_t k = 0; k < poly.size(); ++k) {
            std::uint32_t v = poly[k];
            if (v >= nv) return Fail(error, "X file: face vertex out of range");
            corner[k] = v;
            if (!out.hasNormals) continue;
            std::uint32_t n = mesh.normalFaces[f][k];
            if (n >= mesh.normals.size()) return Fail(error, "X file: face normal out of range");
            // The first corner to use a vertex gives it its normal. The -1 is why the table is
            // signed and wider than the index: no 32-bit index can be mistaken for it.
            if (normalOf[v] < 0) {
                normalOf[v] = n;
                out.vertices[v].normal = mesh.normals[n];
            } else if (std::uint32_t(normalOf[v]) != n && mesh.normals[std::size_t(normalOf[v])] != mesh.normals[n]) {
                auto key = std::make_pair(v, n);
                auto it = copies.find(key);
                if (it == copies.end()) {
                    XFlatVertex c = out.vertices[v];
                    c.normal = mesh.normals[n];
                    std::uint32_t id = std::uint32_t(out.vertices.size());
                    out.vertices.push_back(c);
                    copiesOf[v].push_back(id);
                    it = copies.emplace(key, id).first;
                }
                corner[k] = it->second;
            }
        }
        std::uint32_t attr = mesh.faceMaterials.empty() ? 0 : mesh.faceMaterials[f];
        // Cuts the polygon into a fan around its first corner: a quad gives (0, 1, 2) and (0, 2,
        // 3), and n corners give n-2 triangles. One attribute is added per triangle, so indices
        // stays three times as long as attributes.
        for (std::size_t k = 1; k + 1 < corner.size(); ++k) {
            out.indices.insert(out.indices.end(), {corner[0], corner[k], corner[k + 1]});
            out.attributes.push_back(attr);
        }
    }
    // Skin weights follow their vertex into every copy.
    for (const auto& s : mesh.skins) {
        XSkinWeightsData fs = s;
        // Runs over the unchanged s while fs grows, so the added entries are not visited
        // themselves. If vertex 5 has weight 0.25 and a copy numbered 8, the pair (8, 0.25) is
        // added.
        for (std::size_t i = 0; i < s.vertices.size(); ++i)
            for (std::uint32_t c : copiesOf[s.vertices[i]]) {
                fs.vertices.push_back(c);
                fs.weights.push_back(s.weights[i]);
            }
        out.skins.push_back(std::move(fs));
    }
    return true;
}

// Joins all the meshes under the root into one, with positions and normals carried through the
// frame matrices. A scene that gives no vertices is an error.
bool FlattenScene(const XSceneData& scene, XFlatMesh& out, std::string* error) {
    out = XFlatMesh{};
    bool first = true;
    struct Walk {
        XFlatMesh& out;
        bool& first;
        std::string* error;
        bool Frame(const XFrameData& f, const Matrix16& parent) {
            // The frame's own matrix comes first and then the parent's, as Multiply applies its
            // left argument first. The product is passed on as the parent of the child frames.
            Matrix16 m = Multiply(f.matrix, parent);
            for (const auto& mesh : f.meshes) {
                XFlatMesh part;
                if (!FlattenMesh(mesh, part, error)) return false;
                Append(part, m);
            }
            for (const auto& c : f.children)
                if (!Frame(c, m)) return false;
            return true;
        }
        // Moves one flattened mesh into the common space and adds it to out. Its vertex, source
        // and material numbers start at 0, so each is shifted by what out already holds.
        void Append(XFlatMesh& part, const Matrix16& m) {
            for (auto& v : part.vertices) {
                // Copies of the old values, because the loop overwrites pos and normal one
                // component at a time while all three are still needed.
                std::array<float, 3> p = v.pos, n = v.normal;
                for (int j = 0; j < 3; ++j) {
                    v.pos[std::size_t(j)] = p[0] * m[std::size_t(j)] + p[1] * m[std::size_t(4 + j)] +
                                            p[2] * m[std::size_t(8 + j)] + m[std::size_t(12 + j)];
                    // A normal is a direction, so the translation is left out.
                    v.normal[std::size_t(j)] =
                        n[0] * m[std::size_t(j)] + n[1] * m[std::size_t(4 + j)] + n[2] * m[std::size_t(8 + j)];
                }
                float len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
                // A zero normal is left as it is, which avoids dividing by zero.
                if (len > 0)
                    for (float& c : v.normal) c /= len;
            }
            // Both bases must be taken before anything is added. If out holds 10 vertices, local
            // index 3 becomes 13.
            std::uint32_t base = std::uint32_t(out.vertices.size());
            std::uint32_t matBase = std::uint32_t(out.materials.size());
            if (first) {
                out.hasNormals = part.hasNormals;
                out.hasTexCoords = part.hasTexCoords;
                out.hasColors = part.hasColors;
                first = false;
            } else {
                // One mesh with the data is enough to set the flag for the whole result; vertices
                // of the other meshes may then hold only defaults.
                out.hasNormals |= part.hasNormals;
                out.hasTexCoords |= part.hasTexCoords;
                out.hasColors |= part.hasColors;
            }
            // A source is below the part's file vertex count, and those vertices come first in the
            // part, so the shifted number is also the place of the original vertex in out.
            for (auto& v : part.vertices) v.source += base;
            out.vertices.insert(out.vertices.end(), part.vertices.begin(), part.vertices.end());
            for (auto i : part.indices) out.indices.push_back(i + base);
            // A mesh without a material list still draws with a material of its own.
            if (part.materials.empty()) part.materials.push_back(XMaterialData{});
            // The default material above has to be added first. Attributes of a mesh without
            // materials are 0, and they would otherwise point at the first material of the next
            // mesh.
            for (auto a : part.attributes) out.attributes.push_back(a + matBase);
            out.materials.insert(out.materials.end(), part.materials.begin(), part.materials.end());
            for (auto& s : part.skins) {
                for (auto& v : s.vertices) v += base;
                out.skins.push_back(std::move(s));
            }
            out.maxWeightsPerVertex = std::max(out.maxWeightsPerVertex, part.maxWeightsPerVertex);
        }
    } w{out, first, error};
    if (!w.Frame(scene.root, IdentityMatrix())) return false;
    if (out.vertices.empty()) return Fail(error, "X file: no mesh in the file");
    return true;
}

// ---- Writer ----

namespace {

class TextWriter {
public:
    std::ostringstream s;
    TextWriter() {
        s.precision(9);  // enough for every float to read back the same
        s << "xof 0303txt 0032\n";
    }
};

// Builds the binary form as a stream of 16-bit tokens, with 32-bit lengths and values, all in the
// host's byte order. Open and Close have to be paired by the caller, as nothing here tracks the
// nesting.
class BinWriter {
public:
    std::string s = "xof 0303bin 0032";
    void W(std::uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
    void D(std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
    void Name(const std::string& n) {
        W(1);
        D(std::uint32_t(n.size()));
        s += n;
    }
    void Str(const std::string& t) {
        W(2);
        D(std::uint32_t(t.size()));
        s += t;
        D(20);  // terminator: semicolon
    }
    // An empty name is left out altogether, so the object is written as unnamed.
    void Open(const std::string& templ, const std::string& name) {
        Name(templ);
        if (!name.empty()) Name(name);
        W(10);
    }
    void Close() { W(11); }
    void Ref(const std::string& name) {
        W(10);
        Name(name);
        W(11);
    }
    void Ints(const std::vector<std::uint32_t>& v) {
        W(6);
        D(std::uint32_t(v.size()));
        for (auto x : v) D(x);
    }
    void Floats(const std::vector<float>& v) {
        W(7);
        D(std::uint32_t(v.size()));
        for (float x : v) s.append(reinterpret_cast<const char*>(&x), 4);
    }
};

// Keeps letters, digits, '_' and '-', and puts '_' before a leading digit: "2 Arm.L" becomes
// "_2ArmL". Frame names and the animation references to them must both pass through here, or they
// would no longer match.
std::string SafeName(const std::string& n) {
    std::string out;
    for (char c : n)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') out += c;
    if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0]))) out = "_" + out;
    return out;
}

std::string Quoted(const std::string& t) {
    std::string out;
    for (char c : t)
        if (c != '"') out += c;  // the text encoding has no escape for quotes
    return "\"" + out + "\"";
}

// Each component ends with ';', vectors are separated by ',' and the list closes with one more
// ';'. So (1,2,3) and (4,5,6) give "1;2;3;," and then "4;5;6;;".
void TextVectors(std::ostringstream& s, const std::vector<std::array<float, 3>>& v) {
    s << ' ' << v.size() << ";\n";
    for (std::size_t i = 0; i < v.size(); ++i)
        s << ' ' << v[i][0] << ';' << v[i][1] << ';' << v[i][2] << ';' << (i + 1 < v.size() ? ",\n" : ";\n");
}

// The indexes of a face are an array, so commas separate them and one ';' ends them: a single
// triangle is written as "3;0,1,2;;".
void TextFaces(std::ostringstream& s, const std::vector<std::vector<std::uint32_t>>& faces) {
    s << ' ' << faces.size() << ";\n";
    for (std::size_t i = 0; i < faces.size(); ++i) {
        s << ' ' << faces[i].size() << ';';
        for (std::size_t k = 0; k < faces[i].size(); ++k) s << faces[i][k] << (k + 1 < faces[i].size() ? "," : "");
        s << ';' << (i + 1 < faces.size() ? ",\n" : ";\n");
    }
}

// Puts the face count and all faces in one integer list, so one triangle gives {1, 3, 0, 1, 2}.
// This is the order ReadPolygons reads; n is expected to equal faces.size().
std::vector<std::uint32_t> FaceInts(std::uint32_t n, const std::vector<std::vector<std::uint32_t>>& faces) {
    std::vector<std::uint32_t> v{n};
    for (const auto& f : faces) {
        v.push_back(std::uint32_t(f.size()));
        v.insert(v.end(), f.begin(), f.end());
    }
    return v;
}

}  // namespace

namespace {

void TextSkins(std::ostringstream& s, const XMeshData& mesh) {
    if (mesh.skins.empty()) return;
    // The second number is the limit for a whole triangle, three corners times the limit per
    // vertex, so 4 gives 12.
    s << " XSkinMeshHeader {\n  " << mesh.maxWeightsPerVertex << ";\n  " << mesh.maxWeightsPerVertex * 3 << ";\n  "
      << mesh.skins.size() << ";\n }\n";
    for (const auto& k : mesh.skins) {
        s << " SkinWeights {\n  " << Quoted(k.boneName) << ";\n  " << k.vertices.size() << ";\n  ";
        for (std::size_t i = 0; i < k.vertices.size(); ++i) s << k.vertices[i] << (i + 1 < k.vertices.size() ? "," : ";");
        // The loop writes the closing ';' with the last element, so an empty list has to get its
        // own here.
        if (k.vertices.empty()) s << ";";
        s << "\n  ";
        for (std::size_t i = 0; i < k.weights.size(); ++i) s << k.weights[i] << (i + 1 < k.weights.size() ? "," : ";");
        if (k.weights.empty()) s << ";";
        s << "\n  ";
        for (std::size_t i = 0; i < 16; ++i) s << k.offset[i] << (i < 15 ? "," : ";;\n");
        s << " }\n";
    }
}

void BinSkins(BinWriter& w, const XMeshData& mesh) {
    if (mesh.skins.empty()) return;
    w.Open("XSkinMeshHeader", "");
    w.Ints({mesh.maxWeightsPerVertex, mesh.maxWeightsPerVertex * 3, std::uint32_t(mesh.skins.size())});
    w.Close();
    for (const auto& k : mesh.skins) {
        w.Open("SkinWeights", "");
        w.Str(k.boneName);
        w.Ints({std::uint32_t(k.vertices.size())});
        w.Ints(k.vertices);
        w.Floats(k.weights);
        w.Floats(std::vector<float>(k.offset.begin(), k.offset.end()));
        w.Close();
    }
}

// Writes the mesh in the order ReadMeshObject expects, its own values first and the optional
// children after them. BinMesh mirrors it step by step, so a change to one is needed in the other.
void TextMesh(std::ostringstream& s, const XMeshData& mesh) {
    // Without separate normal faces the normals are taken to follow the vertices, so the mesh
    // faces serve as their index lists too.
    const auto& normalFaces = mesh.normalFaces.empty() ? mesh.faces : mesh.normalFaces;
    s << "\nMesh " << SafeName(mesh.name) << " {\n";
    TextVectors(s, mesh.positions);
    TextFaces(s, mesh.faces);
    if (!mesh.normals.empty()) {
        s << " MeshNormals {\n";
        TextVectors(s, mesh.normals);
        TextFaces(s, normalFaces);
        s << " }\n";
    }
    if (!mesh.texcoords.empty()) {
        s << " MeshTextureCoords {\n " << mesh.texcoords.size() << ";\n";
        for (std::size_t i = 0; i < mesh.texcoords.size(); ++i)
            s << ' ' << mesh.texcoords[i][0] << ';' << mesh.texcoords[i][1] << ';'
              << (i + 1 < mesh.texcoords.size() ? ",\n" : ";\n");
        s << " }\n";
    }
    if (!mesh.colors.empty()) {
        s << " MeshVertexColors {\n " << mesh.colors.size() << ";\n";
        for (std::size_t i = 0; i < mesh.colors.size(); ++i) {
            std::uint32_t c = mesh.colors[i];
            // Unpacks alpha-on-top back to the file order of red, green, blue, alpha. For
            // 0x80FF0000 that is 1, 0, 0 and 128/255.
            s << ' ' << i << ';' << float((c >> 16) & 255) / 255 << ';' << float((c >> 8) & 255) / 255 << ';'
              << float(c & 255) / 255 << ';' << float(c >> 24) / 255 << ";;"
              << (i + 1 < mesh.colors.size() ? ",\n" : ";\n");
        }
        s << " }\n";
    }
    if (!mesh.materials.empty()) {
        s << " MeshMaterialList {\n " << mesh.materials.size() << ";\n " << mesh.faces.size() << ";\n";
        for (std::size_t i = 0; i < mesh.faces.size(); ++i)
            s << ' ' << (i < mesh.faceMaterials.size() ? mesh.faceMaterials[i] : 0)
              << (i + 1 < mesh.faces.size() ? ",\n" : ";\n");
        if (mesh.faces.empty()) s << " ;\n";
        for (const auto& m : mesh.materials) {
            s << "  Material {\n  " << m.diffuse[0] << ';' << m.diffuse[1] << ';' << m.diffuse[2] << ';'
              << m.diffuse[3] << ";;\n  " << m.power << ";\n  " << m.specular[0] << ';' << m.specular[1] << ';'
              << m.specular[2] << ";;\n  " << m.emissive[0] << ';' << m.emissive[1] << ';' << m.emissive[2]
              << ";;\n";
            if (!m.textureFile.empty()) s << "   TextureFilename {\n    " << Quoted(m.textureFile) << ";\n   }\n";
            s << "  }\n";
        }
        s << " }\n";
    }
    TextSkins(s, mesh);
    s << "}\n";
}

void BinMesh(BinWriter& w, const XMeshData& mesh) {
    const auto& normalFaces = mesh.normalFaces.empty() ? mesh.faces : mesh.normalFaces;
    w.Open("Mesh", SafeName(mesh.name));
    w.Ints({std::uint32_t(mesh.positions.size())});
    std::vector<float> fl;
    for (const auto& p : mesh.positions) fl.insert(fl.end(), p.begin(), p.end());
    w.Floats(fl);
    w.Ints(FaceInts(std::uint32_t(mesh.faces.size()), mesh.faces));
    if (!mesh.normals.empty()) {
        w.Open("MeshNormals", "");
        w.Ints({std::uint32_t(mesh.normals.size())});
        // The same buffer serves positions, normals and texture coordinates, so it must be emptied
        // before each reuse.
        fl.clear();
        for (const auto& n : mesh.normals) fl.insert(fl.end(), n.begin(), n.end());
        w.Floats(fl);
        w.Ints(FaceInts(std::uint32_t(normalFaces.size()), normalFaces));
        w.Close();
    }
    if (!mesh.texcoords.empty()) {
        w.Open("MeshTextureCoords", "");
        w.Ints({std::uint32_t(mesh.texcoords.size())});
        fl.clear();
        for (const auto& t : mesh.texcoords) fl.insert(fl.end(), t.begin(), t.end());
        w.Floats(fl);
        w.Close();
    }
    if (!mesh.colors.empty()) {
        w.Open("MeshVertexColors", "");
        w.Ints({std::uint32_t(mesh.colors.size())});
        for (std::size_t i = 0; i < mesh.colors.size(); ++i) {
            std::uint32_t c = mesh.colors[i];
            w.Ints({std::uint32_t(i)});
            w.Floats({float((c >> 16) & 255) / 255, float((c >> 8) & 255) / 255, float(c & 255) / 255,
                      float(c >> 24) / 255});
        }
        w.Close();
    }
    if (!mesh.materials.empty()) {
        w.Open("MeshMaterialList", "");
        std::vector<std::uint32_t> ints{std::uint32_t(mesh.materials.size()), std::uint32_t(mesh.faces.size())};
        for (std::size_t i = 0; i < mesh.faces.size(); ++i)
            ints.push_back(i < mesh.faceMaterials.size() ? mesh.faceMaterials[i] : 0);
        w.Ints(ints);
        for (const auto& m : mesh.materials) {
            w.Open("Material", "");
            w.Floats({m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3], m.power, m.specular[0], m.specular[1],
                      m.specular[2], m.emissive[0], m.emissive[1], m.emissive[2]});
            if (!m.textureFile.empty()) {
                w.Open("TextureFilename", "");
                w.Str(m.textureFile);
                w.Close();
            }
            w.Close();
        }
        w.Close();
    }
    BinSkins(w, mesh);
    w.Close();
}

// Writes the matrix, then the meshes, then the child frames, all inside the frame's braces. Frames
// deeper than 200 are left out without an error; ReadFrameObject accepts nothing deeper either.
void TextFrame(std::ostringstream& s, const XFrameData& f, int depth) {
    if (depth > 200) return;
    s << "\nFrame " << SafeName(f.name) << " {\n FrameTransformMatrix {\n  ";
    for (std::size_t i = 0; i < 16; ++i) s << f.matrix[i] << (i < 15 ? "," : ";;\n");
    s << " }\n";
    for (const auto& m : f.meshes) TextMesh(s, m);
    for (const auto& c : f.children) TextFrame(s, c, depth + 1);
    s << "}\n";
}

void BinFrame(BinWriter& w, const XFrameData& f, int depth) {
    if (depth > 200) return;
    w.Open("Frame", SafeName(f.name));
    w.Open("FrameTransformMatrix", "");
    w.Floats(std::vector<float>(f.matrix.begin(), f.matrix.end()));
    w.Close();
    for (const auto& m : f.meshes) BinMesh(w, m);
    for (const auto& c : f.children) BinFrame(w, c, depth + 1);
    w.Close();
}

}  // namespace

std::string WriteMeshFile(const XMeshData& mesh, bool binary) {
    if (!binary) {
        TextWriter w;
        TextMesh(w.s, mesh);
        return w.s.str();
    }
    BinWriter w;
    BinMesh(w, mesh);
    return w.s;
}

// Writes the contents of the root at top level with no frame around them, which is how ReadScene
// finds them again. The root's own name and matrix do not go into the file.
std::string WriteSceneFile(const XSceneData& scene, bool binary) {
    if (!binary) {
        TextWriter w;
        auto& s = w.s;
        for (const auto& m : scene.root.meshes) TextMesh(s, m);
        for (const auto& f : scene.root.children) TextFrame(s, f, 0);
        if (!scene.animationSets.empty()) s << "\nAnimTicksPerSecond {\n " << scene.ticksPerSecond << ";\n}\n";
        for (const auto& set : scene.animationSets) {
            s << "\nAnimationSet " << SafeName(set.name) << " {\n";
            for (const auto& a : set.animations) {
                // The braces around the name make it a reference, which ReadScene takes as the
                // name of the animated frame.
                s << " Animation {\n  {" << SafeName(a.frameName) << "}\n";
                for (const auto& k : a.keys) {
                    s << "  AnimationKey {\n   " << k.type << ";\n   " << k.times.size() << ";\n";
                    for (std::size_t i = 0; i < k.times.size(); ++i) {
                        s << "   " << k.times[i] << ";" << k.values[i].size() << ";";
                        for (std::size_t j = 0; j < k.values[i].size(); ++j)
                            s << k.values[i][j] << (j + 1 < k.values[i].size() ? "," : "");
                        // These end the value array and the key around it, and the last key also
                        // closes the list: time 0 with values 1, 2, 3 is written as
                        // "0;3;1,2,3;;;".
                        s << ";;" << (i + 1 < k.times.size() ? ",\n" : ";\n");
                    }
                    s << "  }\n";
                }
                s << "  AnimationOptions {\n   " << (a.openClosed ? 1 : 0) << ";\n   " << a.positionQuality
                  << ";\n  }\n }\n";
            }
            s << "}\n";
        }
        return s.str();
    }
    BinWriter w;
    for (const auto& m : scene.root.meshes) BinMesh(w, m);
    for (const auto& f : scene.root.children) BinFrame(w, f, 0);
    // As in the text form, the tick rate is written only when there are animations for it to apply
    // to.
    if (!scene.animationSets.empty()) {
        w.Open("AnimTicksPerSecond", "");
        w.Ints({scene.ticksPerSecond});
        w.Close();
    }
    for (const auto& set : scene.animationSets) {
        w.Open("AnimationSet", SafeName(set.name));
        for (const auto& a : set.animations) {
            w.Open("Animation", "");
            w.Ref(SafeName(a.frameName));
            for (const auto& k : a.keys) {
                w.Open("AnimationKey", "");
                w.Ints({k.type, std::uint32_t(k.times.size())});
                for (std::size_t i = 0; i < k.times.size(); ++i) {
                    // Integers and floats need separate lists, so each key is one list with its
                    // time and value count, followed by one with its values.
                    w.Ints({k.times[i], std::uint32_t(k.values[i].size())});
                    w.Floats(k.values[i]);
                }
                w.Close();
            }
            w.Open("AnimationOptions", "");
            w.Ints({a.openClosed ? 1u : 0u, a.positionQuality});
            w.Close();
            w.Close();
        }
        w.Close();
    }
    return w.s;
}

}  // namespace d3dx::xfile
