// The game's side of the chess core's hooks: what the built-in player and
// the opening library call in the views, the figures and the message boxes.
#pragma once

#include "chess/game_hooks.h"

namespace game {

class TGameHooks : public IGameHooks {
public:
    bool GrafikMode() override;
    int FindFigureAt(int x, int y) override;
    void PlayAttack(int figure) override;
    void PlaceCapturedFigure(int figure) override;
    int PieceCodeToKind(int pieceCode) override;
    void ChangeFigureKindAt(int x, int y, int kind) override;
    void PlayPromotionSound() override;
    void RebuildFiguresFromBoard() override;
    void ApplyMoveToViews(int moveIndex, bool flag) override;
    void ShowCenterMessage(const std::string& text, int fontSize, int position,
                           std::uint32_t colour) override;
    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void FatalError(const std::string& text) override;
};

TGameHooks& GameHooks();
// Puts the game's hooks into the game's player and the opening library.
void InstallGameHooks();

}  // namespace game
