// The options panel's rules as pure functions: a slider's value from the
// mouse, the piece-set and material coupling, the list item of a player and
// the volume in hundredths of a decibel.
#pragma once

// How a slider turns the mouse position into a value.
enum class TSliderFormula {
    Volume,     // X x 50 / W
    AnimSpeed,  // X x 10 / W + 1
    Span,       // Min + (Max - Min) x X / W
};

// The value for the mouse at x (0 = left edge) on a slider w pixels wide,
// rounded halves to even; not yet kept within min .. max (the slider does
// that). A slider without width gives min.
int SliderValue(TSliderFormula formula, int x, int w, int min, int max);

// The items of the two piece-set lists and the material list.
struct TPieceChoice {
    int SetW = 0;
    int SetS = 0;
    int Material = 0;
    bool operator==(const TPieceChoice&) const = default;
};

enum class TPieceList { WhiteSet, BlackSet, Material };

// The lists after the user chose in `changed`: a static set is used for both
// colours, material 1 goes with set 1 on both sides.
TPieceChoice CouplePieceChoice(TPieceChoice choice, TPieceList changed);

// The player list's item for a player: 0 a human, 2 + EngineIndex an outside
// engine, 1 the built-in player.
int PlayerItemFor(bool isComputer, int engineIndex);

// -100 x (50 - volume) hundredths of a decibel, never above 0 (0 loudest).
int VolumeHundredthsDb(int volume);
