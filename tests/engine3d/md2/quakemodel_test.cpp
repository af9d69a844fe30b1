// The MD2 model on the null device: triangles from strips and fans, the
// command list, normals and colours, the frame shown for a position, refills,
// the fixed-function draw, names, and the files that make no model.
#include "md2fixture.h"

#include "engine3d/core/geometry.h"
#include "tests/engine3d/support/pakwriter.h"

#include <array>

namespace {

using fixtures::MD2Command;
using fixtures::MD2File;
using Triple = std::array<int, 3>;

// The command vertices of each stored triangle of key frame 0.
std::vector<Triple> Corners(const TQuakeModel& m) {
    // Reads the stored list without showing a frame first, so it relies on loading to have built
    // key frame 0. The x values are small whole numbers, and the casts give back the raw vertex
    // numbers exactly.
    std::vector<Triple> out;
    for (const TModelTriangle& t : m.Frames[0].Triangles)
        out.push_back({int(t.V[0].x), int(t.V[1].x), int(t.V[2].x)});
    return out;
}

// A strip of n vertices makes n - 2 triangles and turns every second one round to keep the
// winding: triangle 0 is (2, 1, 0), triangle 1 is (2, 3, 1). A fan keeps vertex 0 as the last
// corner of each triangle. Fewer than three vertices make none, and a new command starts its
// numbering afresh.
TEST_F(MD2Test, StripsAndFansMakeTheirTriangles) {
    struct Case {
        const char* name;
        std::vector<MD2Command> commands;
        std::vector<Triple> triangles;
    } cases[] = {
        {"strip of five", {Command(true, 5)}, {{2, 1, 0}, {2, 3, 1}, {4, 3, 2}}},
        {"fan of four", {Command(false, 4)}, {{2, 1, 0}, {3, 2, 0}}},
        {"short strips and fans",
         {Command(true, 0), Command(true, 1), Command(true, 2), Command(false, 1),
          Command(false, 2)},
         {}},
        {"a fan after a strip", {Command(true, 3), Command(false, 3)}, {{2, 1, 0}, {2, 1, 0}}},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MD2File m = Numbered(6, 1, c.commands);
        // The short commands make no triangle, yet the header still announces one. The list must
        // come back empty all the same.
        m.NumTriangles = std::max(m.Triangles(), 1);
        // The cases differ in content, so each is loaded under a name of its own.
        TQuakeModel* model = Load("c" + std::to_string(file++) + ".md2", m);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(Corners(*model), c.triangles);
        // Every command and the terminating zero word are entries.
        ASSERT_EQ(model->GLCommandCount, std::int32_t(c.commands.size()) + 1);
        EXPECT_EQ(model->GLCommands.back().Count, 0);
        EXPECT_TRUE(model->GLCommands.back().Vertices.empty());
    }
}

TEST_F(MD2Test, NormalsAreTheEdgesCrossProductAndCornersWhite) {
    // Corners off a line, so that each normal has a length of its own.
    MD2File m = Numbered(4, 1, {Command(true, 4)});
    m.Frames[0].Vertices = {{0, 0, 0, 0}, {3, 0, 0, 0}, {0, 2, 0, 0}, {3, 2, 5, 0}};
    TQuakeModel* model = Load("n.md2", m);
    ASSERT_NE(model, nullptr);
    const auto& t = model->Frames[0].Triangles;
    ASSERT_EQ(t.size(), 2u);
    const TD3DVector p[4] = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {3, 2, 5}};
    // Even strip triangles take -N, odd ones +N, N = (B - A) x (C - A).
    const TD3DVector even = VecCross(p[1] - p[0], p[2] - p[0]) * -1.0f;
    // The edges (-3, 2, 0) and (0, 2, 5) give (10, 15, -6), which has length 19. A normalised
    // normal would have length 1 and fail the last check.
    const TD3DVector odd = VecCross(p[2] - p[1], p[3] - p[1]);
    // All three corners carry the normal of their triangle; nothing is averaged between
    // neighbours.
    for (int k = 0; k < 3; ++k) {
        EXPECT_LT(VecLength(TD3DVector(t[0].V[k].nx, t[0].V[k].ny, t[0].V[k].nz) - even), 1e-5f);
        EXPECT_LT(VecLength(TD3DVector(t[1].V[k].nx, t[1].V[k].ny, t[1].V[k].nz) - odd), 1e-5f);
        EXPECT_EQ(t[0].V[k].Colour, 0xFFFFFFFFu);
        EXPECT_EQ(t[1].V[k].Colour, 0xFFFFFFFFu);
    }
    EXPECT_GT(VecLength(odd), 1.5f);  // not normalised
}

// Packing stores each coordinate as one of 256 levels between the frame's smallest and largest
// value, so a corner can be off by at most half the distance between two levels.
TEST_F(MD2Test, PackedFramesComeBackWithinHalfAStep) {
    const std::vector<std::array<float, 3>> corners = {
        {-1.5f, 0, 2}, {0.25f, 3.2f, -0.7f}, {2, 1.1f, 0.4f}, {0.6f, -0.4f, 2}};
    MD2File m;
    m.Frames = {fixtures::MD2PackFrame("a", corners), fixtures::MD2PackFrame("flat", {{1, 1, 1}})};
    // The flat frame is packed from one point but needs as many vertices as the first frame, since
    // the file has one vertex count for all frames. Only its vertex 0 is checked.
    m.Frames[1].Vertices.resize(corners.size());
    m.Commands = {Command(true, 4)};
    TQuakeModel* model = Load("packed.md2", m);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->RawFrames.size(), 2u);
    // The extents of the corners over 255 steps: x runs from -1.5 to 2, y from -0.4 to 3.2 and z
    // from -0.7 to 2. For x, half a step is about 0.007.
    const float step[3] = {3.5f / 255, 3.6f / 255, 2.7f / 255};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const TRawVertex& v = model->RawFrames[0].Vertices[i];
        EXPECT_NEAR(v.x, corners[i][0], step[0] / 2 + 1e-5f) << i;
        EXPECT_NEAR(v.y, corners[i][1], step[1] / 2 + 1e-5f) << i;
        EXPECT_NEAR(v.z, corners[i][2], step[2] / 2 + 1e-5f) << i;
    }
    // A single point keeps its place.
    EXPECT_FLOAT_EQ(model->RawFrames[1].Vertices[0].y, 1.0f);
}

TEST_F(MD2Test, APositionShowsItsKeyFrameOrTheBlend) {
    TQuakeModel* model = Load("ten.md2", Numbered(3, 10, {Command(true, 3)}));
    ASSERT_NE(model, nullptr);
    struct Case {
        float position;
        float y;  // of every corner: the frame shown
        // Tells whether the blended mesh is shown. 3.00005 is close enough to 3 to use the key
        // frame itself. 9.5 counts as a blend, but with no frame 10 to go to it still shows frame
        // 9; whole positions past the end show frame 9 directly.
        bool blend;
    } cases[] = {
        {3.0f, 3, false},     {3.00005f, 3, false}, {3.5f, 3.5f, true}, {9.5f, 9, true},
        {0.25f, 0.25f, true}, {10.0f, 9, false},    {11.5f, 9, true},   {12.0f, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // With -1 for both frames the position alone decides what is shown.
        model->UpdateMesh(-1, -1, c.position);
        // Blends share one number just past the key frames, here 10, while a key frame goes by its
        // own index.
        EXPECT_EQ(model->MeshFrame, c.blend ? 10 : std::int32_t(c.y));
        ID3DXMesh* mesh = model->GetMesh();
        const std::vector<TModelVertex> v = MeshVertices(mesh);
        // GetMesh() hands out a reference that the caller gives back. It goes before the ASSERT,
        // which would leave the test early.
        mesh->Release();
        ASSERT_EQ(v.size(), 3u);
        for (const TModelVertex& corner : v) EXPECT_NEAR(corner.y, c.y, 1e-5f);
        // The same position is asked for a second way, as plain triangle positions, and has to
        // agree with the mesh.
        TTriangleArray positions;
        model->GetTrianglePositions(positions, c.position);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_NEAR(positions[0].P[0].y, c.y, 1e-5f);
    }
}

// Key frames are built when shown and only a few stay built, whatever order
// an animation visits them in.
TEST_F(MD2Test, EveryKeyFrameShowsItselfWhileFewStayBuilt) {
    const int frames = 40;
    TQuakeModel* model = Load("forty.md2", Numbered(3, frames, {Command(true, 3)}));
    ASSERT_NE(model, nullptr);
    std::vector<float> positions;
    // Three passes put the frame store under different loads: all forty in order, then 39.5 down
    // to 0.5 in steps of three, where a blend needs two neighbours, then every seventh frame from
    // the start again.
    for (int f = 0; f < frames; ++f) positions.push_back(float(f));
    for (int f = frames - 1; f >= 0; f -= 3) positions.push_back(float(f) + 0.5f);
    for (int f = 0; f < frames; f += 7) positions.push_back(float(f));
    for (const float p : positions) {
        SCOPED_TRACE(p);
        model->UpdateMesh(-1, -1, p);
        ID3DXMesh* mesh = model->GetMesh();
        const std::vector<TModelVertex> v = MeshVertices(mesh);
        mesh->Release();
        ASSERT_EQ(v.size(), 3u);
        // Frame 39 is the last, so 39.5 shows 39 and not a blend with a frame beyond it.
        const float shown = p < float(frames - 1) ? p : float(frames - 1);
        for (const TModelVertex& corner : v) EXPECT_NEAR(corner.y, shown, 1e-5f);
        int built = 0;
        // A key frame that is not built has an empty triangle list, which is what tells the two
        // apart.
        for (int f = 0; f < frames; ++f) built += !model->Frames[std::size_t(f)].Triangles.empty();
        EXPECT_LE(built, 6);
        // Asks for a frame by number, so it has to come back filled whether or not it was still
        // built. at() throws on an empty list where an index would read past it.
        EXPECT_NEAR(model->FrameTriangles(int(p)).at(0).V[0].y, std::trunc(p), 1e-5f);
    }
}

TEST_F(MD2Test, ASecondUpdateAtThePositionLocksNothing) {
    TQuakeModel* model = Load("same.md2", Numbered(3, 4, {Command(true, 3)}));
    ASSERT_NE(model, nullptr);
    model->UpdateMesh(-1, -1, 1.5f);
    const UINT locks = Locks();
    // As floats, 1.5 and 1.500001 differ, so this passes only if positions are compared with a
    // tolerance. Moving on to 2 then costs exactly one lock.
    model->UpdateMesh(-1, -1, 1.500001f);
    EXPECT_EQ(Locks(), locks);
    model->UpdateMesh(-1, -1, 2.0f);
    EXPECT_EQ(Locks(), locks + 1);
}

TEST_F(MD2Test, TransparencyBlendsWithTheDiffuseAlphaAndPutsTheStatesBack) {
    TQuakeModel* model = Load("glass.md2", Numbered(3, 2, {Command(true, 3)}));
    ASSERT_NE(model, nullptr);
    LogDevice();
    model->RestoreDeviceObjects();  // the blocks on the logging device
    struct Case {
        // The alpha expected is 1 minus the transparency: 0.25 gives 0.75. At 0 the blend states
        // must not be touched at all.
        float transparency;
        float alpha;
        bool blending;
    } cases[] = {{0, 1, false}, {0.25f, 0.75f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparency);
        CallLog().Clear();
        EXPECT_EQ(model->Render(-1, -1, 0, nullptr, c.transparency), 3);
        const auto& e = CallLog().Entries;
        const auto draw = std::find(e.begin(), e.end(), "Draw");
        ASSERT_NE(draw, e.end());
        // The search stops at the draw, because a state set after it would not affect it. Reaching
        // the draw means that the state was not found.
        EXPECT_EQ(std::find(e.begin(), draw, "RS ALPHABLENDENABLE 1") != draw, c.blending);
        EXPECT_EQ(std::find(e.begin(), draw, "RS SRCBLEND 5") != draw, c.blending);
        EXPECT_EQ(e.back(), "Block.Apply");  // the saved states back
        D3DMATERIAL9 m{};
        // Read after the saved states went back, so the material of the draw has to outlast them.
        engine->Device->GetMaterial(&m);
        EXPECT_FLOAT_EQ(m.Diffuse.a, c.alpha);
        EXPECT_FLOAT_EQ(m.Diffuse.r, 1.0f);  // the model's own white material
        EXPECT_FLOAT_EQ(m.Power, 50.0f);
    }
}

TEST_F(MD2Test, TheNameKeepsItsFirstHundredCharactersAndTheDataFolderWins) {
    // 116 letters and the extension make 120 characters. The name kept is therefore a hundred
    // letters without the extension, although the file is found by its full name.
    const std::string name = std::string(116, 'k') + ".md2";
    TQuakeModel* model = Load(name, Numbered(3, 1, {Command(true, 3)}));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetName(), name.substr(0, 100));

    // The same name in the pack holds a model of two frames.
    Write("both.md2", Numbered(3, 1, {Command(true, 3)}));
    fixtures::PakWriter()
        .Add("both.md2",
             QByteArray::fromStdString(fixtures::MD2Bytes(Numbered(3, 2, {Command(true, 3)}))))
        .Save((folder / "Data" / "data.pak").string());
    // The pack was written while the first engine was already running. A new engine can find it
    // and starts without loaded models.
    delete engine;
    engine = new TEngine();
    engine->Init(nullptr);
    const std::int32_t index = engine->LoadMD2File("both.md2");
    ASSERT_GE(index, 0);
    // The frame count tells the sources apart: one for the loose file, two for the pack.
    EXPECT_EQ(engine->MD2Models[std::size_t(index)]->NumFrames(), 1);
    std::filesystem::remove(folder / "Data" / "both.md2");
    // Both steps are needed before the pack can answer: the loose file would win again, and a
    // model still loaded could be used in its place.
    engine->ReleaseResource(16, index);
    // The record was added in lower case, so finding it this way shows that case does not matter
    // in the pack.
    const std::int32_t packed = engine->LoadMD2File("BOTH.MD2");
    ASSERT_GE(packed, 0);
    EXPECT_EQ(engine->MD2Models[std::size_t(packed)]->NumFrames(), 2);
}

TEST_F(MD2Test, AnEmptySourceLoadsNothingAndMakesNoEntry) {
    // A pack record of size 0 whose place holds the magic.
    fixtures::PakWriter()
        .Add("empty.md2", "IDP2", 0, 0)
        .Save((folder / "Data" / "data.pak").string());
    delete engine;
    engine = new TEngine();
    engine->Init(nullptr);
    TQuakeModel model;
    // True here does not mean that there is a model; Loaded tells that. A model left in this state
    // draws nothing and has no mesh, and the engine turns it into -1 with no entry.
    EXPECT_TRUE(model.LoadFromFile("empty.md2"));
    EXPECT_FALSE(model.Loaded);
    EXPECT_EQ(model.Render(-1, -1, 0, nullptr, 0), 0);
    EXPECT_EQ(model.GetMesh(), nullptr);
    EXPECT_EQ(engine->LoadMD2File("empty.md2"), -1);
    EXPECT_TRUE(engine->MD2Models.empty());
    EXPECT_EQ(engine->AddMD2Object("empty.md2", "", D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 1, 0),
              -1);
    EXPECT_TRUE(engine->MD2Objects.empty());
}

TEST_F(MD2Test, BrokenFilesMakeNoModel) {
    const MD2File good = Numbered(3, 2, {Command(true, 3)});
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    MD2File m = good;
    m.Magic = "IDP3";
    cases.push_back({"wrong magic", fixtures::MD2Bytes(m)});
    // The header takes 68 bytes and each frame 40 plus 4 for each of its three vertices, so 52.
    // The cuts fall 30 bytes into the first frame, 10 bytes past both frames, and inside the
    // header.
    cases.push_back({"ends in its frames", fixtures::MD2Bytes(good).substr(0, 68 + 30)});
    cases.push_back({"ends in its commands", fixtures::MD2Bytes(good).substr(0, 68 + 2 * 52 + 10)});
    cases.push_back({"ends in its header", fixtures::MD2Bytes(good).substr(0, 40)});
    // One more than the 512 frames that still load at the end of this test.
    m = Numbered(1, 513, {});
    cases.push_back({"513 frames", fixtures::MD2Bytes(m)});
    m = good;
    m.Frames = {fixtures::MD2Frame{}};
    m.Frames[0].Vertices.resize(2049);
    cases.push_back({"2049 vertices", fixtures::MD2Bytes(m)});
    m = good;
    // Valid indices are 0 to 2, so 3 is the first one outside.
    m.Commands[0].Vertices[2].Index = 3;
    cases.push_back({"index past the vertices", fixtures::MD2Bytes(m)});
    m.Commands[0].Vertices[2].Index = -1;
    cases.push_back({"negative index", fixtures::MD2Bytes(m)});
    m = good;
    m.Commands.push_back(Command(false, 3));
    // The strip and the added fan make one triangle each, while the header has room for one.
    m.NumTriangles = 1;
    cases.push_back({"more triangles than slots", fixtures::MD2Bytes(m)});
    m = good;
    m.NumTriangles = 21667;
    cases.push_back({"21667 triangles", fixtures::MD2Bytes(m)});
    m = good;
    m.NumFrames = -2;
    cases.push_back({"negative frame count", fixtures::MD2Bytes(m)});
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "bad" + std::to_string(file++) + ".md2";
        ASSERT_TRUE(fixtures::WriteBytes((folder / "Data" / name).string(), c.bytes));
        EXPECT_EQ(engine->LoadMD2File(name), -1);
        // A failed load must also leave the global index at -1, and adding an object from the same
        // file has to fail as well.
        EXPECT_EQ(LastObjectIndex, -1);
        EXPECT_TRUE(engine->MD2Models.empty());
        EXPECT_EQ(engine->AddMD2Object(name, "", D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 1, 0), -1);
    }
    // 512 frames and 2048 vertices are still a model.
    m = Numbered(1, 512, {});
    EXPECT_NE(Load("limit.md2", m), nullptr);
    m = good;
    // Both frames grow together, because they share one vertex count.
    m.Frames[0].Vertices.resize(2048);
    m.Frames[1].Vertices.resize(2048);
    EXPECT_NE(Load("wide.md2", m), nullptr);
}

TEST_F(MD2Test, AModelWithoutCommandsSaysSoOnce) {
    MD2File m = Numbered(3, 10, {});
    m.WithCommands = false;
    m.NumTriangles = 2;
    TQuakeModel* model = Load("bare.md2", m);
    ASSERT_NE(model, nullptr);
    // Comparing the whole list proves both the text and that it was shown once.
    EXPECT_EQ(messages, std::vector<std::string>{"No GLCommands found in bare.md2"});
    // Its frames are zeroed triangles.
    TTriangleArray positions;
    model->GetTrianglePositions(positions, 4);
    // The count comes from the header's two triangles. Numbered() puts frame 4 at y = 4, so a
    // length of 0 shows that the raw vertices were not used.
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(VecLength(positions[1].P[2]), 0.0f);
}

}  // namespace
