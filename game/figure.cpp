#include "game/figure.h"

namespace game {

std::vector<std::unique_ptr<TFigur>> Figures;

TFigur::TFigur(TBoardPos home, std::uint8_t kind) : Home(home), StartKind(kind), Kind(kind) {
    ResetToStart();
}

TFigur::~TFigur() = default;

void TFigur::ResetToStart() {
    Kind = StartKind;
    BoardCell = Home;
    OnBoard = true;
    Moving = false;
}

void TFigur::Update() {}

void TFigur::PlayAnimation(std::uint8_t, float) {}

}  // namespace game
