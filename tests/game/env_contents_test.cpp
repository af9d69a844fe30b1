// The environments' contents on the null-device engine: what each scene
// makes, in order (light sources, scenery with its techniques, slots and
// materials, fires, images, sounds), over a program folder that holds one
// stand-in model and picture for every file a scene names, and every scene
// built with an empty program folder.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "env_contents_golden.h"
#include "game_fixture.h"

#include "engine3d/core/effectfile.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "chess/player.h"
#include <ode/ode.h>
#include <cmath>
#include "game/environment.h"
#include "game/objects.h"
#include "game/options.h"
#include "platform/base/log.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/testfolder.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

std::string Vec(const TD3DVector& v) {
    return "(" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + ")";
}

std::string Colour(const D3DCOLORVALUE& c) {
    return "(" + Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + "," + Num(c.a) + ")";
}

class EnvContentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MakeOffscreenApplication(); }

    void SetUp() override {
        RegisterLibraryClasses();
        EngineClockTest::SetManual(true);
        EngineClockTest::SetManualSeconds(100.0);
        clock.Step = 1000;
        SetGameClock(&clock);
        folder = MakeTestProgramFolder("game");
        fs::create_directories(folder / "Textures");
        fs::create_directories(folder / "Sound");
        fs::copy(fs::path(REDUDE_PROGRAM_DIR) / "Shader", folder / "Shader",
                 fs::copy_options::recursive);
        SetDebugSink([this](std::string_view text) { log.emplace_back(text); });
        GameOptions = TGameOptions{};
        GameOptions.GrafikMode = true;
        PerPixelLighting = true;
        window = std::make_unique<FakeMainWindow>();
        SetMainWindow(window.get());
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        TableObject = TObjectInfo{};
        BoardTerrain = BoardModel = -1;
    }

    void TearDown() override {
        delete engine;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
        SetGameClock(nullptr);
        SetMainWindow(nullptr);
        window.reset();
        SetDebugSink(nullptr);
        BoardTerrain = BoardModel = -1;
        BoardLayout = TBoardLayout{};
        GameOptions = TGameOptions{};
        PerPixelLighting = true;
        ProgramFolder = REDUDE_PROGRAM_DIR;
    }

    // A stand-in for every model and picture named: one small model, a 4 x 4
    // picture.
    void Provide(const std::vector<std::string>& models, const std::vector<std::string>& pictures) {
        const fs::path model = fs::path(REDUDE_PROGRAM_DIR) / "Data" / "ctable.x";
        for (const std::string& m : models)
            fs::copy_file(model, folder / "Data" / m, fs::copy_options::overwrite_existing);
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(0xFF808080);
        for (const std::string& p : pictures) {
            const std::string ext = fs::path(p).extension().string();
            const std::string path = (folder / "Textures" / p).string();
            // A landscape's height map is the generated one: its grid holds the board.
            const fs::path generated = fs::path(REDUDE_PROGRAM_DIR) / "Textures" / p;
            if (ext == ".bmp" && fs::exists(generated)) {
                fs::copy_file(generated, path, fs::copy_options::overwrite_existing);
            } else if (ext == ".tga") {
                // A plain 32-bit TGA: Qt writes none.
                std::FILE* f = std::fopen(path.c_str(), "wb");
                const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0,  0,
                                                  0, 0, 0, 4, 0, 4, 0, 32, 8};
                std::fwrite(header, 1, 18, f);
                for (int i = 0; i < 16; ++i) std::fwrite("\x80\x80\x80\xFF", 1, 4, f);
                std::fclose(f);
            } else {
                image.save(QString::fromStdString(path));
            }
        }
    }

    std::string TextureName(std::int32_t i) const {
        if (!TEngine::IsValidSlot(&engine->Textures, i)) return "";
        return engine->Textures[std::size_t(i)]->GetName();
    }

    // Extra light sources, then the recorded objects in creation order up to
    // the board surface (the stand-in folder has no table or board): meshes with their placement,
    // texture, normal map, techniques, slots, shadow, pick and own material; other kinds by their
    // kind number.
    std::vector<std::string> Contents() const {
        std::vector<std::string> out;
        for (std::size_t i = 1; i < engine->LightSources.size(); ++i) {
            const TLightSource& l = engine->LightSources[i];
            out.push_back("light " + Vec(l.Position) + " a" + Colour(l.Ambient) + " d" +
                          Colour(l.Diffuse) + " s" + Colour(l.Specular) + " " + Num(l.InnerAngle) +
                          "/" + Num(l.OuterAngle) + "/" + Num(l.Range) + " k" +
                          std::to_string(l.LightType));
        }
        for (const TLoggedObject& lo : engine->LoggedObjects) {
            if (lo.Kind == 9 && Landscape(lo.Index)) {
                out.push_back(TerrainLine(*engine->Terrains[std::size_t(lo.Index)]));
                continue;
            }
            if (lo.Kind != 1) {
                if (lo.Kind == 9 || lo.Kind == 6) break;  // the board surface, the labels
                out.push_back("kind " + std::to_string(lo.Kind));
                continue;
            }
            const TD3DObject* o = engine->D3DObjects[std::size_t(lo.Index)];
            TD3DVector scale(1, 1, 1);
            if (TEngine::IsValidSlot(&engine->XFiles, o->ModelIndex))
                engine->XFiles[std::size_t(o->ModelIndex)]->GetScale(true, scale);
            std::string s =
                o->ModelName + " " + Vec(o->Position) + " " + Vec(o->Rotation) + " " + Vec(scale);
            if (o->Scale.x != 1 || o->Scale.y != 1 || o->Scale.z != 1) s += " then " + Vec(o->Scale);
            if (o->TextureIndex >= 0) s += " tex " + TextureName(o->TextureIndex);
            if (o->NormalMapIndex >= 0) s += " nm " + TextureName(o->NormalMapIndex);
            for (std::int32_t fx : o->Effects) {
                const TEffectFile* f = engine->Effects[std::size_t(fx)];
                s += " fx " + std::to_string(f->GetKind()) + ":" + f->GetFileName();
            }
            s += " slots";
            for (std::int32_t k : o->LightIndices) s += " " + std::to_string(k);
            if (!o->CastsShadow) s += " noshadow";
            if (o->Pickable) s += " pick";
            if (o->OwnMaterial)
                s += " mat " + Num(o->Material.Power) + "/" + Num(o->Material.Specular.r);
            out.push_back(s);
        }
        return out;
    }

    // A terrain that is not the plain 8 x 8 board surface: a landscape.
    bool Landscape(std::int32_t i) const {
        if (!TEngine::IsValidSlot(&engine->Terrains, i)) return false;
        const TD3DTerrain& t = *engine->Terrains[std::size_t(i)];
        return t.Cells.size() != 8 || t.Cells[0].size() != 8;
    }

    // Its placement, grid, maps, techniques, slots and the span of the cells
    // with a texture of their own.
    std::string TerrainLine(const TD3DTerrain& t) const {
        std::string s = "terrain " + Vec(t.Position) + " " + std::to_string(t.Cells.size()) + "x" +
                        std::to_string(t.Cells.empty() ? 0 : t.Cells[0].size());
        if (t.TextureIndex >= 0) s += " tex " + TextureName(t.TextureIndex);
        if (t.NormalMapIndex >= 0) s += " nm " + TextureName(t.NormalMapIndex);
        for (std::int32_t fx : t.Effects) s += " fx " + engine->Effects[std::size_t(fx)]->GetFileName();
        s += " slots";
        for (std::int32_t k : t.LightIndices) s += " " + std::to_string(k);
        int n = 0, c0 = 1 << 20, c1 = -1, r0 = 1 << 20, r1 = -1;
        std::set<std::string> textures;
        for (std::size_t c = 0; c < t.Cells.size(); ++c)
            for (std::size_t r = 0; r < t.Cells[c].size(); ++r)
                if (t.Cells[c][r].TextureIndex >= 0) {
                    ++n;
                    c0 = std::min(c0, int(c)), c1 = std::max(c1, int(c));
                    r0 = std::min(r0, int(r)), r1 = std::max(r1, int(r));
                    textures.insert(TextureName(t.Cells[c][r].TextureIndex));
                }
        if (n) {
            s += " cells " + std::to_string(n) + " in " + std::to_string(c0) + ".." +
                 std::to_string(c1) + "x" + std::to_string(r0) + ".." + std::to_string(r1);
            for (const std::string& name : textures) s += " " + name;
        }
        s += " quadtree " + std::to_string(t.QuadTreeDepth);
        return s;
    }

    int LogLines(const std::string& text) const {
        int n = 0;
        for (const auto& l : log) n += l.find(text) != std::string::npos;
        return n;
    }

    fs::path folder;
    D3D9NullSettings settings;
    TStepClock clock;
    TEngine* engine = nullptr;
    std::unique_ptr<FakeMainWindow> window;
    std::vector<std::string> log;
};

void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i)
        EXPECT_EQ(i < got.size() ? got[i] : "", i < want.size() ? want[i] : "") << "line " << i;
}

}  // namespace

// The models a scene names, from the log lines of a build without them.
std::vector<std::string> MissingModels(const std::vector<std::string>& log) {
    const std::string tag = "MakeEnvironmentContents: no model ";
    std::vector<std::string> models;
    for (const std::string& l : log)
        if (const auto at = l.find(tag); at != std::string::npos)
            if (l.find(".md2") == std::string::npos) models.push_back(l.substr(at + tag.size()));
    return models;
}

// Each scene's contents in creation order, against its golden list.
TEST_F(EnvContentsTest, GoldenListsOfTheScenes) {
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(int(c.Env));
        PerPixelLighting = c.PerPixel;
        log.clear();
        BuildEnvironment(c.Env, true);
        Provide(MissingModels(log), c.Pictures);
        BuildEnvironment(c.Env, true);
        if (std::getenv("ENV_CONTENTS_PRINT")) {
            std::printf("env %d\n", int(c.Env));
            for (const auto& l : Contents()) std::printf("\"%s\",\n", l.c_str());
        }
        ExpectLines(Contents(), c.Lines);
    }
}

// Environment 8: two fires on the pillars of the side to move, the other
// pair's entries left empty.
TEST_F(EnvContentsTest, Environment8LightsTheFiresOfTheSideToMove) {
    Provide({"env2a.x"}, {});
    for (const int side : {1, 2}) {
        SCOPED_TRACE(side);
        GamePlayer().SideToMove = std::int16_t(side);
        BuildEnvironment(8, true);
        const bool white = side == 1;
        EXPECT_EQ(FireIds[0] >= 0, white);
        EXPECT_EQ(FireIds[1] >= 0, white);
        EXPECT_EQ(FireIds[2] >= 0, !white);
        EXPECT_EQ(FireIds[3] >= 0, !white);
        EXPECT_EQ(FireIds[4], -1);
        // The copy of the main light in the last slot.
        ASSERT_GE(LightSourceIds[5], 0);
        const TLightSource& copy = engine->LightSources[std::size_t(LightSourceIds[5])];
        EXPECT_EQ(copy.Diffuse.g, 0.8f);
        EXPECT_EQ(copy.Ambient.r, 0.3f);
        EXPECT_EQ(copy.Specular.b, 0.75f);
        EXPECT_EQ(copy.InnerAngle, engine->LightSources[0].InnerAngle);
    }
    GamePlayer().SideToMove = 1;
}

// The cage hangs on a ball joint at the middle of its top and swings when
// pushed.
TEST_F(EnvContentsTest, TheCageHangsOnItsJointAndSwings) {
    Provide({"cage.x"}, {});
    engine->CreatePhysicsWorld();
    BuildEnvironment(8, true);
    TD3DObject* cage = engine->D3DObjects[std::size_t(SceneObjectId(0))];
    ASSERT_NE(cage, nullptr);
    EXPECT_EQ(cage->ModelName, "cage.x");
    ASSERT_NE(cage->Body, nullptr);
    EXPECT_EQ(cage->Joints.size(), 1u);
    EXPECT_FLOAT_EQ(cage->AngularDamping, 0.008f);
    EXPECT_TRUE(cage->Pickable);
    ASSERT_NE(engine->World, nullptr);
    const TD3DVector before = cage->Position;
    cage->AddForceAtPos(TD3DVector(0, 0, 40), cage->Position);
    for (int i = 0; i < 30; ++i) {
        dWorldQuickStep(engine->World, 0.02);
        cage->Update();
    }
    const TD3DVector after = cage->Position;
    EXPECT_GT(std::abs(after.z - before.z), 0.001f);  // it swung
    EXPECT_LT(std::abs(after.z - before.z), 2.0f);    // on its joint, not falling away
    EXPECT_GT(after.y, before.y - 1.0f);
}

// Environment 10 fills the spider's event and the five sounds' events; the
// entries above stay as they were.
TEST_F(EnvContentsTest, Environment10SetsTheFirstSixTimedEvents) {
    for (TTimedEvent& t : TimedEvents) t = TTimedEvent{false, 77, 9, 1.5, 1, 2};
    BuildEnvironment(10, true);
    EXPECT_TRUE(TimedEvents[0].Active);
    EXPECT_EQ(TimedEvents[0].Kind, 2);
    EXPECT_EQ(TimedEvents[0].MinInterval, 60);
    EXPECT_EQ(TimedEvents[0].RandomInterval, 300);
    EXPECT_DOUBLE_EQ(TimedEvents[0].LastTime, 100.0);
    const std::int32_t sounds[] = {EnvSound1, EnvSound2, EnvSound3, EnvSound4, EnvSound5};
    for (std::size_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(TimedEvents[i].Active);
        EXPECT_EQ(TimedEvents[i].Kind, 19);
        EXPECT_EQ(TimedEvents[i].Index, sounds[i - 1]);
        EXPECT_EQ(TimedEvents[i].MinInterval, 30);
        EXPECT_EQ(TimedEvents[i].RandomInterval, 250);
    }
    for (std::size_t i = 6; i < TimedEvents.size(); ++i) {
        EXPECT_FALSE(TimedEvents[i].Active);
        EXPECT_EQ(TimedEvents[i].Index, 77);
    }
    // Another scene leaves them alone.
    TimedEvents[0].MinInterval = 5;
    BuildEnvironment(1, true);
    EXPECT_EQ(TimedEvents[0].MinInterval, 5);
}

// The scenes' candles, torches, lamps and bowls burn with the fire kind's
// own settings: an empty record would make flames of size 0.
TEST_F(EnvContentsTest, TheScenesFiresBurnWithTheFireKindsOwnSize) {
    const struct {
        std::uint8_t env;
        std::size_t fires;
    } cases[] = {{3, 2}, {5, 2}, {8, 4}, {9, 2}, {10, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.env));
        BuildEnvironment(c.env, true);
        std::size_t fires = 0;
        for (TParticlesystem* p : engine->ParticleSystems) {
            const auto* fire = dynamic_cast<const TParticleFire*>(p);
            if (!fire) continue;
            ++fires;
            EXPECT_GT(fire->Radius, 0.0f);
            EXPECT_GT(fire->FlameWidth, 0.0f);
            EXPECT_GT(fire->FlameHeight, 0.0f);
            EXPECT_GT(fire->GetParticleCount(), 0);
        }
        EXPECT_EQ(fires, c.fires);
    }
}

// Every scene builds with an empty program folder: a log line for each
// missing model, and no object made from it.
TEST_F(EnvContentsTest, EveryEnvironmentBuildsWithAnEmptyProgramFolder) {
    for (int env = 0; env <= 10; ++env) {
        SCOPED_TRACE(env);
        log.clear();
        EXPECT_NO_THROW(BuildEnvironment(std::uint8_t(env), true));
        for (auto* o : engine->D3DObjects) EXPECT_EQ(o, nullptr);
        EXPECT_EQ(AmbientSoundId, -1);
        // One line for each of the default room's 18 models.
        if (env == 1) { EXPECT_EQ(LogLines("MakeEnvironmentContents: no model"), 18); }
    }
}
