/*
 * Forwards the chess core's callbacks to the figures, the views and the message boxes, so that the
 * core needs to know only the hook interface. Loose x and y values are packed into a board
 * position on the way. One shared object serves both the player and the opening library, and
 * InstallGameHooks has to run before either can call back through it.
 */
#include "game/hooks.h"

#include "chess/opening_library.h"
#include "chess/player.h"
#include "game/board3d.h"
#include "game/figure_effects.h"
#include "game/figure_lookup.h"
#include "game/host/mainwindowport.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"

namespace game {

bool TGameHooks::GrafikMode() {
    return GameOptions.GrafikMode;
}

int TGameHooks::FindFigureAt(int x, int y) {
    // Without the qualifier the name would resolve to this method instead of the free function.
    return game::FindFigureAt({x, y}).Index;
}

void TGameHooks::PlayAttack(int figure) {
    PlayDeathEffect(figure);
}

void TGameHooks::PlaceCapturedFigure(int figure) {
    game::PlaceCapturedFigure(figure);
}

int TGameHooks::PieceCodeToKind(int pieceCode) {
    return game::PieceCodeToKind(pieceCode);
}

void TGameHooks::ChangeFigureKindAt(int x, int y, int kind) {
    game::ChangeFigureKindAt({x, y}, std::uint8_t(kind));
}

void TGameHooks::PlayPromotionSound() {
    PlayGameSound(PromotionSound, true, false);
}

void TGameHooks::RebuildFiguresFromBoard() {
    MainWindow().RebuildFiguresFromBoard(true, false);
}

void TGameHooks::ApplyMoveToViews(int moveIndex, bool flag) {
    game::ApplyMoveToViews(moveIndex, flag);
}

void TGameHooks::ShowCenterMessage(const std::string& text, int fontSize, int position,
                                   std::uint32_t colour) {
    game::ShowCenterMessage(text, fontSize, position, TColor(colour), 0, 0, nullptr);
}

void TGameHooks::ShowMessage(const std::string& text) {
    MainWindow().ShowMessage(text);
}

void TGameHooks::ShowWarning(const std::string& text) {
    MainWindow().ShowWarning(text);
}

void TGameHooks::FatalError(const std::string& text) {
    MainWindow().FatalError(text);
}

TGameHooks& GameHooks() {
    // Built on the first call and kept until the program exits, so the raw pointers stored by
    // InstallGameHooks stay valid while the game runs.
    static TGameHooks hooks;
    return hooks;
}

void InstallGameHooks() {
    GamePlayer().Hooks = &GameHooks();
    OpeningLibrary().Hooks = &GameHooks();
}

}  // namespace game
