// The game in a window on the OpenGL device, for game-snap, game3d-demo and
// game3d_bench: scene-snap's window and engine (fixtures::TGLScene), the
// fake main window, the build's program folder, and the game's own start-up
// (CreateGameObjects) from the program's own default settings, with the
// chosen scene, design, material and sets.
#pragma once

#include <QApplication>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/host/fakemainwindow.h"
#include "tests/engine3d/support/glscene.h"

namespace gamesnap {

struct TSceneChoice {
    int Environment = 1;
    // -1: the settings' default (design 1, material 2, sets 2 and 2).
    int Design = -1, Material = -1, SetWhite = -1, SetBlack = -1;
    // The settings' shadows and board mirror switched off.
    bool NoShadows = false, NoMirror = false;
    // Piece size in the settings' hundredths; -1: the settings' default.
    int PieceSize = -1;
    // The frame drawn without the engine's shortcuts (TEngine::FrameShortcuts),
    // the picture to compare with.
    bool Reference = false;
    // The engine's clock advanced by 1/30 s a frame and the shared random
    // source seeded after the start: the same frames every run.
    bool Steady = false;
};

// The switches of a choice that the scene programs share: --no-shadows,
// --no-mirror, --piece-size N (50..300), --reference and --steady at Argv[I]
// (the last taken to I);
// False when Argv[I] is none of them or its value is out of range.
bool TakeSceneSwitch(int argc, char** argv, int& i, TSceneChoice& choice, bool& ok);
// "shadows on, mirror on, piece size 140" as the choice and the scene have them.
std::string DescribeSwitches(const TSceneChoice& choice);

// The QApplication of a program that shows the game; null without a display
// or an OpenGL 3.3 core context.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

class TGameScene {
public:
    TGameScene(int width, int height);
    ~TGameScene();
    TGameScene(const TGameScene&) = delete;
    TGameScene& operator=(const TGameScene&) = delete;

    bool Ready() const { return scene_.Ready(); }
    // The program's start (CreateGameObjects) from the settings a first start
    // reads (the shell's defaults: scene, design, material, sets, piece size,
    // brightness, shadows, mirror), with the choice's switches; another
    // scene is then chosen as the user picks it (its own design applied),
    // and the design, material and sets named are applied after it.
    bool Start(const TSceneChoice& choice);
    // Scene Env as the shell's scene chooser changes it: built, the physics
    // made again, the figures put on the new board, the mirror updated.
    bool ChooseScene(int env);
    // One move ("e2e4") as the 2D board plays it, the figures rebuilt from
    // the position, then frames until they rest (at most MaxFrames); False
    // when the move was refused.
    bool PlayMove(const std::string& move, int maxFrames = 600);
    // A click of the 3D view as the shell hands it to the engine.
    void Click(int x, int y);
    // One move by two clicks, on the piece's square and on the target, played
    // out by the figures (a capture's fight included), then frames until
    // they rest; False when the turn did not pass.
    bool ClickMove(const std::string& move);
    // Frames until nothing moves and the fade has ended, at most MaxFrames.
    void Settle(int maxFrames);
    // The camera at Distance from the board's centre, turned by Yaw (0: from
    // White's side) and looking down by Pitch (radians).
    void SetCamera(float yaw, float pitch, float distance);
    QImage Frame();
    // Observer runs after each frame has been presented, nested frames of
    // the game's waits included, before the game's own step; empty: none.
    void SetFrameObserver(std::function<void()> observer);
    TEngine& Engine() { return scene_.Engine(); }
    game::FakeMainWindow& Window() { return *window_; }
    // The board centre's point on the board surface.
    TD3DVector BoardCentre() const;
    // Where square ("e4", surface height) lands on the screen, (-1, -1)
    // when it is off screen.
    bool SquareOnScreen(const std::string& square, int& x, int& y);
    // The centre of square ("e4") at surface height.
    TD3DVector SquarePoint(const std::string& square) const;
    bool PointOnScreen(const TD3DVector& p, int& x, int& y);

private:
    fixtures::TGLScene scene_;
    std::unique_ptr<game::FakeMainWindow> window_;
};

// "e2e4,e7e5" into its moves.
std::vector<std::string> SplitList(const std::string& text);

}  // namespace gamesnap
