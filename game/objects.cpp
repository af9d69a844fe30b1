/*
 * Ties the chess game to the 3D engine and fills its scene. The engine calls back through small
 * wrappers that log exceptions instead of letting them out, while one start-up routine makes the
 * figures, glyphs and sounds, then builds the environment, resets the game state and applies the
 * mirror and the lights. The 2D-board overlay passes through three stages: a coordinate frame is
 * drawn or put off, the board is painted into it, and the sprite takes the finished bitmap. The
 * scene work needs a ready device and is skipped without one.
 */
#include "game/objects.h"

#include <cmath>
#include <exception>

#include <QFontMetrics>
#include <QPainter>

#include "chess/board2d/brett.h"
#include "engine3d/core/effectlist.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/pictures.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/terrain.h"
#include "engine3d/objects/texts.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/frame.h"
#include "game/gamelog.h"
#include "game/handlers.h"
#include "game/hooks.h"
#include "game/host/mainwindowport.h"
#include "game/input3d.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/vcl/vclfont.h"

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
namespace {
// A frame waiting for the overlay's first drawing, and its side.
bool FontBitmapDeferred = false;
// The side is recorded when the frame is put off, not when it is drawn, so a later turn of the
// board reaches a waiting frame only through UpdateFontBitmap.
bool FontBitmapTurned = false;
}  // namespace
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

// The other engine callbacks, guarded the same way.
template <typename F>
void Guarded(const char* name, F&& body) {
    // After a throw the name and the message are logged and control returns normally, so the
    // wrapper goes on with whatever its variables held before the call.
    try {
        body();
    } catch (const std::exception& e) {
        LogLine(std::string(name) + ": " + e.what());
    } catch (...) {
        LogLine(std::string(name) + ": unknown error");
    }
}

bool EnginePickResult(const TArrCollisionInfo& hits) {
    // Assigned only once OnPickResult has returned, so a handler that throws yields False.
    bool result = false;
    Guarded("OnPickResult", [&] { result = OnPickResult(hits); });
    return result;
}

void EngineFreeAll() {
    Guarded("FreeGameFigures", [] { FreeGameFigures(); });
}

void EngineLowFrameRate(float fps) {
    Guarded("HandleLowFrameRate", [&] { HandleLowFrameRate(fps); });
}

void EngineDeviceReset() {
    Guarded("RestoreSceneLights", [] { RestoreSceneLights(); });
}

// The game's sound set in the order of the engine's indexes 0..20.
struct GameSound {
    std::int32_t* Index;
    const char* File;
};
// The declared size must match the list: a missing row would be filled with null pointers, and
// LoadGameSounds writes through Index without a test.
const GameSound GameSounds[21] = {
    {&Move1Sound, "move1.wav"},          {&Move2Sound, "move2.wav"},
    {&Move3Sound, "move3.wav"},          {&Check1Sound, "check.wav"},
    {&Check2Sound, "check2.wav"},        {&Check3Sound, "check3.wav"},
    {&Check4Sound, "check4.wav"},        {&Check5Sound, "check5.wav"},
    {&ButtonSound, "button.wav"},        {&CaptureSound, "capture.wav"},
    {&LaserSound, "lazer.wav"},          {&ImpactSound, "impact.wav"},
    {&PlasmaSound, "plasma.wav"},        {&PromotionSound, "umwandl.wav"},
    {&CollisionSound, "collision2.wav"}, {&EnvSound1, "envhr1.wav"},
    {&EnvSound2, "envhr2.wav"},          {&EnvSound3, "envhr3.wav"},
    {&EnvSound4, "envhr4.wav"},          {&EnvSound5, "envhr5.wav"},
    {&SpiderSound, "spider.wav"}};

void LoadGameSounds() {
    if (!GameEngine || !GameEngine->Media.DirectSound) return;
    // DirectSound counts volume in hundredths of a decibel below full: VSound 50 gives 0, 40 gives
    // -1000 (-10 dB) and 0 gives -5000.
    const std::int32_t volume = (GameOptions.VSound - 50) * 100;
    for (const GameSound& s : GameSounds) {
        *s.Index = GameEngine->AddSound(s.File, volume);
        // A missing sound is only logged; its negative index stays in the variable and the loop
        // goes on with the next file.
        if (*s.Index < 0) LogLine(std::string("CreateGameObjects: no sound ") + s.File);
    }
}

// The main window's mirror button handler, as if the button was clicked.
void ClickMirrorButton() {
    PlayGameSound(ButtonSound, true, false);
    UpdateBoardMirror();
}

// A side glyph, transparent on pure blue; empty when the picture is missing.
void LoadGlyph(vcl::TBitmap& glyph, const std::string& fileName) {
    QImage image;
    // Cleared before loading, so a missing picture leaves an empty glyph and not the previous one.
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
    // Kind and file of the pieces behind the pawns: 1 rook, 2 bishop, 3 knight, 4 queen, 5 king,
    // the order that the piece-set tables use too; X runs from 0 for file a to 7 for file h.
    static constexpr Piece pieces[8] = {{3, 1}, {3, 6}, {2, 2}, {2, 5},
                                        {4, 3}, {5, 4}, {1, 0}, {1, 7}};
    // The order of the AddFigure calls is fixed by these loops: White's king is the 30th, after
    // Black's 16 figures, White's 8 pawns and five of White's pieces.
    for (const int colour : {-1, 1}) {
        // Row 0 is rank 8, so rank = 8 - row: White's pawns on row 6 stand on rank 2 and its
        // pieces on row 7 on rank 1.
        const int pawnRow = colour == 1 ? 6 : 1;
        const int pieceRow = colour == 1 ? 7 : 0;
        for (int x = 0; x < 8; ++x) AddFigure(0, colour, TBoardPos{x, pawnRow});
        for (const Piece& p : pieces) AddFigure(p.Kind, colour, TBoardPos{p.X, pieceRow});
    }
}

}  // namespace

void InstallEngineHandlers() {
    if (!GameEngine) return;
    TEngine& e = *GameEngine;
    e.OnUpdate = EngineFrameUpdate;
    e.OnPickList = EnginePickResult;
    e.OnFreeAll = EngineFreeAll;
    e.OnLowFrameRate = EngineLowFrameRate;
    e.OnDeviceReset = EngineDeviceReset;
    // Meshes, animated models and terrains.
    e.PickKinds = (1u << 1) | (1u << 2) | (1u << 9);
    // A 16-bit depth buffer (or none) needs the near plane further out.
    e.SetProjection(e.DepthBits > 16 ? 0.2f : 2.0f, 150.0f, 0.2617994f);
    // Needs no wrapper, as GameNearCallback catches its exceptions itself.
    e.ContactCallback = GameNearCallback;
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
        // Without a device the light, figures, overlay frame and camera are left out, but the
        // steps after this block still run and the function can still return True.
        if (DeviceReady()) {
            GameEngine->AddLight("Light1");
            PerPixelLighting = EffectSupported(*GameEngine, 2);
            CreateFigures();
            if (w.ButtonDown(TButton::View2D)) {
                CreateFontBitmap();
                Board2DOverlayDirty = true;
            } else {
                DeferFontBitmap();
            }
            ResetCameraView();
        }

        LoadGlyph(WhiteGlyph, "redudew.bmp");
        LoadGlyph(BlackGlyph, "redudes.bmp");
        LoadGameSounds();

        BuildEnvironment(GameOptions.Environment, true);
        ResetGameState();

        // One static set is enough for either physics option to count. With sets 0 and 7,
        // UseODEStatic on and UseODEAnim off, physics is on; with 7 and 7 and AnimMD2 down it is
        // off. With AnimMD2 up, animated sets are treated like static ones.
        if (IsStaticPieceSet(GameOptions.SetFigW) || IsStaticPieceSet(GameOptions.SetFigS) ||
            !w.ButtonDown(TButton::AnimMD2))
            GameOptions.PhysicsOn = GameOptions.UseODEStatic || GameOptions.UseODEAnim;
        else
            GameOptions.PhysicsOn = GameOptions.UseODEAnim;

        // Comes after LoadGameSounds, so that ButtonSound already holds its engine index when the
        // click is played.
        ClickMirrorButton();
        SetupLights();
        // Set as the last step, so an exception in any step above leaves the flag as it was.
        GameObjectsReady = true;
        return true;
    } catch (const std::exception& e) {
        LogLine(std::string("CreateGameObjects: ") + e.what());
    } catch (...) {
        LogLine("CreateGameObjects: unknown error");
    }
    // Both handlers fall through to here; without a main window the log entry is the only report.
    if (HasMainWindow()) MainWindow().ShowMessage("Error in CreateGameObjects");
    return false;
}

void ApplySoundVolume() {
    // The same formula as in LoadGameSounds; the two must stay alike, or freshly loaded sounds
    // would differ in loudness from those set here.
    if (GameEngine) GameEngine->SetSoundVolume((GameOptions.VSound - 50) * 100, -1);
}

// True means that the wish of the button is met, which includes no mirror wanted or no main
// window; False means no device or a mirror that could not be made.
bool UpdateBoardMirror() {
    if (!DeviceReady()) return false;
    TEngine& e = *GameEngine;
    MainWindowPort* w = HasMainWindow() ? &MainWindow() : nullptr;
    // Freed before the button is read, so that releasing the button removes the mirror and a
    // rebuild starts from none.
    e.FreeEnvMirror();
    if (!w || !w->ButtonDown(TButton::MirrorBrett)) return true;
    bool made = false;
    if (!e.Terrains.empty()) {
        if (const TD3DTerrain* board = BoardSurface()) {
            // 0.005 above the board's top at its near edge, 0.008 at the far one.
            const TBoundingBox& b = board->WorldBox;
            made = e.AddEnvMirror(D3DVECTOR{b.MinX, b.MaxY + 0.008f, b.MaxZ},
                                  D3DVECTOR{b.MaxX, b.MaxY + 0.008f, b.MaxZ},
                                  D3DVECTOR{b.MaxX, b.MaxY + 0.005f, b.MinZ},
                                  D3DVECTOR{b.MinX, b.MaxY + 0.005f, b.MinZ}, "");
        }
    }
    if (e.EnvMirror) {
        // The reflection is weighted by one minus the colour already there: over a dark 0.2 it
        // counts 0.8, over pure white nothing. Dark squares therefore reflect most, and what was
        // there is kept in proportion to the target's alpha.
        e.EnvMirror->SetSrcBlend(D3DBLEND_INVDESTCOLOR);
        e.EnvMirror->SetDestBlend(D3DBLEND_DESTALPHA);
    }
    // Releases the button when no mirror came about, so that it shows the real state.
    if (!made) w->SetButtonDown(TButton::MirrorBrett, false);
    return made;
}

void ToggleControlPanel() {
    MainWindowPort& w = MainWindow();
    // Any width above 0 counts as open and closes the panel. The layout and the engine's resize
    // come after this, since they have to follow the new width.
    w.SetControlPanelWidth(w.ControlPanelWidth() > 0 ? 0 : 166);
    w.LayoutBoard2D();
    if (GameOptions.GrafikMode && DeviceReady()) GameEngine->Resize();
}

void UpdateBoardCoordinates() {
    if (!DeviceReady()) return;
    TEngine& e = *GameEngine;
    for (TD2DText* text : e.Texts2D) {
        if (!text) continue;
        if (GameOptions.ShowKO) {
            // Starts from the anchor and not from the present position, so when no ground is found
            // the text goes back to its anchor height instead of keeping an old one.
            TD3DVector p = text->GetAnchor();
            float h = 0;
            // The mask takes meshes (bit 1) and terrains (bit 9) but leaves out animated models
            // (bit 2), so a text does not climb onto one. The extra 0.01 keeps it from lying in
            // the surface itself.
            if (e.GetGroundHeight(h, (1u << 1) | (1u << 9), p.x, p.z, 0, 0)) p.y = h + 0.01f;
            text->SetPosition(p);
        }
        text->Visible = GameOptions.ShowKO;
    }
}

namespace {

bool BoardTurned() {
    // Without a main window the board counts as not turned, which gives A to H from the left and 8
    // to 1 from the top.
    return HasMainWindow() && MainWindow().Brett2D().Mirrored();
}

void DrawFontBitmap(bool turned) {
    // 480 pixels of board plus a border of 15 on each side; DrawBoard2DOverlay relies on both
    // numbers.
    constexpr int size = 510;
    Board2DOverlayBitmap = vcl::TBitmap(size, size, vcl::TPixelFormat::pf24bit);
    Board2DOverlayBitmap.FillRect(QRect(0, 0, size, size), QColor(0, 0, 0));
    vcl::TFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 14;
    font.Style = vcl::fsBold;
    font.Color = vcl::clWhite;
    QFont qfont = font.ToQFont();
    qfont.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(qfont);
    QPainter painter(&Board2DOverlayBitmap.Image());
    painter.setFont(qfont);
    painter.setPen(font.Color);
    // A text with its top-left corner at (x, y), as the window system draws it.
    const auto draw = [&](int x, int y, const QString& text) {
        // Qt places text by its baseline, so the ascent is added to turn the top edge into one.
        painter.drawText(x, y + metrics.ascent(), text);
    };
    // Gives 60, the square size that DrawBoard2DOverlay sets. Letters are centred at 45, 105 and
    // so on up to 465, the middles of the squares behind the 15-pixel border.
    const int cell = (size - 30) / 8;
    int x = cell / 2 + 15;
    for (int i = 0; i < 8; ++i) {
        const QString letter(QChar(turned ? 'H' - i : 'A' + i));
        draw(x - metrics.horizontalAdvance(letter) / 2, size - 20, letter);
        x += cell;
    }
    int y = cell / 2 - 5;
    for (int i = 0; i < 8; ++i) {
        const QString digit(QChar(turned ? '1' + i : '8' - i));
        draw(5, y + metrics.height() / 2, digit);
        y += cell;
    }
}

}  // namespace

void CreateFontBitmap() {
    // Drops a pending frame, else DrawBoard2DOverlay would draw over this one with the side
    // recorded earlier.
    FontBitmapDeferred = false;
    DrawFontBitmap(BoardTurned());
}

void DeferFontBitmap() {
    Board2DOverlayBitmap.Clear();
    FontBitmapDeferred = true;
    FontBitmapTurned = BoardTurned();
}

void UpdateFontBitmap() {
    // An empty bitmap means not drawn yet, but also released: after ReleaseFontBitmap this call
    // asks for a frame again.
    if (Board2DOverlayBitmap.Image().isNull())
        DeferFontBitmap();
    else
        CreateFontBitmap();
}

void ReleaseFontBitmap() {
    Board2DOverlayBitmap.Clear();
    FontBitmapDeferred = false;
}

void DrawBoard2DOverlay() {
    if (!HasMainWindow()) return;
    if (FontBitmapDeferred) {
        FontBitmapDeferred = false;
        DrawFontBitmap(FontBitmapTurned);
    }
    // Reached with no bitmap after ReleaseFontBitmap, when no frame is waiting either.
    if (Board2DOverlayBitmap.Image().isNull()) return;
    TBrett& board = MainWindow().Brett2D();
    // The board at square size 60 (480 pixels) inside the 510-pixel frame
    // with its coordinates; then back at its own size, drawn completely.
    const std::int8_t size = board.Groesse();
    // The 2D board itself is resized and redrawn as the source picture, so its own size must be
    // put back afterwards, or the window's board would stay at 60.
    board.SetGroesse(60);
    board.RedrawAll();
    {
        QPainter painter(&Board2DOverlayBitmap.Image());
        painter.drawImage(15, 15, board.Picture().Image());
    }
    board.SetGroesse(size);
    board.RedrawAll();
}

void RefreshBoard2DOverlay() {
    // An early return leaves Board2DOverlayDirty set, so the refresh is still due when a device
    // and the sprite exist.
    if (!DeviceReady() || Board2DOverlayId < 0 ||
        std::size_t(Board2DOverlayId) >= GameEngine->Sprites.size())
        return;
    TD3DSprite* sprite = GameEngine->Sprites[std::size_t(Board2DOverlayId)];
    if (!sprite) return;
    DrawBoard2DOverlay();
    sprite->SetAnimationBitmap(0, &Board2DOverlayBitmap.Image());
    Board2DOverlayDirty = false;
}

}  // namespace game
