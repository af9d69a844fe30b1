#include "game/objects.h"

#include <exception>

#include "engine3d/core/engine.h"
#include "engine3d/core/pictures.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/frame.h"
#include "game/gamelog.h"
#include "game/handlers.h"
#include "game/hooks.h"
#include "game/host/mainwindowport.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "game/state.h"

namespace game {

std::int32_t Move1Sound = 0, Move2Sound = 0, Move3Sound = 0;
std::int32_t Check1Sound = 0, Check2Sound = 0, Check3Sound = 0, Check4Sound = 0, Check5Sound = 0;
std::int32_t ButtonSound = 0, CaptureSound = 0, LaserSound = 0, ImpactSound = 0, PlasmaSound = 0;
std::int32_t PromotionSound = 0, CollisionSound = 0;
std::int32_t EnvSound1 = 0, EnvSound2 = 0, EnvSound3 = 0, EnvSound4 = 0, EnvSound5 = 0;
std::int32_t SpiderSound = 0;

vcl::TBitmap WhiteGlyph;
vcl::TBitmap BlackGlyph;
vcl::TBitmap Board2DOverlayBitmap;
bool Board2DOverlayDirty = false;
std::int32_t Board2DOverlayId = -1;
bool PerPixelLighting = false;
TObjectInfo TableObject = [] {
    TObjectInfo info;
    info.Index = -1;
    return info;
}();

namespace {

// The engine's per-frame slot: nothing may leave an engine callback.
void EngineFrameUpdate() {
    try {
        UpdateGameFrame();
    } catch (const std::exception& e) {
        LogLine(std::string("UpdateGameFrame: ") + e.what());
    } catch (...) {
        LogLine("UpdateGameFrame: unknown error");
    }
}

// A side glyph, transparent on pure blue; empty when the picture is missing.
void LoadGlyph(vcl::TBitmap& glyph, const std::string& fileName) {
    QImage image;
    glyph.Clear();
    if (!LoadPictureFile(image, fileName, false, 0)) {
        LogLine("CreateGameObjects: no picture " + fileName);
        return;
    }
    glyph.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    glyph.SetImage(image);
    glyph.Transparent = true;
    glyph.TransparentColor = QColor(0, 0, 255);
}

// The 32 figures in the game's order: Black's pawns a7..h7, knights,
// bishops, queen, king, rooks, then White's the same from a2..h2 and rank 1.
void CreateFigures() {
    struct Piece {
        std::uint8_t Kind;
        int X;
    };
    static constexpr Piece pieces[8] = {{3, 1}, {3, 6}, {2, 2}, {2, 5},
                                        {4, 3}, {5, 4}, {1, 0}, {1, 7}};
    for (const int colour : {-1, 1}) {
        const int pawnRow = colour == 1 ? 6 : 1;
        const int pieceRow = colour == 1 ? 7 : 0;
        for (int x = 0; x < 8; ++x) AddFigure(0, colour, TBoardPos{x, pawnRow});
        for (const Piece& p : pieces) AddFigure(p.Kind, colour, TBoardPos{p.X, pieceRow});
    }
}

}  // namespace

void InstallEngineHandlers() {
    if (!GameEngine) return;
    GameEngine->OnUpdate = EngineFrameUpdate;
    GameEngine->OnFreeAll = FreeGameFigures;
}

bool CreateGameObjects() {
    try {
        InstallGameHooks();
        MainWindowPort& w = MainWindow();
        w.SetSceneChooserIndex(GameOptions.Environment);
        TimeFormat = "hh:mm:ss";
        TableObject = TObjectInfo{};
        TableObject.Index = -1;
        WorldBox = MakeBoundingBox(-25, 25, 0.2f, 30, -25, 25);
        if (DeviceReady()) CreateFigures();

        LoadGlyph(WhiteGlyph, "redudew.bmp");
        LoadGlyph(BlackGlyph, "redudes.bmp");

        BuildEnvironment(GameOptions.Environment, true);
        ResetGameState();

        if (IsStaticPieceSet(GameOptions.SetFigW) || IsStaticPieceSet(GameOptions.SetFigS) ||
            !w.ButtonDown(TButton::AnimMD2))
            GameOptions.PhysicsOn = GameOptions.UseODEStatic || GameOptions.UseODEAnim;
        else
            GameOptions.PhysicsOn = GameOptions.UseODEAnim;

        SetupLights();
        GameObjectsReady = true;
        return true;
    } catch (const std::exception& e) {
        LogLine(std::string("CreateGameObjects: ") + e.what());
    } catch (...) {
        LogLine("CreateGameObjects: unknown error");
    }
    if (HasMainWindow()) MainWindow().ShowMessage("Error in CreateGameObjects");
    return false;
}

void ApplySoundVolume() {
    if (GameEngine) GameEngine->SetSoundVolume((GameOptions.VSound - 50) * 100, -1);
}

bool UpdateBoardMirror() {
    if (!DeviceReady()) return false;
    return false;
}

void ToggleControlPanel() {}

void UpdateBoardCoordinates() {
    if (!DeviceReady()) return;
}

void CreateFontBitmap() {}

void RefreshBoard2DOverlay() {
    if (!DeviceReady()) return;
}

}  // namespace game
