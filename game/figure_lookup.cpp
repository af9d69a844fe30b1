#include "game/figure_lookup.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/random.h"
#include "game/figure.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "platform/base/pascal.h"

namespace game {

int AddFigure(std::uint8_t, int, TBoardPos) {
    if (!DeviceReady()) return -1;
    return -1;
}

bool ChangePieceSet(std::uint8_t set, int colour, bool force) {
    std::uint8_t& current = colour == 1 ? GameOptions.SetFigW : GameOptions.SetFigS;
    if (current == set && !force) return false;
    current = set;
    return true;
}

TFigureInfo FindFigureAt(TBoardPos pos) {
    TFigureInfo result;
    for (std::size_t i = 0; i < Figures.size(); ++i) {
        const TFigur* f = Figures[i].get();
        if (!f || !(f->GetBoardPos() == pos)) continue;
        result.Kind = f->GetKind();
        result.Index = int(i);
        result.Colour = f->GetColor();
    }
    return result;
}

void PlayGameSound(std::int32_t sound, bool restart, bool loop) {
    if (!GameOptions.SoundOn || !GameEngine) return;
    GameEngine->PlaySound(sound, restart, loop, 0);
}

void PlayMoveSound() {
    if (!IsStaticPieceSet(GameOptions.SetFigW)) return;
    const std::int32_t sound = GameOptions.TexBrett == 1   ? Move1Sound
                               : GameOptions.TexBrett == 5 ? Move2Sound
                                                           : Move3Sound;
    PlayGameSound(sound, true, false);
}

void PlayRandomMoveSound() {
    if (!IsStaticPieceSet(GameOptions.SetFigW)) return;
    const std::int64_t r = Round(Random() * 100.0);
    PlayGameSound(r < 34 ? Move1Sound : r < 67 ? Move2Sound : Move3Sound, true, false);
}

void UpdateHover(const D3DXVECTOR3&, const D3DXVECTOR3&) {
    if (!DeviceReady()) return;
}

}  // namespace game
