// The game's objects in the engine and its hook-up: the handlers installed
// on the engine, the objects every scene needs (light, figures, glyphs,
// sounds, the 2D-board overlay), and the small appliers of the options panel.
#pragma once

#include <cstdint>

#include "engine3d/core/global.h"
#include "platform/vcl/vclbitmap.h"

namespace game {

// Engine sound indexes, -1 not loaded; 0 until the sounds are loaded.
extern std::int32_t Move1Sound, Move2Sound, Move3Sound;
extern std::int32_t Check1Sound, Check2Sound, Check3Sound, Check4Sound, Check5Sound;
extern std::int32_t ButtonSound, CaptureSound, LaserSound, ImpactSound, PlasmaSound;
extern std::int32_t PromotionSound, CollisionSound;
extern std::int32_t EnvSound1, EnvSound2, EnvSound3, EnvSound4, EnvSound5;
extern std::int32_t SpiderSound;

// Side glyphs shown with status and centre messages; empty when missing.
extern vcl::TBitmap WhiteGlyph;
extern vcl::TBitmap BlackGlyph;

extern vcl::TBitmap Board2DOverlayBitmap;
extern bool Board2DOverlayDirty;
extern std::int32_t Board2DOverlayId;  // the overlay sprite, -1 none
extern bool PerPixelLighting;
// The object the board stands on (Index -1: none).
extern TObjectInfo TableObject;

// The engine's device is ready: the game installs its handlers.
void InstallEngineHandlers();
// Everything the game needs in the scene, the environment and the game
// state; False (after a message box) when anything failed.
bool CreateGameObjects();
void ApplySoundVolume();
bool UpdateBoardMirror();
void ToggleControlPanel();
void UpdateBoardCoordinates();
// The overlay's frame with the board's coordinates, for the side the 2D
// board shows now, drawn into Board2DOverlayBitmap.
void CreateFontBitmap();
// The same frame for the side shown now, drawn when the overlay is first
// drawn: most games never show the overlay, and the frame takes 0.8 MB.
void DeferFontBitmap();
// A frame drawn already is drawn again, one not drawn yet is deferred (for
// the side shown now).
void UpdateFontBitmap();
// No frame, and none deferred.
void ReleaseFontBitmap();
// The 2D board, drawn at square size 60, into the overlay's 510-pixel frame
// at (15, 15).
void DrawBoard2DOverlay();
// The overlay sprite takes that picture and Board2DOverlayDirty is cleared
// (per-frame update, while the sprite exists and a device is ready).
void RefreshBoard2DOverlay();

}  // namespace game
