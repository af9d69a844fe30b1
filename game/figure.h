// One chess piece of the 3D scene (TFigur) and the game's 32 of them. A
// figure is named everywhere by its index in Figures. Without a ready device
// no figure exists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chess/player.h"

namespace game {

class TFigur {
public:
    // Home: the start square (x file 0..7, y row 0..7 from rank 8).
    TFigur(TBoardPos home, std::uint8_t kind);
    virtual ~TFigur();
    TFigur(const TFigur&) = delete;
    TFigur& operator=(const TFigur&) = delete;

    std::uint8_t GetKind() const { return Kind; }
    int GetColor() const { return Colour; }
    void SetColor(int colour) { Colour = colour; }
    bool GetOnBoard() const { return OnBoard; }
    void SetOnBoard(bool on) { OnBoard = on; }
    bool IsMoving() const { return Moving; }
    // (-1, -1) beside the board.
    TBoardPos GetBoardPos() const { return BoardCell; }

    // Back to the start square with the start kind.
    void ResetToStart();
    // The figure's step of every frame in the 3D view.
    void Update();
    // Animation 0..9 of the figure's table at the speed.
    virtual void PlayAnimation(std::uint8_t anim, float speed);

    std::int32_t Index = 0;

protected:
    TBoardPos Home;
    TBoardPos BoardCell{-1, -1};
    std::uint8_t StartKind = 0;
    std::uint8_t Kind = 0;  // 0 pawn .. 5 king
    int Colour = 1;         // 1 White, -1 Black
    bool OnBoard = false;
    bool Moving = false;
};

extern std::vector<std::unique_ptr<TFigur>> Figures;

}  // namespace game
