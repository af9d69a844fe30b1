/*
 * Bytes of an .x file, text or binary, go through ParseXFile into a document and then through
 * ReadScene into a tree of frames, meshes and animation sets, which is compared with values known
 * from the fixtures. The flattening test carries on to FlattenMesh and FlattenScene, which turn
 * polygons into indexed triangles. The round-trip tests write a mesh or a scene out in both
 * encodings and read it back. The last test feeds in damaged input and expects a failure with a
 * message.
 */
#include "platform/d3dx/xfilemodel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace d3dx::xfile;

namespace {

// A file that does not open gives an empty string, because the stream iterator is at its end at
// once; the mistake then shows up as a failed parse. Binary mode keeps the bytes as they are on
// disk.
std::string Fixture(const char* name) {
    std::ifstream f(std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Uses EXPECT and not ASSERT because a fatal assertion can only return from a void function. After
// a failure the scene still goes back to the caller, possibly empty, so callers assert the sizes
// before they index into it.
XSceneData Scene(const std::string& bytes) {
    XDocument doc;
    std::string err;
    EXPECT_TRUE(ParseXFile(bytes.data(), bytes.size(), doc, &err)) << err;
    XSceneData scene;
    EXPECT_TRUE(ReadScene(doc, scene, &err)) << err;
    return scene;
}

}  // namespace

TEST(XFile, TextFileFramesMeshMaterialsSkinAndAnimation) {
    XSceneData s = Scene(Fixture("frames.x"));
    ASSERT_EQ(s.root.children.size(), 1u);
    const XFrameData& top = s.root.children[0];
    EXPECT_EQ(top.name, "Scene_Root");
    // The translation sits in elements 12 to 14, so 13 is the y offset.
    EXPECT_FLOAT_EQ(top.matrix[13], 2.0f);
    ASSERT_EQ(top.children.size(), 2u);
    EXPECT_EQ(top.children[0].name, "Board");
    EXPECT_EQ(top.children[1].name, "Bone1");
    ASSERT_EQ(top.children[0].meshes.size(), 1u);
    const XMeshData& m = top.children[0].meshes[0];
    EXPECT_EQ(m.name, "BoardMesh");
    EXPECT_EQ(m.positions.size(), 5u);
    // Faces keep the corner count of the file: a quad and a triangle here. Cutting them into
    // triangles is left to FlattenMesh.
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0].size(), 4u);
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0].name, "Red");
    EXPECT_EQ(m.materials[0].textureFile, "red.png");
    EXPECT_FLOAT_EQ(m.materials[0].power, 20.0f);
    EXPECT_FLOAT_EQ(m.materials[0].specular[1], 0.5f);
    EXPECT_FLOAT_EQ(m.materials[0].emissive[2], 0.1f);
    EXPECT_EQ(m.materials[1].name, "Blue");
    EXPECT_FLOAT_EQ(m.materials[1].diffuse[3], 0.5f);
    EXPECT_TRUE(m.materials[1].textureFile.empty());
    // One entry per face, indexing materials: the quad is Blue (1) and the triangle is Red (0).
    EXPECT_EQ(m.faceMaterials, (std::vector<std::uint32_t>{1, 0}));
    ASSERT_EQ(m.skins.size(), 1u);
    EXPECT_EQ(m.skins[0].boneName, "Bone1");
    // Vertices and weights run in parallel, so vertex 1 has the weight 0.25 checked below.
    EXPECT_EQ(m.skins[0].vertices, (std::vector<std::uint32_t>{1, 4}));
    EXPECT_FLOAT_EQ(m.skins[0].weights[0], 0.25f);
    // The single skin lists each vertex once, so this 2 is not a count over the skins.
    EXPECT_EQ(m.maxWeightsPerVertex, 2u);

    EXPECT_EQ(s.ticksPerSecond, 30u);
    ASSERT_EQ(s.animationSets.size(), 1u);
    EXPECT_EQ(s.animationSets[0].name, "Walk");
    ASSERT_EQ(s.animationSets[0].animations.size(), 1u);
    const XAnimationData& a = s.animationSets[0].animations[0];
    EXPECT_EQ(a.frameName, "Bone1");
    EXPECT_EQ(a.positionQuality, 0u);
    ASSERT_EQ(a.keys.size(), 1u);
    EXPECT_EQ(a.keys[0].type, 2u);
    // Times are in ticks: at 30 ticks per second the second key lies at one second. The values are
    // indexed by key first and then by component.
    EXPECT_EQ(a.keys[0].times, (std::vector<std::uint32_t>{0, 30}));
    EXPECT_FLOAT_EQ(a.keys[0].values[1][2], 3.0f);
}

TEST(XFile, FlattenKeepsFileOrderAndSplitsNormals) {
    XSceneData s = Scene(Fixture("frames.x"));
    XFlatMesh flat;
    std::string err;
    ASSERT_TRUE(FlattenMesh(s.root.children[0].children[0].meshes[0], flat, &err)) << err;
    // Quad (0 1 2 3) as a fan, then the triangle; vertices 1 and 2 meet a
    // second normal and get copies 5 and 6 after the file's five.
    EXPECT_EQ(flat.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 5, 4, 6}));
    // One attribute per triangle written, not per face read: the quad's material 1 appears for
    // both of its halves, then the triangle's 0.
    EXPECT_EQ(flat.attributes, (std::vector<std::uint32_t>{1, 1, 0}));
    ASSERT_EQ(flat.vertices.size(), 7u);
    // The source field gives the file vertex a copy was made from, so the last triangle 5 4 6 is 1
    // 4 2 in the file's numbering.
    EXPECT_EQ(flat.vertices[5].source, 1u);
    EXPECT_EQ(flat.vertices[6].source, 2u);
    EXPECT_FLOAT_EQ(flat.vertices[5].normal[1], 1.0f);
    // The first normal met stays with the original vertex; the later one goes to the copy, as the
    // line above shows for vertex 5.
    EXPECT_FLOAT_EQ(flat.vertices[1].normal[2], -1.0f);
    EXPECT_FLOAT_EQ(flat.vertices[4].uv[0], 0.5f);
    // The skin of vertex 1 follows it into its copy.
    EXPECT_EQ(flat.skins[0].vertices, (std::vector<std::uint32_t>{1, 4, 5}));

    // The whole-file mesh carries the frame transforms (scale 2, then +1 x, then +2 y).
    XFlatMesh all;
    // File vertex 2 has x = 1 and y = 1, which gives x = 1 * 2 + 1 = 3 and y = 1 * 2 + 2 = 4.
    // Moving before scaling would give x = 4, so this also pins the order in which the matrices
    // are multiplied.
    ASSERT_TRUE(FlattenScene(s, all, &err)) << err;
    EXPECT_FLOAT_EQ(all.vertices[2].pos[0], 3.0f);
    EXPECT_FLOAT_EQ(all.vertices[2].pos[1], 4.0f);
}

TEST(XFile, BinaryFileFramesAndMaterials) {
    XSceneData s = Scene(Fixture("tri_binary.x"));
    ASSERT_EQ(s.root.children.size(), 1u);
    const XFrameData& top = s.root.children[0];
    EXPECT_EQ(top.name, "Top");
    EXPECT_FLOAT_EQ(top.matrix[12], 5.0f);
    EXPECT_FLOAT_EQ(top.matrix[14], 7.0f);
    ASSERT_EQ(top.children.size(), 1u);
    EXPECT_EQ(top.children[0].name, "Child");
    // A frame holds its meshes and its child frames in separate lists, so Tri and Child both hang
    // from Top.
    ASSERT_EQ(top.meshes.size(), 1u);
    const XMeshData& m = top.meshes[0];
    EXPECT_EQ(m.name, "Tri");
    EXPECT_EQ(m.positions.size(), 3u);
    EXPECT_FLOAT_EQ(m.positions[1][1], 1.0f);
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].textureFile, "grass.dds");
    EXPECT_FLOAT_EQ(m.materials[0].power, 8.0f);
    EXPECT_FLOAT_EQ(m.materials[0].diffuse[1], 1.0f);
}

TEST(XFile, WriteThenReadGivesTheSameMesh) {
    XSceneData s = Scene(Fixture("frames.x"));
    XMeshData original = s.root.children[0].children[0].meshes[0];
    // Skins are left out of this comparison; the scene round trip below covers them.
    original.skins.clear();
    // One colour for each of the five vertices. The bytes range from 0x00 to 0xFF, so a rounding
    // error in either encoding would show in the exact comparison.
    original.colors = {0xFF102030, 0x80FFFFFF, 0xFF000000, 0xFFFFFFFF, 0x00000000};
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string bytes = WriteMeshFile(original, binary);
        XDocument doc;
        std::string err;
        ASSERT_TRUE(ParseXFile(bytes.data(), bytes.size(), doc, &err)) << err;
        EXPECT_EQ(doc.binary, binary);
        // Normals, materials and the other parts are nested in the mesh, so the document has a
        // single top-level object.
        ASSERT_EQ(doc.objects.size(), 1u);
        XMeshData back;
        ASSERT_TRUE(ReadMeshObject(*doc.objects[0], doc, back, &err)) << err;
        EXPECT_EQ(back.name, original.name);
        // Floats are compared exactly here and below, so the text form must print enough digits to
        // restore the same value.
        EXPECT_EQ(back.positions, original.positions);
        EXPECT_EQ(back.faces, original.faces);
        EXPECT_EQ(back.normals, original.normals);
        EXPECT_EQ(back.normalFaces, original.normalFaces);
        EXPECT_EQ(back.texcoords, original.texcoords);
        EXPECT_EQ(back.colors, original.colors);
        EXPECT_EQ(back.faceMaterials, original.faceMaterials);
        ASSERT_EQ(back.materials.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(back.materials[i].diffuse, original.materials[i].diffuse);
            EXPECT_EQ(back.materials[i].power, original.materials[i].power);
            EXPECT_EQ(back.materials[i].specular, original.materials[i].specular);
            EXPECT_EQ(back.materials[i].emissive, original.materials[i].emissive);
            EXPECT_EQ(back.materials[i].textureFile, original.materials[i].textureFile);
        }
    }
}

TEST(XFile, SceneWrittenReadsBackTheSame) {
    XSceneData original = Scene(Fixture("frames.x"));
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // Both passes write the original and not the scene read back before, so an error in one
        // encoding cannot carry over into the other.
        std::string bytes = WriteSceneFile(original, binary);
        XSceneData back = Scene(bytes);
        ASSERT_EQ(back.root.children.size(), 1u);
        const XFrameData& a = original.root.children[0];
        const XFrameData& b = back.root.children[0];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.matrix, a.matrix);
        ASSERT_EQ(b.children.size(), 2u);
        EXPECT_EQ(b.children[0].matrix, a.children[0].matrix);
        EXPECT_EQ(b.children[1].name, "Bone1");
        ASSERT_EQ(b.children[0].meshes.size(), 1u);
        const XMeshData& ma = a.children[0].meshes[0];
        const XMeshData& mb = b.children[0].meshes[0];
        EXPECT_EQ(mb.positions, ma.positions);
        EXPECT_EQ(mb.faces, ma.faces);
        EXPECT_EQ(mb.faceMaterials, ma.faceMaterials);
        ASSERT_EQ(mb.skins.size(), 1u);
        EXPECT_EQ(mb.skins[0].boneName, "Bone1");
        EXPECT_EQ(mb.skins[0].vertices, ma.skins[0].vertices);
        EXPECT_EQ(mb.skins[0].weights, ma.skins[0].weights);
        // The offset matrix must survive along with the weights, since a skin needs both to place
        // its vertices.
        EXPECT_EQ(mb.skins[0].offset, ma.skins[0].offset);
        EXPECT_EQ(mb.maxWeightsPerVertex, ma.maxWeightsPerVertex);
        EXPECT_EQ(back.ticksPerSecond, 30u);
        ASSERT_EQ(back.animationSets.size(), 1u);
        const XAnimationData& an = back.animationSets[0].animations[0];
        EXPECT_EQ(an.frameName, "Bone1");
        ASSERT_EQ(an.keys.size(), 1u);
        EXPECT_EQ(an.keys[0].times, original.animationSets[0].animations[0].keys[0].times);
        EXPECT_EQ(an.keys[0].values, original.animationSets[0].animations[0].keys[0].values);
    }
}

// Older Microsoft C runtimes print values that are not numbers as 1.#QNB or -1.#IND00. The reader
// keeps the part before the # and passes over the rest, so 1.#QNB;0;0; reads as 1, 0, 0 and the
// values after it do not shift.
TEST(XFile, OddNumbersKeepTheValuesInPlace) {
    const std::string text =
        "xof 0303txt 0032\nHeader { 1; 0; 1; }\nMesh m { 3; 0;0;0;, 1.#QNB;0;0;, 0;1;-1.#IND00;; 1; 3;0,1,2;; }\n";
    XSceneData s = Scene(text);
    // A mesh outside any frame belongs to the root itself.
    ASSERT_EQ(s.root.meshes.size(), 1u);
    const XMeshData& m = s.root.meshes[0];
    ASSERT_EQ(m.positions.size(), 3u);
    EXPECT_FLOAT_EQ(m.positions[1][0], 1.0f);
    EXPECT_FLOAT_EQ(m.positions[2][1], 1.0f);
    EXPECT_FLOAT_EQ(m.positions[2][2], -1.0f);
    EXPECT_EQ(m.faces.size(), 1u);
}

TEST(XFile, MalformedFilesFailWithAReason) {
    const std::string good = Fixture("frames.x");
    const char* cases[] = {
        "",
        "xof 0303txt 0032",  // header only: an empty but valid file
        "xof 0303tzip0032 xx",
        "xof 0303txt 0016 Mesh {}",
        "xof 0303txt 0032 Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }",  // index out of range
        "xof 0303txt 0032 Mesh m { 99999999; 0;0;0;; 0;; }",                    // count beyond the data
        "xof 0303txt 0032 Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 4;; "
        "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",  // material index out of range
        "xof 0303txt 0032 Frame a { Frame b { ",
        "xof 0303bin 0032\x01\x00\xff\xff\xff\x7f",
    };
    // Two cases are picked out by position: index 1 must read well and the last one needs an
    // explicit length. A new case therefore belongs between them.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string text = cases[i];
        // The last case contains zero bytes, where building a string from a plain pointer would
        // stop. The length is the 16-byte header plus 6 bytes of body.
        if (i == std::size(cases) - 1) text.assign(cases[i], 16 + 6);
        XDocument doc;
        std::string err;
        bool parsed = ParseXFile(text.data(), text.size(), doc, &err);
        XSceneData scene;
        // Either stage may reject the file; both report through the same err, so the check below
        // need not know which one did.
        bool read = parsed && ReadScene(doc, scene, &err);
        if (i == 1) {
            EXPECT_TRUE(read) << err;
            continue;
        }
        EXPECT_FALSE(read) << "case " << i;
        EXPECT_FALSE(err.empty()) << "case " << i;
    }
    // Every truncation of a good file fails or reads, but never crashes.
    for (std::size_t n = 0; n < good.size(); n += 7) {
        XDocument doc;
        XSceneData scene;
        // Only the length passed in shrinks. Null is given for the error text, so both functions
        // must also cope with a caller that wants no reason.
        if (ParseXFile(good.data(), n, doc, nullptr)) ReadScene(doc, scene, nullptr);
    }
}
