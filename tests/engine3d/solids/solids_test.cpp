// Simple solids and the box-fitting procedures on the null device: sizes and
// bounds, fitting, the vertex formats and colours, picking, movement while
// drawn, the state blocks and the specular switch.
#include "engine3d/core/engine.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "tests/engine3d/support/statelog.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Exercises solids through an engine that SetUp creates afresh on the null device. Tests add
// solids, turn the returned index into a reference with Solid, and compare public fields, pick
// results or logged device calls with values worked out by hand. For vertex contents, Vertex
// copies the raw bytes out of the mesh and At reads a typed value at a byte offset, so the tests
// depend on the exact vertex layout.
class SolidTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        RegisterLibraryClasses();
        MakeTestProgramFolder("solids");
        // The settings are passed by address, so they are a fixture member that outlives the
        // engine; TearDown passes null to end their use.
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
    }
    void TearDown() override {
        // The engine goes first, while the null device is still selected, and the global is
        // cleared so that no pointer to the deleted engine is left for the next test.
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    // The index must be one that a successful add returned, since it is not checked here.
    TSimpleObj& Solid(std::int32_t index) { return *engine->SimpleObjects[std::size_t(index)]; }
    // The bytes of vertex I of the solid's mesh.
    static std::vector<std::uint8_t> Vertex(TSimpleObj& s, DWORD i) {
        void* data = nullptr;
        EXPECT_EQ(s.Mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        const DWORD stride = s.Mesh->GetNumBytesPerVertex();
        // The stride comes from the mesh itself, so the same code reads both the 36-byte lit and
        // the 24-byte unlit vertices.
        const auto* p = static_cast<const std::uint8_t*>(data) + i * stride;
        // The copy is made before unlocking because the locked pointer is not valid afterwards.
        std::vector<std::uint8_t> bytes(p, p + stride);
        s.Mesh->UnlockVertexBuffer();
        return bytes;
    }
    // Copies with memcpy because the bytes at an offset need not be aligned for T. T must be
    // trivially copyable, and offset plus its size must stay within the vertex.
    template <class T>
    static T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
        T value{};
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }

    D3D9NullSettings settings;
    TEngine* engine = nullptr;
};

void ExpectBox(const TBoundingBox& b, TD3DVector min, TD3DVector max, float tolerance = 1e-5f) {
    EXPECT_NEAR(b.MinX, min.x, tolerance);
    EXPECT_NEAR(b.MinY, min.y, tolerance);
    EXPECT_NEAR(b.MinZ, min.z, tolerance);
    EXPECT_NEAR(b.MaxX, max.x, tolerance);
    EXPECT_NEAR(b.MaxY, max.y, tolerance);
    EXPECT_NEAR(b.MaxZ, max.z, tolerance);
}

TEST_F(SolidTest, SolidsTakeTheirSizeFromScaleAndTheirBoxFromTheMesh) {
    // The position is the centre and the scale the full size: x is 1 ± 2/2, giving 0 to 2, and y
    // is 2 ± 0.5/2, giving 1.75 to 2.25. The local box stays the unit cube because it is taken
    // before scaling.
    const std::int32_t cube = engine->AddCube(D3DVECTOR{1, 2, 3}, D3DVECTOR{0, 0, 0},
                                              D3DVECTOR{2, 0.5f, 1}, 0xFFFF0000, false);
    const std::int32_t sphere = engine->AddSphere(D3DVECTOR{0, 0, 5}, 0xFF00FF00, 1, true, 16, 8);
    // Built directly on the stack with index -1, not through an engine add call. Its 4 x 6 size is
    // already in the local box (x ± 2, z ± 3), and the position only lifts it to y = 1.
    TSObjGrid grid(-1, D3DVECTOR{0, 1, 0}, 1, 1, 4, 6, 0xFF050505);
    struct Case {
        const char* name;
        TSimpleObj* solid;
        bool wireframe;
        TD3DVector localMin, localMax, worldMin, worldMax;
        DWORD vertices;
    } cases[] = {
        // clang-format off
        {"cube (2, 0.5, 1), not solid", &Solid(cube), true,
         {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0, 1.75f, 2.5f}, {2, 2.25f, 3.5f}, 24},
        {"sphere of size 1: radius 0.5", &Solid(sphere), false,
         {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 4.5f}, {0.5f, 0.5f, 5.5f}, 0},
        {"grid of 4 x 6", &grid, false, {-2, 0, -3}, {2, 0, 3}, {-2, 1, -3}, {2, 1, 3}, 4},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.solid->Mesh, nullptr);
        EXPECT_EQ(c.solid->Wireframe, c.wireframe);
        ExpectBox(c.solid->LocalBox, c.localMin, c.localMax, 0.01f);
        ExpectBox(c.solid->WorldBox, c.worldMin, c.worldMax, 0.01f);
        // A count of 0 in the table means the number of vertices is not checked, as for the
        // sphere.
        if (c.vertices) {
            EXPECT_EQ(c.solid->Mesh->GetNumVertices(), c.vertices);
        }
        EXPECT_EQ(c.solid->Info.Kind, 11);
    }
    EXPECT_FALSE(grid.CastsShadow);
    // Two triangles over the four corner vertices.
    EXPECT_EQ(grid.IndexCount, 6);
}

TEST_F(SolidTest, BoxFittingPlacesAndScalesWithoutTouchingTheBaseScale) {
    TSimpleObj& cube = Solid(engine->AddCube(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0},
                                             D3DVECTOR{1, 1, 1}, 0xFFFFFFFF, true));
    // Scale is max - min and position is the midpoint. For the first row that is (3-1, 6-2, 4-3) =
    // (2, 4, 1) and (2, 4, 3.5). Nothing is clamped or swapped: a flat axis gives scale 0, and x
    // from 1 to 0 gives scale -1 around 0.5.
    struct Case {
        const char* name;
        TD3DVector min, max, scale, position;
    } cases[] = {
        {"box", {1, 2, 3}, {3, 6, 4}, {2, 4, 1}, {2, 4, 3.5f}},
        {"flat box", {1, 2, 3}, {3, 2, 4}, {2, 0, 1}, {2, 2, 3.5f}},
        {"inverted axis", {1, 2, 3}, {0, 6, 4}, {-1, 4, 1}, {0.5f, 4, 3.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitObjectToBox(&cube, c.min, c.max);
        EXPECT_EQ(cube.Scale, c.scale);
        EXPECT_EQ(cube.Position, c.position);
        EXPECT_EQ(cube.BaseScale, TD3DVector(1, 1, 1));
        // MakeBoundingBox takes its arguments as a min and max pair per axis, not as two corners.
        TBoundingBox box = MakeBoundingBox(c.min.x, c.max.x, c.min.y, c.max.y, c.min.z, c.max.z);
        FitObjectToBoxRec(&cube, box);
        EXPECT_EQ(cube.Position, c.position);
    }
    // Fits the proper box again, since the last row left the cube with a negative x scale.
    FitObjectToBox(&cube, D3DVECTOR{1, 2, 3}, D3DVECTOR{3, 6, 4});
    ExpectBox(cube.WorldBox, {1, 2, 3}, {3, 6, 4});
    // A radius-0.5 sphere at 2 r covers a sphere of radius r.
    TSimpleObj& sphere = Solid(engine->AddSphere(D3DVECTOR{0, 0, 0}, 0xFFFFFFFF, 1, true, 32, 16));
    // Size 6 on a mesh of radius 0.5 gives radius 3, so x runs over 1 ± 3, y over -2 ± 3 and z
    // over 4 ± 3.
    SetObjectPosScale(&sphere, D3DVECTOR{1, -2, 4}, 2 * 3.0f);
    EXPECT_EQ(sphere.Scale, TD3DVector(6, 6, 6));
    ExpectBox(sphere.WorldBox, {-2, -5, 1}, {4, 1, 7}, 0.02f);
    // The bounding sphere reaches the corners of the box, not just the round mesh: half the
    // diagonal of a cube of side 6 is 3√3, about 5.2.
    EXPECT_NEAR(sphere.WorldSphere.Radius, 3 * std::sqrt(3.0f), 0.05f);
}

TEST_F(SolidTest, VerticesCarryTheColourAndTheFormatFollowsTheSpecularSwitch) {
    TSimpleObj& cube = Solid(engine->AddCube(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0},
                                             D3DVECTOR{1, 1, 1}, 0xFF102030, true));
    // The lit layout is position at 0, colour at 12, normal at 16 and texture coordinates at 28:
    // 12 + 4 + 12 + 8 = 36 bytes.
    EXPECT_EQ(cube.Mesh->GetNumBytesPerVertex(), 36u);
    EXPECT_EQ(At<D3DCOLOR>(Vertex(cube, 5), 12), 0xFF102030u);
    EXPECT_FLOAT_EQ(cube.Material.Diffuse.g, float(0x20) / 255);
    EXPECT_FLOAT_EQ(cube.Material.Power, 20);
    cube.SetColor(0x80FFEEDD);
    // The new colour must reach the vertices already in the mesh, alpha included.
    EXPECT_EQ(At<D3DCOLOR>(Vertex(cube, 0), 12), 0x80FFEEDDu);
    const TD3DVector normal = At<TD3DVector>(Vertex(cube, 3), 16);
    EXPECT_NEAR(VecLength(normal), 1, 1e-5f);
    // Unlit: colour and texture coordinates, no normal.
    cube.SetSpecular(false);
    // Without the 12-byte normal 24 bytes remain; the colour keeps offset 12 while the texture
    // coordinates move down to 16.
    EXPECT_EQ(cube.Mesh->GetNumBytesPerVertex(), 24u);
    EXPECT_EQ(At<D3DCOLOR>(Vertex(cube, 0), 12), 0x80FFEEDDu);
    // Lit again: the normals are back, as a new cube has them.
    cube.SetSpecular(true);
    EXPECT_EQ(cube.Mesh->GetNumBytesPerVertex(), 36u);
    EXPECT_EQ(At<D3DCOLOR>(Vertex(cube, 0), 12), 0x80FFEEDDu);
    // The unlit layout held no normals, so they had to be computed anew; an untouched cube
    // supplies the values to compare. Its different colour does not matter, as only the bytes from
    // offset 16 are compared.
    TSimpleObj& fresh = Solid(engine->AddCube(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0},
                                              D3DVECTOR{1, 1, 1}, 0xFF102030, true));
    for (DWORD i = 0; i < fresh.Mesh->GetNumVertices(); ++i) {
        const TD3DVector a = At<TD3DVector>(Vertex(cube, i), 16),
                         b = At<TD3DVector>(Vertex(fresh, i), 16);
        EXPECT_LT(VecLength(a - b), 1e-4f) << "vertex " << i;
    }
    // The sphere's texture coordinates run round it and down from the top.
    TSimpleObj& sphere = Solid(engine->AddSphere(D3DVECTOR{0, 0, 0}, 0xFFFFFFFF, 1, true, 8, 4));
    // Each starts at the opposite end of the range, so the loop has to find real vertices at both
    // poles.
    float minV = 1, maxV = 0;
    for (DWORD i = 0; i < sphere.Mesh->GetNumVertices(); ++i) {
        const auto bytes = Vertex(sphere, i);
        const TD3DVector p = At<TD3DVector>(bytes, 0);
        const float v = At<float>(bytes, 32);
        // v is the angle down from +y divided by pi: 0 at the top, 0.5 at the equator, 1 at the
        // bottom. The clamp keeps rounding from pushing the ratio past 1, where acos would return
        // NaN.
        EXPECT_NEAR(v, std::acos(std::clamp(p.y / VecLength(p), -1.0f, 1.0f)) / 3.14159265f, 1e-4f);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    EXPECT_NEAR(minV, 0, 1e-4f);
    EXPECT_NEAR(maxV, 1, 1e-4f);
}

TEST_F(SolidTest, PicksHitOnlyTheMesh) {
    TSimpleObj& cube = Solid(engine->AddCube(D3DVECTOR{0, 0, 5}, D3DVECTOR{0, 0, 0},
                                             D3DVECTOR{2, 2, 2}, 0xFFFF0000, true));
    TSimpleObj& sphere = Solid(engine->AddSphere(D3DVECTOR{10, 0, 0}, 0xFF00FF00, 4, true, 24, 12));
    // Distances run from the start of the ray to the first surface. The cube spans z 4 to 6, so a
    // ray from z = 0 hits at 4, one from z = 10 also travels 4, and one from its centre travels 1.
    // The last two rays pass 1.8 off the sphere's centre in both x and y: inside the box of ± 2,
    // but about 2.55 away and so outside radius 2.
    struct Case {
        const char* name;
        TSimpleObj* solid;
        D3DVECTOR from, to;
        bool skipBox, hit;
        float distance;
    } cases[] = {
        {"cube, front face", &cube, {0, 0, 0}, {0, 0, 10}, false, true, 4},
        {"cube, back face", &cube, {0, 0, 10}, {0, 0, 0}, false, true, 4},
        {"beside the cube", &cube, {3, 0, 0}, {3, 0, 10}, false, false, -1},
        {"origin inside: straight to the mesh", &cube, {0, 0, 5}, {0, 0, 10}, false, true, 1},
        {"sphere of radius 2", &sphere, {0, 0, 0}, {10, 0, 0}, false, true, 8},
        {"sphere from above", &sphere, {10, 5, 0}, {10, -5, 0}, false, true, 3},
        {"beside the sphere, inside its box",
         &sphere,
         {8.2f, 1.8f, -5},
         {8.2f, 1.8f, 5},
         false,
         false,
         -1},
        {"the same without the box test",
         &sphere,
         {8.2f, 1.8f, -5},
         {8.2f, 1.8f, 5},
         true,
         false,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Distance starts at 7, a value no case expects, so a miss has to write its -1.
        float u = 0, v = 0, distance = 7;
        TD3DVector point{};
        EXPECT_EQ(c.solid->Pick(c.from, c.to, u, v, distance, point, c.skipBox, false), c.hit);
        EXPECT_NEAR(distance, c.distance, 0.05f);
        if (c.hit) {
            // The hit point must agree with the reported distance: start plus unit direction times
            // distance.
            EXPECT_LT(
                VecLength(point - (TD3DVector(c.from) +
                                   VecNormalize(TD3DVector(c.to) - TD3DVector(c.from)) * distance)),
                1e-3f);
        }
    }
    float u, v, distance;
    TD3DVector point;
    // Force does not override visibility: a hidden solid is missed although the last argument is
    // true, and Render returns -1.
    cube.Visible = false;
    EXPECT_FALSE(
        cube.Pick(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 10}, u, v, distance, point, false, true));
    EXPECT_EQ(cube.Render(), -1);
    cube.Visible = true;
    // Not pickable: the engine's ray pick passes force False, even when
    // asked to take hidden objects too; a pick with force hits.
    cube.Pickable = false;
    // Kinds are selected by bit, and 11 is the Info.Kind of these solids.
    engine->PickKinds = 1u << 11;
    TD3DVector hit, second;
    EXPECT_FALSE(engine->PickRay(1u << 11, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 10}, hit, second,
                                 100, false, true, -1, 0));
    EXPECT_TRUE(
        cube.Pick(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 10}, u, v, distance, point, false, true));
    cube.Pickable = true;
    EXPECT_TRUE(engine->PickRay(1u << 11, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 10}, hit, second, 100,
                                false, false, -1, 0));
    EXPECT_NEAR(hit.z, 4, 1e-4f);
}

TEST_F(SolidTest, ADrawnSolidMovesOneUpdatesDistanceAFrame) {
    TSimpleObj& cube = Solid(engine->AddCube(D3DVECTOR{0, 0, 10}, D3DVECTOR{0, 0, 0},
                                             D3DVECTOR{1, 1, 1}, 0xFFFFFFFF, true));
    cube.MoveTo(D3DVECTOR{10, 0, 10}, 0, 1, 0);
    for (int frame = 1; frame <= 2; ++frame) {
        // Set again before each frame so that both advance by the same step. At 0.25 a frame x
        // reaches 0.25 and then 0.5; moving twice in one frame would already give 0.5 after the
        // first.
        engine->FrameTime = 0.25;
        EXPECT_EQ(engine->RenderFrame(), 0);
        EXPECT_EQ(engine->FrameStats.SimpleObjects, 1);
        EXPECT_NEAR(cube.Position.x, 0.25f * float(frame), 1e-5f);
    }
}

TEST_F(SolidTest, DrawingPutsTheStatesBackThroughItsTwoBlocks) {
    IDirect3DDevice9* inner = engine->Device;
    auto* logged = new TStateLogDevice(inner);
    // The logging device goes in before the cube is added, so the cube is created with the logger
    // in place. Calls made straight on the inner device stay out of the log.
    engine->Device = logged;
    const std::int32_t index = engine->AddCube(D3DVECTOR{0, 0, 5}, D3DVECTOR{0, 0, 0},
                                               D3DVECTOR{1, 1, 1}, 0xFFFFFFFF, true);
    TSimpleObj& cube = Solid(index);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(inner->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    for (bool specular : {true, false}) {
        SCOPED_TRACE(specular);
        cube.SetSpecular(specular);
        // Leaves a recognisable render state and texture on the device, which the draw must put
        // back.
        inner->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR2);
        inner->SetTexture(0, texture);
        // Drops whatever the setup above logged, so the list holds the calls of one Render.
        CallLog().Clear();
        EXPECT_EQ(cube.Render(), 24);
        // The unlit layout has an FVF of its own (position, colour, one pair).
        std::vector<std::string> expected{"Block.Capture", "Block.Apply", "World", "Draw",
                                          "Block.Apply"};
        // 322 is position (2) + diffuse colour (64) + one texture coordinate set (256). It is
        // inserted at position 3, between World and Draw.
        if (!specular) expected.insert(expected.begin() + 3, "FVF 322");
        // The order matters: Capture saves the caller's states, the first Apply sets those for
        // drawing, and the last Apply, after Draw, restores what was saved.
        EXPECT_EQ(CallLog().Entries, expected);
        DWORD source = 0;
        inner->GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, &source);
        EXPECT_EQ(source, DWORD(D3DMCS_COLOR2));
        IDirect3DBaseTexture9* bound = nullptr;
        inner->GetTexture(0, &bound);
        EXPECT_EQ(bound, texture);
        // GetTexture adds a reference, which has to be given back.
        if (bound) bound->Release();
    }
    // Device loss releases the blocks, a reset makes them again.
    EXPECT_EQ(cube.InvalidateMesh(), 0);
    EXPECT_EQ(cube.SavedState, nullptr);
    EXPECT_EQ(cube.DrawState, nullptr);
    EXPECT_EQ(cube.RestoreMesh(), 0);
    EXPECT_NE(cube.DrawState, nullptr);
    // Unbinds the texture first, so the device holds no reference when the test releases its own.
    inner->SetTexture(0, nullptr);
    texture->Release();
    // The cube is removed while the logger is still the engine's device. The inner device then
    // goes back before the logger is released, so TearDown deletes an engine with its own device;
    // the cube reference must not be used from here on.
    EXPECT_TRUE(engine->RemoveObject(11, index));
    engine->Device = inner;
    logged->Release();
}

}  // namespace
