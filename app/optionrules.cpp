/*
 * Works out option values from plain numbers, without touching the panel or keeping any state;
 * only the piece-set coupling asks the game which sets are static.
 */
#include "app/optionrules.h"

#include <algorithm>
#include <cstdint>

#include "game/piecesets.h"
#include "platform/base/pascal.h"

int SliderValue(TSliderFormula formula, int x, int w, int min, int max) {
    if (w <= 0) return min;
    const double fx = double(x), fw = double(w);
    double value = 0;
    switch (formula) {
        case TSliderFormula::Volume:
            // At x = 10 on a width of 200 this is 2.5, which rounds to 2; at x = 30 it is 7.5,
            // which rounds to 8.
            value = fx * 50.0 / fw;
            break;
        case TSliderFormula::AnimSpeed:
            value = fx * 10.0 / fw + 1.0;
            break;
        case TSliderFormula::Span:
            value = double(min) + double(max - min) * fx / fw;
            break;
    }
    return int(Round(value));
}

namespace {

bool IsStatic(int set) {
    // The range test comes before the cast, which would turn 256 into 0.
    return set >= 0 && set <= 255 && game::IsStaticPieceSet(std::uint8_t(set));
}

}  // namespace

TPieceChoice CouplePieceChoice(TPieceChoice c, TPieceList changed) {
    const bool anyStatic = IsStatic(c.SetW) || IsStatic(c.SetS);
    switch (changed) {
        case TPieceList::WhiteSet:
            if (anyStatic) c.SetS = c.SetW;
            break;
        case TPieceList::BlackSet:
            if (anyStatic) c.SetW = c.SetS;
            break;
        case TPieceList::Material:
            // Returns before the checks below, which would set another chosen material back to 1
            // while White's set is 1.
            if (c.Material == 1) c.SetW = c.SetS = 1;
            return c;
    }
    if (c.Material == 1 && (c.SetW != 1 || c.SetS != 1))
        c.Material = 3;
    else if (c.SetW == 1 && c.Material != 1)
        c.Material = 1;
    return c;
}

int PlayerItemFor(bool isComputer, int engineIndex) {
    if (!isComputer) return 0;
    return engineIndex >= 0 ? engineIndex + 2 : 1;
}

int VolumeHundredthsDb(int volume) {
    // Volume 40 gives -1000; 60 would give 1000 and is held at 0.
    return std::min(0, -100 * (50 - volume));
}
