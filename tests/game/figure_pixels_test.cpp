// The figures as the user sees them, on the OpenGL device (xvfb-run): the
// generated static sets made through the game's piece-set change on an
// 8 x 8 board surface, from the game's start camera. The pictures stay in
// the test output (game/figures_set<N>.png).
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>

#include "engine3d/objects/models.h"
#include "engine3d/objects/terrain.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/host/fakemainwindow.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/testfolder.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

// The pieces dressed as the default piece material dresses them.
D3DMATERIAL9 PieceMaterial(bool white) {
    // The base grey is tinted slightly warm, green at 95% and blue at 90% of red: White gets 0.45,
    // 0.4275, 0.405. The wide gap to Black's 0.12 is what the brightness check at the end of the
    // test relies on.
    const float v = white ? 0.45f : 0.12f;
    D3DMATERIAL9 m{};
    m.Diffuse = m.Ambient = D3DCOLORVALUE{v, v * 0.95f, v * 0.9f, 1};
    m.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    m.Power = white ? 250.0f : 40.0f;
    return m;
}

// Takes a world point to a pixel through view times projection, the order row vectors need. After
// the divide by w, x and y run from -1 to 1; y is flipped because image rows count downwards. In a
// 640 x 400 picture (0, 0) lands on (320, 200). The point must lie in front of the camera, as w is
// not checked.
QPoint Project(TEngine& e, const D3DVECTOR& p, int width, int height) {
    D3DXMATRIX view, projection, vp;
    e.GetViewMatrix(view);
    e.GetProjectionMatrix(projection);
    D3DXMatrixMultiply(&vp, &view, &projection);
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &p, &vp);
    const float x = clip.x / clip.w, y = clip.y / clip.w;
    return QPoint(int((x * 0.5f + 0.5f) * width), int((0.5f - y * 0.5f) * height));
}

// Plain mean of the three channels, 0 to 255, rounded down.
int Grey(QRgb c) {
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

class FigurePixelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            // QApplication keeps a reference to argc and uses argv for as long as it lives, so
            // both must outlast this function.
            static int argc = 1;
            static char name[] = "game_figure_pixels";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    // Also runs after a skip or a failed assertion, so the globals the test body sets do not leak
    // into a later test.
    void TearDown() override {
        Figures.clear();
        SetMainWindow(nullptr);
        BoardTerrain = -1;
        GameObjectsReady = false;
        GameOptions = TGameOptions{};
    }
};

}  // namespace

// Every figure of the start position is drawn on its square, upright, White
// nearest the camera; White's pieces light, Black's dark.
TEST_F(FigurePixelsTest, StartPositionOfEveryStaticSet) {
    if (!fixtures::HaveGLDisplay()) GTEST_SKIP() << "no OpenGL 3.3 core display";
    for (int set = 0; set <= 4; ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        const fs::path folder = MakeTestProgramFolder("game");
        fs::create_directories(folder / "Shader");
        fs::copy_file(fs::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
                      folder / "Shader" / "lights.fx");
        for (int kind = 0; kind <= 5; ++kind) {
            const std::string file = PieceModelFile(std::uint8_t(set), std::uint8_t(kind));
            const fs::path from = fs::path(REDUDE_PROGRAM_DIR) / "Data" / file;
            // A skip returns from the whole test, so one missing model also leaves out the sets
            // after it.
            if (!fs::exists(from)) GTEST_SKIP() << "no generated model " << file;
            fs::copy_file(from, folder / "Data" / file);
        }
        constexpr int W = 640, H = 400;
        fixtures::TGLScene scene(W, H);
        ASSERT_TRUE(scene.Ready());
        // The figures go before the engine, whatever ends the iteration.
        struct FiguresGo {
            // Locals are destroyed in reverse order, so this must stay declared after the scene,
            // which owns the engine. It also runs when an ASSERT returns early.
            ~FiguresGo() { Figures.clear(); }
        } figuresGo;
        TEngine& e = scene.Engine();
        FakeMainWindow window;
        SetMainWindow(&window);
        GameOptions = TGameOptions{};
        GameOptions.GrafikMode = true;
        GameOptions.Scale = 1.4f;
        GameOptions.SetFigW = GameOptions.SetFigS = NoPieceSet;

        // Eight cells of 0.54 make 4.32, so starting at -2.16 centres the board on the origin,
        // with its surface at height 0.
        BoardTerrain =
            e.AddTerrain("", D3DVECTOR{-2.16f, 0, -2.16f}, 8, 8, 0.54f, 0.54f, 1, 1, false, 5);
        ASSERT_GE(BoardTerrain, 0);
        BoardLayout.SquareRect = BoardSurface()->GetCellRect(TPos{0, 0});
        BoardLayout.Unit = 0.2f;
        Figures.clear();
        // Kinds by column: rook, knight, bishop, queen, king, bishop, knight, rook; kind 0 is the
        // pawn.
        static const std::uint8_t back[8] = {1, 3, 2, 4, 5, 2, 3, 1};
        for (const int colour : {-1, 1})
            for (int x = 0; x < 8; ++x) {
                AddFigure(0, colour, TBoardPos{x, colour == 1 ? 6 : 1});
                AddFigure(back[x], colour, TBoardPos{x, colour == 1 ? 7 : 0});
            }
        ChangePieceSet(std::uint8_t(set), 1, true);
        ChangePieceSet(std::uint8_t(set), -1, true);
        // Must follow the piece-set changes, since the material and effect go onto the mesh
        // objects those create.
        for (auto& f : Figures) {
            TD3DObject* mesh = f->MeshObject();
            ASSERT_NE(mesh, nullptr);
            mesh->SetMaterial(PieceMaterial(f->GetColor() == 1));
            mesh->OwnMaterial = true;
            mesh->AddEffect(2, "PerPixelPointLighting");
        }
        scene.AddLight(D3DVECTOR{-3, 6, -2.5f}, D3DVECTOR{0.4f, -0.8f, 0.3f},
                       D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0.35f, 0.35f, 0.35f, 1},
                       D3DLIGHT_POINT, 60);
        e.ClearColour = 0xFF202830;
        // 15 degrees in radians.
        e.SetFieldOfView(0.2617994f);
        scene.LookAt(D3DVECTOR{0, 7, -10.5f}, D3DVECTOR{0, 0, -0.3f});

        // The same view is drawn without and then with the figures, so a pixel that differs shows
        // a piece. After each switch one frame is drawn and dropped, and the second is kept.
        for (auto& f : Figures) f->SetModelVisible(false);
        scene.Frame();
        const QImage empty = scene.Frame();
        for (auto& f : Figures) f->SetModelVisible(true);
        scene.Frame();
        const QImage shown = scene.Frame();
        ASSERT_FALSE(shown.isNull());
        const fs::path out = fs::path(REDUDE_TEST_OUTPUT_DIR) / "game";
        fs::create_directories(out);
        // Saved before the checks below, so a failing set still leaves its picture.
        shown.save(QString::fromStdString(
            (out / ("figures_set" + std::to_string(set) + ".png")).string()));

        int white = 0, black = 0, whiteCount = 0, blackCount = 0;
        for (const auto& f : Figures) {
            SCOPED_TRACE("figure " + std::to_string(f->Index));
            // A point in the lower third of the piece, inside it from the camera.
            const TBoundingBox box = f->GetWorldBox();
            EXPECT_NEAR(box.MinY, 0.0f, 0.02f);  // standing on the surface
            // For a box from 0 to 0.5 high this is y = 0.15, on the box's vertical axis.
            const TD3DVector body(0.5f * (box.MinX + box.MaxX),
                                  box.MinY + 0.3f * (box.MaxY - box.MinY),
                                  0.5f * (box.MinZ + box.MaxZ));
            const QPoint p = Project(e, body, W, H);
            ASSERT_TRUE(shown.rect().contains(p));
            EXPECT_NE(shown.pixel(p), empty.pixel(p));
            (f->GetColor() == 1 ? white : black) += Grey(shown.pixel(p));
            ++(f->GetColor() == 1 ? whiteCount : blackCount);
        }
        // Whole-number averages over 16 pieces a side: 120 against 70 passes, 100 against 60 does
        // not, as the gap must exceed 40.
        EXPECT_GT(white / whiteCount, black / blackCount + 40);
    }
}
