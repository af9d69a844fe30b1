/*
 * Starts the game inside a GL test scene and drives it for the programs that take pictures or
 * measure frames. Start copies default settings and the caller's choice into the game's global
 * options and the fake window's buttons, and only then builds the game objects from them. After
 * that, moves, clicks and the camera act on those globals, and Settle draws frames until the
 * figures rest. Projection helpers turn square names into pixels, which is how a move becomes two
 * clicks. The frame hook and its clock are file-level state, so they serve one scene at a time.
 */
#include "bench/game/game_snap_scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <sstream>
#include <utility>

#include "app/registrysettings.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/terrain.h"
#include "game/applydesign.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/state.h"
#include "platform/base/d3dxmath.h"
#include "platform/base/heap.h"
#include "platform/d3d9/d3d9test.h"

namespace gamesnap {

namespace {

// The settings the choice names.
void Override(const TSceneChoice& c) {
    using game::GameOptions;
    // A negative field means the choice did not name it and the option stays as it is; 0 is a
    // valid choice.
    if (c.Design >= 0) GameOptions.TexBrett = std::int16_t(c.Design);
    if (c.Material >= 0) GameOptions.TexFig = std::int16_t(c.Material);
    if (c.SetWhite >= 0) GameOptions.SetFigW = std::uint8_t(c.SetWhite);
    if (c.SetBlack >= 0) GameOptions.SetFigS = std::uint8_t(c.SetBlack);
}

// The settings a first start reads (every value its default, as an empty
// settings key gives them), handed to the game's options and to the main
// window's controls as the shell's start-up hands them on.
void ApplyStartSettings(game::FakeMainWindow& w, const TSceneChoice& c) {
    using game::TButton;
    const ShellSettings s{};
    game::TGameOptions& o = game::GameOptions;
    // The reset comes first, so no option of an earlier start survives in a field that is not
    // copied below.
    o = game::TGameOptions{};
    o.GrafikMode = true;
    // PieceSize counts hundredths: 140 gives a scale of 1.4, and -1 falls back to the settings'
    // scale.
    o.Scale = c.PieceSize > 0 ? float(c.PieceSize) / 100.0f : s.Scale;
    o.VSound = s.VSound;
    o.SoundOn = s.SoundOn();
    o.Animated = s.Animated;
    o.ShowKO = s.ShowKO;
    o.UseOpenLib = s.UseOpenLib;
    o.UseODEStatic = s.UseODEStatic;
    o.UseODEAnim = s.UseODEAnim;
    // Either ODE switch turns physics on as a whole.
    o.PhysicsOn = o.UseODEStatic || o.UseODEAnim;
    o.UseAutoSave = s.UseAutoSave;
    o.Lernmodus = s.Lernmodus;
    o.AskLowFrameRate = s.AskLowFrameRate;
    o.TexBrett = s.TexBrett;
    o.SetFigW = s.SetFigW;
    o.SetFigS = s.SetFigS;
    o.TexFig = s.TexFig;
    o.Environment = s.Environment;
    // Cube reflections only where the device has cube textures.
    const bool cubes =
        GameEngine && (GameEngine->Caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0;
    o.Reflections = s.Reflections && cubes;
    w.Buttons[TButton::AnimMD2].Down = s.Animated;
    w.Buttons[TButton::View2D].Down = s.Show2DView;
    w.Buttons[TButton::Reflexion].Down = o.Reflections;
    w.Buttons[TButton::Statistik].Down = s.ShowStatistik;
    // The switches can only take the mirror and shadows away; they never turn on what the settings
    // have off.
    w.Buttons[TButton::MirrorBrett].Down = s.MirrorBrett && !c.NoMirror;
    w.Buttons[TButton::Schatten].Down = s.Schatten && !c.NoShadows;
    w.Brightness = s.Helligkeit;
    w.MoveSpeed = s.AnimSpeed;
    w.Zughoehe = s.Zughoehe;
    if (GameEngine) {
        GameEngine->FrameShortcuts = !c.Reference;
        GameEngine->SetShadows(w.Buttons[TButton::Schatten].Down);
        // The shell's graphics start-up darkens the shadows by 60.
        GameEngine->SetShadowAlpha(60);
    }
}

// The frame observer goes ahead of the game's per-frame handler; a steady
// clock moves on by a thirtieth of a second a frame.
std::function<void()> FrameObserver;
// The handler found on the engine when the hook went in, called on from the hook and put back when
// the hook is lifted.
TProc GameFrameUpdate = nullptr;
bool SteadyClock = false;

// The clock moves first, so the observer and the game's step read the same new time. The observer
// comes before the game's step, which may already change the scene for the next frame.
void ObservedFrameUpdate() {
    if (SteadyClock) EngineClockTest::AdvanceManual(1.0 / 30);
    if (FrameObserver) FrameObserver();
    if (GameFrameUpdate) GameFrameUpdate();
}

// The observer's hook in place of the game's handler while either is wanted.
void HookFrameUpdate(TEngine& e) {
    // The handler is saved only while the hook is not in place. Saving the hook itself would make
    // ObservedFrameUpdate call itself without end.
    if (e.OnUpdate != ObservedFrameUpdate) GameFrameUpdate = e.OnUpdate;
    e.OnUpdate = FrameObserver || SteadyClock ? ObservedFrameUpdate : GameFrameUpdate;
}

}  // namespace

// QApplication keeps a reference to argc, so it is passed by reference and the caller's variable
// must outlive the application. With no display variable set the function returns before Qt is
// started, since Qt ends the process when it cannot reach a display.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return nullptr;
    TuneHeap();  // as the program does
    auto app = std::make_unique<QApplication>(argc, argv);
    // The OpenGL check of the scene window's own set-up, on this application.
    if (!fixtures::HaveGLDisplay()) return nullptr;
    return app;
}

// The game gets a plain pointer to the window while this object keeps ownership, so the destructor
// has to take the pointer back.
TGameScene::TGameScene(int width, int height) : scene_(width, height) {
    ProgramFolder = REDUDE_PROGRAM_DIR;
    window_ = std::make_unique<game::FakeMainWindow>();
    game::SetMainWindow(window_.get());
}

// The body runs before the members are destroyed: the figures go while the engine still exists,
// and the game lets go of the window before it is freed. The observer is dropped first because it
// may refer to the caller's local variables.
TGameScene::~TGameScene() {
    SetFrameObserver({});
    if (SteadyClock) EngineClockTest::Reset();
    SteadyClock = false;
    game::Figures.clear();
    game::SetMainWindow(nullptr);
}

// Needs Ready() to be true. Returns false when the objects are not made, the other scene cannot be
// built or applying its design throws.
bool TGameScene::Start(const TSceneChoice& c) {
    using game::GameOptions;
    ApplyStartSettings(*window_, c);
    if (c.Steady) {
        SteadyClock = true;
        EngineClockTest::SetManual(true);
    }
    const int firstScene = GameOptions.Environment;
    // For the default scene the named design is set before the build, so the objects are made with
    // it at once. For another scene it waits, because choosing that scene brings its own design
    // and would replace it.
    if (c.Environment == firstScene) Override(c);
    game::PerPixelLighting = true;
    game::InstallEngineHandlers();
    // The shell's graphics start-up keeps its brightness over the scene's
    // build, which sets the scene's own, and lights the scene by it.
    const int brightness = window_->Brightness;
    if (!game::CreateGameObjects()) return false;
    window_->Brightness = brightness;
    game::SetupLights();
    if (c.Steady) {
        // The start seeds the shared source from the clock.
        SharedRandom().SetSeed(1);
        // Hooked in after the build, so the handler passed on to is the one the engine holds by
        // then.
        HookFrameUpdate(Engine());
    }
    if (c.Environment == firstScene) return true;
    // Another scene as the user picks it, with the design that goes with it.
    try {
        if (!ChooseScene(c.Environment)) return false;
        if (c.Design >= 0 || c.Material >= 0 || c.SetWhite >= 0 || c.SetBlack >= 0) {
            Override(c);
            // Override only writes options; this call carries them to the built scene. Values the
            // choice did not name are passed as the scene's own design left them.
            game::ApplyBoardDesign(GameOptions.TexBrett, GameOptions.TexFig, GameOptions.SetFigW,
                                   GameOptions.SetFigS, false);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// An exception from any step is printed with the scene's number and becomes false. The number is
// cut to 8 bits, so callers keep it within 0 to 255.
bool TGameScene::ChooseScene(int env) {
    try {
        game::BuildEnvironment(std::uint8_t(env), false);
        // The shell's view mode: physics, the figures rebuilt on the new board.
        if (game::GameOptions.PhysicsOn) game::CreateScenePhysics();
        window_->RebuildFiguresFromBoard(false, true);
        game::UpdateBoardMirror();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scene %d: %s\n", env, e.what());
        return false;
    }
}

// Even a still scene gets four frames (f = 0 to 3) before the early return, so a movement that
// starts within them is noticed. Reaching maxFrames ends the wait without any report.
void TGameScene::Settle(int maxFrames) {
    for (int f = 0; f < maxFrames; ++f) {
        Frame();
        // The fade-in after a build runs at its speed per second of frame time.
        bool moving = game::MoveAnimating || Engine().FadeSprite;
        for (const auto& fig : game::Figures) moving = moving || (fig && fig->IsMoving());
        if (!moving && f > 2) return;
    }
}

// A refused move returns before the figures are touched. An accepted one places them anew from the
// position, so no walk or fight is shown, unlike ClickMove.
bool TGameScene::PlayMove(const std::string& move, int maxFrames) {
    if (!window_->Board2DMoveTry(move)) return false;
    // The figures follow the position as the shell's view change puts them.
    window_->RebuildFiguresFromBoard(false, true);
    Settle(maxFrames);
    return true;
}

// The position travels through the shared MouseState, as PickAt takes no coordinates. The button
// is released afterwards so that later frames do not see it held.
void TGameScene::Click(int x, int y) {
    MouseState.X = x;
    MouseState.Y = y;
    MouseState.LeftDown = true;
    Engine().PickAt(false);
    MouseState.LeftDown = false;
}

// "e2e4" is clicked as "e2" and then "e4"; characters after the fourth are ignored. Both squares
// must be on screen.
bool TGameScene::ClickMove(const std::string& move) {
    int x = 0, y = 0;
    if (move.size() < 4 || !SquareOnScreen(move.substr(0, 2), x, y)) return false;
    Click(x, y);
    Settle(20);
    // Looked up only now, as the view may have changed during the frames after the first click.
    if (!SquareOnScreen(move.substr(2, 2), x, y)) return false;
    const int side = GamePlayer().SideToMove;
    Click(x, y);
    Settle(2000);
    // The click reports no result itself, so a changed side to move is the sign that the move was
    // played.
    return GamePlayer().SideToMove != side;
}

// SquareRect is one corner square, at the lowest x and the highest z. With x from -4 to -3 and y
// from 3 to 4 the sides are 1, and the centre is x = 0, z = 0. Without a board surface the height
// stays 0.
TD3DVector TGameScene::BoardCentre() const {
    const TRect2D& r = game::BoardLayout.SquareRect;
    const float w = r.MaxX - r.MinX, d = r.MaxY - r.MinY;
    TD3DVector c(r.MinX + 4 * w, 0, r.MaxY - 4 * d);
    if (const TD3DTerrain* t = game::BoardSurface()) c.y = t->WorldBox.MaxY;
    return c;
}

void TGameScene::SetCamera(float yaw, float pitch, float distance) {
    const TD3DVector c = BoardCentre();
    // Yaw 0, pitch 0.5 and distance 10 put the eye about 4.79 above the centre and 8.78 towards
    // negative z.
    const TD3DVector eye(c.x - distance * std::sin(yaw) * std::cos(pitch),
                         c.y + distance * std::sin(pitch),
                         c.z - distance * std::cos(yaw) * std::cos(pitch));
    TEngine& e = Engine();
    if (e.CurrentCamera >= 0 && std::size_t(e.CurrentCamera) < e.Cameras.size())
        e.Cameras[std::size_t(e.CurrentCamera)]->Mode = 0;  // no follow
    scene_.LookAt(eye, c);
}

QImage TGameScene::Frame() {
    return scene_.Frame();
}

// Does nothing without an engine. An empty observer also lifts the hook, unless the steady clock
// still needs it.
void TGameScene::SetFrameObserver(std::function<void()> observer) {
    if (!scene_.Ready()) return;
    FrameObserver = std::move(observer);
    HookFrameUpdate(Engine());
}

TD3DVector TGameScene::SquarePoint(const std::string& square) const {
    const TD3DTerrain* t = game::BoardSurface();
    if (!t || square.size() < 2) return TD3DVector(0, 0, 0);
    // "e4" gives file 4 and rank 3, so row 7 - 3 = 4 before the offset: rows count down from rank
    // 8.
    const int file = square[0] - 'a', rank = square[1] - '1';
    const TPos cell{file + game::BoardLayout.CellOffset.X,
                    7 - rank + game::BoardLayout.CellOffset.Y};
    return t->GetCellPoint(cell, 1);
}

bool TGameScene::SquareOnScreen(const std::string& square, int& x, int& y) {
    x = y = -1;
    // Tested here because SquarePoint answers the origin in these cases, and that could project to
    // a real pixel.
    if (!game::BoardSurface() || square.size() < 2) return false;
    return PointOnScreen(SquarePoint(square), x, y);
}

bool TGameScene::PointOnScreen(const TD3DVector& p, int& x, int& y) {
    x = y = -1;
    TEngine& e = Engine();
    D3DMATRIX vp;
    D3DXMatrixMultiply(&vp, &e.View, &e.Projection);
    D3DVECTOR s;
    D3DXVec3TransformCoord(&s, &p, &vp);
    RECT view{};
    e.GetViewSize(view);
    if (s.x < -1 || s.x > 1 || s.y < -1 || s.y > 1) return false;
    // The projected range -1 to 1 is mapped to pixels with y turned over. In an 800 by 600 view,
    // (0.5, 0.5) becomes (600, 150).
    x = int((s.x + 1) * 0.5f * float(view.right));
    y = int((1 - s.y) * 0.5f * float(view.bottom));
    return true;
}

// The result says whether argv[i] is one of these switches; a missing or bad value still returns
// true but clears ok. Callers test both, and set ok to true beforehand, as it is never set here.
bool TakeSceneSwitch(int argc, char** argv, int& i, TSceneChoice& choice, bool& ok) {
    const std::string a = argv[i];
    if (a == "--no-shadows") {
        choice.NoShadows = true;
    } else if (a == "--no-mirror") {
        choice.NoMirror = true;
    } else if (a == "--reference") {
        choice.Reference = true;
    } else if (a == "--steady") {
        choice.Steady = true;
    } else if (a == "--piece-size") {
        if (i + 1 >= argc) {
            ok = false;
            return true;
        }
        choice.PieceSize = std::atoi(argv[++i]);
        // Text that is no number reads as 0 and fails this range too.
        if (choice.PieceSize < 50 || choice.PieceSize > 300) ok = false;
    } else {
        return false;
    }
    return true;
}

std::string DescribeSwitches(const TSceneChoice& choice) {
    const ShellSettings s{};
    // Rounded, since a cast would cut a product just below a whole number down by one.
    const int size = choice.PieceSize > 0 ? choice.PieceSize : int(std::lround(s.Scale * 100));
    // Shadows and mirror are read from the engine, so the text tells what is in effect and not
    // what was asked for.
    const bool shadows = GameEngine && GameEngine->ShadowsOn;
    const bool mirror = GameEngine && GameEngine->EnvMirror;
    return std::string("shadows ") + (shadows ? "on" : "off") + ", mirror " +
           (mirror ? "on" : "off") + ", piece size " + std::to_string(size);
}

// Empty items are dropped: "e2e4,,e7e5," gives two moves, and an empty text gives none.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}

}  // namespace gamesnap
